/*
 * Holds the panel in a QPointer, so lazySharedManager gives null before one is set and after it is
 * destroyed.
 */
#include "records/DVDataPanel.h"

#include <QPointer>

namespace {
QPointer<DVDataPanel>& sharedPanel()
{
    static QPointer<DVDataPanel> panel;
    return panel;
}
}  // namespace

DVDataPanel* DVDataPanel::lazySharedManager() { return sharedPanel(); }
void DVDataPanel::setShared(DVDataPanel* panel) { sharedPanel() = panel; }
void DVDataPanel::documentDidBecomeInvalid() {}
