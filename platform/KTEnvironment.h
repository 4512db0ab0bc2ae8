#pragma once
// What behaviour may depend on from the running environment: the modifier keys held, the clock,
// the screen and the beep. Tests replace each with a fixed value or a recorder.

#include <QDateTime>
#include <QRect>
#include <functional>

class QWidget;

namespace KTEnvironment {

// The modifier keys held now. Ctrl and Shift held together read as Alt alone (the desktop
// keeps Alt+click for itself), so every Alt+click action is also a Ctrl+Shift+click.
// While a keyboard shortcut is performed none reads as held: the keys held then are the
// shortcut's own (Ctrl+0 opens the Overview; it does not ask for a new tab as a Ctrl+click does).
Qt::KeyboardModifiers modifiers();
void setModifiersOverride(std::function<Qt::KeyboardModifiers()> provider);  // empty: the real keyboard

QDateTime now();
void setClockOverride(std::function<QDateTime()> provider);  // empty: the real clock

// Available geometry of the main screen (top-left origin, as Qt gives it).
QRect screenRect();
void setScreenRectOverride(std::function<QRect()> provider);

// A window's frame (its title bar and borders included) moved, and where the screen is too
// small made smaller but not below the minimum, so that it lies within the screen area.
QRect fittedFrame(const QRect& frame, const QRect& screen, const QSize& minimum = QSize());
// Moves (and where needed shrinks) a window so that its whole frame, title bar included, lies
// on the available screen (screenRect()). A hidden window's decorations are not known; a title
// bar of titleBarAllowance is assumed for it.
void fitWindowOnScreen(QWidget* window);
constexpr int titleBarAllowance = 30;

void beep();
void setBeepOverride(std::function<void()> handler);

}  // namespace KTEnvironment
