#pragma once
// The document layer: what every document of the program has in common, independent of what it
// holds. A document knows its file (or is untitled), counts unsaved changes, owns its windows,
// and runs the usual questions as sheets on its window (window-modal dialogs opened with open();
// the answer arrives in a callback, never by blocking the caller):
//   - closing with unsaved changes: Save / Don't Save / Cancel; closing without them while an
//     import or a script runs: Close / Cancel;
//   - Save of an untitled document and Save As: the save panel;
//   - Revert to Saved: Revert / Cancel.
// The questions of closing and reverting name the imports and script runs that the answer ends.
// A save is safe: the subclass writes the complete document beside the target, the result is
// flushed to disk and only then put in place of the old file in one step (see saveToPath).
//
// Two copies of the program (two people) may have one document open. While a copy has a
// document open it holds the document's lock (KTDocumentLock); another copy opening it is told
// that it is in use and chooses to open it read-only (its Save then asks for another name) or
// anyway. Each copy remembers how the file looked when it last read or wrote it (KTFileStamp):
// a Save over a file that someone else wrote since asks first (Save Anyway, Save As…, Cancel).
// That look is taken again at the moment the new document is put in place, under a lock that the
// saves of every copy take (KTSaveLock), so that two saves however close never both replace it.
// Save As onto another document replaces it as the panel's question showed it: written by someone
// else before the answer, it is asked about again.
// A copy that opened the document anyway keeps it marked, and takes the mark over once the other
// copy lets it go. A save keeps the permissions of the document it replaces.
//
// Subclasses implement readFromPath() and writeToPath(); the document controller
// (KTDocumentControllerBase) creates documents, keeps the list of open ones and the recent ones.

#include "platform/KTFileStamp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class KTDocumentLock;
class QTimer;
class KTDocumentControllerBase;

class KTDocumentBase : public QObject {
    Q_OBJECT
public:
    enum ChangeType { ChangeDone, ChangeUndone, ChangeCleared, ChangeRedone };
    enum SaveOperation { Save, SaveAs, SaveTo };

    explicit KTDocumentBase(QObject* parent = nullptr);
    ~KTDocumentBase() override;

    // The document's file; empty while the document is untitled.
    QString filePath() const { return filePath_; }
    void setFilePath(const QString& path);
    QString fileType() const { return fileType_; }
    void setFileType(const QString& type) { fileType_ = type; }
    // The file's name without its extension, or the untitled name ("Untitled", "Untitled 2" ...).
    QString displayName() const;
    void setUntitledName(const QString& name);

    // Unsaved changes.
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const { return changeCount_ != 0; }
    int changeCount() const { return changeCount_; }
    // Edits under way count as changes (KTEditsUnderWay): text typed into a cell, a field or a
    // box of the document's windows that waits for Return or for the focus to leave, and work its
    // views hold that is not in the document yet (a design not committed). Save, Close, Quit and
    // another document's window coming to the front bring them in first, as the person leaving
    // the field would, and mark the document changed as any change does. Answers what could not
    // be stored, in the words of the views that refused it; the typed text stays there.
    QStringList commitEditing();
    // Whether an edit is under way that commitEditing() would bring in.
    bool hasEditsUnderWay() const;
    // Unsaved changes, or edits under way: what Revert to Saved would throw away.
    bool hasChanges() const { return isDocumentEdited() || hasEditsUnderWay(); }

    // Reading and writing, implemented by each kind of document. writeToPath() writes a complete
    // document at path, which does not exist yet; it must report every failed step.
    virtual bool readFromPath(const QString& path, const QString& type, QString* error) = 0;
    virtual bool writeToPath(const QString& path, const QString& type, SaveOperation operation, QString* error) = 0;

    // Saves to path safely: writes beside it into a hidden sibling, flushes, then replaces the old
    // document in one step; any failure leaves the old document as it was and is returned in
    // error. Save and Save As then make path the document's file and clear the change count.
    // Nothing is replaced that changed on the disk since this copy last read or wrote it (the
    // document's own file), or since the save began (another path). Nothing is ever saved inside
    // a document package.
    bool saveToPath(const QString& path, const QString& type, SaveOperation operation, QString* error);
    // What the last save that succeeded has to tell beside: where the previous version stays when
    // it could not be removed (another account's package); empty when nothing. Save, Save As and
    // Save To show it on the document's window.
    QString saveNotice() const { return saveNotice_; }

