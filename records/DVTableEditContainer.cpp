/*
 * Holds a table's data views as a chain of inner tabs, the table's own at index 0 and nested ones
 * after it. addEditor appends a view and selects it; selecting a tab reloads its view and deletes
 * the views to its right, so the selected view ends the chain. Toolbar commands and the switches
 * to design or form find their target through activeEditor, which reads it from the current page's
 * controller. Refreshes, renames and stored-row notices go to every live view, whereas
 * superviewDidChange reaches the first alone.
 */
#include "records/DVTableEditContainer.h"

#include "core/data/KTDatabase.h"
#include "platform/KTTargetAction.h"
#include "platform/KTToolbarItem.h"
#include "platform/blurt.h"
#include "shell/datapanel/DVDataPanel.h"
#include "records/DVRecordsDocument.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "shell/bars/DVPathBar.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"

#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

DVTableEditContainer::DVTableEditContainer(const QString& name, KTDatabase* database, QWidget* window, QObject* document,
                                           const KTDict& savedQuery)
    : DVDataToolbar(this, document, QStringLiteral("Table Data"),
                    {{QStringLiteral("Table Design"), "switchToEditDataCounterpart"},
                     {QStringLiteral("Form Design"), "switchToFormDesignCounterpart"},
                     {QStringLiteral("Form Data"), "switchToFormDataCounterpart"}})
    , database_(database), document_(document), window_(window), savedQuery_(savedQuery)
{
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("TableEditContainer"));
    view->setIdentifier(DVTabType::TableEdit);
    view->setController(this);
    view_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pathBar_ = new DVPathBar(view);
    pathBar_->setObjectName(QStringLiteral("pathBar"));
    layout->addWidget(pathBar_);
    tabView_ = new QTabWidget(view);
    tabView_->setObjectName(QStringLiteral("tabView"));
    // The tab bar stays hidden because the path bar, tied to tabView_ below, stands in for it. Its
    // texts and tab data are still kept up to date.
    tabView_->tabBar()->hide();
    tabView_->setDocumentMode(true);
    layout->addWidget(tabView_, 1);
    pathBar_->setTabView(tabView_);
    // Qt emits this after the current page has changed, so activeEditor already returns the new
    // view in both steps. The index is -1 when no tab is left, and adding_ mutes the signal while
    // addEditor is still setting up a tab.
    connect(tabView_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || adding_)
            return;
        tabViewWillSelect(index);
        tabViewDidSelect(index);
    });

    if (name.isEmpty())
        blurt(QStringLiteral("DVTDC-33"), window);
    // A null relationship, no parent and parent row -1 make this the top view: its query is not
    // limited to linked ids.
    auto* top = new DVTableEditView(name, database, window, QString(), document, nullptr, -1, KTDict(), false);
    addEditor(top, name);
}

DVTableEditContainer::~DVTableEditContainer()
{
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVTableEditContainer::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVTableEditContainer"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVTableEditContainer(r.name, r.database, r.window, r.document, r.savedQuery);
    });
}

// The list is a fresh copy in the order of opening, top view first, without views deleted
// meanwhile. Its pointers are raw, so they must not be kept past a tab selection, which may delete
// views.
QList<DVTableEditView*> DVTableEditContainer::tableEditViews() const
{
    QList<DVTableEditView*> views;
    for (const auto& v : tableEditViews_)
        if (v)
            views << v;
    return views;
}

void DVTableEditContainer::addEditor(DVTableEditView* editor, const QString& label)
{
    // The container owns the editor from here on. setContainer must follow, since the editor opens
    // nested views and reaches the data panel through it.
    editor->setParent(this);
    tableEditViews_.append(editor);
    editor->setContainer(this);
    // Adding the first page to an empty QTabWidget makes it current and emits currentChanged
    // inside addTab, before the tab data is set. The flag holds that signal back.
    adding_ = true;
    const int index = tabView_->addTab(editor->view(), label);
    tabView_->tabBar()->setTabData(index, label);
    adding_ = false;
    // The first tab (index 0) is current already and its signal was muted, so both steps are run
    // by hand. A later one, say index 1 while 0 is current, gets them through the signal that
    // setCurrentIndex emits.
    if (tabView_->currentIndex() == index) {
        tabViewWillSelect(index);
        tabViewDidSelect(index);
    } else {
        tabView_->setCurrentIndex(index);
    }
    pathBar_->refreshNumItems();
    if (editor->tableView() && editor->tableView()->selectionModel())
        connect(editor->tableView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &DVTableEditContainer::validateToolbarItems, Qt::UniqueConnection);
    // A model reset clears the selection without emitting selectionChanged, so the toolbar is
    // validated here as well. The unique connection keeps repeated resets from stacking up calls,
    // and the captured editor stays valid because it is the sender.
    connect(editor, &QAbstractItemModel::modelReset, this, [this, editor] {
        if (editor->tableView() && editor->tableView()->selectionModel())
            connect(editor->tableView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &DVTableEditContainer::validateToolbarItems, Qt::UniqueConnection);
        validateToolbarItems();
    });
}

