/*
 * Computes a row of box frames from the main view's size and applies it to each box and the
 * background behind it, then stretches the heading band to match. The arithmetic sits in static
 * functions that touch no widget; mainViewSizeDidChange() gathers their input from the views and
 * converts the results back. The views are held weakly, so a destroyed one reads as null and is
 * skipped.
 */
#include "panels/DVOverviewResizeController.h"
#include "platform/KTWholeNumber.h"

#include "toolkit/animation/RNGeometry.h"

#include <QEvent>
#include <cmath>

namespace {

// The value less its integer part (truncated) modulo 5.
double snapped(double v) { return v - double(KTWholeNumber::clamped(v) % 5); }

}  // namespace

DVOverviewResizeController::DVOverviewResizeController(QObject* parent)
    : QObject(parent)
{
}

QRectF DVOverviewResizeController::snapRect(const QRectF& r)
{
    // Width 187 becomes 185 and height 122 becomes 121. A fraction survives, because only the
    // integer remainder is subtracted: 203.7 gives 200.7.
    return QRectF(snapped(r.x()), r.y() + 1, snapped(r.width()), snapped(r.height()) + 1);
}

QSizeF DVOverviewResizeController::snapSize(const QSizeF& s) { return QSizeF(snapped(s.width()), snapped(s.height()) + 1); }

std::array<QRectF, 5> DVOverviewResizeController::layoutFrames(const QSizeF& mainSize, const std::array<double, 5>& heights,
                                                               const std::array<bool, 5>& shown)
{
    const double W = mainSize.width();
    const double H = mainSize.height();
    const double gap = widthNH(4);
    // Five boxes have six gaps. A main view 1000 wide gives floor((1000 - 120) / 5) = 176, which
    // snapRect() takes to 175. Hidden boxes still count here, so the others do not grow.
    const double w = std::floor((W - 6 * gap) / 5);
    std::array<QRectF, 5> frames;
    double x = gap;
    for (int k = 0; k < 5; ++k) {
        if (!shown[k])
            continue;
        const double h = heights[k];
        frames[k] = snapRect(QRectF(x, H - (99 + h), double(KTWholeNumber::clamped(w)), h));
        // Steps on from the snapped frame rather than from w, so the gaps stay at 20: the first
        // box spans 20 to 195 and the next starts at 215.
        x = frames[k].x() + frames[k].width() + gap;
    }
    return frames;
}

// A kind outside 0 to 4 is ignored. Storing a view does not lay it out; that waits for the next
// pass.
void DVOverviewResizeController::setBackground(int kind, QWidget* view)
{
    if (kind >= 0 && kind < 5)
        backgrounds_[kind] = view;
}

void DVOverviewResizeController::setContainer(int kind, QWidget* view)
{
    if (kind >= 0 && kind < 5)
        containers_[kind] = view;
}

void DVOverviewResizeController::awakeFromNib()
{
    // The main view must be set before this call, since setMainView() installs no filter.
    if (mainView_)
        mainView_->installEventFilter(this);
    mainViewSizeDidChange();
}

bool DVOverviewResizeController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainView_ && event->type() == QEvent::Resize)
        mainViewSizeDidChange(watched);
    return QObject::eventFilter(watched, event);
}

void DVOverviewResizeController::mainViewSizeDidChange(QObject*)
{
    if (!mainView_)
        return;
    std::array<double, 5> heights{};
    std::array<bool, 5> shown{};
    for (int k = 0; k < 5; ++k) {
        // The height comes from the last layout's result, and the snapping keeps it steady: 300
        // becomes 301, and 301 gives 300 + 1 again. The test below uses isHidden(), which is true
        // only for a view hidden itself, so boxes in a window not yet shown still get a slot.
        heights[k] = backgrounds_[k] ? RNGeometry::frame(backgrounds_[k]).height() : 0;
        // A box hidden by the login gives its slot to the boxes after it.
        shown[k] = backgrounds_[k] && !(containers_[k] && containers_[k]->isHidden());
    }
    const auto frames = layoutFrames(QSizeF(mainView_->size()), heights, shown);
    // Stays null when no box is shown, and the heading band is then left alone.
    QRectF last;
    for (int k = 0; k < 5; ++k) {
        if (!shown[k])
            continue;
        for (QWidget* view : {containers_[k].data(), backgrounds_[k].data()})
            if (view)
                view->setGeometry(RNGeometry::geometryForFrame(view, frames[k]));
        last = frames[k];
    }
    if (titleBackgroundView_ && !last.isNull()) {
        const QRectF band = RNGeometry::frame(titleBackgroundView_);
        const QSizeF size = snapSize(QSizeF(last.x() + last.width() - band.x(), band.height()));
        // The band keeps its origin (its bottom-left corner) and so its bottom edge.
        titleBackgroundView_->setGeometry(RNGeometry::geometryForFrame(titleBackgroundView_, QRectF(band.topLeft(), size)));
    }
}
