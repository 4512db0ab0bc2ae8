/*
 * Holds the state of a drag for the design canvas and paints only the line of a connection being
 * made. add() puts the view into the canvas; remove() takes it out again and resets the band.
 * connectionLine() turns the stored signed rectangle into the two ends that paintEvent() strokes.
 */
#include "forms/design/FDOverlayView.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"

#include <QPainter>

FDOverlayView::FDOverlayView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

void FDOverlayView::add()
{
    if (!canvas_)
        return;
    // A change of parent hides a widget, so show() has to come after this.
    if (parentWidget() != canvas_)
        setParent(canvas_);
    setGeometry(canvas_->rect());
    raise();
    show();
    update();
}

void FDOverlayView::remove()
{
    hide();
    rubberBanding_ = false;
    rubberBandRect_ = QRectF();
    dv_.clear();
    // Read before setParent(nullptr) forgets it; the area the overlay covered is then repainted.
    QWidget* was = parentWidget();
    setParent(nullptr);
    if (was)
        was->update();
}

QRectF FDOverlayView::normalized(const QRectF& r)
{
    QRectF n = r;
    if (n.width() < 0) {
        // setX() moves the left edge and so alters the width; the width is therefore set
        // afterwards, from r. A stored x of 10 with width -4 becomes x 6, width 4.
        n.setX(r.x() + r.width());
        n.setWidth(-r.width());
    }
    if (n.height() < 0) {
        n.setY(r.y() + r.height());
        n.setHeight(-r.height());
    }
    return n;
}

QList<FDControl*> FDOverlayView::dimensioningViews() const
{
    QList<FDControl*> views;
    for (const QPointer<FDControl>& c : dv_)
        if (c)
            views << c.data();
    return views;
}

void FDOverlayView::setDimensioningViews(const QList<FDControl*>& views)
{
    dv_.clear();
    for (FDControl* c : views)
        dv_ << QPointer<FDControl>(c);
    if (canvas_)
        canvas_->update();
}

void FDOverlayView::setDimensioningRect(const QRectF& rect)
{
    dr_ = rect;
    if (canvas_)
        canvas_->update();
}

QLineF FDOverlayView::connectionLine(const QRectF& stored)
{
    const QRectF r = normalized(stored).adjusted(0.5, 0.5, -0.5, -0.5);
    // The line joins the corners of the stored origin and of the origin plus the size.
    const bool sameSign = (stored.width() >= 0) == (stored.height() >= 0);
    // Stored (10, 30, 20, -10) normalizes to (10, 20, 20, 10); its signs differ, so the line runs
    // from (10.5, 29.5) to (29.5, 20.5).
    if (sameSign)
        return QLineF(r.topLeft(), r.bottomRight());
    return QLineF(r.bottomLeft(), r.topRight());
}

void FDOverlayView::paintEvent(QPaintEvent*)
{
    if (isHidden() || !controlLining_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QLineF line = connectionLine(controlLineRect_);
    const struct { double alpha, width; } strokes[] = {{0.11, 5}, {0.19, 3}, {1.0, 1}};
    for (const auto& s : strokes) {
        p.setPen(QPen(QColor::fromRgbF(0.11, 0.6, 0.988, s.alpha), s.width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(line);
    }
}
