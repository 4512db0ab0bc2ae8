/*
 * Presents the document's headings and their items as a two-level tree without caching either. An
 * index carries its level in its internal id: 0 for a heading, or the address of the owning group
 * for a row beneath one. itemAt() turns an index back into a heading or value, and the display
 * text and flags are derived from that. Drag and drop questions are passed on to the list widget.
 * After the document's lists change, reloadData() has to be called, since views still hold the old
 * row counts.
 */
#include "shell/sourcelist/KTNewSourceListModel.h"

#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/sourcelist/KTNewSourceListGroupItem.h"
#include "shell/sourcelist/KTNewSourceListRootGroup.h"
#include "shell/sourcelist/KTSourceListDocument.h"

KTNewSourceListModel::KTNewSourceListModel(KTNewSourceList* list)
    : QAbstractItemModel(list)
    , list_(list)
{
}

KTDict KTNewSourceListModel::Item::record() const
{
    // The stored type must match exactly, so aliases and plain texts give a null record instead of
    // being converted.
    if (value.metaType() == QMetaType::fromType<KTDict>())
        return value.value<KTDict>();
    return KTDict();
}

bool KTNewSourceListModel::Item::isButtonRecord() const
{
    return record().boolValue(KTNewSourceList_ButtonCell);
}

QList<KTNewSourceListRootGroup*> KTNewSourceListModel::headings() const
{
    // The document is held as a plain QObject, so the interface is tested for at run time; a
    // missing or unsuitable document gives an empty tree.
    auto* doc = dynamic_cast<KTSourceListDocument*>(list_->document());
    return doc ? doc->sourceListRootGroups() : QList<KTNewSourceListRootGroup*>();
}

QModelIndex KTNewSourceListModel::indexOfHeading(const KTNewSourceListGroup* heading) const
{
    const auto groups = headings();
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i) == heading)
            return createIndex(i, 0, quintptr(0));
    return QModelIndex();
}

KTNewSourceListModel::Item KTNewSourceListModel::itemAt(const QModelIndex& index) const
{
    Item item;
    if (!index.isValid())
        return item;
    if (index.internalId() == 0) {
        const auto groups = headings();
        if (index.row() >= 0 && index.row() < groups.size())
            item.group = groups.at(index.row());
        return item;
    }
    auto* group = reinterpret_cast<KTNewSourceListGroup*>(index.internalId());
    // The group must still be one of the headings.
    if (!indexOfHeading(group).isValid())
        return item;
    item.parent = group;
    // Fetched once, so the bounds test and the access below use the same list.
    const KTList items = group->items();
    // A row past the end stands for the inline button: with 3 items, rows 0 to 2 are items and row
    // 3 gives the button record. If the group has no such record, the value stays invalid.
    if (items.isNull() || index.row() >= items.count() || index.row() < 0)
        item.value = group->buttonDict().isNull() ? QVariant() : QVariant::fromValue(group->buttonDict());
    else
        item.value = items.at(index.row());
    return item;
}

void KTNewSourceListModel::reloadData()
{
    // A reset makes attached views drop their indexes and read everything again; selection and
    // expansion are lost with them, so a caller that wants to keep them must restore them.
    beginResetModel();
    endResetModel();
}

QString KTNewSourceListModel::displayedValue(const Item& item) const
{
    if (item.group)
        return item.group->name();
    if (!item.value.isValid())
        return QString();
    const KTDict record = item.record();
    if (!record.isNull())
        return record.contains(QStringLiteral("Name")) ? record.string(QStringLiteral("Name")) : QString();
    // An alias is not a record itself, so its name is read through the record it wraps.
    if (item.value.metaType() == QMetaType::fromType<KTNewSourceListGroupItemRef>()) {
        const auto alias = item.value.value<KTNewSourceListGroupItemRef>();
        return alias ? alias->objectForKey(QStringLiteral("Name")).toString() : QString();
    }
    if (item.value.metaType() == QMetaType::fromType<QString>())
        return item.value.toString();
    return QString();
}

QModelIndex KTNewSourceListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    // The upper bound of the row is deliberately not checked here or below: itemAt() gives an
    // empty item for a heading row out of range, and the button row lies past the list's end.
    if (!parent.isValid())
        return createIndex(row, 0, quintptr(0));
    if (parent.internalId() != 0)
        return QModelIndex();  // records have no children
    const Item heading = itemAt(parent);
    if (!heading.group)
        return QModelIndex();
    return createIndex(row, 0, reinterpret_cast<quintptr>(heading.group));
}

QModelIndex KTNewSourceListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    // Compares addresses only, so a child of a removed heading gets an invalid parent.
    return indexOfHeading(reinterpret_cast<KTNewSourceListGroup*>(child.internalId()));
}

int KTNewSourceListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return headings().size();
    if (parent.internalId() != 0)
        return 0;
    const Item heading = itemAt(parent);
    // The button record is not counted: a heading with 3 items reports 3 rows, although row 3 can
    // still be asked for.
    return heading.group ? heading.group->items().count() : 0;
}

int KTNewSourceListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool KTNewSourceListModel::hasChildren(const QModelIndex& parent) const
{
    // Follows the live count, so an empty heading reports no children.
    return rowCount(parent) > 0;
}

QVariant KTNewSourceListModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return displayedValue(itemAt(index));
    return QVariant();
}

Qt::ItemFlags KTNewSourceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Item item = itemAt(index);
    // Headings accept drops but can be neither selected nor dragged.
    if (item.group)
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    if (item.isButtonRecord())
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Item rows do not accept drops themselves; a drop between them arrives with the heading as
    // parent and a row number.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList KTNewSourceListModel::mimeTypes() const
{
    return {KTNewSourceList_ReorderType};
}

QMimeData* KTNewSourceListModel::mimeData(const QModelIndexList& indexes) const
{
    // Qt's drag code takes ownership of the returned object.
    return list_->writeItems(indexes);
}

bool KTNewSourceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                           const QModelIndex& parent) const
{
    // Both the hover test and the drop itself leave the proposed action unused; the list decides
    // from the data, the parent and the row.
    return list_->validateDrop(data, parent, row, list_->dragSource()) != Qt::IgnoreAction;
}

bool KTNewSourceListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                        const QModelIndex& parent)
{
    return list_->acceptDrop(data, parent, row);
}

Qt::DropActions KTNewSourceListModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions KTNewSourceListModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}
