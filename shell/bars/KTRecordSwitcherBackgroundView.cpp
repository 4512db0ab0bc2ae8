/*
 * Paints the four-segment face and turns mouse input into row moves. Press and move events pass
 * through track, which converts the point to view coordinates and stores the segment hit in
 * selIndex_; painting darkens that segment, and the release sends its selector to the delegate and
 * clears the index. Hit testing and segment rectangles use view coordinates, while Qt's events and
 * the final drawing use widget coordinates, so toViewCoordinates and toWidgetRect must agree on
 * the orientation.
 */
#include "shell/bars/KTRecordSwitcherBackgroundView.h"

#include "platform/KTImage.h"
#include "platform/KTTargetAction.h"
#include "shell/bars/DVGrayscaleGradient.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kSegmentWidth = 31;
constexpr qreal kBodyHeight = 22;
constexpr qreal kArrowTip = 28;
// Left edges by segment number, in the same order as kSelectors. Neighbours overlap by one point:
// segment 0 covers -1 to 30 and segment 1 covers 29 to 60. The gap from 60 to 103 belongs to no
// segment and leaves room for the row field.
constexpr int kSegmentX[] = {-1, 29, 103, 133};
const char* const kSelectors[] = {"gotoFirstRow", "gotoPreviousRow", "gotoNextRow", "gotoLastRow"};

// The arrow glyph of a segment, drawn when the background image is missing: a bar before or
// after for the first and last segments.
void drawGlyph(QPainter& p, const QRectF& r, int segment)
{
    // The glyph is symmetric about its horizontal axis, so it needs no flipping when the view
    // changes orientation.
    const bool left = segment < 2;
    const QPointF c = r.center();
    QPainterPath triangle;
    const qreal w = 5, h = 5;
    if (left) {
        triangle.moveTo(c.x() - w / 2, c.y());
        triangle.lineTo(c.x() + w / 2, c.y() - h);
        triangle.lineTo(c.x() + w / 2, c.y() + h);
    } else {
        triangle.moveTo(c.x() + w / 2, c.y());
        triangle.lineTo(c.x() - w / 2, c.y() - h);
        triangle.lineTo(c.x() - w / 2, c.y() + h);
    }
    triangle.closeSubpath();
    p.fillPath(triangle, QColor(60, 60, 60));
    if (segment == 0)
        p.fillRect(QRectF(c.x() - w / 2 - 2.5, c.y() - h, 1.5, 2 * h), QColor(60, 60, 60));
    if (segment == 3)
        p.fillRect(QRectF(c.x() + w / 2 + 1, c.y() - h, 1.5, 2 * h), QColor(60, 60, 60));
}

}  // namespace

KTRecordSwitcherBackgroundView::KTRecordSwitcherBackgroundView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("view"));
    setAttribute(Qt::WA_TranslucentBackground);
}

// Changes only the drawing and the coordinate mapping. Child widgets stay where they are, so the
// owner must place them again afterwards.
void KTRecordSwitcherBackgroundView::setIsUpsideDown(bool upsideDown)
{
    upsideDown_ = upsideDown;
    repaint();
}

QRectF KTRecordSwitcherBackgroundView::rectForSegment(int segment)
{
    if (segment < 0 || segment > 3)
        return QRectF();
    return QRectF(kSegmentX[segment], 0, kSegmentWidth, kBodyHeight);
}

QByteArray KTRecordSwitcherBackgroundView::selectorForSegment(int segment)
{
    return segment >= 0 && segment <= 3 ? QByteArray(kSelectors[segment]) : QByteArray();
}

// Points in the middle gap, or in the arrow at y 22 and beyond, give -1.
int KTRecordSwitcherBackgroundView::segmentAt(const QPointF& point)
{
    for (int segment = 0; segment < 4; ++segment) {
        const QRectF r = rectForSegment(segment);
        // Left and bottom edges inside, right and top edges outside, so that where two
        // segments touch the lower number wins.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return segment;
    }
    return -1;
}

QPointF KTRecordSwitcherBackgroundView::toViewCoordinates(const QPointF& widgetPoint) const
{
    return upsideDown_ ? widgetPoint : QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

QRectF KTRecordSwitcherBackgroundView::toWidgetRect(const QRectF& r) const
{
    // The height is subtracted too, because the rectangle's origin moves from its bottom edge to
    // its top edge. In a view 28 high, y 3 with height 16 becomes 28 - 3 - 16 = 9.
    return upsideDown_ ? r : QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void KTRecordSwitcherBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    // Drawn in the view's own coordinates.
    p.save();
    // Moves the origin to the bottom-left with y upwards, so the same body and arrow shape serves
    // both orientations.
    if (!upsideDown_) {
        p.translate(0, height());
        p.scale(1, -1);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, kBodyHeight), 4, 4);
    QPainterPath arrow;
    arrow.moveTo(w / 2 - 7, kBodyHeight);
    arrow.lineTo(w / 2 + 7, kBodyHeight);
    arrow.lineTo(w / 2, kArrowTip);
    arrow.closeSubpath();
    p.setClipPath(shape.united(arrow));
    // The grey pairs are swapped and reversed between the branches to offset the flipped axis,
    // which keeps the lighter band at the top of the screen either way. The two bands, 11 + 17,
    // reach the arrow tip at 28.
    if (upsideDown_) {
        drawGrayscaleGradientInRect(p, QRectF(0, 0, w, 11), 0.945, 0.992);
        drawGrayscaleGradientInRect(p, QRectF(0, 11, w, 17), 0.912, 0.902);
    } else {
        drawGrayscaleGradientInRect(p, QRectF(0, 0, w, 11), 0.902, 0.912);
        drawGrayscaleGradientInRect(p, QRectF(0, 11, w, 17), 0.992, 0.945);
    }
    // Ends both the flip and the clip; what follows is placed in widget coordinates.
    p.restore();

    const QPixmap image = KTImage::named(QStringLiteral("KTRecordSwitcherBackgroundImage"));
    if (!image.isNull()) {
        p.drawPixmap(QPointF(0, 0), image);
    } else {
        p.setPen(QColor(0, 0, 0, 60));
        const QRectF body = toWidgetRect(QRectF(0, 0, w, kBodyHeight));
        p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        for (int segment = 0; segment < 4; ++segment)
            drawGlyph(p, toWidgetRect(rectForSegment(segment)), segment);
    }
    if (selIndex_ >= 0)
        p.fillRect(toWidgetRect(rectForSegment(selIndex_)), QColor::fromRgbF(0, 0, 0, 0.25));
}

void KTRecordSwitcherBackgroundView::track(const QPointF& widgetPoint)
{
    // Runs again on each move, so dragging off the segments sets -1 and dragging back highlights
    // again.
    selIndex_ = segmentAt(toViewCoordinates(widgetPoint));
    update();
}

void KTRecordSwitcherBackgroundView::mousePressEvent(QMouseEvent* event)
{
    track(event->position());
}

void KTRecordSwitcherBackgroundView::mouseMoveEvent(QMouseEvent* event)
{
    track(event->position());
}

void KTRecordSwitcherBackgroundView::mouseReleaseEvent(QMouseEvent*)
{
    // A release outside the segments sends nothing, which lets the user drag away to cancel a
    // press.
    if (selIndex_ < 0)
        return;
    // The index is cleared only after the send, so the view must outlive the delegate's handling
    // of the move.
    KTTargetAction::send(delegate_, selectorForSegment(selIndex_), this);
    selIndex_ = -1;
    update();
}
