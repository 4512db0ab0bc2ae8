#pragma once
// A two-segment Yes/No cell for layouts that place one in a table column: the selected segment
// (0 or 1) is its value. It draws a green band framed in grey with the selected background
// under the chosen half.

#include <QRectF>

class QPainter;

class DVBoolCell {
public:
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment) { selected_ = segment ? 1 : 0; }

    void drawWithFrame(QPainter* p, const QRectF& frame) const;
    // The rectangles of the two halves inside a frame.
    static QRectF leftHalf(const QRectF& frame);
    static QRectF rightHalf(const QRectF& frame);

private:
    int selected_ = 0;
};
