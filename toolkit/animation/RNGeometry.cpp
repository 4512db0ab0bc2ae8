/*
 * Converts between Qt rectangles, whose y grows downwards, and frames measured upwards from a
 * bottom edge. A window is measured against the primary screen, a child against its parent, and a
 * flipped parent needs no turning over. Frames stay fractional; rounding to pixels happens in
 * geometryForFrame().
 */
#include "toolkit/animation/RNGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {
std::function<QRect()>& screenOverride()
{
    static std::function<QRect()> f;
    return f;
}

// Position and size are rounded separately, so a width of 10.4 becomes 10 wherever the rectangle
// lies.
QRect roundedRect(const QRectF& r)
{
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

// Height of the area the widget's frame is measured in (parent height, or screen).
double parentHeight(const QWidget* w)
{
    if (const QWidget* p = w->parentWidget())
        return p->height();
    return 0;
}
}  // namespace

namespace RNGeometry {

QRect primaryScreen()
{
    if (screenOverride())
        return screenOverride()();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry();
    return QRect(0, 0, 1440, 900);
}

// An empty function switches the override off again.
void setPrimaryScreenOverride(std::function<QRect()> provider) { screenOverride() = std::move(provider); }

QRect allScreens()
{
    if (screenOverride())
        return screenOverride()();
    QRect u;
    for (QScreen* s : QGuiApplication::screens())
        u = u.united(s->geometry());
    return u.isEmpty() ? primaryScreen() : u;
}

bool isFlipped(const QWidget* widget) { return widget && widget->property("flipped").toBool(); }

QRectF macScreenRect(const QRectF& g)
{
    const QRect p = primaryScreen();
    // Not QRect::bottom(), which is one less. On a screen 900 high starting at 0, a y of 100 with
    // height 200 becomes 600, and the same formula in qtScreenRect() turns 600 back into 100.
    const double bottom = p.y() + p.height();
    return QRectF(g.x(), bottom - (g.y() + g.height()), g.width(), g.height());
}

QRectF qtScreenRect(const QRectF& m)
{
    const QRect p = primaryScreen();
    const double bottom = p.y() + p.height();
    return QRectF(m.x(), bottom - (m.y() + m.height()), m.width(), m.height());
}

QPointF macScreenPoint(const QPointF& g)
{
    const QRect p = primaryScreen();
    return QPointF(g.x(), p.y() + p.height() - g.y());
}

QPointF qtScreenPoint(const QPointF& m)
{
    const QRect p = primaryScreen();
    return QPointF(m.x(), p.y() + p.height() - m.y());
}

QRectF frameForGeometry(const QWidget* w, const QRect& g)
{
    // Asked first because a window can have a parent too, and its geometry is still in screen
    // coordinates.
    if (w->isWindow())
        return macScreenRect(QRectF(g));
    if (isFlipped(w->parentWidget()))
        return QRectF(g);
    return QRectF(g.x(), parentHeight(w) - (g.y() + g.height()), g.width(), g.height());
}

QRectF frame(const QWidget* w) { return frameForGeometry(w, w->geometry()); }

QRect geometryForFrame(const QWidget* w, const QRectF& f)
{
    if (w->isWindow())
        return roundedRect(qtScreenRect(f));
    if (isFlipped(w->parentWidget()))
        return roundedRect(f);
    return roundedRect(QRectF(f.x(), parentHeight(w) - (f.y() + f.height()), f.width(), f.height()));
}

}  // namespace RNGeometry
