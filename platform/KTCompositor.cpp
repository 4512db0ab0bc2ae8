#include "platform/KTCompositor.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define KT_HAVE_XCB 1
#endif

namespace KTCompositor {

namespace {

std::optional<bool>& overrideSlot()
{
    static std::optional<bool> value;
    return value;
}

#ifdef KT_HAVE_XCB
// The screen number of the display name ("host:display.screen"), 0 when it names none.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.indexOf('.', colon + 1);
    bool ok = false;
    const int screen = dot > 0 ? display.mid(dot + 1).toInt(&ok) : 0;
    return ok ? screen : 0;
}

bool x11CompositorRuns()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;  // never interned: no compositor ever ran on this display
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool runs = owner && owner->owner != XCB_NONE;
    free(owner);
    return runs;
}
#endif

// Keeps a window's mask and fill while no compositor runs.
class Adapter : public QObject {
public:
    Adapter(QWidget* window, const QColor& fill)
        : QObject(window)
        , window_(window)
        , fill_(fill)
    {
        window->installEventFilter(this);
    }

    void reshape()
    {
        // Grabbing lays the window out, which sends it the resize again.
        if (!window_ || grabbing_)
            return;
        active_ = !isRunning();
        if (!active_) {
            window_->clearMask();
            return;
        }
        if (window_->size().isEmpty())
            return;
        // The drawn shape: what the window draws on a clear background, without the fill and
        // without the old mask.
        window_->clearMask();
        grabbing_ = true;
        const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        grabbing_ = false;
        // Pixels of at least half opacity belong to the shape.
        const QImage mask = image.createAlphaMask(Qt::ThresholdAlphaDither);
        QBitmap bitmap = QBitmap::fromImage(mask);
        bitmap.setDevicePixelRatio(image.devicePixelRatio());
        const QRegion region(bitmap);
        if (region.isEmpty())
            window_->clearMask();
        else
            window_->setMask(region);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            reshape();
            break;
        case QEvent::Paint:
            if (active_ && !grabbing_) {
                // Under the window's own drawing: an opaque fill, so that nothing turns black.
                QPainter painter(window_);
                painter.fillRect(window_->rect(), fill_.isValid() ? fill_ : window_->palette().color(QPalette::Window));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QColor fill_;
    bool active_ = false;
    bool grabbing_ = false;
};

}  // namespace

bool isRunning()
{
    if (overrideSlot())
        return *overrideSlot();
#ifdef KT_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11CompositorRuns();
#endif
    return true;
}

void setOverride(std::optional<bool> running) { overrideSlot() = running; }

namespace {
const char* const kAdapterProperty = "keltoCompositorAdapter";
}

void adaptWindow(QWidget* window, const QColor& fill)
{
    if (!window || window->property(kAdapterProperty).value<QObject*>())
        return;
    window->setProperty(kAdapterProperty, QVariant::fromValue<QObject*>(new Adapter(window, fill)));
}

void reshapeWindow(QWidget* window)
{
    if (auto* adapter = static_cast<Adapter*>(window ? window->property(kAdapterProperty).value<QObject*>() : nullptr))
        adapter->reshape();
}

}  // namespace KTCompositor
