#pragma once
// The face of the record switcher pop-up: four arrow segments (first, previous, next, last
// record) around the row-number field, in a rounded body with a small arrow that points at the
// row button. A press highlights the segment under the pointer while it stays there; the
// release sends the segment's move to the delegate (the data view), when it answers it.
//
// Segments and drawing are given in the view's own coordinates, whose origin is the bottom-left
// corner (y upwards) while the arrow points up, and the top-left corner (y downwards) while the
// view is upside down, with the arrow at the bottom pointing down.

#include <QByteArray>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class KTRecordSwitcherBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit KTRecordSwitcherBackgroundView(QWidget* parent = nullptr);

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    bool isUpsideDown() const { return upsideDown_; }
    void setIsUpsideDown(bool upsideDown);
    bool isFlipped() const { return upsideDown_; }
    int selIndex() const { return selIndex_; }

    // A segment's rectangle in the view's coordinates (empty for any other number), and the
    // move it sends.
    static QRectF rectForSegment(int segment);
    static QByteArray selectorForSegment(int segment);
    // The first segment (0 .. 3) whose rectangle holds a point in the view's coordinates; -1.
    static int segmentAt(const QPointF& point);
    // A point of the widget (origin top-left) in the view's coordinates.
    QPointF toViewCoordinates(const QPointF& widgetPoint) const;
    // A rectangle in the view's coordinates as a widget rectangle.
    QRectF toWidgetRect(const QRectF& viewRect) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void track(const QPointF& widgetPoint);

    int selIndex_ = -1;
    QPointer<QObject> delegate_;
    bool upsideDown_ = false;
};
