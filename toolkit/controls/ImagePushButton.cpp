/*
 * Shows one of three pixmaps in a label: a press shows the pushed image, a release flips the
 * selection, shows the image for it and then emits clicked().
 */
#include "toolkit/controls/ImagePushButton.h"

#include <QMouseEvent>

ImagePushButton::ImagePushButton(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void ImagePushButton::showImage(const QPixmap& image)
{
    shown_ = image;
    if (image.isNull())
        clear();
    else
        setPixmap(image);
}

void ImagePushButton::setNormalImage(const QPixmap& image)
{
    if (image.isNull())
        qWarning("ImagePushButton: no normal image; the button draws without it");
    normalImage_ = image;
    // While the mouse is down the pushed image stays up; the release chooses among the images
    // again.
    if (!mouseDown_)
        showImage(normalImage_);
}

void ImagePushButton::setSelectedImage(const QPixmap& image)
{
    if (!image.isNull())
        selectedImage_ = image;
}

void ImagePushButton::setPushedImage(const QPixmap& image)
{
    pushedImage_ = image;
}

void ImagePushButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    mouseDown_ = true;
    showImage(pushedImage_.isNull() ? normalImage_ : pushedImage_);
}

void ImagePushButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    mouseDown_ = false;
    selected_ = !selected_;
    // Chosen before clicked() is emitted, so a slot already sees the new image and selection.
    showImage(selected_ && !selectedImage_.isNull() ? selectedImage_ : normalImage_);
    emit clicked();
}
