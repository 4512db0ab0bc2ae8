#include "platform/KTDocumentBase.h"

#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"

#include "platform/KTDocumentControllerBase.h"
#include "platform/KTDocumentLock.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTFilePanel.h"
#include "platform/KTFileSystem.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTSaveLock.h"
#include "platform/KTWorkHold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void(const QString&)>& saveHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void(KTDocumentBase*)>& editsTakenHook()
{
    static std::function<void(KTDocumentBase*)> hook;
    return hook;
}

// Clauses as one sentence of a question: "A.", "A, and B.", "A, B, and C.", the first capitalised.
QString sentence(const QStringList& clauses)
{
    if (clauses.isEmpty())
        return QString();
    QString text = clauses.first();
    for (int i = 1; i < clauses.size(); ++i)
        text += (i + 1 == clauses.size() ? QStringLiteral(", and ") : QStringLiteral(", ")) + clauses.at(i);
    text[0] = text.at(0).toUpper();
    return text + QLatin1Char('.');
}
}  // namespace

namespace {
// Every document that exists, for finding the document of a widget.
QList<KTDocumentBase*>& liveDocuments()
{
    static QList<KTDocumentBase*> list;
    return list;
}
}  // namespace

KTDocumentBase::KTDocumentBase(QObject* parent)
    : QObject(parent)
{
    liveDocuments().append(this);
}

KTDocumentBase::~KTDocumentBase()
{
    liveDocuments().removeAll(this);
    for (const auto& w : windows_)
        if (w)
            w->removeEventFilter(this);
}

KTDocumentBase* KTDocumentBase::documentOf(const QObject* context)
{
    if (!context)
        return nullptr;
    for (KTDocumentBase* document : liveDocuments())
        if (document == context)
            return document;
    const auto* widget = qobject_cast<const QWidget*>(context);
    for (const QWidget* w = widget; w; w = w->parentWidget())
        for (KTDocumentBase* document : liveDocuments())
            for (const auto& window : document->windows_)
                if (window == w)
                    return document;
    return nullptr;
}

bool KTDocumentBase::hasBusyWork() const { return KTWorkHold::holds(this); }

bool KTDocumentBase::holdCloseForWork()
{
    if (closed_)
        return true;
    if (!KTWorkHold::holdsOff(this)) {
        closing_ = true;
        return false;
    }
    // The work ends first (asked to, where it can), then the close goes on where it was asked.
    if (!closeWaiting_) {
        closeWaiting_ = true;
        QPointer<KTDocumentBase> self(this);
        KTWorkHold::whenFree(this, this, [self] {
            if (!self)
                return;
            self->closeWaiting_ = false;
            self->close();
        });
    }
    KTWorkHold::stop(this);
    return true;
}

bool KTDocumentBase::event(QEvent* event)
{
    // Deleted only once no work holds it: the work's frames still use it.
    if (event->type() == QEvent::DeferredDelete && KTWorkHold::holdsOff(this)) {
        if (!deleteWaiting_) {
            deleteWaiting_ = true;
            KTWorkHold::whenFree(this, this, [this] {
                deleteWaiting_ = false;
                KTWorkHold::deleteAgainLater(this);
            });
        }
        return true;
    }
    // Deleted only after the windows its close let go of: they are deleted at the turn their
    // close was asked in, and a deletion asked for in a deeper turn (the end of work that held
    // the document, a closing effect of another document at Quit) would come first.
    if (event->type() == QEvent::DeferredDelete) {
        // A close still under way (its windows still there: a closing effect, a close waiting for
        // work) ends before the document goes: its frames still use it.
        if (!closed_ && std::any_of(windows_.cbegin(), windows_.cend(), [](const QPointer<QWidget>& w) { return !w.isNull(); })) {
            if (!deleteAfterClose_) {
                deleteAfterClose_ = true;
                connect(this, &KTDocumentBase::documentClosed, this, [this] { KTWorkHold::deleteAgainLater(this); });
            }
            return true;
        }
        closedWindows_.removeAll(nullptr);
        if (!closedWindows_.isEmpty()) {
            if (!deleteAfterWindows_) {
                deleteAfterWindows_ = true;
                for (QWidget* w : std::as_const(closedWindows_))
                    connect(w, &QObject::destroyed, this, [this] { KTWorkHold::deleteAgainLater(this); });
            }
            return true;
        }
    }
    return QObject::event(event);
}

