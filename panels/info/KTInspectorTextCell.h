#pragma once
// A fact's text on the inspector page, in the page's fact font and colours. When it does not fit
// its frame, the first of its shorter forms that fits is shown (a date in a shorter style); only
// the last resort is cut with an ellipsis.

#include "panels/info/KTInspectorCell.h"

#include <QStringList>

class QFont;

class KTInspectorTextCell : public KTInspectorCell {
public:
    using KTInspectorCell::KTInspectorCell;
    void drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView* view) override;

    // Shorter forms of the same fact, longest first.
    QStringList shorterForms() const { return shorterForms_; }
    void setShorterForms(const QStringList& forms) { shorterForms_ = forms; }
    // The text shown in a frame of that width.
    QString textForWidth(double width, const QFont& font) const;

private:
    QStringList shorterForms_;
};
