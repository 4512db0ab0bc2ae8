#pragma once
// What the report language reads of a document (its table designs, saved queries and
// relationship lines), copied at one moment, with the document's database file: the document an
// evaluation on a worker thread reads, so that it never shares the live lists (which the
// window's thread may change meanwhile) nor the document's connection.
//
// Make and delete it on the window's thread; the worker only reads its lists and its database.
// Every other service answers nothing and does nothing: it has no window, tabs or views.

#include "core/data/KTDocumentServices.h"
#include "platform/KTDocumentBase.h"

class DVReportSnapshot : public KTDocumentBase, public KTDocumentServices {
    Q_OBJECT
public:
    // Copies the lists of the database's document (empty ones without a document).
    explicit DVReportSnapshot(KTDatabase* database);
    ~DVReportSnapshot() override;

    // The database the evaluation reads through (made and opened on the worker thread).
    void setDatabase(KTDatabase* database) { database_ = database; }

    KTDocumentBase* documentBase() override { return this; }
    QWidget* mainWindow() const override { return nullptr; }
    KTList tables() const override { return tables_; }
    KTList queries() const override { return queries_; }
    KTList forms() const override { return KTList::make(); }
    KTList reports() const override { return KTList::make(); }
    KTList scripts() const override { return KTList::make(); }
    KTDict relationships() override { return relationships_; }
    void setRelationships(const KTDict& relationships) override { relationships_ = relationships; }
    KTList users() const override { return KTList::make(); }
    KTList groups() const override { return KTList(); }
    KTDatabase* database() const override { return database_; }
    KTDBMediaCache* mediaCache() const override { return nullptr; }
    KTNewSourceList* sourceList() const override { return nullptr; }
    TBTabManager* tabManager() const override { return nullptr; }
    void setChanged(bool) override {}
    QList<QObject*> tabControllers() const override { return {}; }
    void cleanUpAll() override {}
    void refreshAll() override {}
    void itemDidRename(const QString&, const QString&, const QString&, QObject*) override {}
    bool renameObject(const QString&, const KTDict&, const QString&, QObject*, QString* error = nullptr) override;
    void itemDidDelete(const QString&, const QString&) override {}
    void tableWasDropped(const QString&) override {}
    KTTabViewItem* tabViewItemWithController(const QObject*) const override { return nullptr; }
    void cleanUpView(QWidget*) override {}
    void refreshView(QObject*) override {}
    void switchToOverview(bool = false) override {}
    void switchToSQLView() override {}
    void switchToTableDesignView(const QString&) override {}
    void switchToTableEditView(const QString&) override {}
    void switchToQueryView(const QString&) override {}
    void switchToQueryViewInForm(const QString&) override {}
    void switchToQueryView(const QString&, bool) override {}
    void switchToFormDesignView(const QString&) override {}
    void switchToFormDataView(const QString&) override {}
    void switchToReportView(const QString&, QObject* = nullptr) override {}
    void switchToScriptView(const QString&) override {}
    void switchToScriptRun(const QString&) override {}
    void switchToRelationshipsView() override {}
    void switchToBrowserView(const QUrl&) override {}
    void switchToFindView(const QString&) override {}
    void switchToTView() override {}
    void switchToUsersGroups(const QString&, bool) override {}
    void switchToChooserView() override {}
    void createNewTable(QObject* = nullptr) override {}
    void createNewForm(QObject* = nullptr) override {}
    void createNewReport(QObject* = nullptr) override {}
    void createNewScript(QObject* = nullptr) override {}
    void add_query() override {}
    void openFastObjectAccessWindow(QObject* = nullptr) override {}
    bool removeTableNamed(const QString&) override { return false; }
    bool removeQueryNamed(const QString&) override { return false; }
    bool removeFormNamed(const QString&) override { return false; }
    bool removeReportNamed(const QString&) override { return false; }
    bool removeScriptNamed(const QString&) override { return false; }
    bool removeUserNamed(const QString&) override { return false; }
    std::shared_ptr<DVLogin> getLoginWithAuth(const QObject*) const override { return nullptr; }
    void login(std::shared_ptr<DVLogin>) override {}
    int securityLevel() const override { return 0; }
    void setIsLoadingTemplate(bool) override {}
    bool isLoadingTemplate() const override { return false; }
    void setTemplatedProgress(double) override {}
    void templateHasLoaded() override {}
    void closeTemplateLoadSheet() override {}
    QAbstractButton* downloaderRequestsCancelButton() const override { return nullptr; }
    QProgressBar* templateProgressBar() const override { return nullptr; }

    bool readFromPath(const QString&, const QString&, QString* error) override;
    bool writeToPath(const QString&, const QString&, SaveOperation, QString* error) override;

private:
    KTList tables_;
    KTList queries_;
    KTDict relationships_;
    KTDatabase* database_ = nullptr;
};