void KTDocumentBase::setFilePath(const QString& path)
{
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (absolute == filePath_)
        return;
    filePath_ = absolute;
    // What was known of the old file, and its lock, do not hold for the new one.
    stopMarkTimer();
    lock_.reset();
    fileStamp_ = KTFileStamp();
    readOnly_ = false;
    updateWindowTitles();
    emit displayNameChanged();
}

QString KTDocumentBase::displayName() const
{
    if (!filePath_.isEmpty())
        return QFileInfo(filePath_).completeBaseName();
    return untitledName_.isEmpty() ? QStringLiteral("Untitled") : untitledName_;
}

void KTDocumentBase::setUntitledName(const QString& name)
{
    untitledName_ = name;
    updateWindowTitles();
    emit displayNameChanged();
}

void KTDocumentBase::updateChangeCount(ChangeType change)
{
    const bool was = isDocumentEdited();
    if (change != ChangeCleared)
        ++changesMade_;
    switch (change) {
    case ChangeDone:
    case ChangeRedone:
        ++changeCount_;
        break;
    case ChangeUndone:
        --changeCount_;
        break;
    case ChangeCleared:
        changeCount_ = 0;
        break;
    }
    if (was != isDocumentEdited()) {
        for (const auto& w : windows_)
            if (w)
                w->setWindowModified(isDocumentEdited());
        emit editedChanged(isDocumentEdited());
    }
}

QStringList KTDocumentBase::commitEditing()
{
    if (closed_)
        return {};
    if (editsTakenHook() && hasEditsUnderWay())
        editsTakenHook()(this);
    QStringList refused = KTEditsUnderWay::commitFor(this);
    refused += storeWorkUnderWay();
    return refused;
}

bool KTDocumentBase::hasEditsUnderWay() const { return !closed_ && (KTEditsUnderWay::anyFor(this) || holdsWorkUnderWay()); }

void KTDocumentBase::setSaveStepHook(std::function<void(const QString&)> hook) { saveHook() = std::move(hook); }

void KTDocumentBase::setEditsTakenHook(std::function<void(KTDocumentBase*)> hook) { editsTakenHook() = std::move(hook); }

QString KTDocumentBase::saveLockWaitText(const QString& fileName) { return KTSaveLock::waitText(fileName); }

QString KTDocumentBase::saveCancelledText() { return KTSaveLock::cancelledText(); }

void KTDocumentBase::saveStep(const QString& step)
{
    if (saveHook())
        saveHook()(step);
}

namespace {
// Whether new entries can be made in folder, tried by making one (a check of the mode bits
// alone would miss a read-only volume, an access list or root's rights): "" when they can,
// else what the user is told. probe (a name that does not exist yet) is removed again.
QString refusalToWriteIn(const QString& folder, const QString& probe)
{
    if (::mkdir(QFile::encodeName(probe).constData(), 0700) == 0) {
        ::rmdir(QFile::encodeName(probe).constData());
        return QString();
    }
    const int why = errno;
    if (why == EROFS)
        return QStringLiteral("The folder “%1” is on a read-only volume: nothing can be saved there.").arg(folder);
    if (why == EACCES || why == EPERM)
        return QStringLiteral("The folder “%1” is read-only: you do not have permission to save there.").arg(folder);
    if (why == ENOSPC || why == EDQUOT)
        return QStringLiteral("There is no room left in the folder “%1”.").arg(folder);
    return QStringLiteral("Nothing can be saved in the folder “%1”: %2").arg(folder, QString::fromLocal8Bit(strerror(why)));
}
}  // namespace

bool KTDocumentBase::saveToPath(const QString& path, const QString& type, SaveOperation operation, QString* error)
{
    return saveReplacing(path, type, operation, KTFileStamp(), error, nullptr);
}

