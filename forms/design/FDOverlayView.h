#pragma once
// The transparent view that the design canvas lays over itself during a rubber-band selection.
// It keeps the rubber band and the dimensioning state (the controls the band selected and the
// union of their frames) for the canvas, and draws the line of a connection being made. It
// draws neither the band nor any dimension: the user sees the selection outlines of the controls
// the band selects. It takes no mouse event: a click on it goes to the canvas.

#include <QList>
#include <QPointer>
#include <QLineF>
#include <QRectF>
#include <QWidget>

class FDCanvas;
class FDControl;

class FDOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit FDOverlayView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    FDCanvas* canvas() const { return canvas_; }
    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }

    // Shows the overlay over the whole canvas, above every placed control.
    void add();
    // Hides it, forgets band and dimensioning views, takes it out of the canvas.
    void remove();
    // Whether the overlay is in no view.
    bool homeless() const { return parentWidget() == nullptr; }

    // The band as stored: origin where the drag started, size the signed distance so far.
    QRectF rubberBandRect() const { return rubberBandRect_; }
    void setRubberBandRect(const QRectF& rect) { rubberBandRect_ = rect; }
    // The band with negative sizes turned positive by moving the origin.
    QRectF actualRBR() const { return normalized(rubberBandRect_); }
    static QRectF normalized(const QRectF& rect);

    bool rubberBanding() const { return rubberBanding_; }
    void setRubberBanding(bool on) { rubberBanding_ = on; }

    // The setters ask the canvas to redraw.
    QList<FDControl*> dimensioningViews() const;
    bool hasDimensioningViews() const { return !dv_.isEmpty(); }
    void setDimensioningViews(const QList<FDControl*>& views);
    QRectF dimensioningRect() const { return dr_; }
    void setDimensioningRect(const QRectF& rect);

    // The connection line; neither setter redraws.
    bool controlLining() const { return controlLining_; }
    void setControlLining(bool on) { controlLining_ = on; }
    QRectF controlLineRect() const { return controlLineRect_; }
    void setControlLineRect(const QRectF& rect) { controlLineRect_ = rect; }
    // The two ends of the connection line as it is drawn.
    static QLineF connectionLine(const QRectF& controlLineRect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<FDCanvas> canvas_;
    QRectF rubberBandRect_;
    bool rubberBanding_ = false;
    QList<QPointer<FDControl>> dv_;
    QRectF dr_;
    bool controlLining_ = false;
    QRectF controlLineRect_;
};
