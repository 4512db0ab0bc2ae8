/*
 * Draws a pill from two cap images, a filled middle as wide as the title, and the title on top.
 * The title width is settled first, because the middle, the right cap and the eliding all depend
 * on it. Each drawing replaces the recorded width.
 */
#include "shell/sourcelist/KTNewSourceListButtonCell.h"

#include "platform/KTImage.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

void KTNewSourceListButtonCell::drawWithFrame(QPainter& p, const QRectF& frame, QWidget* controlView)
{
    lastTitleWidth_ = -1;
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    double a = state_ ? 1.0 : 0.75;
    QFont f = controlView ? controlView->font() : QFont();
    f.setPixelSize(11);
    f.setBold(true);
    const QFontMetricsF fm(f);
    double tw = fm.horizontalAdvance(title_);
    const bool main = !controlView || controlView->window()->isActiveWindow();
    QPixmap left = KTImage::named(main ? QStringLiteral("NewBar_Normal") : QStringLiteral("NewBar_Inactive"));
    QPixmap right = KTImage::named(main ? QStringLiteral("NewBarEnd_Normal") : QStringLiteral("NewBarEnd_Inactive"));
    QColor fill = QColor::fromRgbF(0.54, 0.60, 0.74, a);
    if (!main) {
        fill = QColor::fromRgbF(0.71, 0.71, 0.71, 1);
        a = 1.0;
    }
    const QSize ls = KTImage::pointSize(left), rs = KTImage::pointSize(right);
    // The pill may run up to 6 past the frame. With caps 20 and 10 wide and a frame of 100, a
    // title of 90 is cut to 76, making 106 in all.
    if (w < tw + ls.width() + rs.width() - 6)
        tw = w - ls.width() - rs.width() + 6;
    tw = std::floor(tw);
    if (tw < 7)
        return;
    lastTitleWidth_ = tw;
    const double y1 = y + 3;
    const double d = ls.width() + rs.width() + tw;
    p.setOpacity(a);
    p.drawPixmap(QRectF(x, y1, ls.width(), ls.height()), left, QRectF());
    p.drawPixmap(QRectF(x + d - rs.width(), y1, rs.width(), rs.height()), right, QRectF());
    // The fill colour carries its own alpha, so opacity goes back to 1 first; otherwise 0.75 would
    // apply twice and give about 0.56.
    p.setOpacity(1.0);
    p.fillRect(QRectF(x + ls.width(), y1, tw, ls.height()), fill);
    p.setFont(f);
    const QString text = fm.elidedText(title_, Qt::ElideRight, tw);
    const double baseline = y1 + 1 + fm.ascent();
    p.setPen(QColor::fromRgbF(0.37, 0.42, 0.52, 1));
    p.drawText(QPointF(x + 22, baseline + 1), text);
    p.setPen(Qt::white);
    p.drawText(QPointF(x + 22, baseline), text);
    (void)h;
}
