/*
 * Draws a pill from a start image, a filled middle as wide as the text, and an end image. The size
 * hint and the painting measure the text with the same font and the same rounding, so a button at
 * its hinted width fits the pill exactly.
 */
#include "shell/sourcelist/KTNewSourceListInlineButton.h"

#include "platform/KTImage.h"

#include <QPainter>
#include <cmath>

namespace {
QFont pillFont(QFont f)
{
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}
}

KTNewSourceListInlineButton::KTNewSourceListInlineButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize KTNewSourceListInlineButton::sizeHint() const
{
    const QSize l = KTImage::pointSize(KTImage::named(QStringLiteral("NewBar_Normal")));
    const QSize e = KTImage::pointSize(KTImage::named(QStringLiteral("NewBarEnd_Normal")));
    const int tw = int(std::lround(QFontMetricsF(pillFont(font())).horizontalAdvance(text())));
    return QSize(l.width() + tw + e.width(), qMax(l.height(), 18));
}

void KTNewSourceListInlineButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont f = pillFont(font());
    const QFontMetricsF fm(f);
    // Rounded to whole points so the three pieces meet without a seam: with images 20 and 10 wide
    // and a text of 40.4, the fill runs from 20 to 60 and the pill ends at 70.
    const double tw = std::round(fm.horizontalAdvance(text()));
    const QPixmap l = KTImage::named(QStringLiteral("NewBar_Normal"));
    const QPixmap e = KTImage::named(QStringLiteral("NewBarEnd_Normal"));
    const QSize ls = KTImage::pointSize(l), es = KTImage::pointSize(e);
    const double d = ls.width() + tw + es.width();
    p.setOpacity(0.75);
    p.drawPixmap(QRectF(0, 0, ls.width(), ls.height()), l, QRectF());
    p.drawPixmap(QRectF(d - es.width(), 0, es.width(), es.height()), e, QRectF());
    // The fill colour carries its own 0.75 alpha; leaving the painter at 0.75 as well would thin
    // it to about 0.56.
    p.setOpacity(1.0);
    p.fillRect(QRectF(ls.width(), 0, tw, ls.height()), QColor::fromRgbF(0.54, 0.60, 0.74, 0.75));
    p.setFont(f);
    p.setPen(QColor::fromRgbF(0.37, 0.42, 0.52, 1));
    // The point given is the text's baseline, hence the ascent. The dark copy goes first, one
    // point lower, and shows as a shadow under the white one.
    p.drawText(QPointF(22, 1 + fm.ascent() + 1), text());
    p.setPen(Qt::white);
    p.drawText(QPointF(22, 1 + fm.ascent()), text());
}