bool KTDocumentBase::saveReplacing(const QString& path, const QString& type, SaveOperation operation,
                                   const KTFileStamp& expected, QString* error, bool* changedMeanwhile)
{
    if (changedMeanwhile)
        *changedMeanwhile = false;
    saveNotice_.clear();
    QString failure;
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QStringList packages = KTFileSystem::documentPackageExtensions();
    if (!fileExtension().isEmpty() && !packages.contains(fileExtension(), Qt::CaseInsensitive))
        packages << fileExtension();
    const QString around = KTFileSystem::packageAround(folder, packages);
    if (!QFileInfo(folder).isDir()) {
        failure = QStringLiteral("The folder “%1” does not exist.").arg(folder);
    } else if (!around.isEmpty()) {
        // A document is one package: nothing is ever saved inside one (its next save would
        // replace the package and lose what was put there).
        failure = QStringLiteral("“%1” would lie inside the document “%2”: a document is never saved inside another. "
                                 "Choose a place outside it.")
                      .arg(target.fileName(), QFileInfo(around).fileName());
    } else {
        // What killed saves left here, and working copies of killed runs, go first (only those
        // of ended processes).
        KTFileSystem::cleanInterruptedSaves(target.absoluteFilePath());
        for (const QString& working : KTFileSystem::privateFolderCandidates())
            KTFileSystem::removeOrphans(working);
        // What the save may replace: the file as this copy last read or wrote it, else as it is
        // now, before the document is written (which takes a while).
        KTFileStamp known = expected;
        if (known.isNull())
            known = target.absoluteFilePath() == filePath_ && !fileStamp_.isNull() ? fileStamp_
                                                                                   : KTFileStamp::ofPath(target.absoluteFilePath());
        // The hidden siblings carry this process's id, so that a later start or save can tell
        // a killed save's leftovers from a save running now.
        QString temporary, aside;
        do {
            const QString tag = KTFileSystem::processTaggedName(QString::number(QRandomGenerator::global()->generate(), 36));
            temporary = KTFileSystem::saveSibling(target.absoluteFilePath(), QStringLiteral("saving"), tag);
            aside = KTFileSystem::saveSibling(target.absoluteFilePath(), QStringLiteral("old"), tag);
        } while (QFileInfo::exists(temporary) || QFileInfo::exists(aside));
        // A place that takes no new entries is told in words about the place, never by the
        // hidden folder the save would have written.
        failure = refusalToWriteIn(folder, temporary);
        bool ok = failure.isEmpty() && writeToPath(temporary, type, operation, &failure);
        // The package written holds the document as it is now; what the person changes while the
        // save then waits (for the disk, for another copy's save) is not in it.
        const quint64 changesWritten = changesMade_;
        // The document keeps the permissions it had: the other accounts that could write it
        // still can. (A new document keeps those it was written with.)
        if (ok)
            KTFileSystem::keepPermissions(target.absoluteFilePath(), temporary);
        if (ok) {
            saveStep(QStringLiteral("written"));
            if (!KTFileSystem::syncPath(temporary)) {
                ok = false;
                failure = QStringLiteral("The saved document could not be written to the disk.");
            }
        }
        bool exchanged = false;
        // The new document as it lies in place, looked at before any other copy can save.
        KTFileStamp written;
        if (ok) {
            saveStep(QStringLiteral("synced"));
            // No other copy's save runs between the last look at the file and the swap: whatever
            // replaced it since this copy knew it (another copy's save, however close, a backup
            // copied back) is found here, and nothing is replaced.
            // Taken at once when no other copy holds it; else waited for off the window's thread,
            // a progress window saying so with its Cancel.
            const std::unique_ptr<KTSaveLock> lock = KTSaveLock::take(
                target.absoluteFilePath(), window(), [] { saveStep(QStringLiteral("waiting")); });
            if (!lock->isHeld()) {
                ok = false;
                failure = lock->wasCancelled() ? saveCancelledText() : lock->error();
            } else {
                const KTFileStamp now = KTFileStamp::ofPath(target.absoluteFilePath());
                if (now.exists() && !(now == known)) {
                    ok = false;
                    if (changedMeanwhile)
                        *changedMeanwhile = true;
                    failure = QStringLiteral("“%1” was changed by another application or person while this document was being "
                                             "saved; it was not replaced.")
                                  .arg(target.fileName());
                } else {
                    saveStep(QStringLiteral("locked"));
                    ok = KTFileSystem::replacePath(temporary, target.absoluteFilePath(), &exchanged, &failure, aside, saveStep);
                    if (ok)
                        written = KTFileStamp::ofPath(target.absoluteFilePath());
                }
            }
        }
        if (ok)
            saveStep(QStringLiteral("replaced"));
        // The temporary now holds either the unfinished save or the replaced old document. The
        // old document of another account may be more than this one can remove: it then stays
        // whole under a name the person sees, and is told.
        if (ok && exchanged) {
            QString why;
            const QString left = KTFileSystem::removeReplaced(temporary, target.absoluteFilePath(), &why);
            if (!left.isEmpty())
                saveNotice_ = QStringLiteral("The previous version of the document stays in the folder “%1” as “%2”: %3.")
                                  .arg(QFileInfo(left).absolutePath(), QFileInfo(left).fileName(), why);
        } else {
            KTFileSystem::removePath(temporary);
        }
        if (ok)
            saveStep(QStringLiteral("cleaned"));
        if (ok) {
            if (operation != SaveTo) {
                setFilePath(target.absoluteFilePath());
                setFileStamp(written);
                setReadOnly(false);
                // A copy that opened the file while another had it is named in its mark once the
                // other lets it go.
                keepFileMarked();
                setFileType(type);
                const bool changedSince = changesMade_ != changesWritten;
                updateChangeCount(ChangeCleared);
                // A change made while the save waited is still to be saved.
                if (changedSince)
                    updateChangeCount(ChangeDone);
                if (auto* controller = KTDocumentControllerBase::sharedDocumentController())
                    controller->noteNewRecentDocumentPath(target.absoluteFilePath());
            }
            emit saved(target.absoluteFilePath());
            return true;
        }
    }
    if (failure.isEmpty())
        failure = QStringLiteral("An unknown error occurred.");
    if (error)
        *error = failure;
    lastError_ = failure;
    return false;
}

