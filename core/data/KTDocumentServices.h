#pragma once
// What the parts of the program above the document (the designers, the grid, the searches, the
// panels, the users, the templates) may ask of an open document, without knowing the document's
// class. MyDocument implements it; KTDatabase reaches its document's lists through it too.
//
// Getting it:
//   KTDocumentServices::of(request.document)    from a DVTabControllerRequest or any QObject
//   KTDocumentServices::forWindow(widget)        the document whose window holds a widget
//   KTDocumentServices::current()                the document controller's current document
// Holding it: KTDocumentServices::Pointer, which reads as null once the document is gone.

#include "platform/KTDict.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTList.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class KTDatabase;
class KTDBMediaCache;
class KTNewSourceList;
class KTTabViewItem;
class TBTabManager;
class DVLogin;
class QAbstractButton;
class QObject;
class QProgressBar;
class QWidget;

class KTDocumentServices {
public:
    KTDocumentServices();
    virtual ~KTDocumentServices();
    KTDocumentServices(const KTDocumentServices&) = delete;
    KTDocumentServices& operator=(const KTDocumentServices&) = delete;

    // ---- Finding the document ---------------------------------------------------------------
    // The services of a document object (nothing for nothing or another object).
    static KTDocumentServices* of(const QObject* document);
    // The open document whose main window is the widget or one of its parents; nothing else.
    static KTDocumentServices* forWindow(const QWidget* widget);
    // The current document of the shared document controller, when it is one of these.
    static KTDocumentServices* current();

    // The document as the platform's document: its name, file, windows, close and save.
    virtual KTDocumentBase* documentBase() = 0;
    // The window the document's sheets are shown on (none before it is made).
    virtual QWidget* mainWindow() const = 0;

    // ---- Object lists, shared by reference ---------------------------------------------------
    virtual KTList tables() const = 0;
    virtual KTList queries() const = 0;
    virtual KTList forms() const = 0;
    virtual KTList reports() const = 0;
    virtual KTList scripts() const = 0;
    // Created empty on first use when the document has none.
    virtual KTDict relationships() = 0;
    virtual void setRelationships(const KTDict& relationships) = 0;
    // The relationship diagram's changes: a line drawn, changed or removed, or a table's box
    // added or removed, needs the Design right of the tables concerned. NO (nothing changes, and
    // the document says why) when one is refused.
    virtual bool commitRelationships(const KTDict& relationships)
    {
        setRelationships(relationships);
        return true;
    }
    virtual KTList users() const = 0;
    virtual KTList groups() const = 0;

    virtual KTDatabase* database() const = 0;
    // Always nothing: no view reaches a media cache.
    virtual KTDBMediaCache* mediaCache() const = 0;
    // The window's source list and tab manager (none before the window is made).
    virtual KTNewSourceList* sourceList() const = 0;
    virtual TBTabManager* tabManager() const = 0;

    // YES marks the document edited, NO marks it clean.
    virtual void setChanged(bool changed) = 0;

    // ---- Notices to the open tabs ------------------------------------------------------------
    // The controller of every tab whose view is an identified view, in tab order.
    virtual QList<QObject*> tabControllers() const = 0;
    // Every open tab puts its pending edits into the object lists, as when it is left (typed code
    // and text are stored, a designer's fields committed). Whatever changes the objects from
    // outside the tabs (an import, a template, a delete) calls it before the change, so that the
    // refreshAll() after the change reloads the tabs without throwing any of their work away.
    virtual void cleanUpAll() = 0;
    // Every tab reloads from the object lists and the database.
    virtual void refreshAll() = 0;
    // Between the two, the document's objects change elsewhere (an import ends and opens its
    // table): a tab left meanwhile is not left by the person, and stores its work as for
    // cleanUpAll() without deciding anything for the person.
    virtual void beginChangeElsewhere() {}
    virtual void endChangeElsewhere() {}
    // A rename (plural kind, "Tables") reaches every tab that answers it except the sender's.
    virtual void itemDidRename(const QString& kind, const QString& oldName, const QString& newName, QObject* sender) = 0;
    // ---- Creating, renaming, replacing and removing objects -----------------------------------
    // Every change to the lists of table designs, queries, forms, reports and scripts goes
    // through the document, which checks the login's right first and says so on its window when
    // it is refused. Kinds are plural ("Tables") or singular ("Table"). Whatever changes a list
    // another way is found by the document when it is next marked changed or saved, and taken
    // back when the login had no right to it.
    //
    // Renames a table, query, form, report or script by the name rule: a name that is not empty
    // and that no other object of the kind has (the Rename right). The record, the users' and
    // groups' permission switches that name it and the source list follow (for a table also its
    // stored table, its relationship lines and the queries, forms and reports that name it);
    // every tab but the sender's hears of it; the document is marked changed. NO (and error)
    // when the name is refused; a missing right the document has said on its window already, and
    // its error is empty: the caller says nothing more.
    virtual bool renameObject(const QString& kind, const KTDict& record, const QString& newName, QObject* sender,
                              QString* error = nullptr) = 0;
    // Adds a new object's record to its list (the Create right of the kind; a name no other
    // object of the kind has; a table design is dated and its unique fields indexed). NO (and
    // error) when refused.
    virtual bool addObject(const QString& kind, const KTDict& record, QString* error = nullptr)
    {
        if (error)
            *error = QStringLiteral("Objects are not added to this document.");
        return false;
    }
    // Puts a record in the place of one of its list (a designer storing its copy): the Design
    // right of the object; a record that was not in the list is added as addObject() does.
    virtual bool replaceObject(const QString& kind, const KTDict& existing, const KTDict& record, QString* error = nullptr)
    {
        return addObject(kind, record, error);
    }
    // Takes back a record added in this session that its maker abandons (a new report whose
    // naming was cancelled), without asking.
    virtual bool withdrawObject(const QString& kind, const KTDict& record) { return false; }
    // A delete (singular kind, "Table") reaches every tab that answers it.
    virtual void itemDidDelete(const QString& kind, const QString& name) = 0;
    virtual KTTabViewItem* tabViewItemWithController(const QObject* controller) const = 0;
    virtual void cleanUpView(QWidget* view) = 0;
    virtual void refreshView(QObject* view) = 0;

