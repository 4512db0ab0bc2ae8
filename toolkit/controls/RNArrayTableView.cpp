#include "toolkit/controls/RNArrayTableView.h"

#include "platform/KTTargetAction.h"
#include "toolkit/controls/KTShownTextDelegate.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLocale>

const QString RNArrayTableView::newItemTitle = QStringLiteral("New Item");
const QString RNArrayTableView::listSeparator = QStringLiteral(", ");

// The table's data source: every column shows the entry of its row.
class RNArrayTableView::Model : public QAbstractTableModel {
public:
    explicit Model(RNArrayTableView* table) : QAbstractTableModel(table), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(table_->objects_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= table_->objects_.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return table_->objects_.at(index.row());
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.row() >= table_->objects_.size())
            return false;
        table_->entryEdited(index.row(), value);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void changed(int row) { emit dataChanged(index(row, 0), index(row, 0)); }

private:
    RNArrayTableView* table_;
};

RNArrayTableView::RNArrayTableView(QWidget* parent)
    : QTableView(parent), model_(new Model(this))
{
    setModel(model_);
    setItemDelegate(new KTShownTextDelegate(this));  // an entry of any length draws at once
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setShowGrid(false);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

RNArrayTableView::~RNArrayTableView() = default;

void RNArrayTableView::setObjectValue(const KTList& list)
{
    QList<QVariant> entries = list.isNull() ? QList<QVariant>() : list.deepCopy().items();
    // The same entries again (the stored value shown back after a change was written): the rows,
    // the selection and an entry being edited stay as they are.
    if (entries == objects_)
        return;
    objects_ = std::move(entries);
    model_->reload();
}

KTList RNArrayTableView::objectValue() const
{
    KTList copy = KTList::make();
    copy.setItems(objects_);
    return copy.deepCopy();
}

QWidget* RNArrayTableView::enclosingScrollView() const
{
    return parentWidget() ? parentWidget() : const_cast<RNArrayTableView*>(this);
}

void RNArrayTableView::addButton()
{
    objects_.append(newItemTitle);
    model_->reload();
    const int added = int(objects_.size()) - 1;
    // Told first: whoever stores the list shows it again, and only then is the new entry
    // selected and opened, so that what is typed next goes into it. A list that was not taken
    // (the write refused, the stored list shown again) has no new entry to open.
    QPointer<RNArrayTableView> self(this);
    tellT1();
    if (!self || objects_.size() != added + 1 || objects_.last() != QVariant(newItemTitle))
        return;
    const QModelIndex last = model_->index(added, 0);
    selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setCurrentIndex(last);
    setFocus(Qt::OtherFocusReason);
    edit(last);  // the editor opens with its text selected
}

void RNArrayTableView::removeButton()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    if (row < 0 || row >= objects_.size())
        return;
    objects_.removeAt(row);
    model_->reload();
    tellT1();
}

void RNArrayTableView::entryEdited(int row, const QVariant& value)
{
    // A stored list keeps its entries apart by a comma and a space: an entry typed with one is
    // as many entries. The list shows them so at once, and the person hears it.
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    const QStringList pieces = text.split(listSeparator);
    if (pieces.size() < 2) {
        objects_[row] = value;
        model_->changed(row);
        tellT1();
        return;
    }
    for (int i = 0; i < pieces.size(); ++i) {
        if (i == 0)
            objects_[row] = pieces.at(0);
        else
            objects_.insert(row + i, pieces.at(i));
    }
    model_->reload();
    QStringList quoted;
    for (const QString& piece : pieces)
        quoted.append(QStringLiteral("\u201C%1\u201D").arg(piece));
    lastNote_ = QStringLiteral("\u201C%1\u201D became %2 entries, %3: a list keeps its entries apart by a comma and a space.")
                    .arg(text)
                    .arg(pieces.size())
                    .arg(QLocale(QLocale::English).createSeparatedList(quoted));
    const QRect at = visualRect(model_->index(row, 0));
    KTRefusalTip::show(this, viewport()->mapToGlobal(at.bottomLeft()), lastNote_);
    tellT1();
}

void RNArrayTableView::tellT1()
{
    if (t1_)
        KTTargetAction::send(t1_, "forceAction", enclosingScrollView());
}
