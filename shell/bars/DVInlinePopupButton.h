#pragma once
// A small pop-up drawn with two end-cap images. A click pops up a menu of its titles; nothing is
// chosen or reported by it.

#include "platform/KTList.h"

#include <QWidget>

class QMenu;

class DVInlinePopupButton : public QWidget {
    Q_OBJECT
public:
    explicit DVInlinePopupButton(QWidget* parent = nullptr);

    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    // The titles; a null list until one is set.
    KTList items() const { return items_; }
    void setItems(const KTList& items);
    void removeAllItems();
    QString titleOfSelectedItem() const;  // "" when the position names no title
    void selectItemWithTitle(const QString& title);  // -1 when absent
    KTList itemTitles() const { return items_; }
    void addItemWithTitle(const QString& title);  // a button without a list stays without one

    // A new menu titled with the selected title, one item per title; the caller owns it.
    QMenu* menu() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    int selectedIndex_ = 0;
    KTList items_;
};
