/*
 * Draws the header strip of an inspector pane and turns a left press into a message to its target.
 * The press flips the open flag first and sends the action last, so the receiver reads the new
 * state from the sender. The release only takes back the pressed look.
 */
#include "forms/inspector/FDOptionsHeaderButton.h"

#include "platform/KTTargetAction.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

FDOptionsHeaderButton::FDOptionsHeaderButton(const QString& title, int tag, QWidget* parent)
    : QWidget(parent), title_(title), tag_(tag)
{
    setFixedHeight(stripHeight);
    setObjectName(title);
}

QString FDOptionsHeaderButton::shortcutHint() const
{
    // The command key of the design is Ctrl here.
    return QStringLiteral("Ctrl+%1").arg(tag_);
}

void FDOptionsHeaderButton::mousePressEvent(QMouseEvent* event)
{
    // A press during a running animation is dropped before the flag flips, so open_ never changes
    // without the target being told.
    if (event->button() != Qt::LeftButton || RNBlockAnimator::isAnimating())
        return;
    setOpen(!open_);
    ch_ = true;
    update();
    KTTargetAction::send(target_, action_, this);
}

void FDOptionsHeaderButton::mouseReleaseEvent(QMouseEvent*)
{
    ch_ = false;
    update();
}

void FDOptionsHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF bounds = rect();
    // The top line, then the strip's gradient (lighter at the top; reversed while pressed).
    p.fillRect(QRectF(0, 0, bounds.width(), 1), QColor::fromRgbF(0.78f, 0.78f, 0.78f));
    // Leaves out the first row, which holds the line, and the last one: in a strip 21 high the
    // gradient covers y 1 to 20.
    const QRectF body = bounds.adjusted(0, 1, 0, -1);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    const QColor light = QColor::fromRgbF(1, 1, 1), dark = QColor::fromRgbF(0.937f, 0.937f, 0.937f);
    gradient.setColorAt(0, ch_ ? dark : light);
    gradient.setColorAt(1, ch_ ? light : dark);
    p.fillRect(body, gradient);
    if (ch_)
        p.fillRect(bounds, QColor::fromRgbF(0.05f, 0.05f, 0.05f, 0.1f));
    const QColor ink = QColor::fromRgbF(0.225f, 0.225f, 0.225f);
    p.setPen(ink);
    QFont bold = font();
    bold.setPixelSize(11);
    bold.setBold(true);
    p.setFont(bold);
    // One baseline serves both texts, so title and hint line up although their weights differ.
    const double baseline = bounds.height() - 4 - QFontMetricsF(bold).descent();
    p.drawText(QPointF(23, baseline), title_);
    QFont plain = bold;
    plain.setBold(false);
    p.setFont(plain);
    const QString hint = shortcutHint();
    p.drawText(QPointF(bounds.width() - QFontMetricsF(plain).horizontalAdvance(hint) - 4, baseline), hint);
    // The pixmap's height is in device pixels and must be divided to get points: 32 pixels at
    // ratio 2 are 16 points, so the top lies at 21 - 3 - 16 = 2.
    if (!image_.isNull())
        p.drawPixmap(QPointF(3, bounds.height() - 3 - image_.height() / image_.devicePixelRatio()), image_);
}
