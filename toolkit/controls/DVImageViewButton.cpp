/*
 * Swaps two pixmaps in a label as the mouse enters and leaves. showImage() makes the swap and
 * records which side is showing, so the setters refresh the label only when they replace the
 * visible image.
 */
#include "toolkit/controls/DVImageViewButton.h"

#include <QMouseEvent>

DVImageViewButton::DVImageViewButton(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_Hover);
}

void DVImageViewButton::showImage(bool alt)
{
    showsAlt_ = alt;
    const QPixmap& image = alt ? altImage_ : mainImage_;
    // A missing image empties the label, so the previous picture does not linger.
    if (image.isNull())
        clear();
    else
        setPixmap(image);
}

void DVImageViewButton::setMainImage(const QPixmap& image)
{
    mainImage_ = image;
    if (!showsAlt_)
        showImage(false);
}

void DVImageViewButton::setAltImage(const QPixmap& image)
{
    altImage_ = image;
    if (showsAlt_)
        showImage(true);
}

void DVImageViewButton::enterEvent(QEnterEvent*)
{
    if (isActiveWindow())
        showImage(true);
}

void DVImageViewButton::leaveEvent(QEvent*)
{
    if (isActiveWindow())
        showImage(false);
}

void DVImageViewButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (QRectF(rect()).contains(event->position()))
        emit clicked();
}
