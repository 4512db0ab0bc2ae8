#pragma once
// A fact's text on the inspector page, in the page's fact font and colours, cut with an
// ellipsis when it does not fit.

#include "panels/info/KTInspectorCell.h"

class KTInspectorTextCell : public KTInspectorCell {
public:
    using KTInspectorCell::KTInspectorCell;
    void drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView* view) override;
};
