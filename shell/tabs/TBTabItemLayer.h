#pragma once
// One tab of the tab bar: draws the tab (background by state, close button, icon, title), keeps
// its hover and press states and handles the mouse events the bar routes to it.
//
// The bar positions the tab by its frame (x only; y is always 0). The frame is the tab's place
// as far as layout, ordering and hit testing are concerned; the widget's own geometry follows
// it, animated or at once, as the bar decides.

#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class TBTabItemIdentifier;
class TBView;

// A mouse event as the bar hands it to a tab: the location is (x offset inside the tab, 0).
struct TBLayerEvent {
    QPointF location;
    Qt::KeyboardModifiers modifiers;
    int clickCount = 1;
};

class TBTabItemLayer : public QWidget {
    Q_OBJECT
public:
    explicit TBTabItemLayer(QWidget* parent = nullptr);
    ~TBTabItemLayer() override;

    struct TextAttributes {
        QFont font;
        QColor color;
    };
    QList<TextAttributes> textAttributes() const;  // the title's, then its shadow's
    QRectF textRect() const;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    QPointF position() const { return frame_.topLeft(); }
    void setPosition(const QPointF& position);

    qreal goingToX() const { return gtx_; }
    void setGoingToX(qreal x) { gtx_ = x; }

    void sublayer_mouseDown(const TBLayerEvent* event);
    void sublayer_mouseDragged(const TBLayerEvent* event);
    void sublayer_mouseUp(const TBLayerEvent* event);
    void sublayer_mouseMoved(const TBLayerEvent* event);
    void sublayer_mouseExited(const TBLayerEvent* event);

    TBTabItemIdentifier* ident() const;
    void setIdent(TBTabItemIdentifier* ident);

    // States, for the bar and for tests.
    int backgroundStatus() const { return backgroundStatus_; }
    int closeIconStatus() const { return closeIconStatus_; }
    bool isDragging() const { return dragging_; }

    static QRectF closeZone(qreal height) { return QRectF(3, 0, 20, height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBView* bar() const;
    bool isSingleBlankTab() const;
    bool isSelected() const;
    bool inMainWindow() const;
    bool inCloseZone(const TBLayerEvent* event) const;
    bool insideTab(const TBLayerEvent* event) const;
    void redraw() { update(); }

    QPointer<TBTabItemIdentifier> ident_;
    qreal gtx_ = -10;
    bool stopDragging_ = false;
    bool dragging_ = false;
    bool willHandleBringFront_ = false;
    QPointF draggingPoint_;
    int backgroundStatus_ = 0;
    int closeIconStatus_ = 0;
    QRectF frame_;
};
