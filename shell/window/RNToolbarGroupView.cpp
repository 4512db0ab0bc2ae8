/*
 * Draws a row of equal segments for a shared list of toolbar items and turns a press and release
 * into the action of the item under the pointer. Press and drag set selectedSegment_, painting
 * darkens that segment, and release sends the action and clears it. While the button is down the
 * view filters its window's events, so that a move of the window drops the selection. The list is
 * held by shared pointer: code that changes it in place must then call refreshTooltips() and
 * update().
 */
#include "shell/window/RNToolbarGroupView.h"

#include "platform/KTImage.h"
#include "platform/KTToolbarItem.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace {
QColor grey(double w, double a) { return QColor::fromRgbF(w, w, w, a); }
}

RNToolbarGroupView::RNToolbarGroupView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , subitems_(std::make_shared<QList<QPointer<KTToolbarItem>>>())
{
    setGeometry(frame);
}

RNToolbarGroupView::~RNToolbarGroupView() = default;

void RNToolbarGroupView::setSubitems(const Subitems& subitems)
{
    // A null pointer becomes an empty list, because the other methods dereference subitems_
    // without a check.
    subitems_ = subitems ? subitems : std::make_shared<QList<QPointer<KTToolbarItem>>>();
    refreshTooltips();
}

void RNToolbarGroupView::setEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

float RNToolbarGroupView::recommendedWidth() const
{
    // The added point is the right border; the other lines lie inside the 31 points of their
    // segments. Three segments give 3 * 31 + 1 = 94.
    return 31.0f * subitems_->size() + 1.0f;
}

// The rectangles and labels are copies, so this must run again after the list, the labels or the
// width change.
void RNToolbarGroupView::refreshTooltips()
{
    tooltips_.clear();
    const int n = subitems_->size();
    if (n == 0)
        return;
    // A width of 94 with 3 segments gives 31, so the rectangles start at 1, 32 and 63.
    const int s = int(std::lround(double(width()) / n));
    for (int i = 0; i < n; ++i) {
        KTToolbarItem* item = subitems_->at(i);
        // An item deleted meanwhile reads as null here; its empty label makes event() pass over
        // the segment.
        tooltips_.append({QRect(1 + i * s, 0, s, height()), item ? item->paletteLabel() : QString()});
    }
}

