/*
 * Paints the cell by stretching one background image over each half, filling a half with a plain
 * colour when its image is missing. Both halves and the border start from the frame widened by one
 * unit on each side, so what is drawn and what the two half functions report agree.
 */
#include "records/DVBoolCell.h"

#include "platform/KTImage.h"

#include <QPainter>

namespace {
QRectF widened(const QRectF& f) { return QRectF(f.x() - 1, f.y(), f.width() + 2, f.height()); }

void drawImage(QPainter* p, const QString& name, const QRectF& into, const QColor& fallback)
{
    const QPixmap image = KTImage::named(name);
    if (image.isNull())
        p->fillRect(into, fallback);
    else
        p->drawPixmap(into, image, QRectF(QPointF(0, 0), image.deviceIndependentSize()));
}
}  // namespace

QRectF DVBoolCell::leftHalf(const QRectF& frame)
{
    const QRectF w = widened(frame);
    const qreal half = (w.width() - 2) / 2;
    return QRectF(w.x() + 1, frame.y() + 1, half, frame.height() - 2);
}

// The extra unit of width carries this half to the widened right edge. A frame at x 10 with width
// 40 widens to 9..51, which gives the halves 10..30 and 30..51.
QRectF DVBoolCell::rightHalf(const QRectF& frame)
{
    const QRectF w = widened(frame);
    const qreal half = (w.width() - 2) / 2;
    return QRectF(w.x() + 1 + half, frame.y() + 1, half + 1, frame.height() - 2);
}

void DVBoolCell::drawWithFrame(QPainter* p, const QRectF& frame) const
{
    const QRectF w = widened(frame);
    p->save();
    p->fillRect(w, QColor(Qt::green));
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    p->drawRect(w.adjusted(0, 0, -1, -1));
    const QColor plain = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    const QColor chosen = QColor::fromRgbF(0.333f, 0.584f, 0.894f);
    // Source mode replaces the pixels below, alpha included, instead of blending with them;
    // restore() undoes it together with the pen and the hint.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    drawImage(p, selected_ == 0 ? QStringLiteral("Table Cell Selected Background") : QStringLiteral("Table Cell Background"),
              leftHalf(frame), selected_ == 0 ? chosen : plain);
    drawImage(p, selected_ == 0 ? QStringLiteral("Table Cell Background") : QStringLiteral("Table Cell Selected Background"),
              rightHalf(frame), selected_ == 0 ? plain : chosen);
    p->restore();
}
