#pragma once
// The document controller: creates documents (untitled or from a file), keeps the list of open
// documents and knows the current one, names untitled documents, runs the open panel, and keeps
// the recent-documents list in the settings (key "RecentDocuments", newest first).
//
// The first controller created becomes the shared one (sharedDocumentController()); the
// application creates its own subclass before anything else asks for it. Subclasses say which
// document class to make (makeUntitledDocument, makeDocument) and may change the recent rules.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class KTDocumentBase;

class KTDocumentControllerBase : public QObject {
    Q_OBJECT
public:
    // A controller made with becomeShared false (an extra controller of some window) never
    // becomes the shared one.
    explicit KTDocumentControllerBase(QObject* parent = nullptr, bool becomeShared = true);
    ~KTDocumentControllerBase() override;
    static KTDocumentControllerBase* sharedDocumentController();
    // While quit closes the documents: a closing window then brings nothing back.
    bool isTerminating() const { return terminating_; }

    QList<KTDocumentBase*> documents() const;
    // The document of the active window, else the one whose window was active last and is still
    // shown; nothing when no document window is shown.
    KTDocumentBase* currentDocument() const;
    KTDocumentBase* documentForPath(const QString& path) const;
    void addDocument(KTDocumentBase* document);
    void removeDocument(KTDocumentBase* document);
    void noteDocumentActivated(KTDocumentBase* document);

    // Document types: the type of a path (by its extension), the default type of new documents.
    virtual QString defaultType() const { return QString(); }
    virtual QString typeForPath(const QString& path) const;
    virtual QString fileExtension() const { return QString(); }
    virtual QString fileTypeDescription() const { return QString(); }

    // New and opened documents. These create, add and (with display) show the document; they
    // answer nothing on failure with error filled in.
    virtual KTDocumentBase* makeUntitledDocument(const QString& type, QString* error);
    virtual KTDocumentBase* makeDocument(const QString& path, const QString& type, QString* error);
    virtual KTDocumentBase* newDocument();
    KTDocumentBase* openUntitledDocument(bool display, QString* error);
    // A subclass may open other files its own way (a file that becomes a new document).
    virtual KTDocumentBase* openDocumentWithContentsOfPath(const QString& path, bool display, QString* error);
    // Opens the paths of a command line, reporting each failure in an alert (but an opening the
    // user cancelled).
    void openPaths(const QStringList& paths);
    // The error text of an opening the user cancelled (a long copy stopped with Cancel).
    static QString userCancelledText();
    // The open panel (window-modal on the current document's window, else application-modal);
    // each chosen document is opened and shown.
    void openDocument();
    // What the open panel offers ("Kelto documents (*.kelto)"), the first shown first.
    virtual QStringList openPanelNameFilters() const;
    // Maps a chosen path to the document it belongs to (a file inside a package gives the package).
    virtual QString documentPathForChosenPath(const QString& path) const;

    QString nextUntitledName();

    // Recent documents.
    virtual int maximumRecentDocumentCount() const { return 10; }
    virtual void noteNewRecentDocumentPath(const QString& path);
    QStringList recentDocumentPaths() const;
    // At start: what saves and working copies of ended (killed) runs left behind goes, beside
    // the recent documents and in the private working folder. What a running process owns stays.
    void cleanUpAfterEndedRuns();
    void clearRecentDocuments();

    // Asks every document with unsaved changes or running work (an import, a script run) whether
    // to save or close it; done(true) when all may close.
    void reviewUnsavedDocuments(std::function<void(bool mayQuit)> done);
    // Quits the application once every edited document has been saved or given up.
    static void quitApplication();
    // The desktop session ends (the person logs out, the computer shuts down): every document
    // brings in its edits under way, and when any has unsaved changes or running work and the
    // session lets the program ask (mayAsk, which may wait for the session's leave), the
    // questions of Quit are asked and the session's end waits for the answers; the program then
    // ends as Quit ends it. Answers false when the person cancelled: the session's end is to be
    // cancelled.
    bool endOfSession(const std::function<bool()>& mayAsk);
    // What ends the program once quitApplication() may (QApplication::quit by default; tests
    // record the call instead). An empty function restores the default.
    static void setQuitHandler(std::function<void()> handler);
    bool hasEditedDocuments() const;

signals:
    void recentDocumentsChanged();
    void documentAdded(KTDocumentBase* document);
    void documentRemoved(KTDocumentBase* document);

protected:
    void addRecentPath(const QString& path);

private:
    QList<QPointer<KTDocumentBase>> documents_;
    QPointer<KTDocumentBase> lastActive_;
    int untitledCount_ = 0;
    bool terminating_ = false;
};
