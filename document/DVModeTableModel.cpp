/*
 * Adapts the document's mode list to a Qt table model with a picture and a text column. It stores
 * no rows: counts and cell values are asked of the document each time, so reloadData() must be
 * called when they change.
 */
#include "document/DVModeTableModel.h"

#include "document/MyDocument.h"

DVModeTableModel::DVModeTableModel(MyDocument* document, QObject* parent)
    : QAbstractTableModel(parent)
    , document_(document)
{
}

QStringList DVModeTableModel::columnIdentifiers()
{
    return {QStringLiteral("Image"), QStringLiteral("Modes")};
}

int DVModeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !document_ ? 0 : document_->numberOfRowsInTableView();
}

int DVModeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant DVModeTableModel::data(const QModelIndex& index, int role) const
{
    if (!document_ || !index.isValid())
        return QVariant();
    // Cells are looked up by identifier, so the order in columnIdentifiers() alone decides the
    // layout; value() gives an empty string for a column out of range.
    const QString column = columnIdentifiers().value(index.column());
    // The picture column hands the image's name to the picture cell; the text column its text.
    const int wanted = column == QLatin1String("Image") ? Qt::DecorationRole : Qt::DisplayRole;
    if (role != wanted)
        return QVariant();
    return document_->tableViewObjectValue(column, index.row());
}

QVariant DVModeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnIdentifiers().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DVModeTableModel::reloadData()
{
    // The reset makes attached views fetch everything again and drop their selection.
    beginResetModel();
    endResetModel();
}
