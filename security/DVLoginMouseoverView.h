#pragma once
// An earlier, light kind of user tile: the user's picture and name on a pale background that
// darkens under the mouse and turns blue while pressed. A release tells the controller, when it
// answers DVLoginMouseoverTarget, switchToPasswordView() with the tile. The login window uses
// DVLoginUserView instead.

#include <QImage>
#include <QPointer>
#include <QWidget>

class DVLoginMouseoverView;
class QLabel;

class DVLoginMouseoverTarget {
public:
    virtual ~DVLoginMouseoverTarget() = default;
    virtual void switchToPasswordView(DVLoginMouseoverView* sender) = 0;
};

class DVLoginMouseoverView : public QWidget {
    Q_OBJECT
public:
    DVLoginMouseoverView(const QRect& frame, QObject* controller, const QImage& userImage, const QString& username,
                         QWidget* parent = nullptr);

    bool isOver() const { return over_; }
    bool isDown() const { return down_; }
    QLabel* userImage() const { return userImage_; }
    QLabel* username() const { return username_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool over_ = false;
    bool down_ = false;
    QPointer<QObject> controller_;
    QLabel* userImage_ = nullptr;
    QLabel* username_ = nullptr;
};
