#pragma once
// What a toolbar asks of its delegate: the items it may show, the items it shows at first,
// and each item by identifier (a new item, or nullptr for an identifier the delegate does
// not know). A view controller with a toolbar of its own implements all three.

#include <QStringList>

class KTToolbar;
class KTToolbarItem;

class KTToolbarDelegate {
public:
    virtual ~KTToolbarDelegate() = default;
    virtual KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                        bool willBeInsertedIntoToolbar) = 0;
    virtual QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) = 0;
    virtual QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) = 0;
};

// Optional for a delegate: the items that show a selected state (a preferences window's panes).
// Clicking such an item selects it before its action is sent; the toolbar asks afresh whenever
// it shows the selection, so a delegate can answer none for a while.
class KTToolbarSelectableDelegate {
public:
    virtual ~KTToolbarSelectableDelegate() = default;
    virtual QStringList toolbarSelectableItemIdentifiers(KTToolbar* toolbar) = 0;
};
