#include "forms/controls/FDSwitchButton.h"

#include "platform/KTDict.h"
#include "toolkit/controls/KTShownText.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

FDSwitchButton::FDSwitchButton(QWidget* parent) : QCheckBox(parent)
{
    setText(QStringLiteral("Check"));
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
    if (coder.contains(QStringLiteral("title")))
        setText(coder.string(QStringLiteral("title")));
    setChecked(coder.intValue(QStringLiteral("state")) != 0);
}

void FDSwitchButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = KTShownText::cut(option.text, width(), height() / std::max(1, fontMetrics().lineSpacing()) + 1);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

namespace {
// The most lines of a title a control is measured by.
constexpr int kMeasuredLines = 8;
}  // namespace

QSize FDSwitchButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = KTShownText::cut(option.text, KTShownText::kWidest, kMeasuredLines);
    const QSize text = style()->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, option.text).size();
    QSize contents = text;
    if (!option.icon.isNull())
        contents = QSize(text.width() + option.iconSize.width() + 4, std::max(text.height(), option.iconSize.height()));
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, contents, this);
}

QSize FDSwitchButton::minimumSizeHint() const { return sizeHint(); }

bool FDSwitchButton::hitButton(const QPoint& pos) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = KTShownText::cut(option.text, width(), height() / std::max(1, fontMetrics().lineSpacing()) + 1);
    return style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this).contains(pos);
}
