/*
 * Paints the welcome window's backdrop and turns a drag on it into a window move. The static area
 * functions flip measures taken from the bottom edge into top-left rectangles, and paintEvent
 * fills these with colours borrowed from DVWelcomeScreenBottomBarButton, so the strip and the
 * buttons match. An activation change only schedules a repaint; the active state is read afresh
 * while painting.
 */
#include "services/DVWelcomeScreenBottomBarBackground.h"

#include "services/DVWelcomeScreenBottomBarButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>

namespace {
// A rectangle given from the bottom-left corner of a view of height h, in top-left coordinates.
QRectF fromBottom(double h, double x, double y, double w, double height) { return {x, h - y - height, w, height}; }
}  // namespace

DVWelcomeScreenBottomBarBackground::DVWelcomeScreenBottomBarBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

bool DVWelcomeScreenBottomBarBackground::isActive() const
{
    return activeOverride_ >= 0 ? activeOverride_ == 1 : isActiveWindow();
}

void DVWelcomeScreenBottomBarBackground::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        changedActivity();
    QWidget::changeEvent(event);
}

QRectF DVWelcomeScreenBottomBarBackground::whiteArea(const QSizeF& s)
{
    // The bottom 29 points stay out: 28 for the bar and 1 for its top line. A height of 327 gives
    // y = 327 - 29 - 298 = 0, so the white area is then exactly as tall as the 298-point
    // separators.
    return fromBottom(s.height(), 0, 29, s.width(), s.height() - 29);
}

QList<QRectF> DVWelcomeScreenBottomBarBackground::separators(const QSizeF& s)
{
    return {fromBottom(s.height(), 183, 29, 1, 298), fromBottom(s.height(), 367, 29, 1, 298)};
}

QRectF DVWelcomeScreenBottomBarBackground::bar(const QSizeF& s) { return fromBottom(s.height(), 50, 0, s.width() - 100, 28); }

QRectF DVWelcomeScreenBottomBarBackground::barTopLine(const QSizeF& s)
{
    return fromBottom(s.height(), 50, 28, s.width() - 100, 1);
}

void DVWelcomeScreenBottomBarBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool active = isActive();
    const QSizeF s = size();
    const QColor line = DVWelcomeScreenBottomBarButton::lineColor(active);
    painter.fillRect(whiteArea(s), Qt::white);
    for (const QRectF& separator : separators(s))
        painter.fillRect(separator, line);
    const QRectF strip = bar(s);
    painter.fillRect(strip, DVWelcomeScreenBottomBarButton::bodyGradient(active, strip));
    painter.fillRect(barTopLine(s), line);
    // The window has no frame of the window system: a hairline edges the white area.
    painter.setPen(QColor::fromRgbF(0.7, 0.7, 0.7, 1));
    const QRectF white = whiteArea(s);
    // The far edges of a QRectF lie just past its last pixel, so the right and bottom lines are
    // pulled in by 1.
    painter.drawLine(white.topLeft(), white.bottomLeft() + QPointF(0, -1));
    painter.drawLine(white.topLeft(), white.topRight() + QPointF(-1, 0));
    painter.drawLine(white.topRight() + QPointF(-1, 0), white.bottomRight() + QPointF(-1, -1));
    painter.drawLine(white.bottomLeft() + QPointF(0, -1), white.bottomRight() + QPointF(-1, -1));
}

void DVWelcomeScreenBottomBarBackground::mousePressEvent(QMouseEvent* event)
{
    dragging_ = false;
    if (event->button() != Qt::LeftButton)
        return;
    // The window system moves the window when it can; otherwise the drag is followed here.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    // Reached only when no system move started. A press at (500, 300) on a window at (400, 250)
    // stores (100, 50); a pointer at (510, 300) then puts the window at (410, 250).
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void DVWelcomeScreenBottomBarBackground::mouseMoveEvent(QMouseEvent* event)
{
    // A release does not clear dragging_, so the held button is checked as well.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}
