/*
 * Answers which modifier keys are held and on which side. The tracker's event filter feeds key
 * events to track(), which keeps a set of side bits; leftShiftDown() and leftAltDown() compare
 * those bits with the modifier flags in sidesFor() before they answer. The bits and the two
 * override functions are shared by the whole program, and an override, once set, takes the place
 * of the real reading.
 */
#include "forms/design/FDKeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>

namespace {

// X key codes of the usual PC keyboard and X key symbols of the modifier keys.
constexpr quint32 kCodeShiftL = 50, kCodeShiftR = 62, kCodeAltL = 64, kCodeAltR = 108;
constexpr quint32 kSymShiftL = 0xffe1, kSymShiftR = 0xffe2, kSymMetaL = 0xffe7, kSymMetaR = 0xffe8,
                  kSymAltL = 0xffe9, kSymAltR = 0xffea, kSymLevel3 = 0xfe03;

int& trackedSides()
{
    static int sides = 0;
    return sides;
}
std::function<Qt::KeyboardModifiers()>& modifiersProvider()
{
    static std::function<Qt::KeyboardModifiers()> f;
    return f;
}
std::function<int()>& sidesProvider()
{
    static std::function<int()> f;
    return f;
}

// The key symbol decides first, since it follows a remapped keyboard; the key code is the fallback
// for symbols not listed. Zero means no Shift or Alt key.
int sideOf(const QKeyEvent* event)
{
    switch (event->nativeVirtualKey()) {
    case kSymShiftL: return FDKeyState::LeftShift;
    case kSymShiftR: return FDKeyState::RightShift;
    // An Alt key can report a Meta symbol, and AltGr the level 3 symbol, so these count as Alt on
    // their side.
    case kSymAltL: case kSymMetaL: return FDKeyState::LeftAlt;
    case kSymAltR: case kSymMetaR: case kSymLevel3: return FDKeyState::RightAlt;
    default: break;
    }
    switch (event->nativeScanCode()) {
    case kCodeShiftL: return FDKeyState::LeftShift;
    case kCodeShiftR: return FDKeyState::RightShift;
    case kCodeAltL: return FDKeyState::LeftAlt;
    case kCodeAltR: return FDKeyState::RightAlt;
    default: return 0;
    }
}

class Tracker : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Qt sends ShortcutOverride ahead of a key press. track() treats it as a press, and
        // setting the same bit twice changes nothing.
        case QEvent::ShortcutOverride:
            FDKeyState::track(static_cast<QKeyEvent*>(event));
            break;
        case QEvent::ApplicationDeactivate:
            FDKeyState::reset();
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The side keys, kept in step with the flags: a side whose flag is off is up, a flag held with
// no side seen is the left key.
int sidesFor(Qt::KeyboardModifiers held)
{
    if (sidesProvider())
        return sidesProvider()();
    // This is a reference, so bits cleared here stay cleared: a release that went to another
    // program is made good at the next query.
    int& sides = trackedSides();
    if (!(held & Qt::ShiftModifier))
        sides &= ~(FDKeyState::LeftShift | FDKeyState::RightShift);
    if (!(held & Qt::AltModifier))
        sides &= ~(FDKeyState::LeftAlt | FDKeyState::RightAlt);
    // The assumed left key goes into a copy and is not remembered. With Shift held and the right
    // side tracked the answer stays RightShift, so leftShiftDown() is false; with no side tracked
    // it becomes LeftShift.
    int result = sides;
    if ((held & Qt::ShiftModifier) && !(result & (FDKeyState::LeftShift | FDKeyState::RightShift)))
        result |= FDKeyState::LeftShift;
    if ((held & Qt::AltModifier) && !(result & (FDKeyState::LeftAlt | FDKeyState::RightAlt)))
        result |= FDKeyState::LeftAlt;
    return result;
}

}  // namespace

Qt::KeyboardModifiers FDKeyState::modifiers(const QInputEvent* event)
{
    if (modifiersProvider())
        return modifiersProvider()();
    return event ? event->modifiers() : QGuiApplication::queryKeyboardModifiers();
}

bool FDKeyState::leftShiftDown(const QInputEvent* event) { return sidesFor(modifiers(event)) & LeftShift; }
bool FDKeyState::leftAltDown(const QInputEvent* event) { return sidesFor(modifiers(event)) & LeftAlt; }
// Gives the raw bits without comparing them with the flags, unlike the two left-key queries.
int FDKeyState::sideKeys() { return sidesProvider() ? sidesProvider()() : trackedSides(); }

bool FDKeyState::track(const QKeyEvent* event)
{
    const int side = sideOf(event);
    if (!side)
        return false;
    if (event->type() == QEvent::KeyRelease)
        trackedSides() &= ~side;
    else
        trackedSides() |= side;
    return true;
}

void FDKeyState::reset() { trackedSides() = 0; }

void FDKeyState::installTracker()
{
    static Tracker* tracker = nullptr;
    // A call made before the application object exists leaves the pointer null, so a later call
    // can still install the filter.
    if (tracker || !QCoreApplication::instance())
        return;
    tracker = new Tracker(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(tracker);
}

void FDKeyState::setModifiersOverride(std::function<Qt::KeyboardModifiers()> provider)
{
    modifiersProvider() = std::move(provider);
}

void FDKeyState::setSideKeysOverride(std::function<int()> provider) { sidesProvider() = std::move(provider); }
