#include "services/DVPreferencesSystemWindow.h"

#include "platform/KTToolbar.h"
#include "services/DVPreferencesSystem.h"

#include <QKeyEvent>
#include <QShortcut>

DVPreferencesSystemWindow::DVPreferencesSystemWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Preferences"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A settings window has no menu bar of its own: an empty, zero-height widget holds the
    // place, so the application's menus are not put in, and the panes keep their heights.
    auto* noMenus = new QWidget;
    noMenus->setObjectName(QStringLiteral("noMenuBar"));
    noMenus->setFixedHeight(0);
    setMenuWidget(noMenus);
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

namespace {
// The window's toolbar, whichever controller made it.
KTToolbar* toolbarOf(DVPreferencesSystemWindow* window)
{
    if (DVPreferencesSystem* c = window->controller())
        return c->toolbar();
    if (DVPreferencesSystem* c = DVPreferencesSystem::existingManager(); c && c->prefWindow() == window)
        return c->toolbar();
    return nullptr;
}
}  // namespace

void DVPreferencesSystemWindow::keyPressEvent(QKeyEvent* event)
{
    // Held keys repeat: the item goes in once, and only where it is not already.
    if (event->modifiers().testFlag(Qt::ControlModifier) && !event->isAutoRepeat()) {
        if (KTToolbar* toolbar = toolbarOf(this)) {
            const QStringList ids = toolbar->itemIdentifiers();
            if (ids.value(1) != advancedIdentifier)
                toolbar->insertItemWithItemIdentifier(advancedIdentifier, 1);
        }
    }
    QMainWindow::keyPressEvent(event);
}

void DVPreferencesSystemWindow::keyReleaseEvent(QKeyEvent* event)
{
    // Only the item the key press put in goes away; a pane item is never taken out.
    if (event->modifiers().testFlag(Qt::ControlModifier) && !event->isAutoRepeat()) {
        if (KTToolbar* toolbar = toolbarOf(this)) {
            if (toolbar->itemIdentifiers().value(1) == advancedIdentifier)
                toolbar->removeItemAtIndex(1);
        }
    }
    QMainWindow::keyReleaseEvent(event);
}
