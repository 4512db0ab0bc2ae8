/*
 * Shows a sheet that lists a table's rows, lets the user search and choose one, and hands the
 * chosen id to the delegate. The first list and every search pass through run(), which sets the
 * query on the row cache inside a model reset; the grid then reads its texts from the cache
 * through the model. The cache reports new rows and failed reads through two listeners. The sheet
 * opens itself at the end of its constructor and is deleted on close, so the choice comes back
 * only through the delegate.
 */
#include "records/DVInsertRecord.h"

#include "core/data/DVRelationshipManager.h"
#include "core/data/KTDatabase.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <functional>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Columns of these types are left out of the list and so out of the search as well.
bool isMedia(const QString& type)
{
    return type == QLatin1String("Image") || type == QLatin1String("Audio") || type == QLatin1String("Video")
           || type == QLatin1String("Attachment");
}

// The listed rows as the sheet's grid shows them: stored text, unformatted.
class InsertRecordModel : public QAbstractTableModel {
public:
    explicit InsertRecordModel(DVInsertRecord* sheet) : QAbstractTableModel(sheet), sheet_(sheet) {}
    // The change must run between the two calls, so that views drop their old indexes before the
    // row count differs.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Both ends are included: first 100 and last 199 add 100 rows. apply runs between the two
    // calls so that the count changes only after the view has been warned.
    void grow(int first, int last, const std::function<void()>& apply)
    {
        beginInsertRows(QModelIndex(), first, last);
        apply();
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : sheet_->numberOfRows(); }
    int columnCount(const QModelIndex& parent) const override
    {
        // At least one column is reported even when none is listed. value() then gives an empty
        // name, for which textAt returns no text.
        return parent.isValid() ? 0 : qMax(1, int(sheet_->listedColumns().size()));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return sheet_->textAt(index.row(), sheet_->listedColumns().value(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return sheet_->listedColumns().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    DVInsertRecord* sheet_;
};

}  // namespace

DVInsertRecord::DVInsertRecord(DVInsertRecordDelegate* delegate, QWidget* window, KTDatabase* database, const QString& table)
    : QDialog(window, Qt::Sheet), delegate_(delegate), database_(database), tableName_(table)
{
    setObjectName(QStringLiteral("TableInsertRecord"));
    setWindowTitle(QStringLiteral("Insert Record"));
    if (database_) {
        cursor_.setDatabase(database_);
        const QStringList names = database_->namesForTable(table);
        const QStringList types = database_->typesForTable(table);
        for (int i = 0; i < names.size(); ++i)
            if (!isMedia(types.value(i)) && KTDatabase::isValidIdentifier(names[i]))
                columns_ << names[i];
        // The id is what OK hands back and what the by-id query looks up, so it is selected even
        // when the loop above did not add it. With no usable column at all, the list stays empty
        // and no query runs.
        if (!columns_.isEmpty() && !columns_.contains(QStringLiteral("id")))
            columns_.prepend(QStringLiteral("id"));
    }
    // Must be set before listQuery() is called below, which leaves these rows out.
    if (delegate_)
        linked_ = delegate_->insertRecordIndices();

    auto* layout = new QVBoxLayout(this);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setClearButtonEnabled(true);
    layout->addWidget(searchField_);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("table"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(19);
    table_->setWordWrap(true);
    table_->setItemDelegate(new KTShownTextDelegate(table_));
    model_ = new InsertRecordModel(this);
    cursor_.setCountListener([this](int first, int last, const std::function<void()>& apply) {
        static_cast<InsertRecordModel*>(model_)->grow(first, last, apply);
    });
    table_->setModel(model_);
    layout->addWidget(table_, 1);
    readFailureLabel_ = new QLabel(this);
    readFailureLabel_->setObjectName(QStringLiteral("readFailureLabel"));
    readFailureLabel_->setWordWrap(true);
    readFailureLabel_->hide();
    layout->addWidget(readFailureLabel_);
    // A read that fails while the list draws its rows is said from the event loop.
    cursor_.setFailureListener([this] { QMetaObject::invokeMethod(this, [this] { updateReadFailure(); }, Qt::QueuedConnection); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    okButton_->setEnabled(false);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { searchField(text); });
    connect(okButton_, &QPushButton::clicked, this, &DVInsertRecord::okButton);
    connect(cancelButton_, &QPushButton::clicked, this, &DVInsertRecord::cancelButton);
    connect(table_, &QTableView::doubleClicked, this, &DVInsertRecord::okButton);
    // OK only with a chosen row: without one there is no id to hand back.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { okButton_->setEnabled(table_->selectionModel()->hasSelection()); });
    // A model reset clears the selection without sending selectionChanged, so OK has to be
    // switched off here.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { okButton_->setEnabled(false); });

    // Comes after the widgets are made because run() needs both the model and the failure label.
    run(listQuery());
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resetColumns();
    open();
}

// The base class would delete the children only after members such as columns_ and cursor_ are
// gone, so the view and then its model are deleted by hand.
DVInsertRecord::~DVInsertRecord()
{
    // The list goes while the columns it asks the model for are still here.
    delete table_;
    delete model_;
}

// The where text must be empty or start with a space, since it follows the table name directly.
// Both statements select the columns in the order of columns_, so one idColumn fits both: for
// name, id, age it is 1.
DVTableRowCache::Query DVInsertRecord::queryWithWhere(const QString& where, const QVariantList& bindings) const
{
    QStringList quoted;
    for (const QString& c : columns_)
        quoted << KTDatabase::quoteIdentifier(c);
    const QString table = KTDatabase::quoteIdentifier(tableName_);
    DVTableRowCache::Query q;
    q.select = QStringLiteral("SELECT %1 FROM %2%3").arg(quoted.join(QStringLiteral(", ")), table, where);
    q.bindings = bindings;
    q.byId = QStringLiteral("SELECT %1 FROM %2 WHERE `id` = ?").arg(quoted.join(QStringLiteral(", ")), table);
    // indexOf gives -1 only when there are no columns, as the constructor otherwise makes sure of
    // an id; run() does not use the query then.
    q.idColumn = int(qMax<qsizetype>(0, columns_.indexOf(QStringLiteral("id"))));
    return q;
}

DVTableRowCache::Query DVInsertRecord::listQuery() const
{
    // The linked ids go in as one bound value: the statement stays short however many.
    return queryWithWhere(QStringLiteral(" WHERE NOT (%1)").arg(DVRelationshipManager::idListCondition()),
                          {DVRelationshipManager::idListBinding(linked_)});
}

DVTableRowCache::Query DVInsertRecord::searchQuery(const QString& text) const
{
    if (text.isEmpty())
        return queryWithWhere(QString(), {});
    // The whole table is searched, linked rows too; "%" and "_" typed act as wildcards. Every
    // column, however many (the conditions are grouped so that SQLite takes them).
    QStringList terms;
    QVariantList bindings;
    // Each term adds one binding in the same order. Typing an over the columns id and name gives
    // two LIKE terms joined by OR, each bound to %an%.
    for (const QString& c : columns_) {
        terms << QStringLiteral("(%1 LIKE ?)").arg(KTDatabase::quoteIdentifier(c));
        bindings << QStringLiteral("%") + text + QStringLiteral("%");
    }
    return queryWithWhere(QStringLiteral(" WHERE ") + KTDatabase::joinConditions(terms, QStringLiteral(" OR ")), bindings);
}

void DVInsertRecord::run(const DVTableRowCache::Query& query)
{
    static_cast<InsertRecordModel*>(model_)->reset([&] {
        // With no columns setQuery is not called. A false hasCursor_ makes the list report no rows
        // and no text, so the cache is not read after a query that could not be set.
        hasCursor_ = !columns_.isEmpty() && cursor_.setQuery(query);
    });
    updateReadFailure();
}

void DVInsertRecord::updateReadFailure()
{
    QString why;
    // A failure met while reading rows comes first. Otherwise a query that could not be set is
    // reported, but only if its error counts as a failed read; in other cases the label is emptied
    // and hidden.
    if (const DVTableRowCache::ReadFailure failure = cursor_.readFailure(); failure.code != 0)
        why = DBDatabase::failureText(failure.code, failure.text);
    else if (!hasCursor_ && !columns_.isEmpty()
             && DBDatabase::isFailedRead(DBDatabase::failureOf(cursor_.lastErrorCode(), cursor_.lastError())))
        why = DBDatabase::failureText(cursor_.lastErrorCode(), cursor_.lastError());
    readFailureLabel_->setText(why.isEmpty() ? QString() : QStringLiteral("The records could not be read. %1").arg(why));
    readFailureLabel_->setVisible(!why.isEmpty());
}

int DVInsertRecord::numberOfRows() const
{
    return hasCursor_ ? cursor_.rowCount() : 0;
}

QString DVInsertRecord::textAt(int row, const QString& column)
{
    // A column's place in columns_ is also its place in the select, so it serves as the position
    // in the cached row. The null marker text is shown as an empty cell.
    const int at = int(columns_.indexOf(column));
    if (!hasCursor_ || at < 0)
        return QString();
    const DVTableRowCache::Value v = cursor_.value(row, at);
    return !v || *v == QLatin1String("<null>") ? QString() : *v;
}

void DVInsertRecord::resetColumns()
{
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(true);
    // A header that wants 25 pixels gets 40 and one that wants 90 keeps 90, while the last column
    // stretches over the remaining width.
    for (int c = 0; c < model_->columnCount(); ++c)
        header->resizeSection(c, qMax(40, header->sectionSizeHint(c)));
}

// Runs on each change of the text, so each typed character replaces the query and drops the
// selection.
void DVInsertRecord::searchField(const QString& text)
{
    run(searchQuery(text));
}

void DVInsertRecord::okButton()
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The id is read before close(), while the row number still belongs to the current query.
    const QString id = hasCursor_ ? QString::number(cursor_.idAt(rows.first().row())) : QString();
    // The delegate is taken out before closing, so it is told at most once even if a double click
    // and the OK button both arrive.
    DVInsertRecordDelegate* delegate = delegate_;
    delegate_ = nullptr;
    close();
    if (delegate && !id.isEmpty())
        delegate->insertButtonSheetEnded(id);
}

void DVInsertRecord::cancelButton()
{
    // Cancelling drops the delegate without calling it, so no id is handed back.
    delegate_ = nullptr;
    close();
}
