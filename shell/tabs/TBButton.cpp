/*
 * Turns mouse events into one state number and paints the button from it. The handlers set state_
 * and ask for a repaint; paintEvent then passes it to drawMainRect, which is static and takes all
 * it needs as arguments, so TBPopupButton draws with it too.
 */
#include "shell/tabs/TBButton.h"

#include "shell/tabs/TBView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
QColor white(qreal w)
{
    return QColor::fromRgbF(float(w), float(w), float(w), 1.f);
}
}

TBButton::TBButton(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TBButton::~TBButton() = default;

// Only the size of rect counts: drawing starts at the painter's origin, whatever the rect's
// position.
void TBButton::drawMainRect(QPainter& p, const QRectF& rect, const QWidget* button, int state, const QPixmap& image)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    const QColor line = white(TBView::isMainWindow(button) ? 0.251 : 0.529);
    QLinearGradient g(0, 0, 0, h);
    if (state == 1) {
        g.setColorAt(0, white(0.737));
        g.setColorAt(1, white(0.898));
    } else if (state == -1) {
        g.setColorAt(0, white(0.831));
        g.setColorAt(1, white(0.753));
    } else {
        g.setColorAt(0, white(0.906));
        g.setColorAt(1, white(0.824));
    }
    p.fillRect(QRectF(0, 0, w, h), g);
    p.fillRect(QRectF(0, 0, w, 1), line);
    p.fillRect(QRectF(0, h - 1, w, 1), white(0.525));
    if (!image.isNull()) {
        const QSizeF is = image.deviceIndependentSize();
        // Rounding keeps the image off half points: 11 wide in 24 gives 6.5, drawn at 7.
        p.drawPixmap(QPointF(std::round(w / 2 - is.width() / 2), std::round(h / 2 - is.height() / 2)), image);
    }
}

void TBButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawMainRect(p, rect(), this, state_, image_);
}

void TBButton::mousePressEvent(QMouseEvent*)
{
    state_ = 1;
    update();
}

void TBButton::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() == Qt::NoButton)
        return;
    // Dragging out disarms the button and dragging back arms it again, so a release outside sends
    // nothing.
    state_ = rect().contains(e->position().toPoint()) ? 1 : 0;
    update();
}

void TBButton::mouseReleaseEvent(QMouseEvent*)
{
    const bool fire = state_ != 0;
    // Reset before the signal, so a slot already finds mouseState at 0.
    state_ = 0;
    update();
    if (fire)
        emit triggered();
}

void TBButton::enterEvent(QEnterEvent*)
{
    state_ = -1;
    update();
}

void TBButton::leaveEvent(QEvent*)
{
    state_ = 0;
    update();
}

void TBButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The top line's colour depends on TBView::isMainWindow, which can change with the activation.
    if (e->type() == QEvent::ActivationChange)
        update();
}
