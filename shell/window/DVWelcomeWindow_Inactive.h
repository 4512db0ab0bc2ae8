#pragma once
// The window class of the welcome window. Where the desktop has a dock to bring a program back,
// it hides while the application is in the background with no document open, and comes back
// when the application is active again. Here no dock brings the program back: a hidden welcome
// window would leave it out of reach, so the window stays where it is
// (setHidesWhileInactive(true) brings the hiding back).

#include <QWidget>

class DVWelcomeWindow_Inactive : public QWidget {
    Q_OBJECT
public:
    explicit DVWelcomeWindow_Inactive(QWidget* parent = nullptr);

    void applicationWillResignActive();
    void applicationWillBecomeActive();
    void a1();
    bool wasVisible() const { return wasVisible_; }
    bool allowsClose() const { return allowClose_; }
    static void setHidesWhileInactive(bool hides);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool wasVisible_ = false;
    bool allowClose_ = false;
};
