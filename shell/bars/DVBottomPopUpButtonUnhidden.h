#pragma once
// A pull-down in the bottom-bar look whose click only sends its action (its menu is never
// opened by the button itself); without an image it shows the selected item's title.

#include "shell/bars/DVBottomButtonUnhidden.h"

#include <QStringList>

class DVBottomPopUpButtonUnhidden : public DVBottomButtonUnhidden {
    Q_OBJECT
public:
    explicit DVBottomPopUpButtonUnhidden(QWidget* parent = nullptr);

    void addItemWithTitle(const QString& title) { items_ << title; update(); }
    QStringList itemTitles() const { return items_; }
    void selectItemAtIndex(int index) { selected_ = index; update(); }
    int indexOfSelectedItem() const { return selected_; }
    // The title of the selected item.
    QString title() const;

protected:
    QString displayedTitle() const override { return title(); }

private:
    QStringList items_;
    int selected_ = 0;
};
