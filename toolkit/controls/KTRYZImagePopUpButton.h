#pragma once
// A pop-up button that shows an icon with a small downward arrow at its lower right instead of
// a title, and opens its menu under itself: on a click in the arrow, on any click when
// showsMenuWhenIconClicked is set, or on the up and down arrow keys. Any other click on the
// icon tracks as a push button and, released inside, triggers the selected item's action and
// emits buttonClicked().

#include <QAbstractButton>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

class KTRYZImagePopUpButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KTRYZImagePopUpButton(QWidget* parent = nullptr, bool pullsDown = true);
    ~KTRYZImagePopUpButton() override;

    QMenu* menu() const { return menu_; }
    bool pullsDown() const { return pullsDown_; }
    int indexOfSelectedItem() const { return selectedIndex_; }
    void selectItemAtIndex(int index) { selectedIndex_ = index; }

    QSizeF iconSize() const { return iconSize_; }
    void setIconSize(const QSizeF& size);
    bool showsMenuWhenIconClicked() const { return showsMenuWhenIconClicked_; }
    void setShowsMenuWhenIconClicked(bool shows) { showsMenuWhenIconClicked_ = shows; }
    QPixmap iconImage() const { return iconImage_; }
    void setIconImage(const QPixmap& image);
    QPixmap arrowImage() const { return arrowImage_; }
    void setArrowImage(const QPixmap& image);

    // The part of the button that opens the menu on a click.
    QRectF arrowRect() const;
    // Where the menu opens, in global coordinates.
    QPoint menuPosition() const;

    // Pushes the button in briefly and opens the menu, as the space key does.
    void performClick();
    // Opens the menu under the button; the call returns at once.
    void showMenu();

    QSize sizeHint() const override;

signals:
    void buttonClicked();
    void menuShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QMenu> menu_;
    bool pullsDown_ = true;
    int selectedIndex_ = 0;
    QSizeF iconSize_{32, 32};
    bool showsMenuWhenIconClicked_ = false;
    QPixmap iconImage_;
    QPixmap arrowImage_;
    bool pushed_ = false;    // the push-in highlight
    bool tracking_ = false;  // a plain click on the icon is being tracked
};
