#pragma once
// The colour-label row of the inspector page: a clear box and seven colour boxes (red, orange,
// yellow, green, blue, purple, gray), 10 x 10 points, 18 points apart. The selected box is drawn
// bigger. Pressing or dragging over the boxes picks the box under the pointer at once and tells
// the page selectedLabel() with its index (-1 clear, 0 to 6 the colours).

#include "panels/info/KTInspectorCell.h"

#include <QColor>

class KTInspectorLabelPickerCell : public KTInspectorCell {
public:
    explicit KTInspectorLabelPickerCell(const QString& string = QString());

    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    int mouseDownIndex() const { return mouseDownIndex_; }
    QRectF lastRect() const { return lastRect_; }

    void drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView* view) override;
    void drawBaseColorBox(QPainter& painter, const QColor& top, const QColor& bottom, QRectF frame, bool isBig);
    void drawClearColorBox(QPainter& painter, QRectF frame, bool isBig);

    bool tracksMouse() const override { return true; }
    void mouseDown(const QPointF& point, const QRectF& rect, KTInspectorView* view) override;
    void mouseDragged(const QPointF& point, const QRectF& rect, KTInspectorView* view) override;
    void mouseUp(const QPointF& point, const QRectF& rect, KTInspectorView* view, KTInspectorView* delegate) override;

    // The top and bottom colour of box 0 to 6.
    static QColor topColor(int index);
    static QColor bottomColor(int index);

private:
    // The box under a point within lastRect: -1 clear, 0 to 6, or -2 for a gap.
    int boxAt(const QPointF& point) const;

    int selectedIndex_ = -1;
    int mouseDownIndex_ = -2;
    QRectF lastRect_;
};
