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
    if (coder.contains(QStringLiteral("title")))
        setText(coder.string(QStringLiteral("title")));
}

void FDButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = KTShownText::cut(option.text, width(), height() / std::max(1, fontMetrics().lineSpacing()) + 1);
    painter.drawControl(QStyle::CE_PushButton, option);
}

namespace {
// The most lines of a title a control is measured by.
constexpr int kMeasuredLines = 8;
}  // namespace

QSize FDButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = KTShownText::cut(option.text, KTShownText::kWidest, kMeasuredLines);
    const QSize text = style()->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, option.text).size();
    QSize contents = text;
    if (!option.icon.isNull())
        contents = QSize(text.width() + option.iconSize.width() + 4, std::max(text.height(), option.iconSize.height()));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

QSize FDButton::minimumSizeHint() const { return sizeHint(); }
