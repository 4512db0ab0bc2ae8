#pragma once
// The document: the object lists of one open Kelto document and its database.
//
// A document is never edited in place. While it is open the program works on a private working
// copy in the user's private working folder (KTFileSystem::privateFolder(), closed to other
// users): a single database file for a new document, a copy of the whole package for an opened
// one. Its name begins with the id of the process, so that the next start removes what a killed
// run left. Every save writes a complete package from the working copy and the
// object lists:
//   "MainDatabase"       the SQLite database (copied with SQLite's backup API),
//   "Objects"            a keyed archive with "Version", "Tables", "Queries", "Forms",
//                        "Reports", "Scripts", "Relationships", and, when the document has
//                        them, "Users", "Groups", "Backups",
//   "Contents/PkgInfo"   a copy of the resource "PkgInfoTemplate".
// Closing deletes the working copy that this document made.

#include "core/data/KTDocumentRights.h"
#include "core/data/KTLoginRules.h"
#include "document/KTObjectLedger.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTDict.h"
#include <optional>
#include "platform/KTDocumentBase.h"
#include "platform/KTTabView.h"
#include "shell/sourcelist/KTSourceListDocument.h"
#include "shell/tabs/TBTabDocument.h"
#include "shell/window/DVSplitViewDelegate.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPixmap>
#include <QProgressBar>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class KTDatabase;
class KTTabViewItem;
class TBTabManager;
class TBView;
class KTDBMediaCache;
class DVLogin;
class DVBottomButton;
class DVModeTableModel;
class DVFastAccessWindow;
class SourceListTableView;
class DVDocumentWindow;
class DVSplitView;
class KTBottomPopUpButtonUnhidden;
class KTNewSourceList;
class KTNewSourceListRootGroup;
class QMenu;
class QAbstractButton;
class QDialog;
class QProgressBar;
class QMessageBox;
class KTTableGate;

