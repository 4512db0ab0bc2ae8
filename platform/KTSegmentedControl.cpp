/*
 * Lays out, paints and click-tests a row of equal segments. Geometry comes from segmentRect(),
 * which painting and hit testing share, so a click lands on the segment drawn there. A press only
 * records its segment; the release on that same segment goes on to performClick(), which toggles
 * it and tells listeners. Out-of-range segment numbers are ignored by the setters and give empty
 * or negative answers from the getters.
 */
#include "platform/KTSegmentedControl.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KTSegmentedControl::KTSegmentedControl(int segmentCount, QWidget* parent)
    : QWidget(parent)
{
    setSegmentCount(segmentCount);
    setFocusPolicy(Qt::TabFocus);
}

void KTSegmentedControl::setSegmentCount(int count)
{
    // Segments that remain keep their label and state; new ones start unlabelled and off. A
    // negative count gives an empty control.
    segments_.resize(std::max(0, count));
    updateGeometry();
    update();
}

QString KTSegmentedControl::label(int segment) const
{
    return segment >= 0 && segment < segmentCount() ? segments_.at(segment).label : QString();
}

void KTSegmentedControl::setLabel(const QString& label, int segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    segments_[segment].label = label;
    updateGeometry();
    update();
}

bool KTSegmentedControl::isSelectedForSegment(int segment) const
{
    return segment >= 0 && segment < segmentCount() && segments_.at(segment).selected;
}

void KTSegmentedControl::setSelected(bool selected, int segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    // Unlike performClick(), this neither emits clicked() nor moves selectedSegment_.
    segments_[segment].selected = selected;
    update();
}

void KTSegmentedControl::performClick(int segment)
{
    if (segment < 0 || segment >= segmentCount() || !isEnabled())
        return;
    selectedSegment_ = segment;
    segments_[segment].selected = !segments_[segment].selected;
    update();
    // Sent last, so a listener that reads the control already sees the new state.
    emit clicked(this);
}

QRectF KTSegmentedControl::segmentRect(int segment) const
{
    if (segment < 0 || segment >= segmentCount())
        return {};
    // With a width of 181 and three segments, w is 60 and the segments start at 0.5, 60.5 and
    // 120.5. The half pixels put one-pixel lines on pixel centres.
    const double w = double(width() - 1) / segmentCount();
    return QRectF(0.5 + segment * w, 0.5, w, height() - 1);
}

int KTSegmentedControl::segmentAt(const QPoint& point) const
{
    for (int i = 0; i < segmentCount(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

QSize KTSegmentedControl::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = 24;
    // A widest label of 50 pixels gives 70 per segment and 211 for three; segmentRect() takes the
    // extra pixel off again, (211 - 1) / 3 = 70.
    for (const Segment& s : segments_)
        widest = std::max(widest, metrics.horizontalAdvance(s.label) + 20);
    return QSize(widest * std::max(1, segmentCount()) + 1, metrics.height() + 8);
}

void KTSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    pressed_ = segmentAt(event->position().toPoint());
    update();
}

void KTSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int segment = pressed_;
    // Cleared before the click goes out, so a listener never finds the segment still pressed.
    // Releasing over another segment, or outside, cancels the click.
    pressed_ = -1;
    update();
    if (segment >= 0 && segment == segmentAt(event->position().toPoint()))
        performClick(segment);
}

void KTSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outer, 4, 4);
    const bool enabled = isEnabled();
    p.save();
    // The segment fills are square; the clip gives the outer ones their rounded corners.
    p.setClipPath(shape);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRectF r = segmentRect(i);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        if (segments_.at(i).selected) {
            fill.setColorAt(0, QColor(110, 150, 210));
            fill.setColorAt(1, QColor(60, 105, 180));
        } else if (i == pressed_) {
            fill.setColorAt(0, QColor(200, 200, 200));
            fill.setColorAt(1, QColor(180, 180, 180));
        } else {
            fill.setColorAt(0, QColor(252, 252, 252));
            fill.setColorAt(1, QColor(228, 228, 228));
        }
        p.fillRect(r, fill);
        // Drawn after both neighbouring fills, so neither covers the divider.
        if (i > 0) {
            p.setPen(QColor(150, 150, 150));
            p.drawLine(r.topLeft(), r.bottomLeft());
        }
        QColor text = segments_.at(i).selected ? QColor(Qt::white) : QColor(40, 40, 40);
        if (!enabled)
            text.setAlphaF(0.4);
        p.setPen(text);
        p.drawText(r, Qt::AlignCenter, segments_.at(i).label);
    }
    // Drops the clip, which would otherwise cut away the outer half of the border line.
    p.restore();
    p.setPen(QColor(140, 140, 140));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}
