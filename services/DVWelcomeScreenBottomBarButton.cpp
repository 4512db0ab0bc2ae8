/*
 * Draws a bottom bar button by hand and follows the mouse over it. Press and move share one
 * handler that recomputes down_ from the pointer position, a release inside the bounds sends the
 * action, and each step asks for a repaint that shows the new state. bodyGradient and lineColor
 * are static because the bar behind the buttons is painted with them too.
 */
#include "services/DVWelcomeScreenBottomBarButton.h"

#include "platform/KTTargetAction.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor grey(double v, double alpha = 1.0) { return QColor::fromRgbF(v, v, v, alpha); }

QFont titleFont()
{
    // 13 points of the window's own scale, where one point is one pixel.
    QFont font = QApplication::font();
    font.setPixelSize(14);
    return font;
}
}  // namespace

DVWelcomeScreenBottomBarButton::DVWelcomeScreenBottomBarButton(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover, false);
    setCursor(Qt::ArrowCursor);
}

void DVWelcomeScreenBottomBarButton::setTitle(const QString& title)
{
    title_ = title;
    // The title is painted rather than held by a label, so assistive tools need it set as the
    // accessible name.
    setAccessibleName(title);
    update();
}

bool DVWelcomeScreenBottomBarButton::isActive() const
{
    return activeOverride_ >= 0 ? activeOverride_ == 1 : isActiveWindow();
}

void DVWelcomeScreenBottomBarButton::changedActivity() { update(); }

void DVWelcomeScreenBottomBarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        changedActivity();
    QWidget::changeEvent(event);
}

QLinearGradient DVWelcomeScreenBottomBarButton::bodyGradient(bool active, const QRectF& rect)
{
    // The gradient spans exactly the given rectangle, so shapes of equal height shade alike
    // whatever their position.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, grey(active ? 0.77 : 0.9));
    gradient.setColorAt(1, active ? QColor::fromRgbF(0.59, 0.6, 0.6) : grey(0.81));
    return gradient;
}

QColor DVWelcomeScreenBottomBarButton::lineColor(bool active) { return grey(active ? 0.43 : 0.53); }

QPoint DVWelcomeScreenBottomBarButton::titleOrigin(const QSizeF& bounds, const QSizeF& text)
{
    // Centres the text, then shifts it one point right. A text of 30 by 16 in a button of 60 by 28
    // starts at x = 30 - 15 + 1 = 16 and y = 14 - 8 = 6.
    return {int(std::lround(bounds.width() / 2 - text.width() / 2 + 1)),
            int(std::lround(bounds.height() / 2 - text.height() / 2))};
}

void DVWelcomeScreenBottomBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isActive();
    const qreal w = width();
    const qreal h = height();

    // Body: square top corners, one bottom corner rounded by the end type.
    const qreal r = 4;
    QPainterPath body;
    body.moveTo(0, 0);
    body.lineTo(w, 0);
    if (endType_ == 1) {
        // The side stops r short of the corner, where the arc begins. Qt counts angles
        // counter-clockwise from three o'clock, so 0 with a sweep of -90 runs from the right side
        // down to the bottom edge.
        body.lineTo(w, h - r);
        body.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
    } else {
        body.lineTo(w, h);
    }
    if (endType_ == -1) {
        // The mirrored corner: from 270 degrees, the bottom of the circle, a sweep of -90 ends at
        // its left side.
        body.lineTo(r, h);
        body.arcTo(QRectF(0, h - 2 * r, 2 * r, 2 * r), 270, -90);
    } else {
        body.lineTo(0, h);
    }
    body.closeSubpath();
    painter.fillPath(body, bodyGradient(active, rect()));

    // Antialiasing goes off so that the one-pixel divider and top line stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (lineSide_ != 0) {
        QLinearGradient divider(0, 0, 0, h);
        divider.setColorAt(0, grey(active ? 0.45 : 0.53));
        divider.setColorAt(1, grey(active ? 0.39 : 0.45));
        painter.fillRect(QRectF(lineSide_ < 0 ? 0 : w - 1, 0, 1, h), divider);
    }
    painter.fillRect(QRectF(0, 0, w, 1), lineColor(active));

    // Title: a white highlight, then the text itself one point higher.
    painter.setFont(titleFont());
    const QFontMetricsF metrics(painter.font());
    const QSizeF text(metrics.horizontalAdvance(title_), metrics.height());
    const QPoint origin = titleOrigin(size(), text);
    const QRectF box(origin, QSizeF(text.width() + 2, text.height()));
    painter.setPen(QColor::fromRgbF(1, 1, 1, active ? 0.5 : 0.9));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, title_);
    painter.setPen(grey(active ? 0.12 : 0.2));
    painter.drawText(box.translated(0, -1), Qt::AlignLeft | Qt::AlignTop, title_);

    if (down_) {
        // The pressed shade leaves out the divider's column, and intersecting it with the body
        // keeps it inside the rounded corner.
        QRectF overlay = rect();
        if (lineSide_ < 0)
            overlay.adjust(1, 0, 0, 0);
        else if (lineSide_ > 0)
            overlay.adjust(0, 0, -1, 0);
        QLinearGradient shade(0, 0, 0, h);
        shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.4));
        shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.001));
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRect(overlay);
        painter.fillPath(clip.intersected(body), shade);
    }
}

void DVWelcomeScreenBottomBarButton::mousePressEvent(QMouseEvent* event)
{
    // A press is the first step of a drag.
    mouseMoveEvent(event);
}

void DVWelcomeScreenBottomBarButton::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging off the button clears the pressed look and dragging back restores it. Without mouse
    // tracking, Qt sends moves only while a mouse button is held, so plain hovering does not get
    // here.
    down_ = rect().contains(event->position().toPoint());
    update();
    event->accept();
}

void DVWelcomeScreenBottomBarButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A target that does not answer the action is left alone.
    if (rect().contains(event->position().toPoint()) && target_ && !action_.isEmpty())
        KTTargetAction::send(target_, action_);
    // Cleared wherever the release happened, so the button does not stay drawn as pressed.
    down_ = false;
    update();
}
