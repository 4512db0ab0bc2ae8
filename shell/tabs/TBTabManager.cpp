/*
 * Keeps no list of tabs: lookups walk the tab view's items and take their identifiers, skipping
 * items whose identifier is of another class. Opening starts with a lookup by name and type; if
 * that tab can't be used, an identifier and an item are built, and the identifier is then asked to
 * show itself. With no tab view set, lookups find nothing.
 */
#include "shell/tabs/TBTabManager.h"

#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/TBBlankInfoView.h"
#include "shell/tabs/TBTabDocument.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBView.h"

TBTabManager::TBTabManager(QObject* parent)
    : QObject(parent)
{
}

TBTabManager::~TBTabManager() = default;

TBView* TBTabManager::tabbar() const { return tabbar_; }
void TBTabManager::setTabbar(TBView* tabbar) { tabbar_ = tabbar; }
KTTabView* TBTabManager::tabview() const { return tabview_; }
void TBTabManager::setTabview(KTTabView* tabview) { tabview_ = tabview; }

QString TBTabManager::objectKindForTabType(const QString& type)
{
    static const std::pair<const char*, const QString*> kinds[] = {
        {"table", &DVTableItemType}, {"quer", &DVQueryItemType}, {"form", &DVFormItemType},
        {"report", &DVReportItemType}, {"script", &DVScriptItemType}};
    // Only the start of the type has to match, so "Table Edit" gives "Tables", and "quer" covers
    // both "Query" and "Queries".
    for (const auto& [prefix, kind] : kinds)
        if (type.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return *kind;
    return {};
}

QList<TBTabItemIdentifier*> TBTabManager::openItems() const
{
    QList<TBTabItemIdentifier*> out;
    if (!tabview_)
        return out;
    for (KTTabViewItem* item : tabview_->tabViewItems())
        if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
            out.append(ident);
    return out;
}

TBTabItemIdentifier* TBTabManager::openNewItemHumanType(const QString& humanType, const QString& keltoType)
{
    return openItemWithName(QStringLiteral("New ") + humanType, keltoType, true);
}

// An existing tab is reused unless a new one is forced. A new tab takes the place of a selected
// blank tab only if no tab of that name and type exists: the first "New Table" replaces the blank
// page, a second one gets a tab of its own.
TBTabItemIdentifier* TBTabManager::openItemWithName(const QString& name, const QString& type, bool forceNewTab)
{
    TBTabItemIdentifier* found = itemWithName(name, type);
    const bool blankSelected = selectedItemIsBlank();
    if (found && !forceNewTab) {
        found->makeActive();
        return found;
    }
    TBTabItemIdentifier* ident = createItemWithName(name, type);
    if (!found && blankSelected) {
        ident->replaceCurrentTabWithItemAndMakeActive();
    } else {
        ident->createNewTab();
        ident->makeActive();
    }
    return ident;
}

TBTabItemIdentifier* TBTabManager::itemWithView(const QWidget* view) const
{
    if (!view || !tabview_)
        return nullptr;
    for (KTTabViewItem* item : tabview_->tabViewItems())
        if (item->view() == view)
            if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
                return ident;
    return nullptr;
}

TBTabItemIdentifier* TBTabManager::itemWithName(const QString& name, const QString& type) const
{
    // Both must match exactly, case included; the first in tab view order wins.
    for (TBTabItemIdentifier* ident : openItems())
        if (ident->name() == name && ident->type() == type)
            return ident;
    return nullptr;
}

bool TBTabManager::selectedItemIsBlank() const
{
    // The blank tab is the one showing the blank page; a tab that merely reads "New Item"
    // (an object of that name) is an ordinary tab.
    KTTabViewItem* selected = tabview_ ? tabview_->selectedTabViewItem() : nullptr;
    return selected && qobject_cast<TBBlankInfoView*>(selected->view());
}

// Builds the identifier and its item and links them both ways, but adds nothing to the tab view
// and makes no layer; openItemWithName goes on to do the showing. Without a document that answers
// TBTabDocument the record is not set.
TBTabItemIdentifier* TBTabManager::createItemWithName(const QString& name, const QString& type)
{
    auto* ident = new TBTabItemIdentifier;
    auto* item = new KTTabViewItem(ident);
    ident->setItem(item);
    item->setLabel(name);
    ident->setType(type);
    ident->setTabBar(tabbar_);
    if (auto* doc = dynamic_cast<TBTabDocument*>(document_.data()))
        ident->setDict(doc->dictionaryForName(name, type));
    return ident;
}