bool KTDocumentBase::revertToSaved(QString* error)
{
    // Work that lets the window's events run still uses what the revert would replace.
    if (KTWorkHold::holdsOff(this)) {
        if (error)
            *error = QStringLiteral("Work that uses the document is still running.");
        return false;
    }
    if (filePath_.isEmpty()) {
        if (error)
            *error = QStringLiteral("The document has never been saved.");
        return false;
    }
    // A killed save's package goes back in place before the file is looked at, as at open.
    KTFileSystem::recoverInterruptedSave(filePath_);
    const KTFileStamp stamp = KTFileStamp::ofPath(filePath_);
    if (!readFromPath(filePath_, fileType_, error))
        return false;
    fileStamp_ = stamp;
    updateChangeCount(ChangeCleared);
    return true;
}

bool KTDocumentBase::fileChangedOnDisk() const
{
    if (fileStamp_.isNull() || filePath_.isEmpty())
        return false;
    // A file that is gone holds nothing a save could lose.
    const KTFileStamp now = KTFileStamp::ofPath(filePath_);
    return now.exists() && !(now == fileStamp_);
}

QString KTDocumentBase::claimFile()
{
    stopMarkTimer();
    lock_.reset();
    if (filePath_.isEmpty())
        return QString();
    lock_ = std::make_unique<KTDocumentLock>(filePath_);
    if (lock_->cannotTell())
        return lock_->problem();
    // While another copy is named in the mark this one keeps the document marked, and is named
    // itself once the other lets it go.
    if (lock_->mayTakeOver() && !lock_->isHeld()) {
        if (!markTimer_) {
            markTimer_ = new QTimer(this);
            markTimer_->setInterval(kMarkRetryMs);
            connect(markTimer_, &QTimer::timeout, this, [this] { keepFileMarked(); });
        }
        markTimer_->start();
    }
    if (!lock_->isInUse())
        return QString();
    const QString holder = lock_->holder();
    return holder.isEmpty() ? QStringLiteral("another person") : holder;
}

