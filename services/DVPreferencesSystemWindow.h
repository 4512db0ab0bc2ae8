#pragma once
// The preferences window. While a key goes down with Ctrl held, the toolbar gets the item
// "Advanced" as its second item; a key released with Ctrl held takes the second item away again.
// Closing the window only hides it.

#include <QMainWindow>
#include <QPointer>

class DVPreferencesSystem;

class DVPreferencesSystemWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DVPreferencesSystemWindow(QWidget* parent = nullptr);

    DVPreferencesSystem* controller() const { return controller_; }
    void setController(DVPreferencesSystem* controller) { controller_ = controller; }
    bool canBecomeKeyWindow() const { return true; }

    static inline const QString advancedIdentifier = QStringLiteral("Advanced");

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QPointer<DVPreferencesSystem> controller_;
};
