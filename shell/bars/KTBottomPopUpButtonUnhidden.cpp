/*
 * Paints a bar-style button by hand, with an image or else a title in its centre, and opens its
 * menu on a press. The menu is a child of the button and is destroyed with it.
 */
#include "shell/bars/KTBottomPopUpButtonUnhidden.h"

#include "platform/KTImage.h"
#include "shell/bars/DVGrayscaleGradient.h"

#include <QMenu>
#include <QPainter>
#include <cmath>

KTBottomPopUpButtonUnhidden::KTBottomPopUpButtonUnhidden(QWidget* parent)
    : QWidget(parent)
    , menu_(new QMenu(this))
{
}

void KTBottomPopUpButtonUnhidden::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF b = rect();
    const double w = b.width(), h = b.height();
    DVPaintBottomBar(p, b);
    p.fillRect(QRectF(w - 1, 0, 1, h), QColor::fromRgbF(0.75, 0.75, 0.75, 1));
    p.fillRect(QRectF(w - 2, 1, 1, h - 1), QColor::fromRgbF(1, 1, 1, 0.65));
    p.fillRect(QRectF(0, 1, 1, h - 1), QColor::fromRgbF(1, 1, 1, 0.65));
    if (!image_.isNull()) {
        const QSize is = KTImage::pointSize(image_);
        // The empty source rectangle means the whole pixmap, which is scaled to its point size. A
        // 16-point image in a width of 31 starts at floor(7.5) = 7.
        p.drawPixmap(QRectF(std::floor(w / 2 - is.width() / 2.0), std::ceil(h / 2 - is.height() / 2.0), is.width(), is.height()),
                     image_, QRectF());
    } else if (!title_.isEmpty()) {
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(QColor::fromRgbF(0.25, 0.25, 0.25, 1));
        const QFontMetricsF fm(f);
        p.drawText(QPointF(w / 2 - fm.horizontalAdvance(title_) / 2, h / 2 - fm.height() / 2 + fm.ascent()), title_);
    }
    if (down_)
        p.fillRect(b, QColor::fromRgbF(0, 0, 0, 0.4));
}

void KTBottomPopUpButtonUnhidden::mousePressEvent(QMouseEvent*)
{
    // An empty menu ignores the press; otherwise it opens at the button's bottom-left corner.
    if (!menu_->isEmpty())
        menu_->popup(mapToGlobal(QPoint(0, height())));
}
