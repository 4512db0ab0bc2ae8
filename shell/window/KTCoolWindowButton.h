#pragma once
// The image button of a borderless panel: two caps and a stretched middle, drawn upside down
// while pressed, with a centred title. A click (press and release inside) sends the action to the
// target with the button as its argument; the action is a slot taking the sender, or nothing.

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class KTCoolWindowButton : public QWidget {
    Q_OBJECT
public:
    explicit KTCoolWindowButton(QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }  // the owner redraws
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }
    bool isDown() const { return down_; }

    static QFont titleFont();    // system font, 11 points
    static QColor titleColor();  // RGB (0.184, 0.184, 0.184)

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString title_;
    bool down_ = false;
    QPointer<QObject> target_;
    QByteArray action_;
};