// Null when there is no current page or its controller is not a table view; callers check for that
// or pass it on.
DVTableEditView* DVTableEditContainer::activeEditor() const
{
    QWidget* current = tabView_ ? tabView_->currentWidget() : nullptr;
    auto* view = qobject_cast<DVIdentifiedView*>(current);
    return view ? qobject_cast<DVTableEditView*>(view->controller()) : nullptr;
}

QObject* DVTableEditContainer::dataPanel() const
{
    return DVDataPanel::sharedManager();
}

QObject* DVTableEditContainer::queryView()
{
    DVTableEditView* editor = activeEditor();
    return editor ? editor->queryView() : nullptr;
}

void DVTableEditContainer::tabViewWillSelect(int index)
{
    validateToolbarItems();
    auto* view = qobject_cast<DVIdentifiedView*>(tabView_->widget(index));
    auto* editor = view ? qobject_cast<DVTableEditView*>(view->controller()) : nullptr;
    if (!editor)
        return;
    // The filter is chosen in steps: the document's saved query with the same name as the one
    // shown, which picks up edits made to it elsewhere; else the one shown; else the query the tab
    // was opened with. If that is null too, the editor takes the table's default.
    const KTDict shown = editor->queryView()->dictionary();
    KTDict chosen;
    const QString name = shown.string(QStringLiteral("Name"));
    if (!name.isEmpty())
        for (const KTDict& q : DVRecordsDocument::queries(document_).dicts())
            if (q.string(QStringLiteral("Name")) == name) {
                chosen = q;
                break;
            }
    if (chosen.isNull())
        chosen = shown.isNull() ? savedQuery_ : shown;
    editor->superviewDidChange(nullptr, chosen, false);
    editor->queryView()->update();
    // Comes last, so that the rows are read with the filter just set.
    editor->refresh();
}

void DVTableEditContainer::tabViewDidSelect(int index)
{
    // Going from the end keeps the lower indexes valid, and the current page is never the one
    // removed, so currentChanged does not fire again. With tabs 0 to 3 and 1 selected, 3 goes
    // first, then 2.
    for (int i = tabView_->count() - 1; i > index; --i) {
        QWidget* page = tabView_->widget(i);
        auto* view = qobject_cast<DVIdentifiedView*>(page);
        DVTableEditView* editor = view ? qobject_cast<DVTableEditView*>(view->controller()) : nullptr;
        tabView_->removeTab(i);
        // Must precede the delete: the list holds QPointers, which turn null with the editor and
        // would no longer match it.
        tableEditViews_.removeAll(editor);
        // removeTab leaves the page its parent, so the editor's destructor, which deletes only a
        // parentless view, does not touch it. The page is then deleted once, below.
        delete editor;
        delete page;
    }
    pathBar_->refreshNumItems();
    validateToolbarItems();
}

// ---- Notices from the document -------------------------------------------------------------------

void DVTableEditContainer::superviewDidChange(QObject*)
{
    const QList<DVTableEditView*> views = tableEditViews();
    if (views.isEmpty())
        return;
    views.first()->superviewDidChange(nullptr, savedQuery_, false);
    views.first()->queryView()->update();
}

void DVTableEditContainer::cleanUp()
{
    // Text still being typed into a grid cell is written first, in nested views too.
    for (DVTableEditView* editor : tableEditViews())
        if (editor->tableView())
            editor->tableView()->commitEditing();
    // The Data window writes what is typed for a cell of this table's database and lets go of
    // it; a cell of another document it shows stays.
    if (auto* panel = DVDataPanel::lazySharedManager(); panel && database_ && panel->database() == database_) {
        panel->bringInTyped();
        panel->documentDidBecomeInvalid();
    }
}

void DVTableEditContainer::refresh()
{
    for (DVTableEditView* editor : tableEditViews())
        editor->refresh();
    // An editor that could keep its rows emits no modelReset, so the toolbar is not validated
    // through that signal.
    validateToolbarItems();
}

void DVTableEditContainer::storedRowsMayHaveChanged()
{
    // Each editor checks for itself whether its table may have changed, and puts off reading while
    // a cell is being typed into.
    for (DVTableEditView* editor : tableEditViews())
        editor->showStoredRows();
}

