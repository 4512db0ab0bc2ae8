/*
 * Picks which wording of a fact to paint in its frame: the full text if it fits, else the first
 * shorter form that does, else the last one.
 */
#include "panels/info/KTInspectorTextCell.h"

#include "panels/info/KTInspectorView.h"
#include "toolkit/controls/KTControlFont.h"

#include <QFontMetricsF>

QString KTInspectorTextCell::textForWidth(double width, const QFont& font) const
{
    const QFontMetricsF metrics(font);
    const QString full = stringValue();
    if (metrics.horizontalAdvance(full) <= width || shorterForms_.isEmpty())
        return full;
    for (const QString& form : shorterForms_)
        if (metrics.horizontalAdvance(form) <= width)
            return form;
    // May still be too wide; the view's drawText then elides it.
    return shorterForms_.constLast();
}

void KTInspectorTextCell::drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView* view)
{
    if (!view)
        return;
    const QFont font = KTControlFont::system(view->cellFontSize());
    view->drawText(painter, textForWidth(frame.width(), font), font, frame, Qt::AlignLeft | Qt::AlignTop);
}
