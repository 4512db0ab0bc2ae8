#include "platform/KTEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

// Whether a keyboard shortcut is being performed. The keys held then are the shortcut's own
// (Ctrl of Ctrl+0): what the shortcut does must not take them for keys held on purpose, as the
// Ctrl held with a click asks for a new tab.
bool& performingShortcut()
{
    static bool performing = false;
    return performing;
}

// Performs every shortcut event inside a span in which performingShortcut() holds. A click or
// a key press within that span (in a dialog the shortcut opened and runs modally) is a new
// action of its own, whose keys count again.
class ShortcutWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut: {
            bool& performing = performingShortcut();
            const bool before = performing;
            performing = true;
            // The receiver's own handling, which for an action or a shortcut object triggers it.
            const bool handled = watched->event(event);
            performing = before;
            return handled;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            performingShortcut() = false;
            break;
        default:
            break;
        }
        return false;
    }
};

void watchShortcuts()
{
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(new ShortcutWatch(app));
}
Q_COREAPP_STARTUP_FUNCTION(watchShortcuts)
}

namespace KTEnvironment {

Qt::KeyboardModifiers modifiers()
{
    if (performingShortcut())
        return Qt::NoModifier;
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

QRect fittedFrame(const QRect& frame, const QRect& screen, const QSize& minimum)
{
    if (screen.isEmpty())
        return frame;
    QRect out = frame;
    out.setWidth(qMax(qMin(out.width(), screen.width()), minimum.width()));
    out.setHeight(qMax(qMin(out.height(), screen.height()), minimum.height()));
    if (out.right() > screen.right())
        out.moveRight(screen.right());
    if (out.bottom() > screen.bottom())
        out.moveBottom(screen.bottom());
    if (out.left() < screen.left())
        out.moveLeft(screen.left());
    if (out.top() < screen.top())
        out.moveTop(screen.top());
    return out;
}

void fitWindowOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect inner = window->geometry();
    QMargins decoration(0, titleBarAllowance, 0, 0);
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        decoration = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
    }
    const QSize minimum = window->minimumSize().grownBy(decoration);
    const QRect frame = fittedFrame(inner.marginsAdded(decoration), screenRect(), minimum);
    const QRect fitted = frame.marginsRemoved(decoration);
    if (fitted.size() != inner.size())
        window->resize(fitted.size());
    if (fitted.topLeft() != inner.topLeft())
        window->move(window->pos() + (fitted.topLeft() - inner.topLeft()));
}

void beep()
{
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

void setBeepOverride(std::function<void()> handler) { beepHandler() = std::move(handler); }

}  // namespace KTEnvironment
