/*
 * Makes the toolbar items that document toolbars share and builds the lists of identifiers around
 * a toolbar's own items. A toolbar passes its own identifiers to the two list functions and asks
 * standardItemForIdentifier() first for an item. A null answer tells it to make the item itself.
 */
#include "shell/window/DVStandardToolbarItems.h"

#include "platform/KTImage.h"
#include "platform/KTToolbar.h"
#include "shell/window/DVStandardToolbarSearchItem.h"

const QString DVStandardToolbarSourceListIdentifier = QStringLiteral("DVST_Source List");
const QString DVStandardToolbarOverviewIdentifier = QStringLiteral("DVST_Overview");
const QString DVStandardToolbarSearchIdentifier = QStringLiteral("DVST_Search");

KTToolbarItem* DVStandardToolbarItems::standardItemForIdentifier(const QString& identifier, QObject* document)
{
    if (identifier == DVStandardToolbarSourceListIdentifier || identifier == DVStandardToolbarOverviewIdentifier) {
        const bool sourceList = identifier == DVStandardToolbarSourceListIdentifier;
        auto* item = new KTToolbarItem(identifier);
        // The label is also the name under which the image is looked up, so changing or
        // translating it would change the lookup too.
        const QString label = sourceList ? QStringLiteral("Source List") : QStringLiteral("Overview");
        item->setLabel(label);
        item->setPaletteLabel(label);
        item->setImage(KTImage::named(label));
        item->setTarget(document);
        item->setAction(sourceList ? QByteArray("toggleSourceList") : QByteArray("switchToOverview"));
        return item;
    }
    if (identifier == DVStandardToolbarSearchIdentifier) {
        auto* item = new DVStandardToolbarSearchItem(identifier);
        item->setLabel(QStringLiteral("Search"));
        item->setPaletteLabel(QStringLiteral("Search"));
        item->setDocument(document);
        return item;
    }
    return nullptr;
}

QStringList DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(const QStringList& own)
{
    QStringList list{DVStandardToolbarSourceListIdentifier, DVStandardToolbarOverviewIdentifier};
    list << own;
    list << DVStandardToolbarSearchIdentifier << KTToolbarCustomizeToolbarItemIdentifier
         << KTToolbarSeparatorItemIdentifier << KTToolbarSpaceItemIdentifier;
    // Only the flexible space is checked for a repeat; other identifiers in own must differ from
    // the standard ones, or they are listed twice.
    if (!own.contains(KTToolbarFlexibleSpaceItemIdentifier))
        list << KTToolbarFlexibleSpaceItemIdentifier;
    return list;
}

QStringList DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(const QStringList& own)
{
    QStringList list{DVStandardToolbarSourceListIdentifier, DVStandardToolbarOverviewIdentifier,
                     KTToolbarSeparatorItemIdentifier};
    list << own;
    // A flexible space follows the own items unless they bring one, in which case a separator
    // does: {A} ends in A, flexible space, Search, and {A, flexible space} in A, flexible space,
    // separator, Search.
    list << (own.contains(KTToolbarFlexibleSpaceItemIdentifier) ? KTToolbarSeparatorItemIdentifier
                                                                 : KTToolbarFlexibleSpaceItemIdentifier);
    list << DVStandardToolbarSearchIdentifier;
    return list;
}