void DVTableEditContainer::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    // The editors come first: each compares oldName with its own table, and the labels below are
    // taken from the names they then hold.
    if (kind == QLatin1String("Tables") || kind == QLatin1String("Queries"))
        for (DVTableEditView* editor : tableEditViews())
            editor->itemDidRename(kind, oldName, newName);
    // The path bar names the top data view's table: its first inner tab follows the rename, as
    // the document's tab does. Nested data views are labelled by their relationship field.
    const QList<DVTableEditView*> views = tableEditViews();
    if (kind == QLatin1String("Tables") && !views.isEmpty() && tabView_->count() > 0
        && tabView_->tabText(0) != views.first()->pureName()) {
        tabView_->setTabText(0, views.first()->pureName());
        tabView_->tabBar()->setTabData(0, views.first()->pureName());
        pathBar_->refreshNumItems();
    }
    // The document's tab is named after the active view's table, which may be a nested one, while
    // inner tab 0 keeps the top view's name.
    if (DVTableEditView* editor = activeEditor())
        DVRecordsDocument::relabelTab(document_, this, editor->pureName());
}

// ---- Toolbar actions -----------------------------------------------------------------------------

void DVTableEditContainer::addRowButtonPressed(QObject* sender)
{
    if (DVTableEditView* editor = activeEditor())
        editor->addButton(sender);
}

void DVTableEditContainer::removeRowButtonPressed(QObject* sender)
{
    // The action is sent by name, so renaming the editor's method means changing this string and
    // the one in validateToolbarItem.
    KTTargetAction::send(activeEditor(), "removeButton", sender);
}

void DVTableEditContainer::insertRowButtonPressed(QObject* sender)
{
    KTTargetAction::send(activeEditor(), "insertButton", sender);
}

void DVTableEditContainer::uninsertRowButtonPressed(QObject* sender)
{
    KTTargetAction::send(activeEditor(), "uninsertButton", sender);
}

void DVTableEditContainer::toggleData(QObject*)
{
    KTTargetAction::send(dataPanel(), "toggle");
    if (DVTableEditView* editor = activeEditor())
        editor->tableView()->refreshDataPane();
}

void DVTableEditContainer::toggleQueryView(QObject* sender)
{
    // The editor's own queryButton also comes through here, so the filter bar that toggles is the
    // active view's.
    if (DVTableEditView* editor = activeEditor())
        editor->toggleQueryView(sender);
}

void DVTableEditContainer::switchToEditDataCounterpart(QObject*)
{
    // Opens the design of the active view's table; from a nested view that is the related table,
    // not the top one.
    if (DVTableEditView* editor = activeEditor())
        DVRecordsDocument::switchToTableDesignView(document_, editor->pureName());
}

// Opens the first form whose content table is the active view's table. With none, one is generated
// and opened under the table's name: "Orders" without a form leads to a form "Orders". If
// generating returns false, nothing is opened.
void DVTableEditContainer::switchToFormCounterpart(bool design)
{
    DVTableEditView* editor = activeEditor();
    if (!editor)
        return;
    const QString table = editor->pureName();
    QString form;
    for (const KTDict& f : DVRecordsDocument::forms(document_).dicts())
        if (f.string(QStringLiteral("Content Table")) == table) {
            form = f.string(QStringLiteral("Name"));
            break;
        }
    if (form.isNull()) {
        if (!DVTabControllerFactory::generateFormWithWindow(window_, table))
            return;
        form = table;
    }
    if (design)
        DVRecordsDocument::switchToFormDesignView(document_, form);
    else
        DVRecordsDocument::switchToFormDataView(document_, form);
}

void DVTableEditContainer::switchToFormDataCounterpart(QObject*) { switchToFormCounterpart(false); }
void DVTableEditContainer::switchToFormDesignCounterpart(QObject*) { switchToFormCounterpart(true); }

// ---- Toolbar -------------------------------------------------------------------------------------

bool DVTableEditContainer::validateToolbarItem(KTToolbarItem* item)
{
    if (!item)
        return false;
    const QString id = item->itemIdentifier();
    DVTableEditView* editor = activeEditor();
    // Index -1, no tab at all, counts as top, which keeps the two link commands off.
    const bool top = tabView_->currentIndex() <= 0;
    const bool selectedRow = editor && editor->tableView() && editor->tableView()->selectionModel()
                             && editor->tableView()->selectionModel()->hasSelection();
    // Identifiers not named below stay enabled. Insert and Uninsert change links, so they need a
    // nested view: at index 1 with no row selected, Insert is on while Uninsert and Delete are
    // off. Add needs rows that were read, not a selection.
    bool enabled = true;
    if (id == QLatin1String("Insert Record"))
        enabled = !top && KTTargetAction::respondsTo(editor, "insertButton");
    else if (id == QLatin1String("Uninsert Record"))
        enabled = !top && selectedRow && KTTargetAction::respondsTo(editor, "uninsertButton");
    else if (id == QLatin1String("Delete Record"))
        enabled = selectedRow && KTTargetAction::respondsTo(editor, "removeButton");
    else if (id == QLatin1String("Add Record"))
        enabled = editor && editor->hasResult();
    else if (id == QLatin1String("Data"))
        enabled = KTTargetAction::respondsTo(dataPanel(), "toggle");
    item->setEnabled(enabled);
    return enabled;
}
