/*
 * Paints one user tile and reports its selection to the login controller. highlight_ links the two
 * halves: a press sets it, painting darkens the tile for it, and further presses are ignored until
 * dehighlight() clears it. Vertical positions are counted from the bottom edge, so they are
 * subtracted from the height.
 */
#include "security/DVLoginUserView.h"

#include "platform/KTNamedImage.h"
#include "security/DVLoginController.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

DVLoginUserView::DVLoginUserView(const QRect& frame, const QString& userName, const QImage& image,
                                 DVLoginController* sender, QWidget* parent)
    : QWidget(parent)
    , name_(userName)
    , image_(image)
    , sender_(sender)
{
    setGeometry(frame);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(userName);
}

void DVLoginUserView::dehighlight()
{
    highlight_ = false;
    update();
}

void DVLoginUserView::paintEvent(QPaintEvent* event)
{
    const double h = height();
    QPainter p(this);
    if (highlight_)
        p.fillRect(event->rect(), QColor::fromRgbF(0.05, 0.05, 0.05, 0.85));

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(Qt::white);
    // The name's box stands 29 points above the bottom edge.
    p.drawText(QPointF(73, h - 29 - metrics.descent()), metrics.elidedText(name_, Qt::ElideRight, width() - 73 - 12));

    // With a height of 70 the frame's top is at 70 - 11 - 48 = 11.
    const QRectF picture(pictureX, h - pictureY - pictureSize, pictureSize, pictureSize);
    if (!image_.isNull()) {
        // The saved state confines the rounded clip to the picture, so the overlay is drawn
        // without it.
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(picture.adjusted(1, 1, -1, -1), 6, 6);
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Pictures of any size fill the frame, cut to its square.
        const QSizeF size = image_.size();
        // The largest centred square is used: a 400 x 300 picture gives side 300 and a source
        // starting at (50, 0).
        const double side = std::min(size.width(), size.height());
        const QRectF source((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        p.drawImage(picture, image_, source);
        p.restore();
    }
    KTNamedImage::draw(p, QStringLiteral("Overlay"), picture);

    // The rule along the bottom edge, drawn without anti-aliasing.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, h - 3, 336, 3), Qt::white);
}

void DVLoginUserView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (highlight_)
        return;
    // Set before the sender is told, so the tile already counts as chosen during that call.
    highlight_ = true;
    update();
    if (!sender_)
        return;
    if (userIndex_ >= 0)
        sender_->windowDidSelectUser(userIndex_);
    else
        sender_->windowDidSelectUserName(name_);
}
