#pragma once
// Lets live forms run their document's scripts: fills the form script host (shell) with this
// subsystem's runner. Called once at start.

class KTFormScriptView;
class KTScriptFormView;
class QObject;

class KTFormScriptBridge {
public:
    static void install();
    // The live form as a run sees it, for as long as the form lives; owned by parent.
    static KTScriptFormView* viewForRun(KTFormScriptView* view, QObject* parent);
};
