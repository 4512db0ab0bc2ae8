#include "platform/KTEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {
std::function<Qt::KeyboardModifiers()>& modifiersProvider()
{
    static std::function<Qt::KeyboardModifiers()> f;
    return f;
}
std::function<QDateTime()>& clockProvider()
{
    static std::function<QDateTime()> f;
    return f;
}
std::function<QRect()>& screenProvider()
{
    static std::function<QRect()> f;
    return f;
}
std::function<void()>& beepHandler()
{
    static std::function<void()> f;
    return f;
}
}

namespace KTEnvironment {

Qt::KeyboardModifiers modifiers()
{
    Qt::KeyboardModifiers held = modifiersProvider() ? modifiersProvider()() : QGuiApplication::queryKeyboardModifiers();
    // Most window managers take Alt+click for themselves (moving the window). Ctrl and Shift
    // held together, which desktops leave alone, stand for Alt, so that every Alt+click of the
    // program is also a Ctrl+Shift+click.
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier;
    if ((held & chord) == chord)
        held = (held & ~chord) | Qt::AltModifier;
    return held;
}

void setModifiersOverride(std::function<Qt::KeyboardModifiers()> provider) { modifiersProvider() = std::move(provider); }

QDateTime now()
{
    if (clockProvider())
        return clockProvider()();
    return QDateTime::currentDateTimeUtc();
}

void setClockOverride(std::function<QDateTime()> provider) { clockProvider() = std::move(provider); }

QRect screenRect()
{
    if (screenProvider())
        return screenProvider()();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    return QRect(0, 0, 1440, 900);
}

void setScreenRectOverride(std::function<QRect()> provider) { screenProvider() = std::move(provider); }

void beep()
{
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

void setBeepOverride(std::function<void()> handler) { beepHandler() = std::move(handler); }

}  // namespace KTEnvironment