    // ---- Opening views in tabs --------------------------------------------------------------
    virtual void switchToOverview(bool firstTime = false) = 0;
    virtual void switchToSQLView() = 0;
    virtual void switchToTableDesignView(const QString& name) = 0;
    virtual void switchToTableEditView(const QString& name) = 0;
    virtual void switchToQueryView(const QString& name) = 0;
    virtual void switchToQueryViewInForm(const QString& name) = 0;
    virtual void switchToQueryView(const QString& name, bool inForm) = 0;
    virtual void switchToFormDesignView(const QString& name) = 0;
    virtual void switchToFormDataView(const QString& name) = 0;
    virtual void switchToReportView(const QString& name, QObject* auth = nullptr) = 0;
    virtual void switchToScriptView(const QString& name) = 0;
    virtual void switchToScriptRun(const QString& name) = 0;
    virtual void switchToRelationshipsView() = 0;
    virtual void switchToBrowserView(const QUrl& url) = 0;
    virtual void switchToFindView(const QString& searchText) = 0;
    virtual void switchToTView() = 0;
    virtual void switchToUsersGroups(const QString& name, bool isUser) = 0;
    virtual void switchToChooserView() = 0;
    virtual void createNewTable(QObject* sender = nullptr) = 0;
    virtual void createNewForm(QObject* sender = nullptr) = 0;
    virtual void createNewReport(QObject* sender = nullptr) = 0;
    virtual void createNewScript(QObject* sender = nullptr) = 0;
    // A new query from the source list's heading (a document that adds none ignores it).
    virtual void add_query() = 0;
    virtual void openFastObjectAccessWindow(QObject* sender = nullptr) = 0;

    // ---- Removing objects: each asks the user first and answers whether it removed ----------
    virtual bool removeTableNamed(const QString& name) = 0;
    virtual bool removeQueryNamed(const QString& name) = 0;
    virtual bool removeFormNamed(const QString& name) = 0;
    virtual bool removeReportNamed(const QString& name) = 0;
    virtual bool removeScriptNamed(const QString& name) = 0;
    virtual bool removeUserNamed(const QString& name) = 0;
    // The SQL table of a table was dropped by other means (the SQL console): without asking,
    // the table's designer and grid tabs close (writing nothing back), its design, its
    // relationship lines and its source-list row go as they do in removeTableNamed, every tab
    // hears of the delete and is refreshed, and the document is marked changed. Nothing for a
    // name without a table design.
    virtual void tableWasDropped(const QString& name) = 0;

    // ---- Login -------------------------------------------------------------------------------
    virtual std::shared_ptr<DVLogin> getLoginWithAuth(const QObject* caller) const = 0;
    virtual void login(std::shared_ptr<DVLogin> login) = 0;
    virtual int securityLevel() const = 0;
    // The security level (1 "Unsecured", 2 "Low", 3 "High"; 0 not set) and the master password
    // (kept only as a salted digest), both saved with the document. Only an administrator's
    // login changes them; the answers say whether the change was made.
    virtual bool loginIsAdmin() const { return false; }
    virtual bool setSecurityLevel(int) { return false; }
    virtual bool hasMasterPassword() const { return false; }
    // With no master password set, only the empty text matches.
    virtual bool checkMasterPassword(const QString&) const { return false; }
    // The empty text removes the master password.
    virtual bool setMasterPassword(const QString&) { return false; }
    // Who makes the login window of a protected document (the users subsystem registers it).
    using LoginWindowFactory = std::function<QWidget*(KTDocumentServices* document, const KTList& users)>;
    static void setLoginWindowFactory(LoginWindowFactory factory);
    static const LoginWindowFactory& loginWindowFactory();

    // ---- A downloaded template being inserted -------------------------------------------------
    virtual void setIsLoadingTemplate(bool loading) = 0;
    virtual bool isLoadingTemplate() const = 0;
    virtual void setTemplatedProgress(double progress) = 0;
    virtual void templateHasLoaded() = 0;
    virtual void closeTemplateLoadSheet() = 0;
    virtual QAbstractButton* downloaderRequestsCancelButton() const = 0;
    virtual QProgressBar* templateProgressBar() const = 0;

    // A guarded pointer: reads as null once the document object is destroyed.
    class Pointer {
    public:
        Pointer(KTDocumentServices* services = nullptr);
        Pointer& operator=(KTDocumentServices* services) { return *this = Pointer(services); }
        KTDocumentServices* get() const { return object_ ? services_ : nullptr; }
        KTDocumentServices* operator->() const { return get(); }
        operator KTDocumentServices*() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }

    private:
        QPointer<QObject> object_;
        KTDocumentServices* services_ = nullptr;
    };

protected:
    // Leaves the list of open documents early (a document being destroyed calls it first).
    void withdrawServices();
};
