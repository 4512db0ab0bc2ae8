/*
 * Measures and paints one column header from a title and a sort state. A paint call enters at
 * drawWithFrame, which goes through highlight when the column is sorted or pressed; both routes
 * fill the strips first and draw the text last, so the title lies on top. Measuring and drawing
 * share headerFont, so computed widths match the painted title.
 */
#include "records/DVTableDataHeaderCell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
QColor grey(qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); }
QColor rgb(qreal r, qreal g, qreal b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
}  // namespace

// A null title is stored as an empty, non-null string; setStringValue stores its argument
// unchanged.
DVTableDataHeaderCell::DVTableDataHeaderCell(const QString& title) : title_(title.isNull() ? QStringLiteral("") : title) {}

QFont DVTableDataHeaderCell::headerFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

qreal DVTableDataHeaderCell::idealWidth() const
{
    return QFontMetricsF(headerFont()).horizontalAdvance(title_) + 8;
}

namespace {
// The sort triangle lies 11 to 6 points from the right edge; the title keeps 2 more clear.
constexpr qreal kIndicatorRoom = 13;
}  // namespace

// At exactly this width titleRect puts the title 3 from the left edge and ends it kIndicatorRoom
// from the right, so nothing is elided.
qreal DVTableDataHeaderCell::sortedMinimumWidth() const
{
    return QFontMetricsF(headerFont()).horizontalAdvance(title_) + 3 + kIndicatorRoom;
}

QRectF DVTableDataHeaderCell::titleRect(const QRectF& frame) const
{
    const QFontMetricsF metrics(headerFont());
    const qreal tw = metrics.horizontalAdvance(title_);
    const qreal th = metrics.height();
    const qreal right = frame.x() + frame.width() - (sortType_ >= 0 ? kIndicatorRoom : 3);
    qreal left = frame.x() + (frame.width() - tw) / 2;
    // In a sorted frame 100 wide at x 0, right is 87: a title 80 wide would start at 10 and end at
    // 90, so it moves left to 7.
    if (left + tw > right)
        left = right - tw;
    qreal width = tw;
    // The left margin wins over the title's full width: with a title 90 wide in that frame, left
    // would be -3, so it becomes 3 and the width shrinks to 84, which drawText then elides.
    if (frame.x() + 3 > left) {
        left = frame.x() + 3;
        width = right - left;
    }
    return QRectF(left, frame.y() + (frame.height() - th) / 2, width, th);
}

// The rounding keeps strip edges on whole units: for h = 20, g is 8.5 and the heights are 1, 1, 8,
// 9, 1, which add up to 20.
QList<qreal> DVTableDataHeaderCell::stripHeights(qreal h)
{
    const qreal g = (h - 3) / 2;
    return {1, 1, std::floor(g), std::ceil(g), 1};
}

void DVTableDataHeaderCell::fillStrips(QPainter* p, const QRectF& frame, bool sorted) const
{
    static const QColor plain[] = {grey(0.431), grey(0.953), grey(0.914), grey(0.855), grey(0.729)};
    static const QColor lit[] = {rgb(0.431, 0.431, 0.431), rgb(0.814, 0.832, 0.84), rgb(0.765, 0.784, 0.8),
                                 rgb(0.678, 0.71, 0.737), rgb(0.651, 0.667, 0.682)};
    const QList<qreal> heights = stripHeights(frame.height());
    qreal y = frame.y();
    for (int i = 0; i < 5; ++i) {
        p->fillRect(QRectF(frame.x(), y, frame.width(), heights[i]), sorted ? lit[i] : plain[i]);
        y += heights[i];
    }
    // Painted after the strips because it covers their last unit on the right, separating this
    // column from the next.
    p->fillRect(QRectF(frame.right() - 1, frame.y(), 1, frame.height()), sorted ? rgb(0.729, 0.729, 0.729) : grey(0.729));
}

void DVTableDataHeaderCell::drawWithFrame(QPainter* p, const QRectF& frame, bool pressed) const
{
    if (sortType_ >= 0 || pressed) {
        highlight(p, frame);
        return;
    }
    fillStrips(p, frame, false);
    drawText(p, frame);
}

void DVTableDataHeaderCell::highlight(QPainter* p, const QRectF& frame) const
{
    fillStrips(p, frame, true);
    if (sortType_ >= 0)
        drawSortIndicator(p, QRectF(frame.x() + frame.width() - 11, frame.y() + frame.height() / 2 - 2, 5, 4),
                          sortType_ == 0);
    drawText(p, frame);
}

void DVTableDataHeaderCell::drawSortIndicator(QPainter* p, const QRectF& r, bool ascending) const
{
    QPainterPath path;
    if (ascending) {
        path.moveTo(r.x(), r.y() + r.height());
        path.lineTo(r.x() + r.width(), r.y() + r.height());
        path.lineTo(r.x() + r.width() / 2, r.y());
    } else {
        path.moveTo(r.x(), r.y());
        path.lineTo(r.x() + r.width(), r.y());
        path.lineTo(r.x() + r.width() / 2, r.y() + r.height());
    }
    path.closeSubpath();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, QColor::fromRgbF(0, 0, 0, 0.8f));
    p->restore();
}

void DVTableDataHeaderCell::drawText(QPainter* p, const QRectF& frame) const
{
    const QFont font = headerFont();
    const QFontMetricsF metrics(font);
    const QRectF rect = titleRect(frame);
    const qreal width = rect.width();
    p->save();
    p->setFont(font);
    p->setPen(QColor::fromRgbF(0.145f, 0.145f, 0.145f, 0.7f));
    // Intersecting keeps whatever clip the painter already had, so the title cannot spill outside
    // it.
    p->setClipRect(rect, Qt::IntersectClip);
    p->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(title_, Qt::ElideRight, width));
    p->restore();
}
