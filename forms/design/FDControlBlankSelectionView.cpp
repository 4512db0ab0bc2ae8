#include "forms/design/FDControlBlankSelectionView.h"

#include <QPainter>
#include <QPen>
#include <cmath>

FDControlBlankSelectionView::FDControlBlankSelectionView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

QList<QRect> FDControlBlankSelectionView::handleRects() const { return handleRectsForSize(size()); }

QList<QRect> FDControlBlankSelectionView::handleRectsForSize(const QSize& size)
{
    // The handles are placed by their distance from the bottom edge, as the handle numbers go;
    // a widget counts from the top, so each is turned over once at the end.
    const int w = size.width(), h = size.height(), s = rhsize;
    const int midX = int(std::floor(w / 2.0 - s / 2.0));
    const int midY = int(std::floor(h / 2.0 - s / 2.0));
    const QPoint fromBottom[8] = {{0, 0},        {0, h - s},    {w - s, 0},    {w - s, h - s},
                                  {midX, h - s}, {midX, 0},     {0, midY},     {w - s, midY}};
    QList<QRect> rects;
    rects.reserve(8);
    for (const QPoint& p : fromBottom)
        rects << QRect(p.x(), h - p.y() - s, s, s);
    return rects;
}

void FDControlBlankSelectionView::paintEvent(QPaintEvent*)
{
    if (!draw_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The outline runs about 2 points outside the wrapped control's edge.
    QPen outline(QColor::fromRgbF(0, 0, 0, disabled_ ? 0.3 : 0.6), 2.5);
    outline.setJoinStyle(Qt::MiterJoin);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));

    p.setRenderHint(QPainter::Antialiasing, false);
    const double alpha = disabled_ ? 0.3 : 0.89;
    const QColor frame = QColor::fromRgbF(0.024, 0.051, 0.243, alpha);
    const QColor inner = QColor::fromRgbF(1, 1, 1, alpha);
    for (const QRect& r : handleRects()) {
        // A 1-point frame of the handle square with a white square centred inside it.
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), frame);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), frame);
        p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), frame);
        p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), frame);
        p.fillRect(QRect(r.left() + 1, r.top() + 1, iRhsize, iRhsize), inner);
    }
}
