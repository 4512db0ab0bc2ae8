/*
 * Draws the distances between the selected controls and whatever lies under the pointer, over a
 * darkened canvas. add() makes the overlay a child of the canvas and remove() detaches it, and
 * that parentage is what counts as shown. Pointer moves choose the destination, measure() turns
 * the two rectangles into lines, dashes and labels, and paintEvent() draws them. Because the
 * overlay covers the canvas from its origin, control geometries can be used in its coordinates
 * unchanged.
 */
#include "forms/design/FDMeasuringOverlay.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <optional>

namespace {

constexpr qreal kMargin = 4;          // a placed control's margin around its contents
constexpr qreal kVeilAlpha = 0.76;
constexpr qreal kDash = 3, kDashPeriod = 5;

qreal nearest(qreal v) { return std::round(v); }  // halves away from zero

}  // namespace

FDMeasuringOverlay::FDMeasuringOverlay(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // Without a system background the canvas below shows through the half-dark veil.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

QFont FDMeasuringOverlay::labelFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

QList<FDControl*> FDMeasuringOverlay::sourceFdcs() const
{
    QList<FDControl*> list;
    // The pointers are guarded, so a control deleted while the overlay is up turns null and is
    // passed over.
    for (const QPointer<FDControl>& c : sourceFdcs_)
        if (c)
            list << c.data();
    return list;
}

void FDMeasuringOverlay::setSourceFdcs(const QList<FDControl*>& controls)
{
    sourceFdcs_.clear();
    for (FDControl* c : controls)
        sourceFdcs_ << QPointer<FDControl>(c);
}

bool FDMeasuringOverlay::isShown() const { return canvas_ && parentWidget() == canvas_.data(); }

void FDMeasuringOverlay::add()
{
    if (!canvas_ || isShown())
        return;
    // The overlay as its own destination stands for the whole canvas; destRect() then falls back
    // to the overlay's rectangle.
    destFdc_ = this;
    // setParent() hides a widget, so show() has to come after it.
    setParent(canvas_);
    setGeometry(canvas_->rect());
    raise();
    show();
    // Without tracking, Qt reports moves only while a button is down. The position is also read
    // once below, since the pointer may already rest on a control.
    setMouseTracking(true);
    setFocus(Qt::OtherFocusReason);
    pointerMovedTo(mapFromGlobal(QCursor::pos()));
    update();
}

void FDMeasuringOverlay::remove()
{
    if (!isShown())
        return;
    hide();
    if (canvas_)
        canvas_->setFocus(Qt::OtherFocusReason);
    // Detaching makes isShown() false, so a later add() works again. The overlay then has no
    // parent that would delete it.
    setParent(nullptr);
    sourceFdcs_.clear();
    destFdc_ = nullptr;
    lastRepaint_ = QRegion();
    if (canvas_)
        canvas_->update();
}

void FDMeasuringOverlay::selectionDidChange(const QList<FDControl*>& selection)
{
    if (!isShown())
        return;
    if (selection.isEmpty()) {
        remove();
        return;
    }
    setSourceFdcs(selection);
    update();
}

QRectF FDMeasuringOverlay::sourceRect() const
{
    QRectF united;
    for (const QPointer<FDControl>& c : sourceFdcs_)
        if (c)
            united |= QRectF(c->geometry());
    if (united.isNull())
        return {};
    // The margin comes off after uniting, so it is removed at the outer edges only. Controls at
    // (10, 10) sized 100 by 30 and at (10, 60) sized 80 by 30 unite to 100 by 80, which leaves
    // (14, 14) sized 92 by 72.
    return united.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRectF FDMeasuringOverlay::destRect() const
{
    auto* control = qobject_cast<FDControl*>(destFdc_.data());
    if (!control)
        return QRectF(rect());
    return QRectF(control->geometry()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void FDMeasuringOverlay::pointerMovedTo(const QPointF& point)
{
    // The loop does not stop at a hit, so the last matching control in the canvas's list wins;
    // with none, the overlay stands for the canvas.
    QWidget* candidate = this;
    if (canvas_)
        for (FDControl* c : canvas_->controls())
            if (QRectF(c->geometry()).contains(point))
                candidate = c;
    lastRepaint_ = QRegion();
    if (candidate == destFdc_.data())
        return;
    // The old marks must be worked out before destFdc_ changes, because currentMarks() reads it.
    // Both regions are repainted, the first to erase and the second to draw.
    const QRegion before = currentMarks().region();
    destFdc_ = candidate;
    lastRepaint_ = before | currentMarks().region();
    if (!lastRepaint_.isEmpty())
        update(lastRepaint_);
}

void FDMeasuringOverlay::mouseMoveEvent(QMouseEvent* event)
{
    pointerMovedTo(event->position());
    // Ignoring the event lets Qt pass it on to the parent, the canvas.
    event->ignore();
}

FDMeasuringOverlay::Marks FDMeasuringOverlay::currentMarks() const
{
    const QRectF s = sourceRect();
    if (s.isNull() || !destFdc_)
        return {};
    return measure(s, destRect(), QFontMetricsF(labelFont()));
}

QRegion FDMeasuringOverlay::Marks::region() const
{
    QRegion r;
    auto add = [&r](const QRectF& rect, qreal grow) {
        // Growing the rectangles and rounding them outward covers fractional edges, so no trace of
        // old marks is left behind.
        r |= rect.adjusted(-grow, -grow, grow, grow).toAlignedRect();
    };
    for (const QRectF& l : lines)
        add(l, 1);
    for (const QRectF& d : dashes)
        add(d, 1);
    for (const Label& l : labels)
        add(l.rect, 2);
    return r;
}

QList<QRectF> FDMeasuringOverlay::dashesFor(const QRectF& rect)
{
    QList<QRectF> out;
    if (rect.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return out;
    if (rect.width() > rect.height()) {
        // Rounding up lets the last dash pass the end of the strip: a length of 12 gives dashes at
        // 0, 5 and 10, the last one reaching 13.
        const int n = int(std::ceil(rect.width() / kDashPeriod));
        for (int i = 0; i < n; ++i)
            out << QRectF(rect.x() + kDashPeriod * i, rect.y(), kDash, rect.height());
    } else {
        const int n = int(std::ceil(rect.height() / kDashPeriod));
        for (int i = 0; i < n; ++i)
            out << QRectF(rect.x(), rect.y() + kDashPeriod * i, rect.width(), kDash);
    }
    return out;
}

// Handles the four sides alike, with one line at most for a side. A selection at (100, 100) sized
// 50 by 20 on a canvas of 400 by 300 gives 100 above, 180 below, 100 to the left and 250 to the
// right, with lines at x 125 and y 110.
FDMeasuringOverlay::Marks FDMeasuringOverlay::measure(const QRectF& S, const QRectF& D,
                                                      const QFontMetricsF& metrics)
{
    Marks m;
    const qreal midX = S.left() + nearest(S.width() / 2);
    const qreal midY = S.top() + nearest(S.height() / 2);
    const qreal th = metrics.height();
    auto label = [&](qreal d) -> std::optional<Label> {
        if (!(d > 0))
            return std::nullopt;
        const QString text = QString::asprintf("%d", int(d));  // toward zero: 12.7 reads 12
        return Label{text, QRectF(0, 0, metrics.horizontalAdvance(text), th)};
    };

    // Top: the destination lies above, or reaches above the selection's top edge.
    {
        qreal d = 0;
        bool has = false;
        // A destination wholly above is measured to its near edge, one that spans the selection's
        // top to its far edge. With the top at 100, a destination from 40 to 80 gives 20 and one
        // from 40 to 300 gives 60. Edges that just touch meet neither test and give no line.
        if (D.bottom() < S.top())
            d = S.top() - D.bottom(), has = true;
        else if (D.top() < S.top() && S.top() < D.bottom())
            d = S.top() - D.top(), has = true;
        if (has) {
            const QRectF L(midX, S.top() - d, 1, d);
            m.lines << L;
            // When the line passes beside the destination, dashes carry the destination's edge
            // sideways until they meet the line's far end.
            if (L.x() < D.left())
                m.dashes << dashesFor(QRectF(L.x(), L.y(), D.left() - L.x(), 1));
            else if (L.x() > D.right())
                m.dashes << dashesFor(QRectF(D.right(), L.y(), L.x() - D.right(), 1));
            if (auto l = label(d)) {
                qreal y = L.y() + L.height() / 2 - th / 2;
                // A short line cannot hold its label, so the label moves off the selection. With
                // the top at 100, a distance of 10 and text 14 high, y would be 88 and end at 102;
                // it becomes 85 and ends at 99.
                if (y + th > S.top() - 1)
                    y = S.top() - 1 - th;
                l->rect.moveTopLeft(QPointF(L.x() + 1.5, y));
                m.labels << *l;
            }
        }
    }
    // Bottom.
    {
        qreal d = 0;
        bool has = false;
        if (D.top() > S.bottom())
            d = D.top() - S.bottom(), has = true;
        else if (D.top() < S.bottom() && S.bottom() < D.bottom())
            d = D.bottom() - S.bottom(), has = true;
        if (has) {
            const QRectF L(midX, S.bottom(), 1, d);
            m.lines << L;
            // The dashes lie on the last unit of the line, inside its length.
            const qreal y = L.y() + L.height() - 1;
            if (L.x() < D.left())
                m.dashes << dashesFor(QRectF(L.x(), y, D.left() - L.x(), 1));
            else if (L.x() > D.right())
                m.dashes << dashesFor(QRectF(D.right(), y, L.x() - D.right(), 1));
            if (auto l = label(d)) {
                qreal ly = L.y() + L.height() / 2 - th / 2;
                // The same correction downward: with the bottom at 120, a distance of 10 and text
                // 14 high, 118 becomes 121.
                if (ly < S.bottom() + 1)
                    ly = S.bottom() + 1;
                l->rect.moveTopLeft(QPointF(L.x() + 1.5, ly));
                m.labels << *l;
            }
        }
    }
    // Left.
    {
        qreal d = 0;
        bool has = false;
        if (D.right() < S.left())
            d = S.left() - D.right(), has = true;
        else if (D.left() < S.left() && S.left() < D.right())
            d = S.left() - D.left(), has = true;
        if (has) {
            const QRectF L(S.left() - d, midY, d, 1);
            m.lines << L;
            if (L.y() < D.top())
                m.dashes << dashesFor(QRectF(L.x(), L.y(), 1, D.top() - L.y()));
            else if (L.y() > D.bottom())
                m.dashes << dashesFor(QRectF(L.x(), D.bottom(), 1, L.y() - D.bottom()));
            if (auto l = label(d)) {
                const qreal tw = l->rect.width();
                qreal x = L.x() + L.width() / 2 - tw / 2;
                // Sideways the label keeps 5 from the selection. With the left edge at 100, a
                // distance of 12 and text 20 wide, x goes from 84 to 75.
                if (x + tw > S.left() - 5)
                    x = S.left() - 5 - tw;
                l->rect.moveTopLeft(QPointF(x, L.y() + 0.5));
                m.labels << *l;
            }
        }
    }
    // Right.
    {
        qreal d = 0;
        bool has = false;
        if (D.left() > S.right())
            d = D.left() - S.right(), has = true;
        else if (D.left() < S.right() && S.right() < D.right())
            d = D.right() - S.right(), has = true;
        if (has) {
            const QRectF L(S.right(), midY, d, 1);
            m.lines << L;
            const qreal x = L.x() + L.width() - 1;
            if (L.y() < D.top())
                m.dashes << dashesFor(QRectF(x, L.y(), 1, D.top() - L.y()));
            else if (L.y() > D.bottom())
                m.dashes << dashesFor(QRectF(x, D.bottom(), 1, L.y() - D.bottom()));
            if (auto l = label(d)) {
                const qreal tw = l->rect.width();
                qreal lx = L.x() + L.width() / 2 - tw / 2;
                // On this side the gap is 4: with the right edge at 150, a distance of 12 and text
                // 20 wide, 146 becomes 154.
                if (lx < S.right() + 4)
                    lx = S.right() + 4;
                l->rect.moveTopLeft(QPointF(lx, L.y() + 0.5));
                m.labels << *l;
            }
        }
    }
    return m;
}

void FDMeasuringOverlay::paintEvent(QPaintEvent*)
{
    const QRectF S = sourceRect();
    // With no selected control left, not even the veil is drawn.
    if (S.isNull())
        return;
    QPainter p(this);
    const qreal W = width(), H = height();
    const QColor veil = QColor::fromRgbF(0, 0, 0, kVeilAlpha);
    // Four strips leave the selection uncovered. The side strips have just the selection's height,
    // since an overlap with the upper or lower strip would darken twice.
    p.fillRect(QRectF(0, 0, W, S.top()), veil);
    p.fillRect(QRectF(0, S.bottom(), W, H - S.bottom()), veil);
    p.fillRect(QRectF(0, S.top(), S.left(), S.height()), veil);
    p.fillRect(QRectF(S.right(), S.top(), W - S.right(), S.height()), veil);

    const Marks m = currentMarks();
    const QColor dashColor = QColor::fromRgbF(1, 1, 1, 0.5);
    for (const QRectF& l : m.lines)
        p.fillRect(l, Qt::white);
    for (const QRectF& d : m.dashes)
        p.fillRect(d, dashColor);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    for (const Label& l : m.labels)
        p.drawText(l.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, l.text);
}
