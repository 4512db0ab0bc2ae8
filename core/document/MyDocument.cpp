/*
 * Opens the document's objects in tabs and keeps toolbar, cleanup and refresh in step with the
 * view on show. Most switchTo methods fill a request and pass it to openInTab, which asks the tab
 * manager for a tab, or to openInSelectedTab, which reuses the selected one. Both have the factory
 * make a controller, place its view in the tab item and call documentDidSwitchFromView to clean up
 * the old view and set the toolbar. The tab view's callbacks reach the same hooks when the
 * selection moves. While ignoreTabCleanups_ is set, cleanup, refresh and toolbar changes are
 * skipped.
 */
#include "core/document/MyDocument.h"

#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarDelegate.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/DVTabWindowHost.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVStandardToolbar.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QMessageBox>
#include <functional>

MyDocument::MyDocument(QObject* parent)
    : QObject(parent)
{
}

MyDocument::~MyDocument() = default;

KTDict MyDocument::relationships()
{
    // The new dictionary is stored before it is returned, so later calls hand out the same one
    // until setRelationships or cleanUpView replaces it.
    if (relationships_.isNull())
        relationships_ = KTDict::make();
    return relationships_;
}

void MyDocument::setChanged(bool changed)
{
    const bool was = edited_;
    // The flag is stored before the signal goes out, so a slot that asks isDocumentEdited gets the
    // new value. Setting the same state twice emits once.
    edited_ = changed;
    if (was != changed)
        emit editedChanged(changed);
}

// ---- Tabs: object views opened in tabs, the tab switch, tab navigation ----

