#pragma once
// The image well: holds one image, drawn fitted to the well keeping its proportions (or at its
// own size with actualSize), and takes image data or an image file from a drag. Image data wins
// over file names. Data or a file that makes no image refuses the drop and keeps the old image.

#include "toolkit/controls/RNFileWell.h"

class RNImageWell : public RNFileWell {
    Q_OBJECT
public:
    explicit RNImageWell(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    bool actualSize() const { return as_; }
    void setActualSize(bool as);

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    Qt::DropActions wellOperations() const override { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }

    // Where an image of that size is drawn in a well of that size.
    static QRectF drawnRect(const QSizeF& image, const QSizeF& bounds, bool actualSize);
    // The image bytes a drag offers (TIFF first, then any other image type); empty when none.
    static QByteArray imageBytes(const QMimeData* data);

protected:
    bool hasUsableType(const QMimeData* data) const override;
    bool takeValue(const QMimeData* data) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QImage scaled_;  // the image at its drawn size, made once per size
    bool as_ = false;
};
