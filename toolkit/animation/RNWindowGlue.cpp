/*
 * Ties one window to another: glue() turns the child into a tool window of the parent, then
 * creates a filter object that watches the parent's moves and shifts the child equally.
 */
#include "toolkit/animation/RNWindowGlue.h"

#include <QEvent>
#include <QWidget>

void RNWindowGlue::glue(QWidget* child, QWidget* parent)
{
    if (!child || !parent)
        return;
    const QRect g = child->geometry();
    // setParent() hides a widget, so visibility and geometry are noted first and restored
    // afterwards.
    const bool wasVisible = child->isVisible();
    child->setParent(parent, (child->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    child->setGeometry(g);
    if (wasVisible)
        child->show();
    // Owned by the child, so the filter is deleted with it.
    new RNWindowGlue(child, parent);
}

RNWindowGlue::RNWindowGlue(QWidget* child, QWidget* parent)
    : QObject(child), child_(child), parent_(parent), lastPos_(parent->geometry().topLeft())
{
    parent->installEventFilter(this);
}

bool RNWindowGlue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Move && child_ && child_->parentWidget() == parent_) {
        const QPoint now = parent_->geometry().topLeft();
        // A parent going from (100, 100) to (130, 90) shifts the child by (30, -10).
        child_->move(child_->pos() + (now - lastPos_));
        lastPos_ = now;
    }
    return false;
}
