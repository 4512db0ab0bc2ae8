#pragma once
// The selection frame of a placed control: it lies over the wrapped control, draws the
// selection outline with its eight resize handles while the control is selected (dimmed while
// the control is locked), gives the placed control the handle rectangles for its hit test, and
// keeps every mouse event away from the wrapped control: it handles none itself, so each goes
// on to the placed control beneath it.

#include <QList>
#include <QRect>
#include <QWidget>

// Side of a handle square and of the white square inside it.
inline constexpr int rhsize = 7;
inline constexpr int iRhsize = 5;

class FDControlBlankSelectionView : public QWidget {
    Q_OBJECT
public:
    explicit FDControlBlankSelectionView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    // Neither setter redraws; the caller asks for it.
    bool draw() const { return draw_; }
    void setDraw(bool draw) { draw_ = draw; }
    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }

    // The eight handles in this view's coordinates, by handle number: 0 bottom-left,
    // 1 top-left, 2 bottom-right, 3 top-right corner, 4 middle of the top edge, 5 of the bottom
    // edge, 6 of the left edge, 7 of the right edge.
    QList<QRect> handleRects() const;
    static QList<QRect> handleRectsForSize(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool draw_ = false;
    bool disabled_ = false;
};
