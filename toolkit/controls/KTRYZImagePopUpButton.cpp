#include "toolkit/controls/KTRYZImagePopUpButton.h"

#include "toolkit/controls/KTControlImage.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

KTRYZImagePopUpButton::KTRYZImagePopUpButton(QWidget* parent, bool pullsDown)
    : QAbstractButton(parent), menu_(new QMenu), pullsDown_(pullsDown)
{
    setFocusPolicy(Qt::StrongFocus);
    iconImage_ = KTControlImage::named(QStringLiteral("External Editor 2"));
    arrowImage_ = KTControlImage::named(QStringLiteral("ArrowPointingDown"));
}

KTRYZImagePopUpButton::~KTRYZImagePopUpButton()
{
    delete menu_.data();
}

void KTRYZImagePopUpButton::setIconSize(const QSizeF& size)
{
    iconSize_ = size;
    update();
}

void KTRYZImagePopUpButton::setIconImage(const QPixmap& image)
{
    iconImage_ = image;
    update();
}

void KTRYZImagePopUpButton::setArrowImage(const QPixmap& image)
{
    arrowImage_ = image;
    update();
}

QSize KTRYZImagePopUpButton::sizeHint() const
{
    return QSize(37, 32);
}

QRectF KTRYZImagePopUpButton::arrowRect() const
{
    const QSizeF arrow = KTControlImage::pointSize(arrowImage_);
    if (arrow.isEmpty())
        return QRectF();
    return QRectF(iconSize_.width() + 1, iconSize_.height() - arrow.height(), arrow.width(), arrow.height());
}

QPoint KTRYZImagePopUpButton::menuPosition() const
{
    return mapToGlobal(QPoint(0, height() + 4));
}

void KTRYZImagePopUpButton::showMenu()
{
    if (!menu_)
        return;
    emit menuShown();
    menu_->popup(menuPosition());
}

void KTRYZImagePopUpButton::performClick()
{
    pushed_ = true;
    repaint();
    QTimer::singleShot(100, this, [this] {
        pushed_ = false;
        update();
    });
    showMenu();
}

void KTRYZImagePopUpButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A button that takes no clicks looks dimmed, as the toolbar's other buttons do.
    if (!isEnabled())
        p.setOpacity(0.4);
    const QRectF iconRect(-1, 0, iconSize_.width(), iconSize_.height());
    if (!iconImage_.isNull()) {
        if (pushed_) {
            // Pushed in: the icon's own pixels darken, not the ground around it.
            const qreal dpr = devicePixelRatioF();
            QImage dark((iconSize_ * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            dark.setDevicePixelRatio(dpr);
            dark.fill(Qt::transparent);
            QPainter ip(&dark);
            ip.setRenderHint(QPainter::SmoothPixmapTransform);
            ip.drawPixmap(QRectF(QPointF(0, 0), iconSize_), iconImage_, QRectF(QPointF(0, 0), QSizeF(iconImage_.size())));
            ip.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            ip.fillRect(QRectF(QPointF(0, 0), iconSize_), QColor::fromRgbF(0, 0, 0, 0.33f));
            ip.end();
            p.drawImage(iconRect, dark);
        } else {
            p.drawPixmap(iconRect, iconImage_, QRectF(QPointF(0, 0), QSizeF(iconImage_.size())));
        }
    }
    const QSizeF arrow = KTControlImage::pointSize(arrowImage_);
    KTControlImage::draw(p, QPointF(iconSize_.width() - 2, iconSize_.height() - 1 - arrow.height()), arrowImage_);
}

void KTRYZImagePopUpButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton
        && (showsMenuWhenIconClicked_ || arrowRect().contains(event->position()))) {
        showMenu();
        return;
    }
    tracking_ = true;
    pushed_ = true;
    update();
}

void KTRYZImagePopUpButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!tracking_)
        return;
    pushed_ = QRectF(rect()).contains(event->position());
    update();
}

void KTRYZImagePopUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!tracking_)
        return;
    tracking_ = false;
    pushed_ = false;
    update();
    if (!QRectF(rect()).contains(event->position()))
        return;
    if (menu_) {
        const QList<QAction*> items = menu_->actions();
        if (selectedIndex_ >= 0 && selectedIndex_ < items.size())
            items.at(selectedIndex_)->trigger();
    }
    emit buttonClicked();
}

void KTRYZImagePopUpButton::keyPressEvent(QKeyEvent* event)
{
    const bool arrowKey = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (!showsMenuWhenIconClicked_ && !arrowKey) {
        if (event->key() == Qt::Key_Space) {
            event->accept();
            performClick();
            return;
        }
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    showMenu();
}