class MyDocument : public KTDocumentBase,
                   public TBTabDocument,
                   public KTTabViewDelegate,
                   public KTSourceListDocument,
                   public KTSourceListClickReceiver,
                   public DVSplitViewDelegate,
                   public KTDocumentServices,
                   public KTDocumentRights {
    Q_OBJECT
public:
    // The first step of opening a saved document; readFromPath() follows.
    explicit MyDocument(QObject* parent = nullptr);
    // A new, untitled document: a fresh working database with the internal tables. Nothing
    // (and error) when the working database cannot be made.
    static MyDocument* initWithType(const QString& type, QString* error = nullptr);
    ~MyDocument() override;

    // Object lists, shared by reference with every subsystem that asks for them.
    KTList tables() const override { return tables_; }
    KTList queries() const override { return queries_; }
    KTList forms() const override { return forms_; }
    KTList reports() const override { return reports_; }
    KTList scripts() const override { return scripts_; }
    // Created empty on first use when the document has none.
    KTDict relationships() override;
    void setRelationships(const KTDict& relationships) override { relationships_ = relationships; }
    bool commitRelationships(const KTDict& relationships) override;
    KTList users() const override { return users_; }
    KTList groups() const override { return groups_; }
    KTList backups() const { return backups_; }
    void setUsers(const KTList& users) { users_ = users; }
    void setGroups(const KTList& groups) { groups_ = groups; }
    void setBackups(const KTList& backups) { backups_ = backups; }
    KTDict databaseInfo() const { return databaseInfo_; }

    // The source list's accessors, by the keys of its headings.
    KTList source_tables() const { return tables_; }
    KTList source_queries() const { return queries_; }
    KTList source_forms() const { return forms_; }
    KTList source_reports() const { return reports_; }
    KTList source_scripts() const { return scripts_; }
    KTList source_groups() const { return sourceGroups_; }

    KTDatabase* database() const override { return database_; }
    KTDocumentBase* documentBase() override { return this; }
    QWidget* mainWindow() const override;
    void setDatabase(KTDatabase* database) { database_ = database; }
    // Always nothing: the media cache belongs to the document alone.
    KTDBMediaCache* mediaCache() const override { return nullptr; }
    // The working database file, and the working copy (file or folder) this document made.
    QString path() const { return path_; }
    QString workingCopy() const { return workingCopy_; }

    // "Overview", "Tables", "Queries", "Forms", "Reports", "Scripts".
    QStringList modeList() const { return modeList_; }

    // YES marks the document edited, NO marks it clean.
    void setChanged(bool changed) override;

    // Login and security. The current login is handed only to the document's own objects (the
    // document, its window and what it holds, its tab controllers); any other caller gets a
    // login that allows nothing.
    std::shared_ptr<DVLogin> getLoginWithAuth(const QObject* caller) const override;
    void login(std::shared_ptr<DVLogin> login) override;
    // True while the login window is up and no one has logged in yet: the document window stays
    // hidden, and showing the document shows the login window.
    bool awaitingLogin() const { return awaitingLogin_ && loginWindow_; }
    // Rights: with the unrestricted login or an administrator's, everything. Otherwise an object's
    // own switch in the user's "Permissions" decides when it has one ("Form/Invoice/data/Read",
    // the design rights "Read", "Write" (renames) and "Delete"); without one, the kind's section in
    // the user's "ClassDefaultPermissions" does; creating needs the section; administering needs
    // an administrator. Nothing while the login window waits.
    bool mayPerform(Right right, const QString& kind = QString(), const QString& name = QString()) const override;
    bool checkRight(Right right, const QString& kind = QString(), const QString& name = QString()) override;
    // The rules of the current login as a value (those mayPerform() answers by); the gate under
    // the database holds a copy, which publishRules() brings up to date.
    KTLoginRules loginRules() const;
    void publishRules();
    // The "Not Allowed" message on the document's window; with once, not while another such
    // message is up.
    void tellRefused(Right right, const QString& kind = QString(), const QString& name = QString(), bool once = false);
    void showWindows() override;
    int securityLevel() const override { return securityLevel_; }
    bool setSecurityLevel(int level) override;
    bool levelSet() const { return securityLevel_ != 0; }
    bool loginIsAdmin() const override;
    bool hasMasterPassword() const override { return !masterPassword_.isEmpty(); }
    bool checkMasterPassword(const QString& typed) const override;
    bool setMasterPassword(const QString& password) override;
    // The security-level and master-password sheets (an administrator's login only).
    virtual void security();
    virtual void masterPassword();
    // True while the doors of the master login cover the window.
    bool awaitingMasterLogin() const;

    // Package reading and writing.
    bool readFromPath(const QString& path, const QString& type, QString* error) override;
    bool writeToPath(const QString& path, const QString& type, SaveOperation operation, QString* error) override;
    using KTDocumentBase::saveToPath;
    // Reads an "Objects" archive into the lists. Answers NO when the file cannot be read or
    // does not decode (then nothing changes and error tells why); missing says the file is
    // absent, which opens with empty lists.
    // progress, when given, hears how far the archive's read is and may stop it.
    bool loadFromPath(const QString& objectsPath, const QString& type, QString* error = nullptr, bool* missing = nullptr,
                      const KTKeyedArchive::Progress& progress = {});
    // The "Objects" archive of the lists; empty bytes (and error) when a record cannot be archived.
    QByteArray saveToPath(const QString& path, const QString& type, QString* error = nullptr);
    // Writes a complete package at packagePath.
    bool writeToFilePathThing(const QString& packagePath, QString* error = nullptr);
    virtual bool saveDatabase();
    QString windowNibName() const { return QStringLiteral("MyDocument"); }

    void close() override;
    bool revertToSaved(QString* error) override;
    // The tabs' own work not yet in the document (a design not committed, a form's canvas, a
    // report's text, a new user) is stored as for a change made elsewhere (cleanUpAll()); a
    // design whose commit was refused stays unstored, and is said.
    QStringList storeWorkUnderWay() override;
    bool holdsWorkUnderWay() const override;
    void makeWindowControllers() override;
    QString fileExtension() const override { return QStringLiteral("kelto"); }
    QString fileTypeDescription() const override { return QStringLiteral("Kelto documents"); }

    // ---- Object notices, renames and deletes --------------------------------------------------------------
    // The controller of every tab whose view is a DVIdentifiedView, in tab order.
    QList<QObject*> tabControllers() const override;

    // Every tab's pending edits reach the object lists, as when the tab is left or the document
    // is saved.
    void cleanUpAll() override;
    void beginChangeElsewhere() override { ++changesElsewhere_; }
    void endChangeElsewhere() override { changesElsewhere_ = changesElsewhere_ > 0 ? changesElsewhere_ - 1 : 0; }
    void refreshAll() override;
    // A rename (plural kind) reaches every tab that answers it except the sender's.
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName, QObject* sender) override;
    bool renameObject(const QString& kind, const KTDict& record, const QString& newName, QObject* sender,
                      QString* error = nullptr) override;
    bool addObject(const QString& kind, const KTDict& record, QString* error = nullptr) override;
    bool replaceObject(const QString& kind, const KTDict& existing, const KTDict& record, QString* error = nullptr) override;
    bool withdrawObject(const QString& kind, const KTDict& record) override;
    // Compares the object lists with what the login last allowed them to hold, and takes back
    // what it had no right to (the "Not Allowed" message says so once). Runs whenever the
    // document is marked changed and before the lists are archived.
    void reconcileObjects();
    // A delete (singular kind) reaches every tab that answers it.
    void itemDidDelete(const QString& kind, const QString& name) override;

    // The confirmation alert ("Delete" / "Cancel"); YES only for "Delete".
    bool runRemoveAlert(const QString& name, const QString& kindWord);
    // NO (with the "Please close all non-overview tabs" sheet) while the object's own tab is open
    // together with any tab other than an Overview or a blank tab.
    bool runCloseCheck(QObject* ownTab, const QString& kindWord);
    Q_INVOKABLE bool removeQueryNamed(const QString& name) override;
    Q_INVOKABLE bool removeFormNamed(const QString& name) override;
    Q_INVOKABLE bool removeReportNamed(const QString& name) override;
    Q_INVOKABLE bool removeUserNamed(const QString& name) override;
    void tableWasDropped(const QString& name) override;
    bool allowsAddingQueries() const { return false; }
    void add_query() override {}
    // Cleans the database (VACUUM) after asking on the document window; marks the document
    // changed only when the command succeeded.
    virtual void vacuuuuuum();
    // Opens the register-for-recovery sheet on the document's window.
    void registerForRecovery();
    bool runVacuum();
    // Import…: an open panel for a CSV or TSV file, then the import sheet on the window.
    virtual void import();
    // File > Export…: the export sheet for a table (or a report) of this document.
    virtual void exportDocument();

    // The progress sheet shown while a downloaded template is inserted.
    void setIsLoadingTemplate(bool loading) override { isLoadingTemplate_ = loading; }
    bool isLoadingTemplate() const override { return isLoadingTemplate_; }
    void nibDidLoadWindow();
    void setTemplatedProgress(double progress) override;
    void templateHasLoaded() override;
    void closeTemplateLoadSheet() override;
    QAbstractButton* downloaderRequestsCancelButton() const override;
    QProgressBar* templateProgressBar() const override;


    // The internal tables of every new database.
    static const char* const kCreateTablesSQL;
    static const char* const kCreateSearchIndexSQL;


    // ---- Tabs: object views opened in tabs, the tab switch, tab navigation ----
    // The window's tab manager, tab view and tab bar (not owned).
    TBTabManager* tabManager() const override;
    void setTabManager(TBTabManager* manager);
    KTTabView* tabView() const;
    void setTabView(KTTabView* tabView);
    TBView* tabBar2() const;
    void setTabBar2(TBView* tabBar);
    // The window that shows the tabs, and its hooks when it answers DVTabWindowHost.
    QWidget* tabWindow() const;

    Q_INVOKABLE void switchToOverview(bool firstTime = false) override;
    // The toolbar's "Template…": the template panel, adding to the current document.
    Q_INVOKABLE void importTemplate();
    void switchToSQLView() override;
    // The SQL command sheet: one statement run without anything shown back.
    void openSQLCommandSheet();
    void switchToTableDesignView(const QString& name) override;
    void switchToTableEditView(const QString& name) override;
    void switchToQueryView(const QString& name) override;
    void switchToQueryViewInForm(const QString& name) override;
    void switchToQueryView(const QString& name, bool inForm) override;
    void switchToFormDesignView(const QString& name) override;
    void switchToFormDataView(const QString& name) override;
    void switchToReportView(const QString& name, QObject* auth = nullptr) override;
    void switchToScriptView(const QString& name) override;
    void switchToRelationshipsView() override;
    void switchToBrowserView(const QUrl& url) override;
    void switchToTView() override;
    // The program's help pages under the drifting sky, in a tab named "Help".
    void switchToHelpView();
    void switchToFindView(const QString& searchText) override;
    void switchToUsersGroups(const QString& name, bool isUser) override;
    void switchToChooserView() override;
    // The View menu's "Object Chooser": the chooser of the kind chosen in the source list, in a
    // new tab when Ctrl is held. Enabled only for a kind the chooser lists.
    void switchToChooserViewButton(QObject* sender = nullptr);
    void switchToScriptRun(const QString& name) override;
    void createNewTable(QObject* sender = nullptr) override;
    void createNewForm(QObject* sender = nullptr) override;
    void createNewReport(QObject* sender = nullptr) override;
    void createNewScript(QObject* sender = nullptr) override;

    void documentDidSwitchFromView(QObject* from, QObject* to) override;
    void ignoreTabCleanupsAndRefereshes(bool ignore) override;
    bool ignoresTabCleanupsAndRefereshes() const { return ignoreTabCleanups_; }
    void cleanUpView(QWidget* view) override;
    void refreshView(QObject* view) override;
    void refreshToolbar(QObject* target);
    void tabViewWillSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidClose(KTTabView* tabView, KTTabViewItem* item) override;
    KTTabViewItem* tabViewItemWithController(const QObject* controller) const override;
    KTDict dictionaryForName(const QString& name, const QString& type) override;
    static QPixmap smallImageForType(const QString& kind);
    virtual void addNewTab(QObject* sender = nullptr);
    void closeTab(QObject* sender = nullptr);
    virtual void closeTabButton(QObject* sender = nullptr);
    virtual void previousTab(QObject* sender = nullptr);
    virtual void nextTab(QObject* sender = nullptr);
    // For the actions "closeTabButton:", "previousTab:", "nextTab:", "runPageLayout:" (a report
    // tab shown), "print:" (the shown tab prints) and "switchToChooserViewButton:" (the source
    // list has chosen a kind the chooser lists); YES for every other.
    bool validateUserInterfaceItem(const QString& action) const;
    // Prints the shown tab's view, when it prints.
    void printShownView();
    // YES while the shown tab's controller takes the find commands.
    bool respondsToFindPanelAction() const;
    // The find command of the sending item (its tag) goes to the shown tab's controller.
    void performFileFindPanelAction(QObject* sender);
    // YES while the shown tab's controller takes the find commands and the sender's command
    // would do something there.
    bool validateFileFindPanelAction(QObject* sender) const;
    virtual void runPageLayout(QObject* sender = nullptr);

    // ---- The document window: set-up and layout, source-list actions, bottom bar ----
    // Builds the document window's layout ("MyDocument") and assembles it.
    DVDocumentWindow* loadDocumentWindow();
    void windowControllerDidLoadNib(DVDocumentWindow* window);
    void didLoadNib();
    DVDocumentWindow* window() const;
    KTNewSourceList* sourceList() const override { return source_; }
    // The mode table of the layout: its selected row is the kind of the shown tab.
    SourceListTableView* modeTable() const { return modeTable_; }
    void reloadModeTable();
    // The fast-access sheet over the objects of the mode table's selected kind; its window is
    // made on first use and kept for the document's life.
    void openFastObjectAccessWindow(QObject* sender = nullptr) override;
    DVFastAccessWindow* fastAccessWindow() const;
    DVSplitView* splitView() const { return splitView_; }
    QWidget* buttonContainer() const { return buttonContainer_; }
    QWidget* tabBarParentView() const { return tabBarParentView_; }
    QWidget* tabAreaView() const { return tabView_; }
    QMenu* addMenu() const;
    DVBottomButton* bottomButton(int index) const;  // 0 add, 1 remove, 2 design, 3 edit
    QList<KTNewSourceListRootGroup*> sourceListRootGroups() override;
    KTList sourceListArrayForKey(const QString& key, bool* answered) override;
    KTList sourceListArrayForItemTypeName(const QString& type) override;
    bool isSourceListHidden() const { return sourceListHidden_; }
    bool isTabBarHidden() const { return tabBarHidden_; }
    bool loginWindowShown() const { return loginWindowShown_; }
    // Who makes the login window (the users subsystem); given the document and its users.
    static void setLoginWindowFactory(std::function<QWidget*(MyDocument*, const KTList&)> factory);

    // Split view limits and layout.
    double splitViewConstrainMinCoordinate(DVSplitView* split, double proposed, int divider) override;
    double splitViewConstrainMaxCoordinate(DVSplitView* split, double proposed, int divider) override;
    QList<QRectF> splitViewResizeSubviews(DVSplitView* split, const QSizeF& oldSize) override;
    QRectF splitViewAdditionalEffectiveRectOfDivider(DVSplitView* split, int divider) override;
    // The pane frames for a split view of size s with panes left and right and divider d.
    static QList<QRectF> resizedPanes(const QSizeF& s, QRectF left, QRectF right, double d);

    // The mode table's rows ("Overview", "Tables" ...) and their images.
    int numberOfRowsInTableView() const { return 6; }
    QVariant tableViewObjectValue(const QString& column, int row) const;
    double yValueForBlankInfoView() const;

    // Source-list clicks and the bottom bar.
    void outlineDidSelectRow(int row, const QString& type) override;
    void outlineDidDoubleClickOnRow(int row, const QString& type) override;
    void refreshButtonBar();
    Q_INVOKABLE QString myMode() const;
    QString selectedSourceListTitle() const;

