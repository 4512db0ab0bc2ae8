#pragma once
// A push button made of images: the pushed image while the mouse is down, then the selected
// image or the normal one. Every release flips `selected`, which gives a toggle look when a
// selected image is set; each release emits clicked(), wherever the mouse went up.
// A missing normal image is kept as none: the button then draws nothing while it shows it.

#include <QLabel>
#include <QPixmap>

class ImagePushButton : public QLabel {
    Q_OBJECT
public:
    explicit ImagePushButton(QWidget* parent = nullptr);

    void setNormalImage(const QPixmap& image);
    void setSelectedImage(const QPixmap& image);  // a missing image is ignored
    void setPushedImage(const QPixmap& image);    // a missing image means none
    QPixmap normalImage() const { return normalImage_; }
    QPixmap selectedImage() const { return selectedImage_; }
    QPixmap pushedImage() const { return pushedImage_; }

    bool isSelected() const { return selected_; }
    bool isMouseDown() const { return mouseDown_; }
    // The image the button shows now.
    QPixmap shownImage() const { return shown_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showImage(const QPixmap& image);

    QPixmap normalImage_;
    QPixmap selectedImage_;
    QPixmap pushedImage_;
    QPixmap shown_;
    bool mouseDown_ = false;
    bool selected_ = false;
};