namespace {

const QString kStandardToolbar = QStringLiteral("Standard Toolbar");

QWidget* selectedView(const MyDocument& doc)
{
    KTTabView* tabView = doc.tabView();
    KTTabViewItem* item = tabView ? tabView->selectedTabViewItem() : nullptr;
    return item ? item->view() : nullptr;
}

DVIdentifiedView* viewOfController(QObject* controller)
{
    // The controller may be an object with a view of its own or the view itself, so the interface
    // is tried first and the object second. A null controller fails both casts and gives null,
    // which the callers treat as a failed opening.
    if (auto* c = dynamic_cast<DVTabController*>(controller))
        return c->view();
    return qobject_cast<DVIdentifiedView*>(controller);
}

QObject* controllerOfView(QWidget* view)
{
    // A null or plain widget gives null, and a dynamic_cast of null is null again, so callers can
    // chain the two without a check between them.
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    return identified ? identified->controller() : nullptr;
}

bool commandHeld()
{
    // On macOS Qt reports the Command key as ControlModifier.
    return KTEnvironment::modifiers() & Qt::ControlModifier;
}

// The tab holds the view; the controller lives as long as its view does.
void adoptController(QObject* controller, DVIdentifiedView* view)
{
    // A view that is its own controller is left out, since an object cannot be its own parent, and
    // a controller that already has a parent keeps that owner. Otherwise Qt deletes the controller
    // together with the view.
    if (controller && controller != view && !controller->parent())
        controller->setParent(view);
}

// The optional hook that sendExtra calls once the view sits in its tab; a controller without the
// matching interface is passed over silently.
enum class Extra { None, SuperviewDidChange, SetUpSubviews };

void sendExtra(QObject* controller, Extra extra)
{
    if (extra == Extra::SuperviewDidChange) {
        if (auto* c = dynamic_cast<DVTabSuperviewDidChange*>(controller))
            c->superviewDidChange(nullptr);
    } else if (extra == Extra::SetUpSubviews) {
        if (auto* c = dynamic_cast<DVTabSetUpSubviews*>(controller))
            c->setUpSubviews();
    }
}

// The switchTo methods fill the leading fields by position in braces: request, tabName, then
// sometimes fixedType. Four QStrings follow each other here, so reordering them would still
// compile and put the values in the wrong fields.
struct TabOpening {
    DVTabControllerRequest request;
    QString tabName;
    QString fixedType;    // else the view's identifier
    // When set, tabName and the Command key play no part in choosing the tab.
    QString newKind;      // "Table" ...: a new-object tab, forced
    QString icon;
    Extra extra = Extra::None;
    // Decides whether openInTab ends by announcing the view or its controller. refreshView accepts
    // only a DVIdentifiedView, so a separate controller gets its toolbar but no refresh, while
    // announcing the view also refreshes the controller behind it.
    bool switchInWithView = false;
};

// Fills the fields that every request shares; callers add record, url, frame and the like
// afterwards. The window is null while the document has no tab view.
DVTabControllerRequest request(MyDocument& doc, const char* controllerClass, const QString& tabType, const QString& name = {})
{
    DVTabControllerRequest r;
    r.controllerClass = QString::fromLatin1(controllerClass);
    r.tabType = tabType;
    r.name = name;
    r.document = &doc;
    r.database = doc.database();
    r.window = doc.tabWindow();
    return r;
}

void openInTab(MyDocument& doc, const TabOpening& o)
{
    const bool command = commandHeld();
    TBTabManager* manager = doc.tabManager();
    // Leaving before the cleanup below keeps the shown view untouched when there is no manager to
    // open a tab.
    if (!manager)
        return;
    // First half of the switch: the shown view is cleaned up while it is still selected. The null
    // target leaves the toolbar alone, as the new view does not exist yet.
    doc.documentDidSwitchFromView(selectedView(doc), nullptr);
    QObject* controller = DVTabControllerFactory::make(o.request);
    DVIdentifiedView* view = viewOfController(controller);
    if (!view) {
        // Nothing has adopted the controller at this point, so it must be deleted here; deleting
        // null does no harm.
        delete controller;
        return;
    }
    const QString type = o.fixedType.isEmpty() ? view->identifier() : o.fixedType;
    // With newKind "Table" and no name, the manager is asked for a new item of that kind. With the
    // name "People" and an empty newKind, it is asked for the item "People" of this type, and the
    // Command state is passed along.
    TBTabItemIdentifier* ident = o.newKind.isEmpty() ? manager->openItemWithName(o.tabName, type, command)
                                                     : manager->openNewItemHumanType(o.newKind, type);
    ident->setIcon(o.icon.isEmpty() ? QPixmap() : KTImage::named(o.icon));
    adoptController(controller, view);
    ident->item()->setView(view);
    // Sent only after setView, so that the controller is told once its view is in the tab.
    sendExtra(controller, o.extra);
    // Second half of the switch: the old view was cleaned up above, so null is passed for it and
    // no cleanup runs twice.
    doc.documentDidSwitchFromView(nullptr, o.switchInWithView ? static_cast<QObject*>(view) : controller);
}

// Find, users and groups, chooser: the selected tab shows the new view.
void openInSelectedTab(MyDocument& doc, const DVTabControllerRequest& r, const QString& label, const QString& icon,
                       const std::function<void(QObject*)>& afterPlacing = {})
{
    // Command asks for a tab of its own; without a selected tab one has to be added, since there
    // is nothing to show the view in.
    if (commandHeld() || !doc.tabView() || !doc.tabView()->selectedTabViewItem())
        doc.addNewTab();
    // Looked up again because adding a tab can change the selection. It can still be null, for
    // instance when there is no tab bar to add one, and then nothing is made.
    KTTabViewItem* item = doc.tabView() ? doc.tabView()->selectedTabViewItem() : nullptr;
    if (!item)
        return;
    QObject* controller = DVTabControllerFactory::make(r);
    DVIdentifiedView* view = viewOfController(controller);
    if (!view) {
        delete controller;
        return;
    }
    // Must come before setView: the item still holds the old view here, and that is the one to
    // clean up.
    doc.documentDidSwitchFromView(item->view(), controller);
    item->setLabel(label);
    adoptController(controller, view);
    item->setView(view);
    // An empty std::function tests false, so callers without a follow-up step can leave the
    // argument out.
    if (afterPlacing)
        afterPlacing(controller);
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier())) {
        ident->setIcon(KTImage::named(icon));
        ident->refreshTabBar();
    }
}

