#pragma once
// The keys the form designer reads while the mouse works: the ordinary modifier flags (Shift to
// extend a selection, Shift for the larger arrow step) and which side's Shift and Alt key is
// down (the left Shift key resizes in proportion, the left Alt key resizes about the centre; the
// right-hand keys do neither).
//
// Qt's modifier flags do not tell left from right, so the side comes from the X key codes of the
// modifier keys' own press and release events (Shift_L 50, Shift_R 62, Alt_L 64, Alt_R 108), and
// from their key symbols where the keyboard map moved them. An application-wide filter, set up by
// the first design canvas, watches them. A flag held with no side seen (the key went down before
// the program had the keyboard) counts as the left key, the usual one.
//
// Tests replace both reads with fixed answers.

#include <QKeyEvent>
#include <Qt>
#include <functional>

class FDKeyState {
public:
    enum SideKey { LeftShift = 0x1, RightShift = 0x2, LeftAlt = 0x4, RightAlt = 0x8 };

    // The modifier flags of an input event (or the keyboard's now when there is no event).
    static Qt::KeyboardModifiers modifiers(const QInputEvent* event = nullptr);
    static bool shiftHeld(const QInputEvent* event = nullptr) { return modifiers(event) & Qt::ShiftModifier; }

    // The left-hand keys that change a handle drag.
    static bool leftShiftDown(const QInputEvent* event = nullptr);
    static bool leftAltDown(const QInputEvent* event = nullptr);
    // The side keys held as far as the key events told (SideKey bits).
    static int sideKeys();

    // Follows the side of one key event (press or release of a modifier key); false when the
    // event is no modifier key of either side.
    static bool track(const QKeyEvent* event);
    // Forgets every side (the program lost the keyboard).
    static void reset();
    // Watches every key event of the application (once; later calls do nothing).
    static void installTracker();

    // Tests: fixed flags and fixed side keys; an empty function goes back to the real keyboard.
    static void setModifiersOverride(std::function<Qt::KeyboardModifiers()> provider);
    static void setSideKeysOverride(std::function<int()> provider);
};
