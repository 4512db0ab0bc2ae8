#pragma once
// A flat colour laid over a pane: it fills itself with its colour (a translucent colour tints
// what lies below) and swallows the mouse and the keyboard, so the views under it cannot be
// used while it is up.

#include <QColor>
#include <QWidget>

class DVWash : public QWidget {
    Q_OBJECT
public:
    // A wash made without a colour is white.
    explicit DVWash(QWidget* parent = nullptr);
    DVWash(const QRect& frame, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QColor color_ = Qt::white;
};