    // The document's file as this copy last read or wrote it (the document controller notes it
    // at open, before the file is read); a new file path forgets it.
    void setFileStamp(const KTFileStamp& stamp) { fileStamp_ = stamp; }
    // Someone else wrote the file since this copy last read or wrote it.
    bool fileChangedOnDisk() const;
    // Marks the file as open in this copy, for other copies (once the document is open). Answers
    // who has it when another copy does ("another person" when its mark cannot be read), why
    // that cannot be told when the mark is not the program's, else nothing.
    QString claimFile();
    // The mark names this copy.
    bool holdsFileLock() const;
    // This copy keeps the file marked (named or not).
    bool marksFile() const;
    // Read-only: the file is in use by another copy and this one was opened not to write it; Save
    // asks for another name.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // The question when the file is in use by another copy, on the document's window: "Open
    // Read-Only", "Open Anyway" or "Cancel" (which closes the document). done(true) unless
    // cancelled.
    void askToOpenFileInUse(const QString& holder, std::function<void(bool opened)> done = {});

    // Re-reads the document from its file, dropping unsaved changes.
    virtual bool revertToSaved(QString* error);

    // Ends the document: closes its windows and leaves the document controller. Subclasses that
    // own resources release them and then call this.
    virtual void close();
    bool isClosed() const { return closed_; }
    // The close has begun (closing windows, the document's own teardown) or is done.
    bool isClosing() const { return closing_ || closed_; }
    // A close was asked for: begun, done, or waiting for work or an event loop to end.
    bool isGoing() const { return closing_ || closed_ || closeWaiting_; }

    // Windows. makeWindowControllers() creates the document's windows (the default, one plain
    // main window); the first window is the one the sheets are shown on.
    virtual void makeWindowControllers();
    void addWindow(QWidget* window);
    QList<QWidget*> windows() const;
    QWidget* window() const;
    // Shows and raises the document's windows (a document may show something else first, such
    // as its login window).
    virtual void showWindows();

    // User actions, each asking what it must on the document's window.
    void saveDocument(std::function<void(bool saved)> done = {});
    void saveDocumentAs(std::function<void(bool saved)> done = {});
    void revertDocumentToSaved(std::function<void(bool reverted)> done = {});
    // Asks whether the document may close (saving first when the user says so); done(true) means
    // the caller may close it.
    void canClose(std::function<void(bool mayClose)> done);
    // Closes the document after asking about unsaved changes.
    void performClose(std::function<void(bool closed)> done = {});
    // Work of the document that lets the window's events run before it ends (KTWorkHold: an
    // export between its slices, a print, a progress window, a modal question): while any runs,
    // a request to close or revert is refused with a beep instead of pulling the database from
    // under it. A close that comes all the same (close() called meanwhile, a question answered
    // meanwhile) stops the work and is carried out once it has ended; so is the document's
    // deletion (deleteLater()).
    bool hasBusyWork() const;
    // The document whose window holds the widget (its sheets and dialogs included), or the
    // document itself; nothing for anything else.
    static KTDocumentBase* documentOf(const QObject* context);
    // Script runs of the document: they end before it reverts (willRevert()) or closes
    // (willClose()), and the questions of both say so while any runs.
    void beginScriptRun() { ++scriptRuns_; }
    void endScriptRun()
    {
        scriptRuns_ = scriptRuns_ > 0 ? scriptRuns_ - 1 : 0;
        emit scriptRunEnded();
    }
    int scriptRuns() const { return scriptRuns_; }
    // Imports being stored into the document: cancelled the same way, and named the same way.
    void beginImport() { ++imports_; }
    void endImport() { imports_ = imports_ > 0 ? imports_ - 1 : 0; }
    int imports() const { return imports_; }
    // What the questions of closing and reverting say of the work that their answer ends, one
    // clause for each kind that runs ("the import running in this document will be cancelled").
    QStringList runningWorkClauses() const;
    // Whether any such work runs (an import, a script run).
    bool hasRunningWork() const { return imports_ > 0 || scriptRuns_ > 0; }

    // Shows an error as a sheet on the document window (application-modal without one).
    void presentError(const QString& message, const QString& informativeText);
    QString lastError() const { return lastError_; }

    // The extension of the document's files, for the save panel.
    virtual QString fileExtension() const { return QString(); }
    virtual QString fileTypeDescription() const { return QString(); }

