#pragma once
// Views that draw differently in the active window (the tab bar, the welcome window's bottom
// bar, the source list) redraw on ActivationChange. Qt sends that event to the window alone
// (its children get WindowActivate and WindowDeactivate); the relay passes it on to every
// widget inside the window, so that they follow each activation change, the first one too.

namespace KTActivationRelay {

// Installs the relay on the application (once; later calls do nothing).
void install();

}  // namespace KTActivationRelay
