/*
 * Keeps a list of actions, title first, beside a menu that holds the entries only, and looks like
 * a button once the list has more than one. Fill it in the order removeAllItems, addTitleItem,
 * addEntry, because the count takes the first action for the title.
 */
#include "shell/tabs/TBPopupButton.h"

#include "shell/tabs/TBButton.h"
#include "shell/tabs/TBView.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

TBPopupButton::TBPopupButton(QWidget* parent)
    : QWidget(parent)
    , menu_(new QMenu(this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TBPopupButton::~TBPopupButton() = default;

// The actions are children of this widget, not of the menu, so clearing the menu only takes them
// out and they are deleted here. Pointers got from addEntry or items are dead afterwards.
void TBPopupButton::removeAllItems()
{
    menu_->clear();
    qDeleteAll(items_);
    items_.clear();
}

void TBPopupButton::addTitleItem(const QString& title)
{
    // A pull-down's first item is its title: it is never listed in the menu.
    items_.append(new QAction(title, this));
}

QAction* TBPopupButton::addEntry(const QString& title, const QPixmap& icon)
{
    auto* action = new QAction(title, this);
    if (!icon.isNull())
        action->setIcon(QIcon(icon));
    action->setFont(menu_->font());
    items_.append(action);
    menu_->addAction(action);
    return action;
}

// Reaches the title and the entries already made; later ones copy the menu's font in addEntry.
void TBPopupButton::setMenuFont(const QFont& font)
{
    menu_->setFont(font);
    for (QAction* action : items_)
        action->setFont(font);
}

void TBPopupButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A lone item is the title: the widget then blends into the bar and a press opens no menu.
    if (numberOfItems() > 1)
        TBButton::drawMainRect(p, rect(), this, mouseState(), image_);
    else
        TBView::drawBackgroundInRect(p, rect(), false, !TBView::isMainWindow(this), false);
}

void TBPopupButton::mousePressEvent(QMouseEvent*)
{
    if (numberOfItems() > 1)
        menu_->popup(mapToGlobal(QPoint(0, height())));
    // mouseState reports this 1 as 0, so a press paints the normal look, not the pressed one.
    mouseState_ = 1;
    update();
}

void TBPopupButton::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() == Qt::NoButton)
        return;
    mouseState_ = rect().contains(e->position().toPoint()) ? 1 : 0;
    update();
}

void TBPopupButton::mouseReleaseEvent(QMouseEvent*)
{
    mouseState_ = 0;
    update();
}

void TBPopupButton::enterEvent(QEnterEvent*)
{
    mouseState_ = -1;
    update();
}

void TBPopupButton::leaveEvent(QEvent*)
{
    mouseState_ = 0;
    update();
}

void TBPopupButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange)
        update();
}