    // A hook called between the steps of a save ("written", "synced", "replaced", "cleaned", and
    // the subclass's own steps); tests use it to interrupt a save at a chosen point.
    static void setSaveStepHook(std::function<void(const QString& step)> hook);
    static void saveStep(const QString& step);
    // A hook called as a document is about to bring in the edits under way of its views
    // (commitEditing() with any under way: a save, a close, a question, Quit); tests use it to
    // tell an edit the document took from one the person ended.
    static void setEditsTakenHook(std::function<void(KTDocumentBase* document)> hook);
    // What the progress window of a Save says while it waits for another copy's save, and what
    // the Save says when that wait is cancelled.
    static QString saveLockWaitText(const QString& fileName);
    static QString saveCancelledText();

signals:
    void editedChanged(bool edited);
    void displayNameChanged();
    void saved(const QString& path);
    void documentClosed();
    // The user chose to revert: whatever works on the document's contents ends now, before they
    // are replaced.
    void willRevert();
    // The document is about to close (the user answered its question, or it closes without
    // one): whatever works on its contents ends now, before a last save and before they go. It
    // may come more than once for one close (the answer, then the close itself).
    void willClose();
    // A script run of the document ended (whatever it wrote is in the database now).
    void scriptRunEnded();
    // The document's objects or users may have changed (one added, removed, renamed or
    // replaced, or all read anew): what shows one of them looks whether it is still there.
    void objectsChanged();
    // The document's window became the active one.
    void windowActivated();

protected:
    // The work the document's views hold that is not in the document yet, stored now (as a Save
    // stores it, but deciding nothing for the person); answers what could not be stored. And
    // whether there is any.
    virtual QStringList storeWorkUnderWay() { return {}; }
    virtual bool holdsWorkUnderWay() const { return false; }
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateWindowTitles();
    // For close() and its overrides, first: true when work still holds the document, which
    // then closes once the work has ended (the work is asked to stop); the caller returns.
    // Otherwise the close begins: windows closing from now on close with the document.
    bool holdCloseForWork();

private:
    void runSavePanel(SaveOperation operation, std::function<void(bool)> done);
    // Saves to the path the save panel chose; seen: how it looked when the person agreed to
    // replace it (null: the document's own file, as last read or written).
    void saveAsChosen(const QString& path, SaveOperation operation, const KTFileStamp& seen, std::function<void(bool)> done);
    void askToReplaceChanged(const QString& path, SaveOperation operation, std::function<void(bool)> done);
    void saveInPlace(std::function<void(bool)> done, const KTFileStamp& known);
    bool saveReplacing(const QString& path, const QString& type, SaveOperation operation, const KTFileStamp& expected,
                       QString* error, bool* changedMeanwhile);
    // Takes the mark over once the copy it names let the file go (or marks a file not yet marked).
    void keepFileMarked();
    void stopMarkTimer();
    static constexpr int kMarkRetryMs = 2000;
    void askToSaveOverChanges(std::function<void(bool)> done);
    // Says what a Save leaves out because its field refused it (not when the question that led to
    // the Save said it already).
    void tellRefusedAtSave(const QStringList& refused);
    bool refusalsTold_ = false;
    void presentSaveNotice();

    QString filePath_;
    QString fileType_;
    QString untitledName_;
    QString lastError_;
    QString saveNotice_;
    int changeCount_ = 0;
    // Every change made, done, undone or redone, never cleared: a save tells by it whether the
    // document changed after it was written.
    quint64 changesMade_ = 0;
    bool closed_ = false;
    bool closingWindows_ = false;
    bool askingToClose_ = false;
    bool askingToSave_ = false;
    bool readOnly_ = false;
    KTFileStamp fileStamp_;
    std::unique_ptr<KTDocumentLock> lock_;
    QTimer* markTimer_ = nullptr;
    bool closing_ = false;
    bool closeWaiting_ = false;
    bool deleteWaiting_ = false;
    int scriptRuns_ = 0;
    int imports_ = 0;
    QList<QPointer<QWidget>> windows_;
    // The windows a close let go of, until they have gone: the document is deleted after them,
    // for their views use it until then.
    QList<QPointer<QWidget>> closedWindows_;
    bool deleteAfterWindows_ = false;
    bool deleteAfterClose_ = false;
};
