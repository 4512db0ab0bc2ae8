#pragma once
// A button of the welcome window's bottom bar: a grey gradient body with an etched title, an
// optional rounded bottom corner (endType -1 left, 1 right) and an optional divider line
// (lineSide -1 left, 1 right). It tracks the mouse itself: pressed while the pointer is inside,
// it sends its action to its target (without an argument) on a release inside its bounds.
// Its colours follow whether its window is the active one.

#include <QByteArray>
#include <QLinearGradient>
#include <QPointer>
#include <QWidget>

class DVWelcomeScreenBottomBarButton : public QWidget {
    Q_OBJECT
public:
    explicit DVWelcomeScreenBottomBarButton(QWidget* parent = nullptr);

    int endType() const { return endType_; }
    void setEndType(int endType) { endType_ = endType; }
    int lineSide() const { return lineSide_; }
    void setLineSide(int lineSide) { lineSide_ = lineSide; }
    bool isDown() const { return down_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }

    // The window's main state changed: redraw.
    void changedActivity();
    // Whether the button's window is the active window (tests may fix it).
    bool isActive() const;
    void setActiveOverride(int active) { activeOverride_ = active; }  // -1: the real state

    // The bar's shared colours: the body gradient from top to bottom of a rectangle, and the
    // colour of the top line and of the divider's top.
    static QLinearGradient bodyGradient(bool active, const QRectF& rect);
    static QColor lineColor(bool active);

    // The top-left point of the title highlight, for a text of that size in a button of that size.
    static QPoint titleOrigin(const QSizeF& bounds, const QSizeF& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    int endType_ = 0;
    int lineSide_ = 0;
    bool down_ = false;
    int activeOverride_ = -1;
    QString title_;
    QPointer<QObject> target_;
    QByteArray action_;
};
