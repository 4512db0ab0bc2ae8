/*
 * Passes each click on as the form control's action, and cuts the title to what can show when
 * painting, while text() keeps it whole for the archive.
 */
#include "forms/controls/FDButton.h"

#include "toolkit/controls/KTShownText.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

FDButton::FDButton(QWidget* parent) : QPushButton(parent)
{
    setText(QStringLiteral("Button"));
    connect(this, &QPushButton::clicked, this, [this] { sendAction(); });
    resize(96, 32);
}

void FDButton::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("buttonType"), QStringLiteral("push"));
    coder.set(QStringLiteral("title"), text());
}

void FDButton::initWithCoder(const KTDict& coder)
{
    // Without the key the constructor's "Button" stays; a stored empty title does replace it.
    if (coder.contains(QStringLiteral("title")))
        setText(coder.string(QStringLiteral("title")));
}

void FDButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the option's copy is cut, so encodeWithCoder still writes the full title.
    option.text = KTShownText::cutToFrame(option.text, this);
    painter.drawControl(QStyle::CE_PushButton, option);
}

QSize FDButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return KTShownText::buttonSize(this, option, QStyle::CT_PushButton);
}

QSize FDButton::minimumSizeHint() const { return sizeHint(); }
