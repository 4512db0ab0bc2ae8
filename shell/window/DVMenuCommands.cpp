#include "shell/window/DVMenuCommands.h"

namespace DVMenuCommands {
namespace {

Performer& performerSlot()
{
    static Performer performer;
    return performer;
}

BrowserOpener& openerSlot()
{
    static BrowserOpener opener;
    return opener;
}

}  // namespace

void setBrowserOpener(BrowserOpener opener) { openerSlot() = std::move(opener); }

bool openBrowserWindow(const QString& url)
{
    const BrowserOpener opener = openerSlot();
    if (!opener)
        return false;
    opener(url);
    return true;
}

void setPerformer(Performer performer) { performerSlot() = std::move(performer); }

bool hasPerformer() { return bool(performerSlot()); }

bool perform(const QString& action, QObject* sender)
{
    // A copy: the command may replace the performer (the controller ends) while it runs.
    const Performer performer = performerSlot();
    return performer && performer(action, sender);
}

}  // namespace DVMenuCommands
