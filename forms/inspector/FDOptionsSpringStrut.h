#pragma once
// One toggle of the size pane's springs-and-struts picture: a spring (dotted line: the margin
// or size is flexible), a strut (double line: it is fixed) or both (the selected controls
// disagree). A click inside flips it between spring and strut and tells its target.

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class FDOptionsSpringStrut : public QWidget {
    Q_OBJECT
public:
    enum State { Off = 0, On = 1, Mixed = 2 };

    explicit FDOptionsSpringStrut(QWidget* parent = nullptr);

    int on() const { return on_; }
    void setOn(int on);
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool h) { horizontal_ = h; update(); }
    bool inside() const { return inside_; }
    void setInside(bool inside) { inside_ = inside; update(); }
    bool enabled() const { return enabled_; }
    // Also turns the toggle off.
    void setEnabled(bool enabled);
    int bit() const { return bit_; }
    void setBit(int bit) { bit_ = bit; }

    void setTarget(QObject* target, const QByteArray& action) { target_ = target; action_ = action; }

    // The two line styles, in the widget's own coordinates.
    static void drawDottedLine(class QPainter& p, const QRect& r, const QColor& c);
    static void drawDoubleLine(class QPainter& p, const QRect& r, const QColor& c);

    // A click at a point of the toggle (the mouse-up).
    void click(const QPoint& at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int on_ = Off;
    bool horizontal_ = false;
    bool inside_ = false;
    bool enabled_ = false;
    int bit_ = 0;
    QPointer<QObject> target_;
    QByteArray action_;
};
