/*
 * Draws a pill with a centred title and handles the mouse itself instead of through
 * QAbstractButton. Press and move go to track(), which sets clicked_ and repaints; release clears
 * it and emits clicked(). Since the base handlers are bypassed, the mouse does not set isDown(),
 * and painting relies on clicked_. drawPill() is static so that another control can use it.
 */
#include "toolkit/controls/WhiteButton.h"

#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/KTControlImage.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

WhiteButton::WhiteButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

WhiteButton::WhiteButton(const QRect& frame, QWidget* parent) : WhiteButton(parent)
{
    setGeometry(frame);
}

QSize WhiteButton::sizeHint() const
{
    const qreal w = KTControlImage::pointSize(KTControlImage::named(QStringLiteral("CircleButton"))).width();
    const qreal title = QFontMetricsF(KTControlFont::system(11)).horizontalAdvance(text());
    // A 16 point picture and a 30.4 point title give 68.4, rounded up to 69 so the title is not
    // cut.
    return QSize(int(std::ceil(w + 22 + title)), 22);
}

void WhiteButton::drawPill(QPainter& painter, const QPixmap& body, qreal width, qreal height, qreal opacity)
{
    const QSizeF cap = KTControlImage::pointSize(KTControlImage::named(QStringLiteral("CircleButton")));
    if (body.isNull() || cap.isEmpty())
        return;
    const qreal w = cap.width();
    const qreal h = cap.height();
    const qreal top = height - 3 - h;  // 3 points above the bottom edge
    painter.save();
    painter.setOpacity(opacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With a picture of 16 by 16 in a widget 100 wide and 22 high, top is 3: the left half fills x
    // 0 to 8, the middle 8 to 92 and the right half 92 to 100. The middle stretches a slice half a
    // point wide around the picture's centre.
    KTControlImage::draw(painter, QRectF(0, top, w / 2, h), body, QRectF(0, 0, w / 2, h));
    // At the picture's own width or less there is no gap to fill.
    if (width - w > 0)
        KTControlImage::draw(painter, QRectF(w / 2, top, width - w, h), body, QRectF(w / 2 - 0.25, 0, 0.5, h));
    KTControlImage::draw(painter, QRectF(width - w / 2, top, w / 2, h), body, QRectF(w / 2, 0, w / 2, h));
    painter.restore();
}

bool WhiteButton::event(QEvent* event)
{
    // A disabled widget gets no mouse handling from Qt; this button still shows its pressed
    // body while the mouse is down and only refuses to send.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QAbstractButton::event(event);
}

void WhiteButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap body = KTControlImage::named(clicked_ ? QStringLiteral("CircleButtonActive")
                                                        : QStringLiteral("CircleButton"));
    drawPill(p, body, width(), height(), 1.0);

    const QFont font = KTControlFont::system(11);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(Qt::black);
    const qreal x = width() / 2.0 - metrics.horizontalAdvance(text()) / 2.0;
    // The line of text sits 5 points above the bottom edge.
    p.drawText(QPointF(x, height() - 5 - metrics.descent()), text());
}

void WhiteButton::track(const QPointF& position)
{
    clicked_ = QRectF(rect()).contains(position);
    // Drawn at once rather than queued, so the body follows the mouse.
    repaint();
}

void WhiteButton::mousePressEvent(QMouseEvent* event)
{
    track(event->position());
    event->accept();
}

void WhiteButton::mouseMoveEvent(QMouseEvent* event)
{
    // Plain hovering must not show the pressed body.
    if (event->buttons() != Qt::NoButton)
        track(event->position());
    event->accept();
}

void WhiteButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the signal, so a slot finds the button released.
    clicked_ = false;
    repaint();
    event->accept();
    if (QRectF(rect()).contains(event->position()) && isEnabled())
        emit clicked(false);
}