void KTDocumentBase::keepFileMarked()
{
    if (filePath_.isEmpty() || closed_)
        return;
    if (!lock_) {
        claimFile();
        return;
    }
    if (lock_->takeOver() || !lock_->isPresent())
        stopMarkTimer();
}

void KTDocumentBase::stopMarkTimer()
{
    if (markTimer_)
        markTimer_->stop();
}

bool KTDocumentBase::holdsFileLock() const { return lock_ && lock_->isHeld(); }

bool KTDocumentBase::marksFile() const { return lock_ && lock_->isPresent(); }

void KTDocumentBase::setReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    updateWindowTitles();
}

void KTDocumentBase::askToOpenFileInUse(const QString& holder, std::function<void(bool)> done)
{
    // The document's window, unless it waits behind something else (a login): then on its own.
    QWidget* parent = window() && window()->isVisible() ? window() : nullptr;
    // A mark that is not the program's tells nothing: the person is told that, and chooses the same way.
    const QString text = lock_ && lock_->cannotTell()
        ? QStringLiteral("Whether the document “%1” is in use cannot be told: %2").arg(displayName(), lock_->problem())
        : QStringLiteral("The document “%1” is in use: %2 has it open.").arg(displayName(), holder);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Document in Use"), text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("KTFileInUseAlert"));
    box->setInformativeText(QStringLiteral(
        "Open it read-only to save your changes under another name, or open it anyway: a save from either copy "
        "then asks before it replaces what the other saved."));
    QPushButton* readOnly = box->addButton(QStringLiteral("Open Read-Only"), QMessageBox::AcceptRole);
    QPushButton* anyway = box->addButton(QStringLiteral("Open Anyway"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(readOnly);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<KTDocumentBase> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, readOnly, anyway, done](int) {
        if (!self)
            return;
        const QAbstractButton* clicked = box->clickedButton();
        if (clicked == readOnly || clicked == anyway) {
            self->setReadOnly(clicked == readOnly);
            if (done)
                done(true);
            return;
        }
        // Cancel: the document was never meant to be open.
        self->close();
        self->deleteLater();
        if (done)
            done(false);
    });
    KTModalAlert::styleAlert(box);
    box->open();
}

void KTDocumentBase::close()
{
    if (closed_)
        return;
    // A subclass's close has checked already, and torn its part down.
    if (!closing_ && holdCloseForWork())
        return;
    closing_ = true;
    emit willClose();
    closed_ = true;
    stopMarkTimer();
    lock_.reset();
    closingWindows_ = true;
    for (const auto& w : windows_) {
        if (!w)
            continue;
        w->removeEventFilter(this);
        w->close();
        w->deleteLater();
        closedWindows_.append(w);
    }
    windows_.clear();
    closingWindows_ = false;
    if (auto* controller = KTDocumentControllerBase::sharedDocumentController())
        controller->removeDocument(this);
    emit documentClosed();
}

void KTDocumentBase::makeWindowControllers()
{
    auto* window = new QMainWindow;
    window->setCentralWidget(new QLabel(displayName()));
    window->resize(700, 400);
    addWindow(window);
}

void KTDocumentBase::addWindow(QWidget* window)
{
    if (!window)
        return;
    windows_.append(window);
    window->installEventFilter(this);
    window->setWindowModified(isDocumentEdited());
    updateWindowTitles();
}

QList<QWidget*> KTDocumentBase::windows() const
{
    QList<QWidget*> list;
    for (const auto& w : windows_)
        if (w)
            list.append(w);
    return list;
}

QWidget* KTDocumentBase::window() const
{
    for (const auto& w : windows_)
        if (w)
            return w;
    return nullptr;
}

