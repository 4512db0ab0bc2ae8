#pragma once
// The white pill-shaped push button of the pale filter rows. It tracks the mouse itself: the
// pressed body shows while the mouse is held down inside it (also when the button is disabled),
// and a release inside an enabled button emits clicked().

#include <QAbstractButton>

class WhiteButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WhiteButton(QWidget* parent = nullptr);
    WhiteButton(const QRect& frame, QWidget* parent = nullptr);

    // True while the mouse is held down inside the button.
    bool isClicked() const { return clicked_; }

    QSize sizeHint() const override;

    // The pill shared with WhitePopUpButton: the left and right halves of "CircleButton" as its
    // ends and a thin slice of its middle stretched between them, 3 points above the bottom of
    // a widget `height` high and `width` wide. `body` is the picture used (normal or pressed);
    // the geometry always comes from "CircleButton". A missing image draws nothing.
    static void drawPill(QPainter& painter, const QPixmap& body, qreal width, qreal height, qreal opacity);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void track(const QPointF& position);
    bool clicked_ = false;
};
