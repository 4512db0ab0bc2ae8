#pragma once
// A button drawn from its image: while pressed inside it shows its alternate image, or, when it
// has none, its image darkened by half-transparent black. A release inside emits clicked().

#include <QAbstractButton>
#include <QPixmap>

class AnotherButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AnotherButton(QWidget* parent = nullptr);
    AnotherButton(const QRect& frame, QWidget* parent = nullptr);

    void setImage(const QPixmap& image);
    void setAlternateImage(const QPixmap& image);
    QPixmap image() const { return image_; }
    QPixmap alternateImage() const { return alternateImage_; }

    // Pressed with the mouse inside.
    bool isOn() const { return on_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap image_;
    QPixmap alternateImage_;
    bool on_ = false;
};
