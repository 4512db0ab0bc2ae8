#pragma once
// What a split view asks of its delegate: the limits of a divider's position, the panes'
// frames after the split view changed size, and an extra area from which a divider can be
// dragged. Rectangles are in the split view's coordinates (top-left origin).

#include <QList>
#include <QRectF>
#include <QSizeF>

class DVSplitView;

class DVSplitViewDelegate {
public:
    virtual ~DVSplitViewDelegate() = default;
    virtual double splitViewConstrainMinCoordinate(DVSplitView* split, double proposed, int divider) = 0;
    virtual double splitViewConstrainMaxCoordinate(DVSplitView* split, double proposed, int divider) = 0;
    // The frames of the panes (left, right) for the split view's current size.
    virtual QList<QRectF> splitViewResizeSubviews(DVSplitView* split, const QSizeF& oldSize) = 0;
    virtual QRectF splitViewAdditionalEffectiveRectOfDivider(DVSplitView* split, int divider) = 0;
};
