/*
 * Builds the items of a data tab's toolbar on request and keeps weak pointers to them so that they
 * can be validated again later. A request is offered to the standard items first, then matched
 * with the mode group, and otherwise served by makeItem() from the table kItems. Mode items take
 * their action from the map given to the constructor, the others from the table.
 */
#include "shell/window/DVDataToolbar.h"

#include "platform/KTImage.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "shell/window/DVStandardToolbarItems.h"
#include "shell/window/RNToolbarItemGroup.h"

namespace {

struct ItemSpec {
    const char* identifier;
    const char* image;
    const char* action;  // none: the action the controller names (a mode), or none at all
};

const ItemSpec kItems[] = {
    {"Table Design", "TB_TableDesign", nullptr},
    {"Table Data", "TB_TableData", nullptr},
    {"Form Design", "TB_FormDesign", nullptr},
    {"Form Data", "TB_FormData", nullptr},
    {"Add Record", "Add Field 2", "addRowButtonPressed"},
    {"Delete Record", "Remove Field 2", "removeRowButtonPressed"},
    {"Insert Record", "Insert Row", "insertRowButtonPressed"},
    {"Uninsert Record", "Uninsert Row", "uninsertRowButtonPressed"},
    {"Data", "DataPanelIcon", "toggleData"},
    {"Query", "Queries med", "toggleQueryView"},
};

const QString kModes = QStringLiteral("Modes");

}  // namespace

DVDataToolbar::DVDataToolbar(QObject* target, QObject* document, const QString& ownMode,
                             const QHash<QString, QByteArray>& modeActions)
    : target_(target), document_(document), ownMode_(ownMode), modeActions_(modeActions)
{
}

DVDataToolbar::~DVDataToolbar() = default;

QStringList DVDataToolbar::toolbarModes() const
{
    return {QStringLiteral("Table Design"), QStringLiteral("Table Data"), QStringLiteral("Form Design"),
            QStringLiteral("Form Data")};
}

QStringList DVDataToolbar::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(
        {kModes, "Add Record", "Delete Record", "Insert Record", "Uninsert Record", "Data", "Query"});
}

QStringList DVDataToolbar::toolbarDefaultItemIdentifiers(KTToolbar*)
{
    // The list brings its own flexible space, so the standard frame adds no second one and ends
    // with a separator and the search field: "Data", "Query", separator, "DVST_Search".
    return DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(
        {kModes, KTToolbarSpaceItemIdentifier, "Add Record", "Delete Record", KTToolbarSpaceItemIdentifier, "Insert Record",
         "Uninsert Record", KTToolbarFlexibleSpaceItemIdentifier, "Data", "Query"});
}

KTToolbarItem* DVDataToolbar::makeItem(const QString& identifier)
{
    auto* item = new KTToolbarItem(identifier);
    for (const ItemSpec& spec : kItems) {
        if (identifier != QLatin1String(spec.identifier))
            continue;
        item->setLabel(identifier);
        item->setPaletteLabel(identifier);
        item->setImage(KTImage::named(QString::fromLatin1(spec.image)));
        // A mode without an entry in modeActions_ yields an empty action, and the item then gets
        // neither target nor action.
        const QByteArray action = spec.action ? QByteArray(spec.action) : modeActions_.value(identifier);
        if (!action.isEmpty()) {
            item->setTarget(target_);
            item->setAction(action);
        }
    }
    items_.removeIf([](const QPointer<KTToolbarItem>& made) { return made.isNull(); });  // deleted by now
    items_.append(item);
    return item;
}

KTToolbarItem* DVDataToolbar::toolbarItemForItemIdentifier(KTToolbar*, const QString& identifier, bool)
{
    // Null means the identifier is not a standard one.
    if (KTToolbarItem* standard = DVStandardToolbarItems::standardItemForIdentifier(identifier, document_))
        return standard;
    if (identifier == kModes) {
        auto* group = new RNToolbarItemGroup(identifier);
        group->setLabel(QStringLiteral("View"));
        group->setPaletteLabel(QStringLiteral("View"));
        const QStringList modes = toolbarModes();
        QList<KTToolbarItem*> subitems;
        for (const QString& mode : modes)
            subitems << makeItem(mode);
        group->setSubitems(subitems);
        // The index counts within toolbarModes(), which a subclass may override; an own mode
        // absent from that list gives -1.
        group->setCurrentSegment(int(modes.indexOf(ownMode_)));
        return group;
    }
    KTToolbarItem* item = makeItem(identifier);
    // Gives a single item its enabled state from the start; items inside the mode group are
    // validated only by validateDataToolbarItems().
    validateToolbarItem(item);
    return item;
}

// Entries can be null, since deleted items are purged only when the next one is made.
// validateToolbarItem must not cause new items to be made here, because appending to items_ would
// upset this loop.
void DVDataToolbar::validateDataToolbarItems()
{
    for (const auto& item : items_)
        if (item)
            validateToolbarItem(item);
}
