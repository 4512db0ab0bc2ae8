#pragma once
// One of the two doors of the master login: a toolbar-like gradient over half of the window's
// content (the left door a shade darker). A click on a door asks the controller for the login
// panel again.

#include <QWidget>
#include <functional>

class DVDoorView : public QWidget {
    Q_OBJECT
public:
    explicit DVDoorView(const QRect& frame, QWidget* parent = nullptr);
    void setClicked(std::function<void()> clicked) { clicked_ = std::move(clicked); }
    bool isLeftDoor() const { return x() < 3; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> clicked_;
};
