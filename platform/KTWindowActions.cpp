/*
 * Finds the program's ordinary windows afresh from Qt at each call and keeps no state of its own.
 * The commands on the front window ask their own check first, so calling one when it does not
 * apply does nothing.
 */
#include "platform/KTWindowActions.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace {
bool isOrdinaryWindow(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    // An exact comparison, since popups, tools and tooltips also carry the Qt::Window bit.
    return type == Qt::Window || type == Qt::Dialog;
}
}  // namespace

namespace KTWindowActions {

QWidget* frontWindow()
{
    QWidget* active = QApplication::activeWindow();
    return isOrdinaryWindow(active) && active->isVisible() ? active : nullptr;
}

QList<QWidget*> programWindows()
{
    QList<QWidget*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isOrdinaryWindow(w) && w->isVisible())
            list.append(w);
    return list;
}

bool canMinimise()
{
    QWidget* w = frontWindow();
    // Dialogs count as front windows but are not minimised.
    return w && !w->isMinimized() && w->windowType() == Qt::Window;
}

void minimise()
{
    if (canMinimise())
        frontWindow()->showMinimized();
}

bool canZoom()
{
    QWidget* w = frontWindow();
    // A window of fixed size has nothing to zoom.
    return w && w->windowType() == Qt::Window && w->minimumSize() != w->maximumSize();
}

void zoom()
{
    if (!canZoom())
        return;
    QWidget* w = frontWindow();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}

bool canBringAllToFront() { return !programWindows().isEmpty(); }

void bringAllToFront()
{
    // Taken before the loop, since restoring and raising others may change which window is active.
    QWidget* front = frontWindow();
    for (QWidget* w : programWindows()) {
        // A minimised window still counts as visible in Qt, so it is in the list and is restored
        // first.
        if (w->isMinimized())
            w->showNormal();
        if (w != front)
            w->raise();
    }
    // The window in front stays in front of the others.
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

bool canHide() { return !programWindows().isEmpty(); }

void hideApplication()
{
    for (QWidget* w : programWindows())
        if (w->windowType() == Qt::Window)
            w->showMinimized();
}

}  // namespace KTWindowActions
