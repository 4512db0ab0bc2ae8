#pragma once
// The quick-search pop-up under the toolbar search field: a small borderless panel (339 x 45)
// that takes over the field's text. Searching itself is the Find tab's.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QLabel;

class DVSearchMenuWindow : public QWidget {
    Q_OBJECT
public:
    explicit DVSearchMenuWindow(QLineEdit* searchField);
    void setSearchField(QLineEdit* searchField);
    QLineEdit* searchField() const { return field_; }
    QString searchText() const;
    // Brings the panel up under its field.
    void orderFront();

private:
    QPointer<QLineEdit> field_;
    QLineEdit* text_ = nullptr;
    QLabel* hint_ = nullptr;
};
