/*
 * Paints a frameless window in one colour that may be clear, and moves it by hand when dragging is
 * allowed. A press stores the offset from the window's corner, moves use it, and the release ends
 * the drag.
 */
#include "toolkit/controls/TransparentWindow.h"

#include <QMouseEvent>
#include <QPainter>

TransparentWindow::TransparentWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, (parent ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(contentRect);
    setWindowOpacity(1.0);
}

void TransparentWindow::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
}

void TransparentWindow::setOpaque(bool opaque)
{
    opaque_ = opaque;
    setAttribute(Qt::WA_TranslucentBackground, !opaque);
    update();
}

bool TransparentWindow::hasShadow() const { return !windowFlags().testFlag(Qt::NoDropShadowWindowHint); }

void TransparentWindow::setHasShadow(bool shadow)
{
    if (shadow == hasShadow())
        return;
    // Changing a window flag hides the widget, so a window that was visible is shown again.
    const bool visible = isVisible();
    setWindowFlag(Qt::NoDropShadowWindowHint, !shadow);
    if (visible)
        show();
}

void TransparentWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Source mode replaces the pixels; blending a clear colour would leave the old ones.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), background_);
}

void TransparentWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!movable_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // A press at 150,120 in a window at 100,100 stores 50,20; a move to 160,130 then puts the
    // window at 110,110.
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void TransparentWindow::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (movable_ && dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
}

void TransparentWindow::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    dragging_ = false;
}
