#pragma once
// A pull-down of the find bar: a capsule with a fixed title and a down arrow, opening its menu.
#include <QPushButton>

class KTFileFindPopupButton : public QPushButton {
    Q_OBJECT
public:
    explicit KTFileFindPopupButton(QWidget* parent = nullptr);

    void setMenuTitle(const QString& title);
    QString menuTitle() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};
