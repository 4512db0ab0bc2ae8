#pragma once
// A round image button of the login window: the named image, with the gloss "LoginBackForeground"
// over it unless pressed (there is no hover look). Releasing the mouse inside the button calls
// its action with the button.

#include <QString>
#include <QWidget>
#include <functional>

class DVLoginButton : public QWidget {
    Q_OBJECT
public:
    explicit DVLoginButton(const QRect& frame, QWidget* parent = nullptr);

    QString imageName() const { return imageName_; }
    void setImageName(const QString& name);
    // The target and action in one: called with the button on a release inside it.
    void setAction(std::function<void(DVLoginButton*)> action) { action_ = std::move(action); }
    bool isPressed() const { return mousedown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString imageName_;
    bool mousedown_ = false;
    std::function<void(DVLoginButton*)> action_;
};
