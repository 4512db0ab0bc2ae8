#pragma once
// A button drawn from up to three named images: normal, mouse-over and clicked. In mode 1 it
// toggles its state with every click inside (the clicked image shows while the state is 1);
// in any other mode it is momentary. A release inside emits clicked(this); outside, nothing.

#include <QPixmap>
#include <QWidget>

class DVButton : public QWidget {
    Q_OBJECT
public:
    // Empty names leave the mouse-over or clicked image out; the frame is in the parent's
    // coordinates.
    DVButton(const QString& normalImage, const QString& mouseoverImage, const QString& clickedImage,
             const QRect& frame, QWidget* parent = nullptr);
    DVButton(const QString& normalImage, const QRect& frame, QWidget* parent = nullptr);

    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    int state() const { return state_; }
    void setState(int state);
    bool isMouseDown() const { return mouseDown_; }
    bool isMouseEntered() const { return mouseEntered_; }

    // The image the button shows now (null when that image is missing).
    QPixmap currentImage() const;

signals:
    void clicked(DVButton* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap normalImage_;
    QPixmap mouseoverImage_;
    QPixmap clickedImage_;
    int mode_ = 0;
    int state_ = 0;
    bool mouseDown_ = false;
    bool mouseEntered_ = false;
};
