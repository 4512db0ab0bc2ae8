/*
 * Paints a circle picture in the middle of the button, then lets drawOverlay() add a sign through
 * drawSign(). Mouse handling stays with QAbstractButton, whose isDown() picks the picture.
 */
#include "toolkit/controls/WhiteCircleButton.h"

#include "toolkit/controls/KTControlImage.h"

#include <QPainter>

WhiteCircleButton::WhiteCircleButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

WhiteCircleButton::WhiteCircleButton(const QRect& frame, QWidget* parent) : WhiteCircleButton(parent)
{
    setGeometry(frame);
}

QSize WhiteCircleButton::sizeHint() const
{
    const QSizeF size = KTControlImage::pointSize(KTControlImage::named(QStringLiteral("CircleButton")));
    // Without a picture the hint would be empty, and a layout could shrink the button to nothing.
    return size.isEmpty() ? QSize(16, 16) : size.toSize();
}

void WhiteCircleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A momentary-change button shows its alternate image while it is held down.
    const QPixmap body = KTControlImage::named(isDown() ? QStringLiteral("CircleButtonActive")
                                                        : QStringLiteral("CircleButton"));
    const QSizeF size = KTControlImage::pointSize(body);
    KTControlImage::draw(p, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), body);
    drawOverlay(p);
}

void WhiteCircleButton::drawSign(QPainter& painter, const QString& imageName)
{
    const QPixmap sign = KTControlImage::named(imageName);
    const QSizeF size = KTControlImage::pointSize(sign);
    // A sign 16 high in a button 22 high starts at y 6, flush left; it is not centred like the
    // circle.
    KTControlImage::draw(painter, QPointF(0, height() - size.height()), sign);
}
