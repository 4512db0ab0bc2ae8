#pragma once
// The drape over the editor of a new script: while it is shown, 0.3 s after it enters or
// leaves a window, it asks its controller to begin naming the script (the controller's
// beginAskForName(bool) with true). A hidden drape asks nothing.

#include <QLabel>
#include <QPointer>

class KTScriptDrapeView : public QLabel {
    Q_OBJECT
public:
    explicit KTScriptDrapeView(QWidget* parent = nullptr);

    // Not owned; any object with the slot or invokable beginAskForName(bool).
    QObject* controller() const { return controller_; }
    void setController(QObject* controller) { controller_ = controller; }

    static constexpr int delayMs = 300;
    void viewDidMoveToWindow();
    void a1();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> controller_;
};
