/*
 * Backs a tab that lists a document's tables, queries, reports or scripts and lets the person
 * open, rename or remove them. The kind is settled in the constructor and the methods branch on
 * it: table names come from the database, the other kinds from records held by the document. A
 * small Qt model passes the view's questions straight to the chooser and caches nothing, so after
 * a change the model is reset to make the view ask again. Opening goes through operations probed
 * at compile time, while removing and renaming are handed to the document.
 */
#include "document/DVChooserView.h"
#include "core/data/KTTableName.h"
#include "platform/KTModalAlert.h"

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "panels/DVInspector.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/DVTabWindowHost.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <type_traits>

namespace {

// The document operations the chooser uses; a button whose operation the document does not
// offer stays disabled.
#define KT_DOCUMENT_OP(name, call) \
    constexpr auto name = [](auto* doc, const QString& n) -> decltype(call) { return call; }
// Each operation is a generic lambda whose return type names the call itself. If MyDocument has no
// such method, substitution fails quietly and the lambda is merely not invocable, which offered()
// and call() test, instead of stopping the build.
KT_DOCUMENT_OP(opTableDesign, doc->switchToTableDesignView(n));
KT_DOCUMENT_OP(opTableEdit, doc->switchToTableEditView(n));
KT_DOCUMENT_OP(opQuery, doc->switchToQueryView(n));
KT_DOCUMENT_OP(opReport, doc->switchToReportView(n));
KT_DOCUMENT_OP(opScript, doc->switchToScriptView(n));
KT_DOCUMENT_OP(opScriptRun, doc->switchToScriptRun(n));
#undef KT_DOCUMENT_OP

// The argument serves only to deduce the lambda's type; the answer is a compile-time constant.
template <class Op>
constexpr bool offered(Op) { return std::is_invocable_v<Op, MyDocument*, const QString&>; }

template <class Op>
bool call(Op op, MyDocument* doc, const QString& name)
{
    // The untaken branch is discarded for this Op, so op(doc, name) is never instantiated for an
    // operation the document lacks. False means that nothing was called, either for that reason or
    // because the document is null.
    if constexpr (std::is_invocable_v<Op, MyDocument*, const QString&>) {
        if (!doc)
            return false;
        op(doc, name);
        return true;
    } else {
        return false;
    }
}

// Modes are compared as exact strings, so these must match what the window host reports as its
// mode; a differing spelling gives an empty list and disabled buttons.
const QString kTables = QStringLiteral("Tables");
const QString kQueries = QStringLiteral("Queries");
const QString kReports = QStringLiteral("Reports");
const QString kScripts = QStringLiteral("Scripts");

}  // namespace

// The list's model: two columns, the name (editable) and the lock image.
class DVChooserModel : public QAbstractTableModel {
public:
    // The chooser is also the QObject parent, so the model is destroyed with it and the plain back
    // pointer needs no ownership.
    explicit DVChooserModel(DVChooserView* chooser)
        : QAbstractTableModel(chooser)
        , chooser_(chooser)
    {
    }
    // A valid parent means a question about a cell's children; a flat table has none, hence 0 here
    // and in columnCount.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : chooser_->numberOfRowsInTableView(); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("Name") : QStringLiteral("Locked");
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // EditRole answers with the same name so that the cell editor opens holding the current
        // text.
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return chooser_->nameAtRow(index.row());
        if (index.column() == 1 && role == Qt::DecorationRole)
            return KTImage::named(chooser_->lockImageAtRow(index.row()));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == 0)
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 0)
            return false;
        // No dataChanged is emitted here: the chooser resets the whole model once a rename has
        // been tried.
        return chooser_->setObjectValue(value.toString(), index.row());
    }
    void reload()
    {
        // An empty reset is enough, as rows are fetched on demand. It also clears the view's
        // selection, so selectedName() is empty afterwards until a row is selected again.
        beginResetModel();
        endResetModel();
    }

private:
    DVChooserView* chooser_;
};

