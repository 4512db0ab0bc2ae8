#include "forms/FDSpringsStruts.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const char* const kMask = "kelto_springsStruts";
const char* const kExact = "kelto_exactFrame";

// What a view can show of an exact frame: no size below zero.
QRect shown(const QRectF& f)
{
    const QRect r = f.toRect();
    return QRect(r.x(), r.y(), std::max(0, r.width()), std::max(0, r.height()));
}

// One axis: the low margin, the size and the high margin, each flexible or not.
void share(double& low, double& size, double delta, bool lowFlexible, bool sizeFlexible, bool highFlexible)
{
    const int parts = int(lowFlexible) + int(sizeFlexible) + int(highFlexible);
    if (parts == 0 || delta == 0)
        return;
    const double each = delta / parts;
    if (lowFlexible)
        low += each;
    if (sizeFlexible)
        size += each;  // may go below zero for a while: shown as empty, kept for growing back
}

}  // namespace

namespace FDSpringsStruts {

QRectF resized(const QRectF& frame, int m, const QSizeF& oldSize, const QSizeF& newSize, bool flippedParent)
{
    double x = frame.x(), w = frame.width();
    share(x, w, newSize.width() - oldSize.width(), m & MinXMargin, m & WidthSizable, m & MaxXMargin);

    // In top-left coordinates the top margin is y; which stored bit it is depends on the parent.
    const bool topFlexible = flippedParent ? (m & MinYMargin) : (m & MaxYMargin);
    const bool bottomFlexible = flippedParent ? (m & MaxYMargin) : (m & MinYMargin);
    double y = frame.y(), h = frame.height();
    share(y, h, newSize.height() - oldSize.height(), topFlexible, m & HeightSizable, bottomFlexible);
    return QRectF(x, y, w, h);
}

int mask(const QWidget* view) { return view->property(kMask).toInt(); }

void setMask(QWidget* view, int m) { view->setProperty(kMask, m & 63); }

QRectF frame(const QWidget* view)
{
    const QVariant stored = view->property(kExact);
    if (!stored.isValid())
        return QRectF(view->geometry());
    const QRectF exact = stored.toRectF();
    // Moved by anything else since: its geometry is the truth now.
    if (shown(exact) != view->geometry())
        return QRectF(view->geometry());
    return exact;
}

void setFrame(QWidget* view, const QRectF& f)
{
    view->setGeometry(shown(f));
    view->setProperty(kExact, f);
}

void resizeSubviews(QWidget* parent, const QSize& oldSize, const QSize& newSize, bool flippedParent)
{
    if (!oldSize.isValid() || oldSize == newSize)
        return;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        const int m = mask(child);
        if (m == 0)
            continue;
        setFrame(child, resized(frame(child), m, QSizeF(oldSize), QSizeF(newSize), flippedParent));
    }
}

}  // namespace FDSpringsStruts
