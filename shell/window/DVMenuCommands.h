#pragma once
// The application's menu commands, for the windows below the application that offer one of them
// themselves (the About window's licence and web-site buttons, the Overview's hidden picture,
// the template panel's help).
// The application controller installs the performer at start; without one nothing runs.

#include <QString>
#include <functional>

class QObject;

namespace DVMenuCommands {

// Runs a command by its action name ("showLicenceAgreements:") with the sender; answers NO for
// a name the performer does not know.
using Performer = std::function<bool(const QString& action, QObject* sender)>;
void setPerformer(Performer performer);  // an empty performer removes it
bool hasPerformer();
bool perform(const QString& action, QObject* sender = nullptr);

// Shows a web page (the documentation) in a browser window of its own; answers NO when the
// application installed no way of doing so.
using BrowserOpener = std::function<void(const QString& url)>;
void setBrowserOpener(BrowserOpener opener);  // an empty opener removes it
bool openBrowserWindow(const QString& url);

}  // namespace DVMenuCommands