public slots:
    virtual void toggleSourceList();
    void hideSourceList();
    void showSourceList();
    virtual void toggleTabBar(QObject* sender = nullptr);
    void showTabBar();
    void hideTabBar();
    void addButton(QObject* sender = nullptr);
    void removeButton(QObject* sender = nullptr);
    void designButton(QObject* sender = nullptr);
    void editButton(QObject* sender = nullptr);
    void controlTextDidChange(QObject* field);
    void searchFieldWillBecomeFirstResponder(QObject* field);
    void quickSearch(QObject* sender = nullptr);

protected:
    // Runs a document operation by name with an object name (and a flag for the two that take
    // one); false when the document has no such operation.
    virtual bool performObjectOperation(const QByteArray& operation, const QString& name, bool flag = false);
    // Slides a bottom-bar button in or out as part of the running block.
    void slideBottomButton(DVBottomButton* button, bool in);

private:
    // A tab as Revert to Saved closes it and opens it again: its tab type and name.
    struct ReopenedTab {
        QString type;
        QString name;
        bool selected = false;
    };
    QList<ReopenedTab> closeTabsForRevert();
    void reopenTabsAfterRevert(const QList<ReopenedTab>& tabs);
    // A table's SQL table is gone: its design, relationship lines and source-list row follow,
    // every tab hears of the delete and is refreshed, the document is marked changed.
    void forgetTable(const QString& name);
    void buildHeadings();
    void fillAddMenu();
    void installSplitView();
    void installStandardToolbar();
    QPointer<DVDocumentWindow> window_;
    KTNewSourceList* source_ = nullptr;
    SourceListTableView* modeTable_ = nullptr;
    DVModeTableModel* modeTableModel_ = nullptr;
    QPointer<DVFastAccessWindow> fastAccessWindow_;
    QWidget* buttonContainer_ = nullptr;
    DVBottomButton* bottomButtons_[4] = {nullptr, nullptr, nullptr, nullptr};
    KTBottomPopUpButtonUnhidden* sourceListAddButton_ = nullptr;
    QWidget* tabBarParentView_ = nullptr;
    QWidget* tabArea_ = nullptr;
    QWidget* topLineView_ = nullptr;
    DVSplitView* splitView_ = nullptr;
    std::vector<std::shared_ptr<KTNewSourceListRootGroup>> sourceListRootGroups_;
    bool sourceListHidden_ = false;
    bool tabBarHidden_ = false;
    bool loginWindowShown_ = false;
    bool awaitingLogin_ = false;
    bool placedOnScreen_ = false;  // the window was placed whole on the screen when it first showed
    QPointer<QWidget> searchMenuWindow_;
    QPointer<QWidget> loginWindow_;

