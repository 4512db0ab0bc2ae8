/*
 * Draws a button from three images and tracks the mouse to decide between a click and a cancelled
 * press. The flag down_ links the two halves: the mouse handlers set it and repaint at once, and
 * paintEvent() flips the images by it. The action goes out on release, provided the pointer is
 * still inside and both target and action are set.
 */
#include "shell/window/KTCoolWindowButton.h"

#include "platform/KTNamedImage.h"
#include "platform/KTTargetAction.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

KTCoolWindowButton::KTCoolWindowButton(QWidget* parent)
    : QWidget(parent)
{
}

QFont KTCoolWindowButton::titleFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

QColor KTCoolWindowButton::titleColor()
{
    return QColor::fromRgbF(0.184f, 0.184f, 0.184f, 1.0f);
}

QSize KTCoolWindowButton::sizeHint() const
{
    const QSizeF middle = KTNamedImage::size(QStringLiteral("KTCool_ButtonMiddle"));
    // The height follows the middle image; 24 stands in when that image has no size.
    return {90, middle.isEmpty() ? 24 : int(middle.height())};
}

void KTCoolWindowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    const QSizeF left = KTNamedImage::size(QStringLiteral("KTCool_ButtonLeft"));
    const QSizeF middle = KTNamedImage::size(QStringLiteral("KTCool_ButtonMiddle"));
    const QSizeF right = KTNamedImage::size(QStringLiteral("KTCool_ButtonRight"));
    // Images sit on the bottom edge; a pressed button shows them upside down.
    KTNamedImage::draw(painter, QStringLiteral("KTCool_ButtonLeft"),
                       QRectF(0, h - left.height(), left.width(), left.height()), QRectF(), down_);
    // The left cap's width is kept free at both ends, so both caps need the same width: with w =
    // 90 and caps of 10, the middle runs from 10 to 80.
    KTNamedImage::draw(painter, QStringLiteral("KTCool_ButtonMiddle"),
                       QRectF(left.width(), h - middle.height(), w - 2 * left.width(), middle.height()), QRectF(), down_);
    KTNamedImage::draw(painter, QStringLiteral("KTCool_ButtonRight"),
                       QRectF(w - left.width(), h - right.height(), right.width(), right.height()), QRectF(), down_);

    painter.setFont(titleFont());
    painter.setPen(titleColor());
    const QFontMetricsF metrics(titleFont());
    // The extra point of width given to the box below keeps rounding from clipping the last
    // letter. Its top works out to h/2 - th/2: for h = 24 and th = 14, 24 - 5 - 14 = 5.
    const qreal tw = metrics.horizontalAdvance(title_);
    const qreal th = metrics.height();
    // Placed from the bottom edge: the title's box starts at h/2 - th/2 from below.
    painter.drawText(QRectF(w / 2 - tw / 2, h - (h / 2 - th / 2) - th, tw + 1, th), Qt::AlignLeft | Qt::AlignTop,
                     title_);
}

void KTCoolWindowButton::mousePressEvent(QMouseEvent* event)
{
    down_ = true;
    repaint();
    event->accept();
}

void KTCoolWindowButton::mouseMoveEvent(QMouseEvent* event)
{
    // Relies on mouse tracking staying off, so that moves arrive only while a mouse button is
    // held; with tracking on, mere hovering would show the button pressed.
    down_ = rect().contains(event->position().toPoint());
    repaint();
}

void KTCoolWindowButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Sent while down_ is still true, so the target sees isDown() and the button looks pressed
    // until the action returns. The button must outlive the action, as its state is written
    // afterwards.
    if (rect().contains(event->position().toPoint()) && target_ && !action_.isEmpty())
        KTTargetAction::send(target_, action_, this);
    down_ = false;
    repaint();
}
