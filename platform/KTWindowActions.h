#pragma once
// The standard window commands of the desktop, which the program performs itself: minimise and
// zoom the front window, bring every window of the program to the front, hide the program (all
// its windows go to the task bar). Each has a check that says whether it would do something now,
// for its menu item.

#include <QList>

class QWidget;

namespace KTWindowActions {

// The window the commands act on: the active window, when it is an ordinary window of the
// program (not a menu, tooltip or tool panel).
QWidget* frontWindow();
// The program's ordinary windows that are on screen, minimised ones included.
QList<QWidget*> programWindows();

bool canMinimise();
void minimise();
bool canZoom();
// Fills the screen with the front window, or gives it back its size before.
void zoom();
bool canBringAllToFront();
void bringAllToFront();
bool canHide();
void hideApplication();

}  // namespace KTWindowActions
