/*
 * Paints the button from two stacked images whose opacities follow state_, and turns mouse events
 * into changes of that state. setState() is the common way in: it stores the value and schedules a
 * repaint, and paintEvent() looks up the opacities. A release inside the bounds ends in the action
 * being sent.
 */
#include "services/DVWelcomScreenRecentsClearButton.h"

#include "platform/KTNamedImage.h"
#include "platform/KTTargetAction.h"

#include <QMouseEvent>
#include <QPainter>

DVWelcomScreenRecentsClearButton::DVWelcomScreenRecentsClearButton(QWidget* parent)
    : QWidget(parent)
{
    // Entering and leaving are reported whether or not the application is active.
    setAttribute(Qt::WA_Hover);
    // Shows the tooltip even while the window is inactive.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setToolTip(QStringLiteral("Clear the recent documents"));
    setAccessibleName(QStringLiteral("Clear Recent Documents"));
    setCursor(Qt::ArrowCursor);
}

QSize DVWelcomScreenRecentsClearButton::sizeHint() const
{
    const QSizeF outside = KTNamedImage::size(QStringLiteral("WelcomeRecentCloseOutside"));
    // Without a usable ring image the hint falls back to 16 by 16, so a layout still leaves room.
    return outside.isEmpty() ? QSize(16, 16) : outside.toSize();
}

std::pair<double, double> DVWelcomScreenRecentsClearButton::opacities(int state)
{
    if (state == 1)
        return {1.0, 1.0};
    if (state == -1)
        return {0.7125, 0.85};
    // Any other value counts as normal. Hovering changes only the ring, from 0.3825 to 0.7125.
    return {0.3825, 0.85};
}

void DVWelcomScreenRecentsClearButton::setState(int state)
{
    state_ = state;
    update();
}

void DVWelcomScreenRecentsClearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto [outside, inside] = opacities(state_);
    painter.setOpacity(outside);
    KTNamedImage::composite(painter, QStringLiteral("WelcomeRecentCloseOutside"), QPointF(0, 0));
    painter.setOpacity(inside);
    KTNamedImage::composite(painter, QStringLiteral("WelcomeRecentCloseInside"), QPointF(0, 0));
}

void DVWelcomScreenRecentsClearButton::enterEvent(QEnterEvent*)
{
    // A pressed button keeps its pressed look.
    if (state_ != 1)
        setState(-1);
}

void DVWelcomScreenRecentsClearButton::leaveEvent(QEvent*) { setState(0); }

void DVWelcomScreenRecentsClearButton::mousePressEvent(QMouseEvent* event)
{
    setState(1);
    event->accept();
}

void DVWelcomScreenRecentsClearButton::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held, dragging out shows the release would do nothing.
    if (event->buttons() != Qt::NoButton)
        setState(rect().contains(event->position().toPoint()) ? 1 : 0);
}

void DVWelcomScreenRecentsClearButton::mouseReleaseEvent(QMouseEvent* event)
{
    setState(0);
    // target_ turns null when its object is destroyed, so nothing is sent then.
    if (rect().contains(event->position().toPoint()) && target_ && !action_.isEmpty())
        KTTargetAction::send(target_, action_, this);
}
