#pragma once
// The tab bar's overflow pop-up: a pull-down menu whose first item is its title ("Overflow");
// it shows the chevron only while the menu lists tabs.

#include <QPixmap>
#include <QList>
#include <QWidget>

class QAction;
class QMenu;

class TBPopupButton : public QWidget {
    Q_OBJECT
public:
    explicit TBPopupButton(QWidget* parent = nullptr);
    ~TBPopupButton() override;

    int mouseState() const { return mouseState_ == -1 ? -1 : 0; }
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image) { image_ = image; update(); }

    // The menu: the title item, then the entries.
    void removeAllItems();
    void addTitleItem(const QString& title);
    QAction* addEntry(const QString& title, const QPixmap& icon);
    int numberOfItems() const { return int(items_.size()); }
    QList<QAction*> items() const { return items_; }
    void setMenuFont(const QFont& font);
    QMenu* menu() const { return menu_; }

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int mouseState_ = 0;
    QPixmap image_;
    QMenu* menu_;
    QList<QAction*> items_;
};
