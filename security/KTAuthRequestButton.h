#pragma once
// The OK and Cancel buttons of the authentication overlay: a light rounded button with an
// etched title. Pressed, its gradient turns over; released inside its bounds it sends its action.

#include <QWidget>
#include <functional>

class KTAuthRequestButton : public QWidget {
    Q_OBJECT
public:
    explicit KTAuthRequestButton(const QRect& frame, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    // What a click sends (the button as argument).
    using Action = std::function<void(KTAuthRequestButton*)>;
    void setAction(Action action) { action_ = std::move(action); }
    bool isDown() const { return down_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool down_ = false;
    QString title_;
    Action action_;
};
