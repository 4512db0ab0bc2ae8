#pragma once
// The hover preview's content: a bubble with an arrow pointing up at the tab, showing the
// picture of the tab's contents.

#include <QImage>
#include <QPainterPath>
#include <QWidget>

class TBTabContentsPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit TBTabContentsPreviewView(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }

    static QSizeF contentSize() { return {168, 98}; }
    static QSizeF arrowSize() { return {18, 9}; }
    static qreal borderWidth() { return 8; }
    static qreal shadowWidth() { return 9; }
    static QSizeF fullSize();

    // The bubble's outline for a view of the given size.
    static QPainterPath bubblePath(const QSizeF& size);
    static QRectF bubbleBox(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
