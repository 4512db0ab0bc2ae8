/*
 * Mouse events update the pressed, hover and state fields, and each change schedules a repaint in
 * which currentImage() picks the picture. A release inside also settles the state according to the
 * mode and then emits the signal.
 */
#include "toolkit/controls/DVButton.h"

#include "toolkit/controls/KTControlImage.h"

#include <QMouseEvent>
#include <QPainter>

DVButton::DVButton(const QString& normalImage, const QString& mouseoverImage, const QString& clickedImage,
                   const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    normalImage_ = KTControlImage::named(normalImage);
    // An empty name is not looked up, and its pixmap stays null.
    if (!mouseoverImage.isEmpty())
        mouseoverImage_ = KTControlImage::named(mouseoverImage);
    if (!clickedImage.isEmpty())
        clickedImage_ = KTControlImage::named(clickedImage);
    setGeometry(frame);
    setAttribute(Qt::WA_Hover);
}

DVButton::DVButton(const QString& normalImage, const QRect& frame, QWidget* parent)
    : DVButton(normalImage, QString(), QString(), frame, parent)
{
}

void DVButton::setState(int state)
{
    state_ = state;
    update();
}

QPixmap DVButton::currentImage() const
{
    // Pressed or state 1 wins over hover, so a toggled button keeps its clicked image under the
    // mouse.
    if (mouseDown_ || state_ == 1)
        return clickedImage_;
    if (mouseEntered_)
        return mouseoverImage_;
    return normalImage_;
}

void DVButton::paintEvent(QPaintEvent*)
{
    const QPixmap image = currentImage();
    if (image.isNull())
        return;
    QPainter p(this);
    // SourceAtop keeps the alpha of what is already painted. An image 20 high in a button 30 high
    // starts at y = 10.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The image stands on the bottom-left corner of the button.
    KTControlImage::draw(p, QPointF(0, height() - KTControlImage::pointSize(image).height()), image);
}

void DVButton::mousePressEvent(QMouseEvent* event)
{
    mouseDown_ = true;
    update();
    event->accept();
}

void DVButton::mouseReleaseEvent(QMouseEvent* event)
{
    mouseDown_ = false;
    // Painting is only scheduled, so it will already use the state set further down.
    update();
    event->accept();
    if (!QRectF(rect()).contains(event->position()))
        return;
    // In mode 1 the state goes 0, 1, 0 with successive clicks; other modes reset it to 0, even
    // after setState(1). Slots see the new value.
    state_ = mode_ == 1 ? (state_ == 1 ? 0 : 1) : 0;
    emit clicked(this);
}

void DVButton::enterEvent(QEnterEvent*)
{
    mouseEntered_ = true;
    update();
}

void DVButton::leaveEvent(QEvent*)
{
    mouseEntered_ = false;
    update();
}
