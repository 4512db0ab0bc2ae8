#pragma once
// Lets live forms run their document's scripts: fills the form script host (shell) with this
// subsystem's runner. Called once at start.

class KTFormScriptBridge {
public:
    static void install();
};
