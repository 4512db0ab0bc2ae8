/*
 * Shows the pressed picture on a left press and opens the menu from a zero timer, once the press
 * has been handled. The picture goes back to rest on release or when the menu is about to hide.
 * Neither mouse handler calls the base class, so a mouse click emits no clicked signal.
 */
#include "toolkit/controls/LROverflowButton.h"

#include "platform/KTNamedImage.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

LROverflowButton::LROverflowButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    sizeToFit();
}

void LROverflowButton::setMenu(QMenu* menu)
{
    // Without this, a menu that was replaced could still reset the picture when it hides.
    if (menu_)
        disconnect(menu_, nullptr, this, nullptr);
    menu_ = menu;
    if (menu_)
        connect(menu_, &QMenu::aboutToHide, this, [this] {
            pressedImage_ = false;
            update();
        });
}

QSize LROverflowButton::sizeHint() const
{
    const QSizeF size = KTNamedImage::size(QStringLiteral("OverflowButton"));
    if (size.isEmpty())
        return {14, 14};
    return size.toSize();
}

void LROverflowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QString name = pressedImage_ ? QStringLiteral("OverflowButtonPressed") : QStringLiteral("OverflowButton");
    const QSizeF size = KTNamedImage::size(name);
    KTNamedImage::composite(painter, name,
                            QPointF((width() - size.width()) / 2, (height() - size.height()) / 2));
}

void LROverflowButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setDown(false);
    pressedImage_ = true;
    update();
    QTimer::singleShot(0, this, &LROverflowButton::displayMenu);
    event->accept();
}

void LROverflowButton::mouseReleaseEvent(QMouseEvent* event)
{
    setDown(false);
    pressedImage_ = false;
    update();
    event->accept();
}

void LROverflowButton::displayMenu()
{
    if (!menu_ || menu_->isEmpty())
        return;
    // Set again, because a release handled before the timer fired has already cleared it.
    pressedImage_ = true;
    update();
    menu_->popup(mapToGlobal(QPoint(0, height())));
}