void KTDocumentBase::showWindows()
{
    for (const auto& w : windows_) {
        if (!w)
            continue;
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void KTDocumentBase::updateWindowTitles()
{
    for (const auto& w : windows_)
        if (w)
            w->setWindowTitle(displayName() + (readOnly_ ? QStringLiteral(" (Read-Only)") : QString()) + QStringLiteral("[*]"));
}

bool KTDocumentBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && !closingWindows_ && !closing_ && !closed_) {
        // Closing the document window closes the document, after the question on changes. The
        // document closes its windows itself, once this close event has ended: a window cannot
        // be closed again from inside its own close event, and would never hear of it.
        event->ignore();
        QMetaObject::invokeMethod(this, [this] { performClose(); }, Qt::QueuedConnection);
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        if (auto* controller = KTDocumentControllerBase::sharedDocumentController())
            controller->noteDocumentActivated(this);
        emit windowActivated();
    }
    return QObject::eventFilter(watched, event);
}

void KTDocumentBase::presentError(const QString& message, const QString& informativeText)
{
    lastError_ = informativeText.isEmpty() ? message : message + QLatin1Char(' ') + informativeText;
    auto* box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok, window());
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    KTModalAlert::styleAlert(box);
    box->open();
}

void KTDocumentBase::saveDocument(std::function<void(bool)> done)
{
    // What is being typed is saved with the rest; a text its field refuses stays where it was
    // typed, and is said in the field's words.
    tellRefusedAtSave(commitEditing());
    // A document opened read-only is saved under another name.
    if (filePath_.isEmpty() || readOnly_) {
        runSavePanel(SaveAs, std::move(done));
        return;
    }
    if (askingToSave_) {
        if (done)
            done(false);
        return;
    }
    if (fileChangedOnDisk()) {
        askToSaveOverChanges(std::move(done));
        return;
    }
    saveInPlace(std::move(done), fileStamp_);
}

