#pragma once
// The dark backdrop on which the design canvas lies with a soft shadow to the lower right; it is
// the document of the designer's scroll view. A click on the bare backdrop clears the selection.

#include <QColor>
#include <QPointer>
#include <QWidget>

class FDCanvas;
class FDCanvasResizeHandle;

class FDBackground : public QWidget {
    Q_OBJECT
public:
    explicit FDBackground(QWidget* parent = nullptr);

    // The backdrop's dark grey.
    static QColor backdropColor();

    FDCanvas* canvas() const { return canvas_; }
    // Also puts the resize handle on the canvas's corner, where it stays.
    void setCanvas(FDCanvas* canvas);
    FDCanvasResizeHandle* resizeHandle() const { return resizeH_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<FDCanvas> canvas_;
    FDCanvasResizeHandle* resizeH_ = nullptr;
};
