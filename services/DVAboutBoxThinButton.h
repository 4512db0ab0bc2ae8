#pragma once
// The small dark push button of the About window. It tracks the mouse itself: pressed while the
// pointer is inside, it sends its action to its target on a release inside its bounds, and only
// when the target answers the action (see platform/KTTargetAction.h).

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class DVAboutBoxThinButton : public QWidget {
    Q_OBJECT
public:
    explicit DVAboutBoxThinButton(QWidget* parent = nullptr);

    // The cell class's name (writes one developer log line, as asking for it always has).
    static QString cellClass();

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }
    // Pressed, with the pointer inside.
    bool isOn() const { return on_; }

    QSize sizeHint() const override;

    // The title's font: the bold system font of 10.5 points.
    static QFont titleFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    QPointer<QObject> target_;
    QByteArray action_;
    bool on_ = false;
};