DVTabWindowHost* windowHost(const MyDocument& doc)
{
    return dynamic_cast<DVTabWindowHost*>(doc.tabWindow());
}

KTDict firstNamed(const KTList& list, const QString& key, const QString& value)
{
    // The comparison is exact, the first match wins when names repeat, and no match gives a null
    // record that callers test with isNull.
    for (const KTDict& record : list.dicts())
        if (record.string(key) == value)
            return record;
    return {};
}

}  // namespace

TBTabManager* MyDocument::tabManager() const { return tabManager_; }
void MyDocument::setTabManager(TBTabManager* manager) { tabManager_ = manager; }
KTTabView* MyDocument::tabView() const { return tabView_; }
void MyDocument::setTabView(KTTabView* tabView) { tabView_ = tabView; }
TBView* MyDocument::tabBar2() const { return tabBar2_; }
void MyDocument::setTabBar2(TBView* tabBar) { tabBar2_ = tabBar; }

QWidget* MyDocument::tabWindow() const
{
    // tabView_ is a QPointer and turns null when the tab view is destroyed, so this check, like
    // the others on it below, also covers a window already torn down.
    return tabView_ ? tabView_->window() : nullptr;
}

void MyDocument::switchToOverview(bool firstTime)
{
    TabOpening o{request(*this, "DVOverview", DVTabType::Overview), QStringLiteral("Overview")};
    o.request.firstTime = firstTime;
    o.icon = QStringLiteral("Overview 16");
    openInTab(*this, o);
}

void MyDocument::switchToSQLView()
{
    // The third value is fixedType: the tab is looked up under "SQL" whatever identifier the view
    // reports.
    TabOpening o{request(*this, "DVSQLView", DVTabType::SQL), QStringLiteral("SQL"), QStringLiteral("SQL")};
    o.icon = QStringLiteral("Command Line 16");
    openInTab(*this, o);
}

void MyDocument::switchToTableDesignView(const QString& name)
{
    TabOpening o{request(*this, "DVTableDesignView", DVTabType::TableDesign, name), name};
    // An empty name means a new object. The form, report and script methods follow the same rule,
    // and the createNew methods rely on it by passing an empty name.
    o.newKind = name.isEmpty() ? QStringLiteral("Table") : QString();
    o.icon = QStringLiteral("Tables small");
    openInTab(*this, o);
}

