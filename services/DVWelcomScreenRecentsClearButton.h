#pragma once
// The small clear button over the recent-documents list: two images, an outside ring and an
// inside cross, drawn brighter while the pointer is over the button and fully while pressed.
// On a release inside its bounds it sends its action to its target with itself as argument.

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class DVWelcomScreenRecentsClearButton : public QWidget {
    Q_OBJECT
public:
    explicit DVWelcomScreenRecentsClearButton(QWidget* parent = nullptr);

    // 0 normal, -1 pointer over the button, 1 pressed.
    int state() const { return state_; }
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }

    // The opacities of the outside and the inside image for a state.
    static std::pair<double, double> opacities(int state);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void setState(int state);

    int state_ = 0;
    QPointer<QObject> target_;
    QByteArray action_;
};
