#pragma once
// An image view that never holds a missing image: anything that is not an image is stored as
// an empty 0 x 0 image, and an image narrower or lower than one pixel reads as none. The image
// is drawn centred, scaled down proportionally when it does not fit.

#include <QImage>
#include <QVariant>
#include <QWidget>

class RNNSImageView : public QWidget {
    Q_OBJECT
public:
    explicit RNNSImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // An image (QImage or QPixmap) is stored; any other value stores an empty image.
    void setObjectValue(const QVariant& value);
    // The stored image, or a null image when it is empty.
    QImage image() const;
    // The stored image as a value, or an invalid value when it is empty.
    QVariant objectValue() const;

    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