// A null mode is replaced by the window's current one, read once here. The view is built without a
// parent, and the table and buttons become its children through the layouts, so their raw pointers
// are good only while the view lives.
DVChooserView::DVChooserView(KTDatabase* database, QWidget* window, MyDocument* document, const QString& mode, QObject* parent)
    : QObject(parent)
    , database_(database)
    , window_(window)
    , document_(document)
    , myMode_(mode.isNull() ? modeOf(window) : mode)
{
    auto* view = new DVIdentifiedView;
    view->setIdentifier(QStringLiteral("Chooser"));
    view->setController(this);
    mainView_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tableView_ = new QTableView;
    auto* model = new DVChooserModel(this);
    model_ = model;
    tableView_->setModel(model);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out of the edit triggers because it is connected to doubleAction below;
    // a name is edited with the edit key or by clicking a row already selected.
    tableView_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tableView_->verticalHeader()->hide();
    // Needs the model set first: sections 0 and 1 exist only once the header knows the columns.
    tableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tableView_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(tableView_, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    add_ = new QPushButton(QStringLiteral("Add"));
    design_ = new QPushButton(QStringLiteral("Design"));
    edit_ = new QPushButton(QStringLiteral("Edit"));
    remove_ = new QPushButton(QStringLiteral("Remove"));
    for (QPushButton* button : {add_, design_, edit_, remove_})
        bar->addWidget(button);
    bar->addStretch(1);
    layout->addLayout(bar);
    // For scripts the Edit button runs the selected script, and Design is the one that opens it.
    if (myMode_ == kScripts)
        edit_->setIcon(KTImage::icon(QStringLiteral("SB_Run")));
    connect(add_, &QPushButton::clicked, this, [this] { addButton(add_); });
    connect(design_, &QPushButton::clicked, this, [this] { designButton(design_); });
    connect(edit_, &QPushButton::clicked, this, [this] { editButton(edit_); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeButton(remove_); });
    connect(tableView_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { doubleAction(tableView_); });
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would watch the old one.
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    updateButtons();
}

DVChooserView::~DVChooserView()
{
    // mainView_ is a QPointer, so it reads null here if the view has already been deleted
    // elsewhere.
    DVIdentifiedView::deleteUnplacedView(this, mainView_);
}

void DVChooserView::registerWithTabs()
{
    // No mode is passed, so the new chooser takes it from the window at that moment. If the
    // request's document is not a MyDocument the cast gives null, and the chooser can still list
    // tables from the database.
    DVTabControllerFactory::registerMaker(QStringLiteral("DVChooserView"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVChooserView(r.database, r.window, qobject_cast<MyDocument*>(r.document));
    });
}

bool DVChooserView::listsMode(const QString& mode)
{
    return mode == kTables || mode == kQueries || mode == kReports || mode == kScripts;
}

QString DVChooserView::modeOf(QWidget* window)
{
    // The kind of the source-list row last clicked, kept by the document window.
    const auto* host = dynamic_cast<const DVTabWindowHost*>(window);
    const QString mode = host ? host->myMode() : QString();
    return mode.isEmpty() ? QStringLiteral("Other") : mode;
}

// Runs once, as the mode is fixed. Queries, for example, can get Add and Edit, both through
// opQuery, but never Design or Remove. The selection plays no part, so the button handlers must
// cope with an empty name themselves.
void DVChooserView::updateButtons()
{
    const QString m = myMode_;
    add_->setEnabled((m == kTables && offered(opTableDesign)) || (m == kQueries && offered(opQuery))
                     || (m == kReports && offered(opReport)) || (m == kScripts && offered(opScript)));
    design_->setEnabled((m == kTables && offered(opTableDesign)) || (m == kReports && offered(opReport))
                        || (m == kScripts && offered(opScript)));
    edit_->setEnabled((m == kTables && offered(opTableEdit)) || (m == kQueries && offered(opQuery))
                      || (m == kReports && offered(opReport)) || (m == kScripts && offered(opScriptRun)));
    remove_->setEnabled(m == kTables || m == kScripts);
}

int DVChooserView::numberOfRowsInTableView() const
{
    // Tables are counted before the document is checked because they need only the database.
    if (myMode_ == kTables)
        return database_ ? int(database_->tablesList().size()) : 0;
    if (!document_)
        return 0;
    if (myMode_ == kQueries)
        return int(document_->queries().count());
    if (myMode_ == kReports)
        return int(document_->reports().count());
    if (myMode_ == kScripts)
        return int(document_->scripts().count());
    return 0;
}

namespace {
// Gives a null record for a missing document, a row out of range, or a mode without records here,
// such as Tables; callers test isNull() before reading it.
KTDict recordAt(MyDocument* document, const QString& mode, int row)
{
    if (!document || row < 0)
        return KTDict();
    KTList list;
    if (mode == kQueries)
        list = document->queries();
    else if (mode == kReports)
        list = document->reports();
    else if (mode == kScripts)
        list = document->scripts();
    if (list.isNull() || row >= list.count())
        return KTDict();
    return list.dictAt(row);
}
}  // namespace

QString DVChooserView::nameAtRow(int row) const
{
    if (myMode_ == kTables) {
        const QStringList tables = database_ ? database_->tablesList() : QStringList();
        return row >= 0 && row < tables.size() ? tables.at(row) : QString();
    }
    const KTDict record = recordAt(document_, myMode_, row);
    return record.isNull() ? QString() : record.string(QStringLiteral("Name"));
}

QString DVChooserView::lockImageAtRow(int row) const
{
    if (myMode_ == kQueries || myMode_ == kReports || myMode_ == kScripts) {
        const KTDict record = recordAt(document_, myMode_, row);
        if (!record.isNull() && record.boolValue(QStringLiteral("Locked")))
            return QStringLiteral("Small Lock");
    }
    // Tables and unlocked records get this name, so the model has an image to ask for in every
    // row.
    return QStringLiteral("nilimg");
}

QString DVChooserView::selectedName() const
{
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : nameAtRow(rows.first().row());
}

void DVChooserView::reloadData()
{
    static_cast<DVChooserModel*>(model_)->reload();
}

void DVChooserView::addButton(QObject*)
{
    MyDocument* doc = document_;
    if (myMode_ == kTables)
        call(opTableDesign, doc, QString());
    else if (myMode_ == kQueries)
        call(opQuery, doc, QStringLiteral(""));
    else if (myMode_ == kReports)
        call(opReport, doc, QString());
    else if (myMode_ == kScripts)
        call(opScript, doc, QString());
}

void DVChooserView::designButton(QObject*)
{
    const QString name = selectedName();
    // Queries have no design view: in that mode the method neither beeps nor opens anything, which
    // also covers a double click with Alt held.
    const bool needsRow = myMode_ == kTables || myMode_ == kReports || myMode_ == kScripts;
    if (needsRow && name.isEmpty()) {
        KTEnvironment::beep();
        return;
    }
    MyDocument* doc = document_;
    if (myMode_ == kTables)
        call(opTableDesign, doc, name);
    else if (myMode_ == kReports)
        call(opReport, doc, QString());  // a new report
    else if (myMode_ == kScripts)
        call(opScript, doc, name);
}

void DVChooserView::editButton(QObject*)
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        if (myMode_ == kTables)
            KTEnvironment::beep();
        return;
    }
    MyDocument* doc = document_;
    if (myMode_ == kTables)
        call(opTableEdit, doc, name);
    else if (myMode_ == kQueries)
        call(opQuery, doc, name);
    else if (myMode_ == kReports)
        call(opReport, doc, name);
    else if (myMode_ == kScripts)
        call(opScriptRun, doc, name);
}

