/*
 * Makes animators for widgets, turns views into windows and back, takes pictures of windows and
 * runs two ready-made effects, a shake and a black drape. Promoting measures the view's place on
 * screen and reparents it into a frameless window; demoting finds the view in there, converts its
 * origin for the target's content view and disposes of the window.
 */
#include "toolkit/animation/RNViewAnimation.h"

#include "toolkit/controls/TransparentWindow.h"
#include "toolkit/animation/Effects.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNDrapeAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNWindowGlue.h"
#include "toolkit/animation/Rasterizing.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

namespace RNViewAnimation {

std::unique_ptr<RNAnimator> singleAnimator(QWidget* widget) { return std::make_unique<RNAnimator>(widget); }

std::unique_ptr<RNBlockAnimator> blockAnimator(QWidget* widget) { return std::make_unique<RNBlockAnimator>(widget); }

void setVisible(QWidget* view, bool visible)
{
    if (view)
        view->setHidden(!visible);
}

// Tells whether the view itself is hidden, not whether it is on screen: a view in a closed window
// can still count as visible.
bool isVisible(const QWidget* view) { return view && !view->isHidden(); }

QWidget* contentView(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

QWidget* promoteToWindowAndRedisplay(QWidget* view, bool redisplay, bool glue)
{
    if (!view)
        return nullptr;
    QWidget* oldWindow = view->window();
    // Measured before the reparenting below, after which the view's former place on screen would
    // be lost.
    const QRect screen(view->mapToGlobal(QPoint(0, 0)), view->size());

    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setGeometry(screen);
    // The window itself is the plain content view of the window's size holding the view.
    if (redisplay) {
        view->setParent(window);
        view->move(0, 0);
    } else {
        view->move(0, 0);
        view->setParent(window);
    }
    view->show();
    // A view that was its own window has no old window left to be glued to.
    if (glue && oldWindow && oldWindow != view)
        RNWindowGlue::glue(window, oldWindow);
    window->show();
    window->raise();
    return window;
}

QWidget* promoteToWindow(QWidget* view) { return promoteToWindowAndRedisplay(view, true, true); }

QWidget* demoteToViewWithOrigin(QWidget* promoted, const QPointF& origin, QWidget* window, bool)
{
    if (!promoted || !window)
        return nullptr;
    QWidget* content = contentView(promoted);
    QWidget* view = nullptr;
    for (QObject* o : content->children()) {
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) {
            view = w;
            break;
        }
    }
    if (view) {
        QWidget* target = contentView(window);
        // In an unflipped target 300 high, a view 50 high with origin y 20 lands at 300 − 20 − 50
        // = 230 from the top.
        const double y = RNGeometry::isFlipped(target) ? origin.y() : target->height() - origin.y() - view->height();
        // The view must leave the promoted window before that is deleted, or it would be destroyed
        // with it.
        view->setParent(target);
        view->move(QPointF(origin.x(), y).toPoint());
        view->show();
    }
    promoted->close();
    promoted->deleteLater();
    return view;
}

QWidget* demoteToViewInWindow(QWidget* promoted, QWidget* window)
{
    if (!promoted || !window)
        return nullptr;
    // The place the promoted window has on screen, in the window's content.
    QWidget* target = contentView(window);
    const QPoint topLeft = target->mapFromGlobal(promoted->geometry().topLeft());
    const QRectF frame = RNGeometry::isFlipped(target)
                             ? QRectF(topLeft, promoted->size())
                             : QRectF(topLeft.x(), target->height() - topLeft.y() - promoted->height(),
                                      promoted->width(), promoted->height());
    // For an unflipped target the smallest y, which topLeft() returns, is the bottom edge, just
    // what demoteToViewWithOrigin() expects as origin.
    return demoteToViewWithOrigin(promoted, frame.topLeft(), window, true);
}

QImage renderToImage(QWidget* window)
{
    if (!window)
        return {};
    return themeView(window)->grab().toImage();
}

QWidget* themeView(QWidget* window) { return window ? window->window() : nullptr; }

QWidget* toolbarView(QWidget* window)
{
    QWidget* theme = themeView(window);
    if (!theme)
        return nullptr;
    QWidget* last = nullptr;
    for (QObject* o : theme->children()) {
        if (auto* bar = qobject_cast<QToolBar*>(o))
            last = bar;
    }
    return last;
}

QWidget* createMirrorWindowAndHide(QWidget* window, bool hide)
{
    if (!window)
        return nullptr;
    auto* mirror = new TransparentWindow(window->geometry());
    // The picture is taken before the window is hidden; the mirror is handed back without a show()
    // here.
    QLabel* view = Effects::imageViewValue(Rasterizing::alphaImage(themeView(window)));
    view->setParent(mirror);
    view->move(0, 0);
    if (hide)
        window->hide();
    return mirror;
}

// Steps 1 to 6 give −6, 6, 6, −6, −6, 6: relative to its start the window stands at −6, 0, 6, 0,
// −6, 0 and so ends where it began.
int danceOffset(int step) { return (step != 1 && (step / 2) % 2 == 1) ? 6 : -6; }

static void danceStep(QPointer<QWidget> window, int step)
{
    if (!window)
        return;
    window->move(window->pos() + QPoint(danceOffset(step), 0));
    if (step < 6)
        RNAnimationClock::schedule(0.001, window, [window, step] { danceStep(window, step + 1); });
}

void dance(QWidget* window)
{
    if (window)
        danceStep(window, 1);
}

QWidget* drapeOverScreens()
{
    // All screens, with the bottom edge at the bottom of the primary screen.
    QRectF all = RNGeometry::macScreenRect(QRectF(RNGeometry::allScreens()));
    // In this convention top() is the lowest y, the bottom edge. A 1080 high screen below a 1080
    // high primary one gives y from −1080 to 1080, moved to 0 to 2160.
    all.moveTop(0);
    auto* drape = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                                           Qt::WindowStaysOnTopHint);
    drape->setAttribute(Qt::WA_DeleteOnClose);
    drape->setGeometry(RNGeometry::qtScreenRect(all).toAlignedRect());
    QPalette pal = drape->palette();
    pal.setColor(QPalette::Window, Qt::black);
    drape->setPalette(pal);
    drape->setAutoFillBackground(true);
    // Made transparent before it is shown, so no black flashes up ahead of the fade.
    drape->setWindowOpacity(0.0);
    drape->show();
    drape->raise();
    drape->activateWindow();

    auto* fader = new RNDrapeAnimator(drape);
    RNAnimationClock::run(fader);

    // WA_DeleteOnClose can destroy the drape before the delay is over.
    QPointer<QWidget> guard(drape);
    RNAnimationClock::schedule(0.1, drape, [guard] {
        if (guard)
            singleAnimator(guard)->setHidden(false);
    });
    return drape;
}

}  // namespace RNViewAnimation
