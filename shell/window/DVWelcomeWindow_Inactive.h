#pragma once
// The window class of the welcome window: it hides while the application is in the background
// with no document open, and comes back when the application is active again.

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool wasVisible_ = false;
    bool allowClose_ = false;
};