bool RNToolbarGroupView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& tip : tooltips_) {
            if (tip.first.contains(help->pos()) && !tip.second.isEmpty()) {
                // Given the rectangle, Qt hides the tip once the pointer leaves this segment.
                QToolTip::showText(help->globalPos(), tip.second, this, tip.first);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignoring the event lets Qt offer it to the parent widget.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

QImage RNToolbarGroupView::encodedSnapshot()
{
    // The image is sized in device pixels: 94 x 23 at a ratio of 2 makes 188 x 46.
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the area around the rounded frame transparent.
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void RNToolbarGroupView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double a = enabled_ ? 1.0 : 0.675;
    const double w = width();
    const double h = height();
    if (!cheatImage_.isNull()) {
        p.setOpacity(a);
        p.drawImage(QPointF(0, 0), cheatImage_);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QColor stroke = grey(0.37, a);
    QPainterPath frame;
    // The half-point inset puts the 1-point pen on whole pixels instead of spreading it over two.
    frame.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3.0, 3.0);
    QLinearGradient body(0, 0, 0, h);  // lighter at the top
    body.setColorAt(0, grey(0.994, a));
    body.setColorAt(1, grey(0.853, a));
    p.fillPath(frame, body);
    p.setPen(QPen(stroke, 1));
    p.drawPath(frame);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int n = subitems_->size();
    if (n == 0)
        return;
    const double s = std::floor(w / n);
    // Segment rectangles are symmetric top to bottom, so they read the same in our top-down
    // coordinates.
    if (currentSegment_ >= 0) {
        // The fill leaves the separators free: with s = 31, segment 1 covers x from 32 to 62,
        // between the lines at 31 and 62. A negative currentSegment_ means no blue segment.
        const QRectF r(currentSegment_ * s + 1, 1, s - 1, h - 2);
        QLinearGradient g(0, r.bottom(), 0, r.top());  // darker blue at the bottom
        g.setColorAt(0, QColor::fromRgbF(0.408, 0.639, 0.902, a));
        g.setColorAt(1, QColor::fromRgbF(0.639, 0.859, 0.965, a));
        p.fillRect(r, g);
    }
    for (int i = 0; i < n; ++i) {
        if (i == selectedSegment_) {
            const QRectF r(i * s + 1, 1, s - 1, h - 2);
            QLinearGradient g(0, r.top(), 0, r.bottom());  // darkest at the top
            g.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.375));
            g.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.05));
            p.fillRect(r, g);
        }
        KTToolbarItem* item = subitems_->at(i);
        const QPixmap image = item ? item->image() : QPixmap();
        if (!image.isNull()) {
            // An image taller or wider than the segment is drawn scaled down to fit in it, so
            // that nothing of it is cut off at the edges.
            QSize is = KTImage::pointSize(image);
            // With h = 23 and s = 31 the limits are 19 high and 27 wide, so a 32 x 32 image is
            // drawn at 19 x 19.
            if (is.height() > h - 4 || is.width() > s - 4)
                is = is.scaled(QSize(int(s) - 4, int(h) - 4), Qt::KeepAspectRatio);
            double x = std::round(i * s + 1 + s / 2 - is.width() / 2.0);
            if (i > 0)
                x -= 1;
            // This is the distance from the bottom edge, so halves round upwards on screen: an
            // image 16 high gets 4 points below it and 3 above.
            const double yUp = std::round(h / 2 - is.height() / 2.0);
            p.setOpacity(a);
            p.drawPixmap(QRectF(x, h - yUp - is.height(), is.width(), is.height()), image, QRectF());
            // The separators and the pressed shade carry their own alpha and must not be dimmed a
            // second time.
            p.setOpacity(1.0);
        }
        if (i != n - 1)
            p.fillRect(QRectF((i + 1) * s, 1, 1, h - 2), stroke);
    }
}

void RNToolbarGroupView::pressAt(const QPointF& point)
{
    // Cleared first, so a point that hits no segment leaves -1 and the release sends nothing.
    selectedSegment_ = -1;
    const int n = subitems_->size();
    if (n > 0) {
        const double s = std::round(double(width()) / n);
        for (int i = 0; i < n; ++i) {
            if (QRectF(i * s + 2, 0, s - 1, height()).contains(point)) {
                selectedSegment_ = i;
                break;
            }
        }
    }
}

void RNToolbarGroupView::mousePressEvent(QMouseEvent* event)
{
    if (enabled_)
        pressAt(event->position());
    // Runs again for each drag event too, which is harmless because observeWindowMoves() removes
    // the old filter before it installs one.
    observeWindowMoves(true);
    if (enabled_)
        update();
}

void RNToolbarGroupView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A drag counts as a new press, so the selection follows the pointer.
    mousePressEvent(event);
}

void RNToolbarGroupView::mouseReleaseEvent(QMouseEvent*)
{
    observeWindowMoves(false);
    // The list may have become shorter, or the item may have been deleted, between press and
    // release.
    if (enabled_ && selectedSegment_ != -1 && selectedSegment_ < subitems_->size()) {
        if (KTToolbarItem* item = subitems_->at(selectedSegment_))
            item->sendAction();
    }
    selectedSegment_ = -1;
    update();
}

void RNToolbarGroupView::observeWindowMoves(bool observe)
{
    if (observedWindow_) {
        observedWindow_->removeEventFilter(this);
        observedWindow_ = nullptr;
    }
    if (observe && window() && window() != this) {
        observedWindow_ = window();
        observedWindow_->installEventFilter(this);
    }
}

bool RNToolbarGroupView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is noted but not consumed, so the window still handles its move.
    if (watched == observedWindow_ && event->type() == QEvent::Move)
        windowWillMove();
    return QWidget::eventFilter(watched, event);
}

void RNToolbarGroupView::windowWillMove()
{
    // One move is enough to cancel the press; the release then finds -1 and sends no action.
    observeWindowMoves(false);
    selectedSegment_ = -1;
    update();
}
