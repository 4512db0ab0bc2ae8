/*
 * Paints one image side by side, each copy stretched to the view's height. Mouse events pass
 * through to what lies beneath.
 */
#include "shell/window/KTAlphaBarView.h"

#include "platform/KTImage.h"

#include <QPainter>
#include <cmath>

KTAlphaBarView::KTAlphaBarView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KTAlphaBarView::paintEvent(QPaintEvent*)
{
    const QPixmap image = KTImage::named(QStringLiteral("Bar3"));
    const QSize is = KTImage::pointSize(image);
    if (image.isNull() || is.width() <= 0)
        return;
    QPainter p(this);
    // Rounded up so that the right end is covered: width 500 with a 200 wide image gives 2.5, so 3
    // copies, the last one clipped. Dividing as integers would leave 100 bare.
    const int n = int(std::ceil(double(width()) / is.width()));
    for (int i = 0; i < n; ++i)
        p.drawPixmap(QRectF(i * is.width(), 0, is.width(), height()), image, QRectF());
}
