/*
 * Tracks the mouse in on_ and repaints from it: press and drag set the flag, release clears it.
 * The handlers replace those of QAbstractButton without calling them, so clicked() is emitted
 * here.
 */
#include "toolkit/controls/AnotherButton.h"

#include "toolkit/controls/KTControlImage.h"

#include <QMouseEvent>
#include <QPainter>

AnotherButton::AnotherButton(QWidget* parent) : QAbstractButton(parent) {}

AnotherButton::AnotherButton(const QRect& frame, QWidget* parent) : AnotherButton(parent)
{
    setGeometry(frame);
}

void AnotherButton::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

void AnotherButton::setAlternateImage(const QPixmap& image)
{
    alternateImage_ = image;
    update();
}

QSize AnotherButton::sizeHint() const
{
    const QSizeF size = KTControlImage::pointSize(image_);
    // Without an image, the hint falls back to 16 by 16.
    return size.isEmpty() ? QSize(16, 16) : size.toSize();
}

void AnotherButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (on_ && !alternateImage_.isNull()) {
        KTControlImage::draw(p, QPointF(0, 0), alternateImage_);
        // The alternate image stands alone; the darkening below is only for buttons without one.
        return;
    }
    KTControlImage::draw(p, QPointF(0, 0), image_);
    if (on_)
        p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.5f));
}

void AnotherButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    on_ = true;
    update();
}

void AnotherButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Dragging out releases the pressed look, and dragging back in restores it.
    on_ = QRectF(rect()).contains(event->position());
    update();
}

void AnotherButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool inside = QRectF(rect()).contains(event->position());
    // Cleared before the signal, so a slot already finds isOn() false.
    on_ = false;
    update();
    if (inside)
        emit clicked(false);
}
