/*
 * Draws a clickable image and reports a release inside it to a stored callback. Press and release
 * switch mousedown_, which paintEvent() reads to choose whether the second image is drawn, so both
 * ask for a repaint.
 */
#include "security/DVLoginButton.h"

#include "platform/KTNamedImage.h"

#include <QMouseEvent>
#include <QPainter>

DVLoginButton::DVLoginButton(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

void DVLoginButton::setImageName(const QString& name)
{
    imageName_ = name;
    update();
}

void DVLoginButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        p.setOpacity(0.4);
    // Source-atop: the images only tint what the window's background has already drawn here.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const auto drawAtOrigin = [&p](const QString& name) {
        const QImage image = KTNamedImage::image(name);
        if (!image.isNull())
            p.drawImage(QRectF(QPointF(0, 0), KTNamedImage::size(image)), image);
    };
    drawAtOrigin(imageName_);
    if (!mousedown_)
        drawAtOrigin(QStringLiteral("LoginBackForeground"));
}

void DVLoginButton::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from travelling on to the window behind, and this widget then
    // gets the release wherever the pointer is by then.
    event->accept();
    mousedown_ = true;
    update();
}

void DVLoginButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Cleared first, so that the action already finds isPressed() false.
    mousedown_ = false;
    if (rect().contains(event->position().toPoint()) && action_)
        action_(this);
    update();
}

void DVLoginButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
