#pragma once
// What behaviour may depend on from the running environment: the modifier keys held, the clock,
// the screen and the beep. Tests replace each with a fixed value or a recorder.

#include <QDateTime>
#include <QRect>
#include <functional>

namespace KTEnvironment {

// The modifier keys held now. Ctrl and Shift held together read as Alt alone (the desktop
// keeps Alt+click for itself), so every Alt+click action is also a Ctrl+Shift+click.
Qt::KeyboardModifiers modifiers();
void setModifiersOverride(std::function<Qt::KeyboardModifiers()> provider);  // empty: the real keyboard

QDateTime now();
void setClockOverride(std::function<QDateTime()> provider);  // empty: the real clock

// Available geometry of the main screen (top-left origin, as Qt gives it).
QRect screenRect();
void setScreenRectOverride(std::function<QRect()> provider);

void beep();
void setBeepOverride(std::function<void()> handler);

}  // namespace KTEnvironment
