#pragma once
// The measuring overlay of the design canvas. While the user holds Escape over the canvas it
// lies over the whole canvas, dims everything but the selected controls and shows, in points,
// how far the selection lies from the control under the pointer, or from the canvas's edges
// when the pointer is over no control. It only draws and follows the pointer: it never changes
// a control, the selection or the stored form. The canvas makes one, shows it, feeds it the
// selection and hides it.
//
// Placed controls carry a 4-point margin around their contents, so both the selection's
// rectangle and the destination's are measured 4 points inside their frames; the canvas
// itself is measured at its bounds.

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

class FDCanvas;
class FDControl;
class QFontMetricsF;

class FDMeasuringOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FDMeasuringOverlay(const QRect& frame, QWidget* parent = nullptr);

    FDCanvas* canvas() const { return canvas_; }
    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }
    // The controls measured from (a copy of the selection).
    QList<FDControl*> sourceFdcs() const;
    void setSourceFdcs(const QList<FDControl*>& controls);
    // What is measured to: a placed control, or the overlay itself standing for the canvas's
    // edges; nothing while hidden.
    QWidget* destFdc() const { return destFdc_; }
    void setDestFdc(QWidget* dest) { destFdc_ = dest; }

    bool isShown() const;
    // Shows the overlay over the canvas, front-most, with the keyboard focus; nothing when it is
    // already shown.
    void add();
    // Hides it (when shown) and gives the focus back to the canvas.
    void remove();
    // The canvas's selection changed: a new selection is measured, an empty one hides it.
    void selectionDidChange(const QList<FDControl*>& selection);
    // Picks the control under the point (overlay coordinates) as the destination. Only the
    // marks that change are repainted; the same destination repaints nothing.
    void pointerMovedTo(const QPointF& point);
    // What the last pointer move asked to repaint.
    QRegion lastRepaint() const { return lastRepaint_; }

    // What is drawn for one pair of rectangles, computed without drawing.
    struct Label {
        QString text;
        QRectF rect;
    };
    struct Marks {
        QList<QRectF> lines;
        QList<QRectF> dashes;
        QList<Label> labels;
        // Everything the marks cover, widened a little for the drawing's edges.
        QRegion region() const;
    };
    static Marks measure(const QRectF& source, const QRectF& dest, const QFontMetricsF& metrics);
    // The dashes that fill a rectangle: 3 points long, 2 apart, along its longer side.
    static QList<QRectF> dashesFor(const QRectF& rect);
    static QFont labelFont();

    // The selection's rectangle and the destination's, as measured; null without a selection.
    QRectF sourceRect() const;
    QRectF destRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Marks currentMarks() const;

    QPointer<FDCanvas> canvas_;
    QList<QPointer<FDControl>> sourceFdcs_;
    QPointer<QWidget> destFdc_;
    QRegion lastRepaint_;
};
