/*
 * Keeps a list of titles with a selected index, paints two end caps and pops up a menu on a press.
 * The menu is built from the current list at each press, so list changes show the next time it
 * opens.
 */
#include "shell/bars/DVInlinePopupButton.h"

#include "platform/KTNamedImage.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

DVInlinePopupButton::DVInlinePopupButton(QWidget* parent)
    : QWidget(parent)
{
}

QSize DVInlinePopupButton::sizeHint() const
{
    const QSizeF cap = KTNamedImage::size(QStringLiteral("InlineMenuLeftCap"));
    return {80, cap.isEmpty() ? 16 : int(cap.height())};
}

// Keeps its own deep copy, so later changes to the caller's list don't reach the button. The
// selected index stays as it was and now refers to the new list.
void DVInlinePopupButton::setItems(const KTList& items)
{
    items_ = items.isNull() ? KTList() : items.deepCopy();
}

void DVInlinePopupButton::removeAllItems()
{
    items_ = KTList::make();
}

QString DVInlinePopupButton::titleOfSelectedItem() const
{
    return items_.stringAt(selectedIndex_);
}

void DVInlinePopupButton::selectItemWithTitle(const QString& title)
{
    selectedIndex_ = items_.indexOf(title);
}

void DVInlinePopupButton::addItemWithTitle(const QString& title)
{
    // Titles are ignored while the list is null, as after setItems with a null list.
    if (items_.isNull())
        return;
    KTList grown = items_.deepCopy();
    grown.append(title);
    items_ = grown;
}

// Each call creates a new menu without a parent, so the caller must see to its deletion.
QMenu* DVInlinePopupButton::menu() const
{
    auto* menu = new QMenu(titleOfSelectedItem());
    for (const QString& title : items_.toStringList())
        menu->addAction(title);
    return menu;
}

void DVInlinePopupButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal h = height();
    const QSizeF left = KTNamedImage::size(QStringLiteral("InlineMenuLeftCap"));
    const QSizeF right = KTNamedImage::size(QStringLiteral("InlineMenuRightCap"));
    // Caps sit on the bottom edge: a cap 16 high in a widget 20 high starts at y 4.
    KTNamedImage::composite(painter, QStringLiteral("InlineMenuLeftCap"), QPointF(0, h - left.height()));
    KTNamedImage::composite(painter, QStringLiteral("InlineMenuRightCap"),
                            QPointF(event->rect().width() - right.width(), h - right.height()));
}

void DVInlinePopupButton::mousePressEvent(QMouseEvent* event)
{
    QMenu* shown = menu();
    // popup() returns at once while the menu is still open, so the menu deletes itself on closing.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(event->globalPosition().toPoint());
}