void MyDocument::switchToTableEditView(const QString& name)
{
    TabOpening o{request(*this, "DVTableEditContainer", DVTabType::TableEdit, name), name};
    o.icon = QStringLiteral("Tables small");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToQueryView(const QString& name)
{
    switchToQueryView(name, false);
}

void MyDocument::switchToQueryViewInForm(const QString& name)
{
    switchToQueryView(name, true);
}

void MyDocument::switchToQueryView(const QString& name, bool inForm)
{
    const KTDict query = firstNamed(queries_, QStringLiteral("Name"), name);
    const QString table = query.string(QStringLiteral("Table Name"));
    // A query can open only if its record exists and its "Table Name" matches a record in tables_.
    // This is checked before the shown view is cleaned up, so a refused query leaves the current
    // tab as it was.
    if (query.isNull() || firstNamed(tables_, QStringLiteral("Name"), table).isNull()) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Invalid Query"),
                                      QMessageBox::NoButton, tabWindow());
        alert->setInformativeText(QStringLiteral("This does not have a valid content table and cannot be opened."));
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the box has to live on the heap and frees itself through
        // WA_DeleteOnClose.
        alert->open();
        return;
    }
    TBTabManager* manager = tabManager();
    if (!manager)
        return;
    documentDidSwitchFromView(selectedView(*this), nullptr);

    QString formName;
    if (inForm) {
        // Say the query reads "People". A form named "Contacts" with that content table is opened
        // as "Contacts". With no such form, one is generated and opened under the table's name,
        // "People". If generating fails, formName stays empty and the table's edit view is used
        // instead.
        formName = firstNamed(forms_, QStringLiteral("Content Table"), table).string(QStringLiteral("Name"));
        if (formName.isEmpty() && DVTabControllerFactory::generateFormWithWindow(tabWindow(), table))
            formName = table;
    }
    const DVTabControllerRequest r = formName.isEmpty()
        ? request(*this, "DVTableEditContainer", DVTabType::TableEdit, table)
        : request(*this, "DVFormDataContainer", DVTabType::FormData, formName);
    QObject* controller = DVTabControllerFactory::make(r);
    DVIdentifiedView* view = viewOfController(controller);
    if (!view) {
        delete controller;
        return;
    }
    // The tab is named after the table, not the query. The last argument is fixed at true, where
    // openInTab passes the state of the Command key.
    TBTabItemIdentifier* ident = manager->openItemWithName(table, view->identifier(), true);
    ident->setIcon(KTImage::named(QStringLiteral("Tables small")));
    adoptController(controller, view);
    ident->item()->setView(view);
    sendExtra(controller, Extra::SuperviewDidChange);
    // The query is applied only now that the view is placed. If the controller has no query view,
    // or that view cannot open saved queries, the table or form is shown without it.
    if (auto* container = dynamic_cast<DVTabQueryView*>(controller))
        if (auto* bar = dynamic_cast<DVSavedQueryOpening*>(container->queryView()))
            bar->programaticallyOpenQuery(query, tabWindow());
    documentDidSwitchFromView(nullptr, controller);
    if (DVTabWindowHost* host = windowHost(*this))
        host->selectModeRow(1);
}

void MyDocument::switchToFormDesignView(const QString& name)
{
    TabOpening o{request(*this, "DVFormDesignController", DVTabType::FormDesign, name), name};
    o.newKind = name.isEmpty() ? QStringLiteral("Form") : QString();
    o.icon = QStringLiteral("Forms small");
    o.extra = Extra::SetUpSubviews;
    openInTab(*this, o);
}

