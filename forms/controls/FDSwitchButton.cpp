/*
 * Stores, paints and measures a check box whose title may be very long. Painting and hit testing
 * both work on a title cut to the frame, and the size hint goes through KTShownText too, so the
 * style is not handed the whole text to draw.
 */
#include "forms/controls/FDSwitchButton.h"

#include "platform/KTDict.h"
#include "toolkit/controls/KTShownText.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

FDSwitchButton::FDSwitchButton(QWidget* parent) : QCheckBox(parent)
{
    setText(QStringLiteral("Check"));
    // clicked comes from a click and not from setChecked(), so showing a value sends no action and
    // needs no guard.
    connect(this, &QCheckBox::clicked, this, [this] { sendAction(); });
    resize(120, 18);
}

void FDSwitchButton::setObjectValue(const QVariant& value)
{
    setChecked(KTVariantIsTrue(value));
}

void FDSwitchButton::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("buttonType"), QStringLiteral("switch"));
    coder.set(QStringLiteral("title"), text());
    coder.set(QStringLiteral("state"), isChecked() ? 1 : 0);
}

void FDSwitchButton::initWithCoder(const KTDict& coder)
{
    // An archive without a title leaves the present one standing.
    if (coder.contains(QStringLiteral("title")))
        setText(coder.string(QStringLiteral("title")));
    setChecked(coder.intValue(QStringLiteral("state")) != 0);
}

void FDSwitchButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = KTShownText::cutToFrame(option.text, this);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

QSize FDSwitchButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return KTShownText::buttonSize(this, option, QStyle::CT_CheckBox);
}

QSize FDSwitchButton::minimumSizeHint() const { return sizeHint(); }

bool FDSwitchButton::hitButton(const QPoint& pos) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The same cut as in paintEvent(), so that the area that takes clicks matches what is drawn.
    option.text = KTShownText::cutToFrame(option.text, this);
    return style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this).contains(pos);
}