protected:
    // The source list's part of a delete: the row of a record and the selected row.
    int sourceListRowForRecord(const KTDict& record) const;
    bool removeRecord(KTList list, const QString& name, const QString& ownTabType, const QString& kindWord,
                      const QString& notice, bool table);
    void afterRemoval(int row, int selected);
    // cleanUpAll() but for the tab whose view is `except` (the tab of an object being deleted).
    // With `saving`, each tab stores its work for a save (DVTabSaveWork; else as when it is
    // left); else as for a change made elsewhere (DVTabStoreWork).
    void cleanUpTabs(const QWidget* except, bool saving = false);

    int changesElsewhere_ = 0;
    KTList tables_ = KTList::make();
    KTList queries_ = KTList::make();
    KTList forms_ = KTList::make();
    KTList reports_ = KTList::make();
    KTList scripts_ = KTList::make();
    KTDict relationships_;
    KTList users_ = KTList::make();
    KTList groups_;
    KTList backups_ = KTList::make();
    KTList sourceGroups_;
    KTDict databaseInfo_;
    KTDatabase* database_ = nullptr;
    bool isLoadingTemplate_ = false;
    QPointer<QDialog> templateSheet_;
    QPointer<QProgressBar> templateProgress_;
    QPointer<QAbstractButton> templateCancel_;

    // Tabs.
    QPointer<TBTabManager> tabManager_;
    QPointer<KTTabView> tabView_;
    QPointer<TBView> tabBar2_;
    bool ignoreTabCleanups_ = false;
    // The last Save left a tab's refused work out of what it wrote.
    bool unstoredAtSave_ = false;

