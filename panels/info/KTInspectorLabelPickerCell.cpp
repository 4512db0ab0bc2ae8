/*
 * Draws the row of label boxes and turns the pointer's x position into a chosen box.
 * drawWithFrame() stores the frame it was given, and the mouse calls test against that frame, so
 * presses before the first drawing have no effect. A press is handled as a first drag, which
 * changes the selection and reports it to the page at once.
 */
#include "panels/info/KTInspectorLabelPickerCell.h"

#include "panels/info/KTInspectorView.h"
#include "platform/KTImage.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

struct BoxColours {
    double top[3], bottom[3];
};

const BoxColours kColours[7] = {
    {{0.99, 0.64, 0.61}, {0.98, 0.39, 0.36}},  // red
    {{0.98, 0.80, 0.56}, {0.96, 0.67, 0.27}},  // orange
    {{0.98, 0.95, 0.59}, {0.94, 0.86, 0.28}},  // yellow
    {{0.84, 0.92, 0.59}, {0.71, 0.84, 0.28}},  // green
    {{0.65, 0.82, 1.0}, {0.35, 0.64, 1.0}},    // blue
    {{0.88, 0.75, 0.92}, {0.75, 0.56, 0.85}},  // purple
    {{0.8, 0.8, 0.8}, {0.66, 0.66, 0.66}},     // gray
};

}  // namespace

KTInspectorLabelPickerCell::KTInspectorLabelPickerCell(const QString& string)
    : KTInspectorCell(string)
{
}

QColor KTInspectorLabelPickerCell::topColor(int index)
{
    // Indices out of range are clamped to the first or last colour, so the table is not read past
    // its ends.
    const double* c = kColours[qBound(0, index, 6)].top;
    return QColor::fromRgbF(c[0], c[1], c[2], 1);
}

QColor KTInspectorLabelPickerCell::bottomColor(int index)
{
    const double* c = kColours[qBound(0, index, 6)].bottom;
    return QColor::fromRgbF(c[0], c[1], c[2], 1);
}

void KTInspectorLabelPickerCell::drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView*)
{
    lastRect_ = frame;
    // While a box is pressed it is drawn as the selected one.
    const int shown = mouseDownIndex_ != -2 ? mouseDownIndex_ : selectedIndex_;
    const double x = frame.x(), y = frame.y() + 1;
    drawClearColorBox(painter, QRectF(x + 3, y, 10, 10), shown == -1);
    for (int i = 0; i < 7; ++i)
        drawBaseColorBox(painter, topColor(i), bottomColor(i), QRectF(x + 21 + 18 * i, y, 10, 10), shown == i);
}

void KTInspectorLabelPickerCell::drawBaseColorBox(QPainter& p, const QColor& top, const QColor& bottom, QRectF r,
                                                  bool isBig)
{
    if (isBig)
        r.adjust(-2, -2, 2, 2);
    const QPixmap shadow = KTImage::named(QStringLiteral("KTInspectorLabelShadow"));
    p.drawPixmap(QRectF(r.x() - 1, r.y(), r.width() + 2, r.height() + 2), shadow, QRectF(shadow.rect()));
    QLinearGradient fill(r.bottomLeft(), r.topLeft());
    fill.setColorAt(0, bottom);
    fill.setColorAt(1, top);
    p.fillRect(r, fill);
    QColor faded = top;
    faded.setAlphaF(0.001);
    // The side lines stop one point short of the bottom, where the full-width line below takes
    // over. They fade to an almost transparent shade of the same colour.
    for (const QRectF& edge : {QRectF(r.x(), r.y(), 1, r.height() - 1), QRectF(r.right() - 1, r.y(), 1, r.height() - 1)}) {
        QLinearGradient g(edge.topLeft(), edge.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, faded);
        p.fillRect(edge, g);
    }
    p.fillRect(QRectF(r.x(), r.bottom() - 1, r.width(), 1), top);
}

void KTInspectorLabelPickerCell::drawClearColorBox(QPainter& p, QRectF r, bool isBig)
{
    if (isBig)
        r.adjust(-3, -3, 3, 3);
    const QPixmap shadow = KTImage::named(QStringLiteral("KTInspectorLabelShadow"));
    p.drawPixmap(QRectF(r.x() - 1, r.y(), r.width() + 2, r.height() + 2), shadow, QRectF(shadow.rect()));
    const QPixmap clear = KTImage::named(QStringLiteral("KTInspectorLabelClear"));
    p.drawPixmap(r, clear, QRectF(clear.rect()));
}

int KTInspectorLabelPickerCell::boxAt(const QPointF& point) const
{
    const double px = point.x(), x = lastRect_.x();
    if (px < x + 17)
        return -1;
    // Each colour owns the 18 points from its left edge, the space after it included: an offset of
    // 60 falls in 57 to 75, box 2. The one gap lies between 17 and 21, and the last box takes
    // everything from 129 on. The height is not tested here, as the callers have already checked
    // the frame.
    for (int k = 0; k <= 5; ++k)
        if (px >= x + 21 + 18 * k && px < x + 39 + 18 * k)
            return k;
    if (px >= x + 129)
        return 6;
    return -2;
}

void KTInspectorLabelPickerCell::mouseDown(const QPointF& point, const QRectF& rect, KTInspectorView* view)
{
    mouseDownIndex_ = -2;
    mouseDragged(point, rect, view);
}

void KTInspectorLabelPickerCell::mouseDragged(const QPointF& point, const QRectF&, KTInspectorView* view)
{
    if (!lastRect_.contains(point))
        return;
    const int box = boxAt(point);
    // Over the gap the earlier pressed box is kept.
    if (box != -2)
        mouseDownIndex_ = box;
    // With box 2 selected, a press on box 4 stores 4, clears the pressed index and reports 4 once;
    // further drags inside box 4 find it selected already and stay silent.
    if (mouseDownIndex_ != -2 && mouseDownIndex_ != selectedIndex_) {
        selectedIndex_ = mouseDownIndex_;
        mouseDownIndex_ = -2;
        if (view)
            view->selectedLabel(selectedIndex_);
    }
}

void KTInspectorLabelPickerCell::mouseUp(const QPointF& point, const QRectF&, KTInspectorView*, KTInspectorView* delegate)
{
    // A choice reported by mouseDragged() has cleared the pressed index, so the release does not
    // report it a second time.
    if (lastRect_.contains(point) && mouseDownIndex_ != -2 && mouseDownIndex_ != selectedIndex_) {
        selectedIndex_ = mouseDownIndex_;
        if (delegate)
            delegate->selectedLabel(selectedIndex_);
    }
    mouseDownIndex_ = -2;
}
