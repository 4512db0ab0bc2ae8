#pragma once
// An image that acts as a button: it shows its alternate image while the mouse is over it (only
// in the active window) and emits clicked() as soon as the mouse goes down inside it.

#include <QLabel>
#include <QPixmap>

class DVImageViewButton : public QLabel {
    Q_OBJECT
public:
    explicit DVImageViewButton(QWidget* parent = nullptr);

    void setMainImage(const QPixmap& image);
    void setAltImage(const QPixmap& image);
    QPixmap mainImage() const { return mainImage_; }
    QPixmap altImage() const { return altImage_; }
    bool showsAltImage() const { return showsAlt_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showImage(bool alt);

    QPixmap mainImage_;
    QPixmap altImage_;
    bool showsAlt_ = false;
};