private:
    // Reached by name through the meta-object (the bottom bar's remove button); the object
    // chooser removes tables and scripts with its own sheet.
    Q_INVOKABLE bool removeTableNamed(const QString& name) override;
    Q_INVOKABLE bool removeScriptNamed(const QString& name) override;
    struct WorkingCopy;
    bool openWorkingDatabase(const QString& databasePath, QString* error);
    void releaseWorkingCopy();
    static QString workingCopyName();
    // The name of the first script whose text passes the bound of a script's text; a null text
    // when none does.
    static QString oversizedScript(const KTList& scripts);
    static bool isOwnWorkingCopy(const QString& path);

    QString path_;
    QString workingCopy_;
    std::unique_ptr<KTDatabase> ownedDatabase_;
    std::unique_ptr<KTDBMediaCache> mediaCache_;
    // The database (its connection closed) and its media cache once the document has closed:
    // they go once both the document and its window have gone, for the window's views and the
    // document's readers may still have a turn meanwhile (a redisplay already posted, a sheet
    // that ends, a paint while another document's closing effect runs) and then read nothing.
    std::shared_ptr<KTDatabase> closedDatabase_;
    std::shared_ptr<KTDBMediaCache> closedMediaCache_;
    std::shared_ptr<DVLogin> login_;
    QStringList modeList_;
    // The rules of the logged-in user, built once from the user's switches and kept until a
    // change: a right is asked at every key press, and a record may hold any number of switches.
    // Every edit of a record marks the document changed (setChanged), which lets them go; so do a
    // new login, other sections, and a switch dictionary put in place of another or grown.
    struct UserRulesMemo {
        const DVLogin* login = nullptr;
        QHash<QString, bool> sections;
        const void* permissionsRecord = nullptr;
        int permissionsCount = 0;
        KTLoginRules rules;
    };
    mutable std::optional<UserRulesMemo> userRules_;
    int securityLevel_ = 0;
    QString masterPassword_;  // a digest, or empty
    QPointer<QObject> masterLogin_;
    // True from the moment the master login is made until its password was typed.
    bool masterLoginPending_ = false;
    // The gate under the working database, and the refusal it shows.
    KTTableGate* gate_ = nullptr;
    QPointer<QMessageBox> refusalAlert_;
    // Hands the gate of the working database this document's rules and refusal notices.
    void guardDatabase();
    // The users renamed when the document was read (their names were taken), said once.
    QString renamedUsersNotice_;
    void tellRenamedUsers();
    // What the lists held when the login last allowed them (see reconcileObjects()).
    KTObjectLedger ledger_;
    bool reconciling_ = false;
    QList<KTObjectLedger::Kind> ledgerKinds() const;
    void noteObjects();
    // The list of a kind (plural or singular), and its singular.
    KTList listOfKind(const QString& kind, QString* singular = nullptr) const;
    // The users' and groups' switches of an object follow it to its new name.
    void carryPermissions(const QString& singular, const QString& oldName, const QString& newName);
    // A table's part of a rename: its stored table, design, lines and the objects that name it.
    bool renameTable(const KTDict& record, const QString& newName, QString* error);
};
