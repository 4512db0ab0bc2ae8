/*
 * Hands out one shared console controller, created at the first request under a lock so that
 * simultaneous callers get the same object.
 */
#include "scripting/KTGlobalScriptConsoleController.h"

#include <mutex>

KTGlobalScriptConsoleController* KTGlobalScriptConsoleController::sharedController()
{
    static std::mutex lock;
    static KTGlobalScriptConsoleController* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared)
        shared = new KTGlobalScriptConsoleController;
    return shared;
}

void KTGlobalScriptConsoleController::toggle(QObject*) {}