void MyDocument::switchToFormDataView(const QString& name)
{
    TabOpening o{request(*this, "DVFormDataContainer", DVTabType::FormData, name), name};
    o.icon = QStringLiteral("Forms small");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToReportView(const QString& name, QObject*)
{
    // A new report (no name) gets a new record in the list; a name that no report has opens
    // over a fresh record that is not added, so that repeated opens leave the list as it was.
    KTDict record = name.isEmpty() ? KTDict() : firstNamed(reports_, QStringLiteral("Name"), name);
    // The record is null for an empty name as well as for an unknown one, but only the empty name
    // adds to reports_. Opening an unknown "Sales" twice makes two records and leaves the list's
    // length unchanged.
    if (record.isNull()) {
        record = KTDict::make();
        if (name.isEmpty())
            reports_.append(record);
    }
    TabOpening o{request(*this, "DVReportView", DVTabType::Report, name), name};
    o.request.record = record;
    o.newKind = name.isEmpty() ? QStringLiteral("Report") : QString();
    o.icon = QStringLiteral("Reports small");
    openInTab(*this, o);
}

void MyDocument::switchToScriptView(const QString& name)
{
    TabOpening o{request(*this, "KTScriptViewController", DVTabType::ScriptEditor, name), name};
    o.newKind = name.isEmpty() ? QStringLiteral("Script") : QString();
    o.icon = QStringLiteral("Scripts small");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToRelationshipsView()
{
    TabOpening o{request(*this, "DVRelationshipsView", DVTabType::Relationship), QStringLiteral("Relationships"),
                 QStringLiteral("Relationships")};
    o.request.relationships = relationships_;
    o.request.frame = tabView_ ? tabView_->rect() : QRect();
    o.icon = QStringLiteral("Relationships 16");
    o.switchInWithView = true;
    openInTab(*this, o);
}

void MyDocument::switchToBrowserView(const QUrl& url)
{
    // The host serves as both object name and tab name, so two pages of one host ask for the same
    // tab name; the full address travels only in request.url.
    TabOpening o{request(*this, "KTBrowserView", DVTabType::BrowserView, url.host()), url.host()};
    o.request.url = url;
    o.icon = QStringLiteral("Globe");
    openInTab(*this, o);
}

void MyDocument::switchToTView()
{
    TabOpening o{request(*this, "DVSnakeGame", DVTabType::SnakeGame), QStringLiteral("Snake"), QStringLiteral("Snake")};
    o.request.frame = tabView_ ? tabView_->rect() : QRect();
    o.switchInWithView = true;
    openInTab(*this, o);
}

void MyDocument::switchToFindView(const QString& searchText)
{
    openInSelectedTab(*this, request(*this, "DVFind", DVTabType::Find, searchText), searchText, QStringLiteral("Find 16"));
    if (DVTabWindowHost* host = windowHost(*this))
        host->clearModeSelection();
}

void MyDocument::switchToUsersGroups(const QString& name, bool isUser)
{
    DVTabControllerRequest r = request(*this, "DVUsersGroups", DVTabType::UsersGroups, name);
    r.users = users_;
    r.groups = groups_;
    r.record = name.isEmpty() ? KTDict() : firstNamed(users_, QStringLiteral("Name"), name);
    const QString kind = isUser ? QStringLiteral("Users") : QStringLiteral("Groups");
    // The name "admin" with isUser true gives "Users: admin"; an empty name gives just "Users".
    const QString label = name.isEmpty() ? kind : kind + QStringLiteral(": ") + name;
    openInSelectedTab(*this, r, label, QStringLiteral("Users small"), [](QObject* controller) {
        if (auto* c = dynamic_cast<DVTabSetSuperviewTo*>(controller))
            c->setSuperviewTo(nullptr);
    });
    if (DVTabWindowHost* host = windowHost(*this))
        host->clearModeSelection();
}

void MyDocument::switchToChooserView()
{
    DVTabWindowHost* host = windowHost(*this);
    const QString mode = host ? host->myMode() : QString();
    openInSelectedTab(*this, request(*this, "DVChooserView", DVTabType::Chooser), QStringLiteral("%1 Chooser").arg(mode),
                      QStringLiteral("Chooser 16"));
}

void MyDocument::switchToScriptRun(const QString& name)
{
    DVTabControllerFactory::runScriptNamed(name, tabWindow());
}

void MyDocument::createNewTable(QObject*) { switchToTableDesignView(QString()); }
void MyDocument::createNewForm(QObject*) { switchToFormDesignView(QString()); }
void MyDocument::createNewReport(QObject*) { switchToReportView(QString()); }
void MyDocument::createNewScript(QObject*) { switchToScriptView(QString()); }

void MyDocument::documentDidSwitchFromView(QObject* from, QObject* to)
{
    // A plain flag, not a counter: one call with false ends the suppression, however many calls
    // with true came before it.
    if (ignoreTabCleanups_)
        return;
    if (auto* view = qobject_cast<QWidget*>(from))
        cleanUpView(view);
    // Either side may be null, which lets openInTab report a switch in two halves. A null target
    // means cleanup only.
    if (to) {
        refreshToolbar(to);
        refreshView(to);
    }
}

void MyDocument::ignoreTabCleanupsAndRefereshes(bool ignore)
{
    ignoreTabCleanups_ = ignore;
}

void MyDocument::cleanUpView(QWidget* view)
{
    if (ignoreTabCleanups_)
        return;
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    QObject* controller = identified ? identified->controller() : nullptr;
    if (!controller)
        return;
    auto* archiving = dynamic_cast<DVTabCleanUpAndArchive*>(controller);
    // A relationships view hands back its contents, which become the document's relationships;
    // this test comes first so that such a controller is archived rather than just cleaned up. Any
    // other controller gets a plain cleanUp if it has one.
    if (identified->identifier() == DVTabType::Relationship && archiving) {
        KTDict fresh = KTDict::make();
        fresh.addEntries(archiving->cleanUpAndArchive());
        relationships_ = fresh;
    } else if (auto* c = dynamic_cast<DVTabCleanUp*>(controller)) {
        c->cleanUp();
    }
}

void MyDocument::refreshView(QObject* view)
{
    if (ignoreTabCleanups_)
        return;
    if (auto* c = dynamic_cast<DVTabRefresh*>(controllerOfView(qobject_cast<DVIdentifiedView*>(view))))
        c->refresh();
}

void MyDocument::refreshToolbar(QObject* target)
{
    if (ignoreTabCleanups_)
        return;
    DVTabWindowHost* host = windowHost(*this);
    if (!host)
        return;
    QWidget* view = nullptr;
    // The target may be a controller, a tab item or a view, since callers pass all three. Whatever
    // yields no view ends up with the standard toolbar.
    if (auto* controller = dynamic_cast<DVTabController*>(target))
        view = controller->view();
    else if (auto* item = qobject_cast<KTTabViewItem*>(target))
        view = item->view();
    else
        view = qobject_cast<QWidget*>(target);
    KTToolbar* previous = host->windowToolbar();
    // A toolbar the user has hidden stays hidden when it is replaced; with none before, the new
    // one is shown.
    const bool visible = previous ? previous->isVisible() : true;
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    auto* delegate = dynamic_cast<KTToolbarDelegate*>(identified ? identified->controller() : nullptr);
    if (delegate) {
        auto* toolbar = new KTToolbar(identified->identifier() + QStringLiteral(" Toolbar"));
        toolbar->setDelegate(delegate);
        toolbar->setAllowsUserCustomization(true);
        toolbar->setAutosavesConfiguration(true);
        toolbar->setShowsBaselineSeparator(host->isTabBarHidden());
        toolbar->setVisible(visible);
        host->setWindowToolbar(toolbar);
        return;
    }
    // A standard toolbar already in place is kept, so moving between views without a toolbar
    // delegate builds nothing new.
    if (previous && previous->identifier() == kStandardToolbar)
        return;
    auto* standard = new DVStandardToolbar(this);
    standard->toolbar()->setVisible(visible);
    host->setWindowToolbar(standard->toolbar());
}

void MyDocument::tabViewWillSelect(KTTabView* tabView, KTTabViewItem* item)
{
    if (ignoreTabCleanups_)
        return;
    // The selection has not moved yet, so selectedTabViewItem is still the tab being left. Only
    // cleanUp is called on it; the archiving in cleanUpView belongs to a closing tab or a switch
    // made through documentDidSwitchFromView.
    KTTabViewItem* old = tabView ? tabView->selectedTabViewItem() : nullptr;
    if (auto* c = dynamic_cast<DVTabCleanUp*>(controllerOfView(old ? old->view() : nullptr)))
        c->cleanUp();
    if (auto* c = dynamic_cast<DVTabRefresh*>(controllerOfView(item ? item->view() : nullptr)))
        c->refresh();
}

void MyDocument::tabViewDidSelect(KTTabView*, KTTabViewItem* item)
{
    if (ignoreTabCleanups_)
        return;
    refreshToolbar(item);
}

void MyDocument::tabViewDidClose(KTTabView*, KTTabViewItem* item)
{
    if (ignoreTabCleanups_ || !item)
        return;
    cleanUpView(item->view());
}

KTTabViewItem* MyDocument::tabViewItemWithController(const QObject* controller) const
{
    // A null controller must be refused here: controllerOfView gives null for a plain view, so the
    // loop would otherwise match the first tab without a controller.
    if (!tabView_ || !controller)
        return nullptr;
    for (KTTabViewItem* item : tabView_->tabViewItems())
        if (controllerOfView(item->view()) == controller)
            return item;
    return nullptr;
}

KTDict MyDocument::dictionaryForName(const QString& name, const QString& type)
{
    const QString kind = TBTabManager::objectKindForTabType(type);
    KTList list;
    if (kind == DVTableItemType)
        list = tables_;
    else if (kind == DVQueryItemType)
        list = queries_;
    else if (kind == DVFormItemType)
        list = forms_;
    else if (kind == DVReportItemType)
        list = reports_;
    else if (kind == DVScriptItemType)
        list = scripts_;
    else
        return {};
    return firstNamed(list, QStringLiteral("Name"), name);
}

QPixmap MyDocument::smallImageForType(const QString& kind)
{
    static const std::pair<const char*, const char*> images[] = {
        {"Overview", "Overview 16"}, {"Table", "Tables small"}, {"Quer", "Queries small"},
        {"Form", "Forms small"}, {"Report", "Reports small"}, {"Script", "Scripts small"},
        {"Browser", "Globe"}, {"Relationship", "Relationships 16"}};
    // The first matching prefix wins. "Quer" covers both "Query" and "Queries", and "tables"
    // matches "Table" because case is ignored. SQL is compared whole below, so a longer word that
    // starts with it gets an empty pixmap.
    for (const auto& [prefix, image] : images)
        if (kind.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return KTImage::named(QString::fromLatin1(image));
    if (kind.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0)
        return KTImage::named(QStringLiteral("Command Line 16"));
    return {};
}

void MyDocument::addNewTab(QObject*)
{
    if (tabBar2_)
        tabBar2_->addButton(nullptr);
}

void MyDocument::closeTab(QObject*)
{
    KTTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    if (auto* ident = item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr)
        ident->close();
}

void MyDocument::closeTabButton(QObject* sender)
{
    RNBlockAnimator::doDisableSlowSpeed();
    closeTab(sender);
}

void MyDocument::previousTab(QObject*)
{
    if (tabView_)
        tabView_->selectPreviousTabViewItem();
}

void MyDocument::nextTab(QObject*)
{
    if (tabView_)
        tabView_->selectNextTabViewItem();
}

bool MyDocument::validateUserInterfaceItem(const QString& action) const
{
    KTTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    // -1 stands for no tab view. The test index >= 0 below then stops before tabView_ is
    // dereferenced.
    const int index = tabView_ ? tabView_->indexOfTabViewItem(item) : -1;
    if (action == QLatin1String("closeTabButton:")) {
        auto* ident = item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr;
        return !(ident && !ident->canClose());
    }
    if (action == QLatin1String("previousTab:"))
        return index > 0;
    // With three tabs, index 1 gives 2 < 3 and allows the move; index 2 gives 3 < 3 and refuses
    // it. There is no wrap from the last tab to the first.
    if (action == QLatin1String("nextTab:"))
        return index >= 0 && index + 1 < tabView_->numberOfTabViewItems();
    return true;
}

bool MyDocument::respondsToFindPanelAction() const
{
    return dynamic_cast<DVTabFindPanelAction*>(controllerOfView(selectedView(*this)));
}

void MyDocument::performFileFindPanelAction(QObject* sender)
{
    // The controller is looked up afresh rather than remembered from respondsToFindPanelAction, as
    // the selection may have changed in between.
    if (auto* c = dynamic_cast<DVTabFindPanelAction*>(controllerOfView(selectedView(*this))))
        c->performFileFindPanelAction(sender);
}

void MyDocument::runPageLayout(QObject*)
{
    QWidget* view = selectedView(*this);
    if (DVNSIdentifiedView::identifier(view) != DVTabType::Report)
        return;
    if (auto* c = dynamic_cast<DVTabPageLayout*>(controllerOfView(view)))
        c->startPageLayoutSheet();
}
