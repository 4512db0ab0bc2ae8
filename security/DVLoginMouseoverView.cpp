/*
 * Draws a clickable user tile from two flags, over_ and down_, which the mouse handlers set before
 * asking for a repaint. The controller is held as a plain QObject and asked for the target
 * interface only on release.
 */
#include "security/DVLoginMouseoverView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

DVLoginMouseoverView::DVLoginMouseoverView(const QRect& frame, QObject* controller, const QImage& userImage,
                                           const QString& username, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
{
    setGeometry(frame);
    setAttribute(Qt::WA_Hover);
    // The picture is a square with a margin of 6. For a 200 x 48 frame the side is 36, and the
    // name starts at 50 and is 144 wide, ending 6 before the right edge.
    const int side = std::max(0, frame.height() - 12);
    userImage_ = new QLabel(this);
    userImage_->setGeometry(6, 6, side, side);
    userImage_->setScaledContents(true);
    if (!userImage.isNull())
        userImage_->setPixmap(QPixmap::fromImage(userImage));
    username_ = new QLabel(username, this);
    username_->setGeometry(side + 14, 0, std::max(0, frame.width() - side - 20), frame.height());
}

void DVLoginMouseoverView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Pressed wins over hovered.
    if (down_)
        p.fillRect(rect(), QColor::fromRgbF(0, 0.392, 0.902, 1));
    else
        p.fillRect(rect(), QColor::fromRgbF(over_ ? 0.9 : 0.95, over_ ? 0.9 : 0.95, over_ ? 0.9 : 0.95, 1));
}

void DVLoginMouseoverView::enterEvent(QEnterEvent*)
{
    over_ = true;
    update();
}

void DVLoginMouseoverView::leaveEvent(QEvent*)
{
    over_ = false;
    update();
}

void DVLoginMouseoverView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    down_ = true;
    over_ = false;
    update();
}

void DVLoginMouseoverView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    down_ = false;
    over_ = true;
    update();
    // A controller that was deleted or lacks the interface gives null here, and the click has no
    // further effect.
    if (auto* target = dynamic_cast<DVLoginMouseoverTarget*>(controller_.data()))
        target->switchToPasswordView(this);
}
