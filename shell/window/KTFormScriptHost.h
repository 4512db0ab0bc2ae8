#pragma once
// How a live form calls into its document's scripts without knowing the script runner: the
// form gives the document, itself (as a KTFormScriptView), the script's name, the function
// to call (empty: the whole script) and the control the call is about. The application fills
// the host at start with the scripting subsystem's runner; without a host nothing runs.
//
// A run the form starts is automatic: it runs only when the document's scripts are allowed.
// The runner outlives the call and ends by itself when its script has ended; a form view that
// goes away meanwhile is simply no longer reachable from that run.

#include <QString>
#include <functional>
#include <optional>

class KTDocumentServices;
class QWidget;

// The live form as a script run sees it.
class KTFormScriptView {
public:
    virtual ~KTFormScriptView() = default;
    // The "Name" of the form shown.
    virtual QString formName() const = 0;
    virtual QString contentTable() const = 0;
    // Reloads the form and shows the current data.
    virtual void refresh() = 0;
    // The view itself, so that a run can tell when it is gone.
    virtual QWidget* formWidget() = 0;
};

struct KTFormScriptCall {
    QString scriptName;
    // Empty: the whole script runs; else the function is called after the script.
    QString function;
    // The "Script Bridge Name" of the control the call is about; nothing for the script's null.
    std::optional<QString> controlName;
};

namespace KTFormScriptHost {

using Runner = std::function<void(KTDocumentServices* document, KTFormScriptView* view, const KTFormScriptCall& call)>;
using FunctionCheck = std::function<bool(const QString& code, const QString& function)>;

void setRunner(Runner runner);
void setFunctionCheck(FunctionCheck check);
bool hasRunner();

// Starts a run; does nothing without a runner or a document.
void run(KTDocumentServices* document, KTFormScriptView* view, const KTFormScriptCall& call);
// Whether the script text defines the function (no when no check is registered).
bool scriptDefinesFunction(const QString& code, const QString& function);

}  // namespace KTFormScriptHost
