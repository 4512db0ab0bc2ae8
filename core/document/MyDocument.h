#pragma once
// The document: the object lists of one open Kelto document and its database.

#include "platform/KTDict.h"
#include "platform/KTTabView.h"
#include "shell/tabs/TBTabDocument.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

class KTDatabase;
class KTTabViewItem;
class TBTabManager;
class TBView;

class MyDocument : public QObject, public TBTabDocument, public KTTabViewDelegate {
    Q_OBJECT
public:
    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // Object lists, shared by reference with every subsystem that asks for them.
    KTList tables() const { return tables_; }
    KTList queries() const { return queries_; }
    KTList forms() const { return forms_; }
    KTList reports() const { return reports_; }
    KTList scripts() const { return scripts_; }
    // Created empty on first use when the document has none.
    KTDict relationships();
    void setRelationships(const KTDict& relationships) { relationships_ = relationships; }
    KTList users() const { return users_; }
    KTList groups() const { return groups_; }
    KTList backups() const { return backups_; }
    void setUsers(const KTList& users) { users_ = users; }
    void setGroups(const KTList& groups) { groups_ = groups; }
    void setBackups(const KTList& backups) { backups_ = backups; }

    KTDatabase* database() const { return database_; }
    void setDatabase(KTDatabase* database) { database_ = database; }

    // YES marks the document edited, NO marks it clean.
    void setChanged(bool changed);
    bool isDocumentEdited() const { return edited_; }

    // ---- Tabs: object views opened in tabs, the tab switch, tab navigation ----
    // The window's tab manager, tab view and tab bar (not owned).
    TBTabManager* tabManager() const;
    void setTabManager(TBTabManager* manager);
    KTTabView* tabView() const;
    void setTabView(KTTabView* tabView);
    TBView* tabBar2() const;
    void setTabBar2(TBView* tabBar);
    // The window that shows the tabs, and its hooks when it answers DVTabWindowHost.
    QWidget* tabWindow() const;

    void switchToOverview(bool firstTime = false);
    void switchToSQLView();
    void switchToTableDesignView(const QString& name);
    void switchToTableEditView(const QString& name);
    void switchToQueryView(const QString& name);
    void switchToQueryViewInForm(const QString& name);
    void switchToQueryView(const QString& name, bool inForm);
    void switchToFormDesignView(const QString& name);
    void switchToFormDataView(const QString& name);
    void switchToReportView(const QString& name, QObject* auth = nullptr);
    void switchToScriptView(const QString& name);
    void switchToRelationshipsView();
    void switchToBrowserView(const QUrl& url);
    void switchToTView();
    void switchToFindView(const QString& searchText);
    void switchToUsersGroups(const QString& name, bool isUser);
    void switchToChooserView();
    void switchToScriptRun(const QString& name);
    void createNewTable(QObject* sender = nullptr);
    void createNewForm(QObject* sender = nullptr);
    void createNewReport(QObject* sender = nullptr);
    void createNewScript(QObject* sender = nullptr);

    void documentDidSwitchFromView(QObject* from, QObject* to) override;
    void ignoreTabCleanupsAndRefereshes(bool ignore) override;
    bool ignoresTabCleanupsAndRefereshes() const { return ignoreTabCleanups_; }
    void cleanUpView(QWidget* view);
    void refreshView(QObject* view);
    void refreshToolbar(QObject* target);
    void tabViewWillSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidClose(KTTabView* tabView, KTTabViewItem* item) override;
    KTTabViewItem* tabViewItemWithController(const QObject* controller) const;
    KTDict dictionaryForName(const QString& name, const QString& type) override;
    static QPixmap smallImageForType(const QString& kind);
    void addNewTab(QObject* sender = nullptr);
    void closeTab(QObject* sender = nullptr);
    void closeTabButton(QObject* sender = nullptr);
    void previousTab(QObject* sender = nullptr);
    void nextTab(QObject* sender = nullptr);
    // For the actions "closeTabButton:", "previousTab:" and "nextTab:"; YES for every other.
    bool validateUserInterfaceItem(const QString& action) const;
    // YES while the shown tab's controller takes the find commands.
    bool respondsToFindPanelAction() const;
    void performFileFindPanelAction(QObject* sender);
    void runPageLayout(QObject* sender = nullptr);

signals:
    void editedChanged(bool edited);

protected:
    KTList tables_ = KTList::make();
    KTList queries_ = KTList::make();
    KTList forms_ = KTList::make();
    KTList reports_ = KTList::make();
    KTList scripts_ = KTList::make();
    KTDict relationships_;
    KTList users_ = KTList::make();
    KTList groups_;
    KTList backups_ = KTList::make();
    KTDatabase* database_ = nullptr;
    bool edited_ = false;

    // Tabs.
    QPointer<TBTabManager> tabManager_;
    QPointer<KTTabView> tabView_;
    QPointer<TBView> tabBar2_;
    bool ignoreTabCleanups_ = false;
};