void DVChooserView::doubleAction(QObject* sender)
{
    if (KTEnvironment::modifiers() & Qt::AltModifier)
        designButton(sender);
    else
        editButton(sender);
}

void DVChooserView::removeButton(QObject*)
{
    // The document removes: it checks the login's right, asks, and tells every tab. A refusal or
    // a Cancel there leaves everything as it was.
    const QString name = selectedName();
    KTDocumentServices* services = document_.data();
    if (services && !name.isEmpty()) {
        if (myMode_ == kTables)
            services->removeTableNamed(name);
        else if (myMode_ == kScripts)
            services->removeScriptNamed(name);
    }
    reloadData();
}

bool DVChooserView::setObjectValue(const QString& value, int row)
{
    if (!listsMode(myMode_))
        return false;
    KTDocumentServices* services = document_.data();
    if (!services)
        return false;
    KTDict record;
    if (myMode_ == kTables) {
        const QString oldName = nameAtRow(row);
        // The list shows SQL tables, but a rename needs the design record, found here by name. A
        // table without one leaves the record null and the rename is refused.
        for (const KTDict& design : services->tables().dicts())
            if (design.string(QStringLiteral("Name")) == oldName)
                record = design;
    } else {
        record = recordAt(document_, myMode_, row);
    }
    // Leaving the editor with an empty or unchanged name counts as no rename, so it returns
    // without a beep.
    if (record.isNull() || value.isEmpty() || value == record.string(QStringLiteral("Name")))
        return false;
    // The document renames: the right, the name rule, the permission switches, the stored
    // table and whatever names it, the other tabs.
    if (myMode_ == kTables && !KTTableName::isSuitable(value)) {
        KTEnvironment::beep();
        return false;
    }
    QString why;
    const bool renamed = services->renameObject(myMode_, record, value, nullptr, &why);
    if (!renamed)
        KTEnvironment::beep();
    // Reloads after a refusal too, so that the row shows the stored name again.
    reloadData();
    return renamed;
}

void DVChooserView::tableViewSelectionDidChange()
{
    // Stops a selection change that arrives while the Inspector is being set below from entering a
    // second time.
    if (skip_)
        return;
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        DVInspector::sharedInspector()->selectNothing();
        return;
    }
    // The shared Inspector shows the selected query, report or script (the chooser lists no forms).
    skip_ = true;
    // Tables and other modes map to 0, which leaves the Inspector showing what it had.
    const int type = myMode_ == kQueries ? 1 : myMode_ == kReports ? 3 : myMode_ == kScripts ? 4 : 0;
    const KTDict record = recordAt(document_, myMode_, rows.first().row());
    if (type != 0 && !record.isNull())
        DVInspector::sharedInspector()->setObject(record, type, document_);
    skip_ = false;
}
