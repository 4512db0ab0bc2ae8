#pragma once
// The application-wide script console. One instance, made on first use; the console window and
// its stored run log come with the scripting tools, so for now the controller shows nothing.

#include <QObject>

class KTGlobalScriptConsoleController : public QObject {
    Q_OBJECT
public:
    static KTGlobalScriptConsoleController* sharedController();
    // Hides the console window when it is shown, otherwise shows it (there is no window yet).
    void toggle(QObject* sender);

private:
    KTGlobalScriptConsoleController() = default;
};
