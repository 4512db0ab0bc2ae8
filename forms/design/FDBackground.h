#pragma once
// The dark backdrop on which the design canvas lies with a soft shadow to the lower right; it is
// the document of the designer's scroll view. A click on the bare backdrop clears the selection.

#include <QColor>
#include <QPointer>
#include <QWidget>

class FDCanvas;

class FDBackground : public QWidget {
    Q_OBJECT
public:
    explicit FDBackground(QWidget* parent = nullptr);

    // The backdrop's dark grey.
    static QColor backdropColor();

    FDCanvas* canvas() const { return canvas_; }
    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<FDCanvas> canvas_;
};