void KTDocumentBase::askToSaveOverChanges(std::function<void(bool)> done)
{
    askingToSave_ = true;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save"),
                                QStringLiteral("The document “%1” was changed by another application or person since you "
                                               "opened or last saved it.")
                                    .arg(displayName()),
                                QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("KTFileChangedAlert"));
    box->setInformativeText(QStringLiteral("Saving it replaces their changes with yours. Save As… keeps both."));
    QPushButton* anyway = box->addButton(QStringLiteral("Save Anyway"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box->addButton(QStringLiteral("Save As…"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(saveAs);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<KTDocumentBase> self(this);
    // Save Anyway replaces what the person was asked about, and nothing written after it: a
    // change made while the question is up asks again.
    const KTFileStamp seen = KTFileStamp::ofPath(filePath_);
    connect(box, &QMessageBox::finished, this, [self, box, anyway, saveAs, done, seen](int) {
        if (!self)
            return;
        self->askingToSave_ = false;
        const QAbstractButton* clicked = box->clickedButton();
        if (clicked == anyway)
            self->saveInPlace(done, seen);
        else if (clicked == saveAs)
            self->runSavePanel(SaveAs, done);
        else if (done)
            done(false);
    });
    KTModalAlert::styleAlert(box);
    box->open();
}

void KTDocumentBase::saveInPlace(std::function<void(bool)> done, const KTFileStamp& known)
{
    QString error;
    bool changed = false;
    const bool ok = saveReplacing(filePath_, fileType_, Save, known, &error, &changed);
    // Someone else saved while this copy was writing: the same question as before a save.
    if (!ok && changed) {
        askToSaveOverChanges(std::move(done));
        return;
    }
    if (!ok)
        presentError(QStringLiteral("The document “%1” could not be saved.").arg(displayName()), error);
    else
        presentSaveNotice();
    if (done)
        done(ok);
}

void KTDocumentBase::tellRefusedAtSave(const QStringList& refused)
{
    if (refused.isEmpty() || refusalsTold_)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save"),
                                QStringLiteral("What was typed is not saved: %1").arg(refused.join(QLatin1Char(' '))),
                                QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("KTTypedNotSavedAlert"));
    box->setInformativeText(QStringLiteral("It stays where it was typed: correct it, then save again."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    KTModalAlert::styleAlert(box);
    box->open();
}

void KTDocumentBase::presentSaveNotice()
{
    if (saveNotice_.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save"),
                                QStringLiteral("The document “%1” was saved, but its previous version could not be removed.")
                                    .arg(displayName()),
                                QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("KTSaveLeftOverAlert"));
    box->setInformativeText(saveNotice_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    KTModalAlert::styleAlert(box);
    box->open();
}

void KTDocumentBase::saveDocumentAs(std::function<void(bool)> done)
{
    tellRefusedAtSave(commitEditing());
    runSavePanel(SaveAs, std::move(done));
}

void KTDocumentBase::runSavePanel(SaveOperation operation, std::function<void(bool)> done)
{
    auto* panel = new KTFilePanel(window(), operation == SaveTo ? QStringLiteral("Save To") : QStringLiteral("Save As"),
                                  KTFilePanel::SaveFile);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("KTSavePanel"));
    const QString ext = fileExtension();
    if (!ext.isEmpty()) {
        // A document of this kind is one package in the panel: choosing one asks to replace it.
        panel->setDocumentExtension(ext);
        panel->setDefaultSuffix(ext);
        panel->setNameFilter(QStringLiteral("%1 (*.%2)").arg(fileTypeDescription(), ext));
    }
    const QString folder = filePath_.isEmpty() ? QDir::homePath() : QFileInfo(filePath_).absolutePath();
    panel->setDirectory(folder);
    panel->selectFile(displayName() + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext));
    panel->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<KTDocumentBase> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel, operation, done](int result) {
        if (!self)
            return;
        const QString path = result == QDialog::Accepted ? panel->chosenPaths().value(0) : QString();
        if (path.isEmpty()) {
            if (done)
                done(false);
            return;
        }
        // Another document: what the person agreed to replace, as the panel's question showed
        // it, and nothing written after it (a change made since is found at the swap, and asked
        // about again). The document's own file: as this copy last read or wrote it, as a Save
        // does.
        const KTFileStamp seen =
            QFileInfo(path).absoluteFilePath() == self->filePath() ? KTFileStamp() : panel->chosenStamp();
        self->saveAsChosen(path, operation, seen, done);
    });
    panel->open();
}

void KTDocumentBase::saveAsChosen(const QString& path, SaveOperation operation, const KTFileStamp& seen,
                                  std::function<void(bool)> done)
{
    QString error;
    bool ok = false;
    bool changed = false;
    const KTDocumentBase* open = KTDocumentControllerBase::sharedDocumentController()
        ? KTDocumentControllerBase::sharedDocumentController()->documentForPath(path)
        : nullptr;
    if (open && open != this)
        error = QStringLiteral("A document of that name is open in another window: close it first, or choose another name.");
    else
        ok = saveReplacing(path, fileType(), operation, seen, &error, &changed);
    if (!ok && changed) {
        // Written by someone else after the person chose it: asked about again.
        if (QFileInfo(path).absoluteFilePath() == filePath() && operation != SaveTo)
            askToSaveOverChanges(std::move(done));
        else
            askToReplaceChanged(path, operation, std::move(done));
        return;
    }
    if (!ok)
        presentError(QStringLiteral("The document “%1” could not be saved as “%2”.").arg(displayName(), QFileInfo(path).fileName()),
                     error);
    else
        presentSaveNotice();
    if (done)
        done(ok);
}

void KTDocumentBase::askToReplaceChanged(const QString& path, SaveOperation operation, std::function<void(bool)> done)
{
    QPointer<KTDocumentBase> self(this);
    KTReplaceChangedQuestion::ask(window(), operation == SaveTo ? QStringLiteral("Save To") : QStringLiteral("Save As"), path, this,
                                  [self, path, operation, done](bool replace, const KTFileStamp& seen) {
                                      if (replace && self)
                                          self->saveAsChosen(path, operation, seen, done);
                                      else if (done)
                                          done(false);
                                  });
}

void KTDocumentBase::revertDocumentToSaved(std::function<void(bool)> done)
{
    if (filePath_.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    // Work still reading the database keeps it: the revert would replace it underneath.
    if (KTWorkHold::holdsOff(this)) {
        KTEnvironment::beep();
        if (done)
            done(false);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Revert"),
                                QStringLiteral("Do you want to revert to the most recently saved version of the document “%1”?")
                                    .arg(displayName()),
                                QMessageBox::NoButton, window());
    box->setInformativeText(
        sentence(QStringList{QStringLiteral("your current changes will be lost")} + runningWorkClauses()));
    QPushButton* revert = box->addButton(QStringLiteral("Revert"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(revert);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<KTDocumentBase> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, revert, done](int) {
        if (!self)
            return;
        bool ok = false;
        if (box->clickedButton() == revert && KTWorkHold::holdsOff(self)) {
            // Work began while the question was up: the revert waits for it to be asked again.
            KTEnvironment::beep();
        } else if (box->clickedButton() == revert) {
            QString error;
            emit self->willRevert();
            ok = self && self->revertToSaved(&error);
            if (!ok)
                self->presentError(QStringLiteral("The document “%1” could not be reverted.").arg(self->displayName()), error);
        }
        if (done)
            done(ok);
    });
    KTModalAlert::styleAlert(box);
    box->open();
}

QStringList KTDocumentBase::runningWorkClauses() const
{
    QStringList clauses;
    if (imports_ > 1)
        clauses << QStringLiteral("the imports running in this document will be cancelled");
    else if (imports_ == 1)
        clauses << QStringLiteral("the import running in this document will be cancelled");
    if (scriptRuns_ > 0)
        clauses << QStringLiteral("the scripts running in this document will be stopped");
    return clauses;
}

void KTDocumentBase::canClose(std::function<void(bool)> done)
{
    if (hasBusyWork()) {
        KTEnvironment::beep();
        done(false);
        return;
    }
    if (askingToClose_) {
        done(false);
        return;
    }
    // What is being typed is a change like any other, asked about and saved with the rest; a
    // text its field refuses is said in the field's words, and the person may go back to it.
    const QStringList refused = commitEditing();
    const QStringList running = runningWorkClauses();
    const bool edited = isDocumentEdited();
    if (!edited && running.isEmpty() && refused.isEmpty()) {
        done(true);
        return;
    }
    askingToClose_ = true;
    // Unsaved changes ask whether to save them; work that runs in a document without them asks
    // whether to close it at all. Either question names the work that closing ends.
    auto* box = new QMessageBox(QMessageBox::Warning, edited ? QStringLiteral("Save Changes") : QStringLiteral("Close"),
                                edited ? QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(displayName())
                                       : QStringLiteral("Do you want to close the document “%1”?").arg(displayName()),
                                QMessageBox::NoButton, window());
    QStringList informative;
    if (edited)
        informative << QStringLiteral("Your changes will be lost if you don’t save them.");
    if (!refused.isEmpty())
        informative << QStringLiteral("What was typed is not stored: %1 It is lost if the document closes before it is "
                                      "corrected.")
                           .arg(refused.join(QLatin1Char(' ')));
    if (!running.isEmpty())
        informative << sentence(running);
    box->setInformativeText(informative.join(QLatin1Char(' ')));
    QPushButton* save = edited ? box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole) : nullptr;
    // Closes without saving.
    QPushButton* close = edited ? box->addButton(QStringLiteral("Don’t Save"), QMessageBox::DestructiveRole)
                                : box->addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(save ? save : close);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<KTDocumentBase> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, save, close, done](int) {
        if (!self)
            return;
        self->askingToClose_ = false;
        const QAbstractButton* clicked = box->clickedButton();
        if (!clicked || (clicked != close && clicked != save)) {
            done(false);
            return;
        }
        // The work the question named ends first, so that a save holds everything it wrote.
        emit self->willClose();
        if (!self)
            return;
        if (clicked == save) {
            // The question said what was refused: the save does not say it again.
            self->refusalsTold_ = true;
            self->saveDocument([done](bool saved) { done(saved); });
            if (self)
                self->refusalsTold_ = false;
        } else {
            done(true);
        }
    });
    KTModalAlert::styleAlert(box);
    box->open();
}

void KTDocumentBase::performClose(std::function<void(bool)> done)
{
    QPointer<KTDocumentBase> self(this);
    canClose([self, done](bool mayClose) {
        if (mayClose && self) {
            self->close();
            self->deleteLater();
        }
        if (done)
            done(mayClose);
    });
}
