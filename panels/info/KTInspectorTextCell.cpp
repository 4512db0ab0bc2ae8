#include "panels/info/KTInspectorTextCell.h"

#include "panels/info/KTInspectorView.h"
#include "toolkit/controls/KTControlFont.h"

void KTInspectorTextCell::drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView* view)
{
    if (!view)
        return;
    view->drawText(painter, stringValue(), KTControlFont::system(view->cellFontSize()), frame, Qt::AlignLeft | Qt::AlignTop);
}
