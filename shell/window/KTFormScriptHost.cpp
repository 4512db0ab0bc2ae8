/*
 * Holds two process-wide callbacks and forwards calls to them, so callers need not know who
 * registered them. Both start out empty; setting another replaces the former.
 */
#include "shell/window/KTFormScriptHost.h"

namespace {
KTFormScriptHost::Runner& runnerSlot()
{
    // Created on first use, so registering works even during static initialisation.
    static KTFormScriptHost::Runner runner;
    return runner;
}
KTFormScriptHost::FunctionCheck& checkSlot()
{
    static KTFormScriptHost::FunctionCheck check;
    return check;
}
}  // namespace

namespace KTFormScriptHost {

void setRunner(Runner runner) { runnerSlot() = std::move(runner); }
void setFunctionCheck(FunctionCheck check) { checkSlot() = std::move(check); }
bool hasRunner() { return bool(runnerSlot()); }

void run(KTDocumentServices* document, KTFormScriptView* view, const KTFormScriptCall& call)
{
    // Calling an empty std::function would throw. The view is not checked and reaches the runner
    // as given.
    if (!document || !runnerSlot())
        return;
    runnerSlot()(document, view, call);
}

bool scriptDefinesFunction(const QString& code, const QString& function)
{
    return checkSlot() ? checkSlot()(code, function) : false;
}

}  // namespace KTFormScriptHost
