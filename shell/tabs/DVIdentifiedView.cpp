#include "shell/tabs/DVIdentifiedView.h"

#include "platform/KTTabViewItem.h"

#include <QEvent>

DVIdentifiedView::DVIdentifiedView(QWidget* parent)
    : QWidget(parent)
{
}

DVIdentifiedView::~DVIdentifiedView()
{
    deleteOwnedController();
    // A controller that lives on watches this view no longer: the events of the view's last
    // moments (hiding, losing its children) come when it is a plain widget.
    if (controller_)
        removeEventFilter(controller_);
}

bool DVIdentifiedView::event(QEvent* event)
{
    // Both come while the whole view (a subclass too) still stands.
    if (event->type() == QEvent::DeferredDelete || event->type() == KTTabViewItem::retireEventType())
        deleteOwnedController();
    return QWidget::event(event);
}

void DVIdentifiedView::deleteOwnedController()
{
    // The controller goes first, while every widget it knows still stands.
    QObject* controller = controller_;
    if (controller && controller != this && owns(controller)) {
        controller_ = nullptr;
        delete controller;
    }
}

bool DVIdentifiedView::owns(const QObject* controller) const
{
    for (const QObject* o = controller ? controller->parent() : nullptr; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

void DVIdentifiedView::adoptController(QObject* controller)
{
    if (!controller || controller == this)
        return;
    controller_ = controller;
    if (!owns(controller))
        controller->setParent(this);
}

void DVIdentifiedView::deleteUnplacedView(const QObject* controller, QWidget* view)
{
    if (!view || view == controller)
        return;
    for (const QObject* o = controller->parent(); o; o = o->parent())
        if (o == view)
            return;
    delete view;
}

namespace DVNSIdentifiedView {

QString identifier(const QWidget* view)
{
    if (auto* identified = qobject_cast<const DVIdentifiedView*>(view))
        return identified->identifier();
    return {};
}

void setIdentifier(QWidget* view, const QString& identifier)
{
    if (auto* identified = qobject_cast<DVIdentifiedView*>(view))
        identified->setIdentifier(identifier);
}

}  // namespace DVNSIdentifiedView
