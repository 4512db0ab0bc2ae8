#pragma once
// The small grip in the design canvas's bottom-right corner: dragging it gives the canvas a new
// size (never below 72 x 72 points), the inspector's size and canvas panes follow the drag, and
// the scroll view keeps the corner in sight. It lies on the backdrop, over the canvas's corner.
// One drag is one undo step of the canvas.

#include "forms/design/FDCanvas.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

class FDCanvasResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 15;
    static constexpr int kSmallestSide = 72;

    explicit FDCanvasResizeHandle(QWidget* parent = nullptr);

    FDCanvas* canvas() const { return canvas_; }
    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }
    // Puts the handle inside the canvas's bottom-right corner.
    void followCanvas();

    // One step of a drag, the pointer given on the screen.
    void dragTo(const QPoint& global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<FDCanvas> canvas_;
    QPoint mousePoint_;
    // The canvas as it stood when the drag began.
    std::optional<FDCanvas::State> before_;
};
