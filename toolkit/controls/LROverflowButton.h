#pragma once
// The button at the right end of the filter bar that opens the menu of the buttons that did not
// fit. It shows "OverflowButton" at rest and "OverflowButtonPressed" while pressed; a press
// pops up its menu just after the press has been handled.

#include <QAbstractButton>
#include <QPointer>

#include <QMenu>

class LROverflowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LROverflowButton(QWidget* parent = nullptr);

    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }
    bool showsPressedImage() const { return pressedImage_; }

    QSize sizeHint() const override;
    void sizeToFit() { resize(sizeHint()); }

    // Pops the menu up at the button's lower left corner.
    void displayMenu();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QPointer<QMenu> menu_;
    bool pressedImage_ = false;
};
