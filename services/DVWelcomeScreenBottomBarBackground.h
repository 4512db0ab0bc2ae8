#pragma once
// The content of the welcome window: white above the bottom bar with two column separators,
// and the bar's strip, inset 50 points from both sides; everything else stays clear. Its colours
// follow whether its window is the active one. Dragging the background moves the window.

#include <QWidget>

class DVWelcomeScreenBottomBarBackground : public QWidget {
    Q_OBJECT
public:
    explicit DVWelcomeScreenBottomBarBackground(QWidget* parent = nullptr);

    void changedActivity() { update(); }
    bool isActive() const;
    void setActiveOverride(int active) { activeOverride_ = active; }  // -1: the real state

    // The drawn areas for a view of size s, in Qt coordinates (top-left origin): the white area,
    // the two separators, the bar and its top line.
    static QRectF whiteArea(const QSizeF& s);
    static QList<QRectF> separators(const QSizeF& s);
    static QRectF bar(const QSizeF& s);
    static QRectF barTopLine(const QSizeF& s);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    int activeOverride_ = -1;
    QPoint dragOffset_;
    bool dragging_ = false;
};
