/*
 * An application-wide event filter sends a copy of a window's ActivationChange to the widgets
 * inside it, at any depth, and lets the original go on.
 */
#include "platform/KTActivationRelay.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class Relay : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ActivationChange || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        // The copies sent below pass through this same filter. They are addressed to children, so
        // this test stops them from being sent on again.
        if (!window->isWindow())
            return false;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isWindow())
                continue;
            QEvent change(QEvent::ActivationChange);
            QCoreApplication::sendEvent(child, &change);
        }
        return false;
    }
};

}  // namespace

namespace KTActivationRelay {

void install()
{
    static Relay* relay = nullptr;
    if (relay || !qApp)
        return;
    relay = new Relay(qApp);
    qApp->installEventFilter(relay);
}

}  // namespace KTActivationRelay
