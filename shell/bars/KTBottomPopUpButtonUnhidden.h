#pragma once
// A pop-up button in the bottom-bar look: a click opens its menu as any pop-up button does.

#include <QPixmap>
#include <QWidget>

class QMenu;

class KTBottomPopUpButtonUnhidden : public QWidget {
    Q_OBJECT
public:
    explicit KTBottomPopUpButtonUnhidden(QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image) { image_ = image; update(); }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool down_ = false;  // nothing sets it: the menu takes the press
    QMenu* menu_ = nullptr;
    QPixmap image_;
    QString title_;
};
