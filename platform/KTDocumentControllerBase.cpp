#include "platform/KTDocumentControllerBase.h"
#include "platform/KTModalAlert.h"

#include "platform/KTFileSystem.h"

#include "platform/KTDocumentBase.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTFilePanel.h"
#include "platform/KTSettings.h"
#include "platform/KTWorkHold.h"

#include <QApplication>
#include <QEventLoop>
#include <QSessionManager>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <optional>

namespace {
KTDocumentControllerBase*& sharedSlot()
{
    static KTDocumentControllerBase* shared = nullptr;
    return shared;
}
const QString kRecentKey = QStringLiteral("RecentDocuments");
std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}
void endProgram()
{
    if (quitHandler())
        quitHandler()();
    else
        // Every document has closed: the program ends whatever windows are left. (quit() would
        // first ask each window to close, and one that declines, such as a panel that only hides,
        // would leave the program running with nothing shown.)
        QCoreApplication::exit(0);
}
}  // namespace

void KTDocumentControllerBase::setQuitHandler(std::function<void()> handler) { quitHandler() = std::move(handler); }

KTDocumentControllerBase::KTDocumentControllerBase(QObject* parent, bool becomeShared)
    : QObject(parent)
{
    if (becomeShared && !sharedSlot()) {
        sharedSlot() = this;
        // The end of the desktop session asks what Quit asks, before the program is ended.
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
                if (!endOfSession([&manager] { return manager.allowsInteraction(); }))
                    manager.cancel();
            });
    }
}

KTDocumentControllerBase::~KTDocumentControllerBase()
{
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

KTDocumentControllerBase* KTDocumentControllerBase::sharedDocumentController() { return sharedSlot(); }

QList<KTDocumentBase*> KTDocumentControllerBase::documents() const
{
    QList<KTDocumentBase*> list;
    for (const auto& d : documents_)
        if (d && !d->isClosed())
            list.append(d);
    return list;
}

KTDocumentBase* KTDocumentControllerBase::currentDocument() const
{
    if (QWidget* active = QApplication::activeWindow()) {
        for (KTDocumentBase* d : documents())
            for (QWidget* w : d->windows())
                if (w == active || w->isAncestorOf(active))
                    return d;
    }
    if (lastActive_ && !lastActive_->isClosed() && lastActive_->window() && lastActive_->window()->isVisible())
        return lastActive_;
    return nullptr;
}

KTDocumentBase* KTDocumentControllerBase::documentForPath(const QString& path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (KTDocumentBase* d : documents())
        if (!d->filePath().isEmpty() && d->filePath() == absolute)
            return d;
    return nullptr;
}

void KTDocumentControllerBase::addDocument(KTDocumentBase* document)
{
    if (!document || documents().contains(document))
        return;
    documents_.append(document);
    emit documentAdded(document);
}

void KTDocumentControllerBase::removeDocument(KTDocumentBase* document)
{
    bool removed = false;
    for (int i = documents_.count() - 1; i >= 0; --i) {
        if (!documents_[i] || documents_[i] == document) {
            removed = removed || documents_[i] == document;
            documents_.removeAt(i);
        }
    }
    if (lastActive_ == document)
        lastActive_ = nullptr;
    if (removed)
        emit documentRemoved(document);
}

void KTDocumentControllerBase::noteDocumentActivated(KTDocumentBase* document)
{
    // Another document comes to the front: what was being typed for the one left reaches it,
    // in its windows and in those that edit for it (its views' own work, such as a design not
    // committed, waits for Save or Close).
    if (lastActive_ && lastActive_ != document && !lastActive_->isClosing() && !lastActive_->hasBusyWork())
        KTEditsUnderWay::commitFor(lastActive_);
    lastActive_ = document;
}

QString KTDocumentControllerBase::typeForPath(const QString& path) const
{
    const QString ext = fileExtension();
    if (!ext.isEmpty() && QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0)
        return defaultType();
    return QString();
}

KTDocumentBase* KTDocumentControllerBase::makeUntitledDocument(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("This application cannot make documents.");
    return nullptr;
}

KTDocumentBase* KTDocumentControllerBase::makeDocument(const QString&, const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("This application cannot open documents.");
    return nullptr;
}

QString KTDocumentControllerBase::nextUntitledName()
{
    ++untitledCount_;
    return untitledCount_ == 1 ? QStringLiteral("Untitled") : QStringLiteral("Untitled %1").arg(untitledCount_);
}

KTDocumentBase* KTDocumentControllerBase::openUntitledDocument(bool display, QString* error)
{
    KTDocumentBase* document = makeUntitledDocument(defaultType(), error);
    if (!document)
        return nullptr;
    document->setUntitledName(nextUntitledName());
    addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

KTDocumentBase* KTDocumentControllerBase::newDocument()
{
    QString error;
    KTDocumentBase* document = openUntitledDocument(true, &error);
    if (!document) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("New Document"),
                                    QStringLiteral("A new document could not be created."), QMessageBox::Ok);
        box->setInformativeText(error);
        box->setAttribute(Qt::WA_DeleteOnClose);
        KTModalAlert::styleAlert(box);
        box->open();
    }
    return document;
}

QString KTDocumentControllerBase::documentPathForChosenPath(const QString& path) const
{
    const QString ext = fileExtension();
    QFileInfo info(path);
    if (ext.isEmpty())
        return info.absoluteFilePath();
    // A file or folder chosen inside a package stands for the package.
    for (QFileInfo probe = info; !probe.isRoot() && !probe.absoluteFilePath().isEmpty();
         probe = QFileInfo(probe.absolutePath())) {
        if (probe.suffix().compare(ext, Qt::CaseInsensitive) == 0)
            return probe.absoluteFilePath();
        if (probe.absoluteFilePath() == probe.absolutePath())
            break;
    }
    return info.absoluteFilePath();
}

KTDocumentBase* KTDocumentControllerBase::openDocumentWithContentsOfPath(const QString& path, bool display, QString* error)
{
    const QString documentPath = documentPathForChosenPath(path);
    if (KTDocumentBase* open = documentForPath(documentPath)) {
        if (display)
            open->showWindows();
        return open;
    }
    // A save killed between the renames of a replace without atomic exchange left the
    // document beside its name: it goes back in place first.
    KTFileSystem::recoverInterruptedSave(documentPath);
    if (!QFileInfo::exists(documentPath)) {
        if (error)
            *error = QStringLiteral("The file “%1” does not exist.").arg(documentPath);
        return nullptr;
    }
    const QString type = typeForPath(documentPath);
    if (type.isEmpty()) {
        if (error)
            *error = QStringLiteral("“%1” is not a document this application can open.").arg(QFileInfo(documentPath).fileName());
        return nullptr;
    }
    // How the file looks before it is read: whatever anyone writes from here on is a change
    // that the document's next save asks about.
    const KTFileStamp stamp = KTFileStamp::ofPath(documentPath);
    KTDocumentBase* document = makeDocument(documentPath, type, error);
    if (!document)
        return nullptr;
    if (document->filePath() == QFileInfo(documentPath).absoluteFilePath())
        document->setFileStamp(stamp);
    addDocument(document);
    noteNewRecentDocumentPath(document->filePath());
    // Another copy of the program that has the file open is said at once, on the window.
    const QString holder = document->claimFile();
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
        if (!holder.isEmpty())
            document->askToOpenFileInUse(holder);
    }
    return document;
}

QStringList KTDocumentControllerBase::openPanelNameFilters() const
{
    const QString ext = fileExtension();
    if (ext.isEmpty())
        return {};
    return {QStringLiteral("%1 (*.%2)").arg(fileTypeDescription(), ext)};
}

QString KTDocumentControllerBase::userCancelledText() { return QStringLiteral("Cancelled."); }

void KTDocumentControllerBase::openPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        QString error;
        if (openDocumentWithContentsOfPath(path, true, &error) || error == userCancelledText())
            continue;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Open"),
                                    QStringLiteral("The document “%1” could not be opened.").arg(QFileInfo(path).fileName()),
                                    QMessageBox::Ok);
        box->setInformativeText(error);
        box->setAttribute(Qt::WA_DeleteOnClose);
        KTModalAlert::styleAlert(box);
        box->open();
    }
}

void KTDocumentControllerBase::openDocument()
{
    KTDocumentBase* current = currentDocument();
    QWidget* parent = current ? current->window() : nullptr;
    // Documents are packages, each one document in the panel (a click and Open, or a double
    // click); the other files this program opens are offered beside them.
    auto* panel = new KTFilePanel(parent, QStringLiteral("Open"), KTFilePanel::OpenFiles, QDir::homePath());
    panel->setObjectName(QStringLiteral("KTOpenPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setDocumentExtension(fileExtension());
    const QStringList filters = openPanelNameFilters();
    if (!filters.isEmpty())
        panel->setNameFilters(filters);
    panel->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<KTDocumentControllerBase> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel](int result) {
        if (self && result == QDialog::Accepted)
            self->openPaths(panel->chosenPaths());
    });
    panel->open();
}

void KTDocumentControllerBase::addRecentPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = recentDocumentPaths();
    list.removeAll(absolute);
    list.prepend(absolute);
    const int max = qMax(0, maximumRecentDocumentCount());
    while (list.count() > max)
        list.removeLast();
    KTSettings::standard().setValue(kRecentKey, list);
    emit recentDocumentsChanged();
}

void KTDocumentControllerBase::noteNewRecentDocumentPath(const QString& path)
{
    if (!path.isEmpty())
        addRecentPath(path);
}

void KTDocumentControllerBase::cleanUpAfterEndedRuns()
{
    for (const QString& path : recentDocumentPaths())
        KTFileSystem::cleanInterruptedSaves(path);
    for (const QString& folder : KTFileSystem::privateFolderCandidates())
        KTFileSystem::removeOrphans(folder);
}

QStringList KTDocumentControllerBase::recentDocumentPaths() const
{
    QStringList list = KTSettings::standard().stringList(kRecentKey);
    list.removeAll(QString());
    return list;
}

void KTDocumentControllerBase::clearRecentDocuments()
{
    KTSettings::standard().setValue(kRecentKey, QStringList());
    emit recentDocumentsChanged();
}

bool KTDocumentControllerBase::hasEditedDocuments() const
{
    for (KTDocumentBase* d : documents())
        if (d->hasChanges())
            return true;
    return false;
}

namespace {
// The review from the document after those already answered: a document whose close was agreed
// to may still be open, its close waiting for work or an event loop to end.
void reviewAfter(QPointer<KTDocumentControllerBase> self, QList<QPointer<KTDocumentBase>> answered, std::function<void(bool)> done)
{
    // What is being typed counts as a change: it is brought in before the document is looked at
    // (a text its field refuses stays under way, and the question says so).
    KTDocumentBase* next = nullptr;
    for (KTDocumentBase* d : self->documents()) {
        if (answered.contains(d))
            continue;
        if (!d->hasBusyWork())
            d->commitEditing();
        if (d->isDocumentEdited() || d->hasEditsUnderWay() || d->hasRunningWork() || d->hasBusyWork()) {
            next = d;
            break;
        }
    }
    if (!next) {
        done(true);
        return;
    }
    next->showWindows();
    QPointer<KTDocumentBase> doc(next);
    next->canClose([self, doc, answered, done](bool mayClose) mutable {
        if (!mayClose || !self) {
            done(false);
            return;
        }
        if (doc) {
            answered.append(doc);
            doc->close();
            doc->deleteLater();
        }
        reviewAfter(self, answered, done);
    });
}
}  // namespace

void KTDocumentControllerBase::reviewUnsavedDocuments(std::function<void(bool)> done)
{
    // One document after the other; the first Cancel stops the review. A document asks when it
    // has unsaved changes, or work that closing it would end (an import, a script run); one whose
    // work holds it (a print, an export) refuses, which stops the review too.
    reviewAfter(this, {}, std::move(done));
}

bool KTDocumentControllerBase::endOfSession(const std::function<bool()>& mayAsk)
{
    auto anyToAsk = [this] {
        for (KTDocumentBase* d : documents())
            if (d->isDocumentEdited() || d->hasEditsUnderWay() || d->hasRunningWork() || d->hasBusyWork())
                return true;
        return false;
    };
    for (KTDocumentBase* d : documents())
        if (!d->hasBusyWork())
            d->commitEditing();
    // Nothing to ask, or no asking allowed: the session ends as it would have.
    if (!anyToAsk() || !mayAsk || !mayAsk())
        return true;
    // The session manager waits for the answer of this call: the questions are answered here (a
    // document that goes meanwhile another way, its question unanswered, ends the wait once no
    // other asks).
    struct Wait {
        std::optional<bool> answer;
        QEventLoop loop;
    };
    auto wait = std::make_shared<Wait>();
    const QMetaObject::Connection gone = connect(this, &KTDocumentControllerBase::documentRemoved, &wait->loop, [wait, anyToAsk] {
        if (!wait->answer && !anyToAsk()) {
            wait->answer = true;
            wait->loop.quit();
        }
    });
    reviewUnsavedDocuments([wait](bool mayQuit) {
        if (wait->answer)
            return;
        wait->answer = mayQuit;
        wait->loop.quit();
    });
    if (!wait->answer)
        wait->loop.exec();
    disconnect(gone);
    if (!wait->answer.value_or(false))
        return false;
    quitApplication();
    return true;
}

void KTDocumentControllerBase::quitApplication()
{
    KTDocumentControllerBase* controller = sharedDocumentController();
    if (!controller) {
        endProgram();
        return;
    }
    QPointer<KTDocumentControllerBase> guard(controller);
    controller->reviewUnsavedDocuments([guard](bool mayQuit) {
        if (!mayQuit)
            return;
        // Every document may go now: close them all here. Left open, their windows would answer
        // the application's own close round of quit() by closing one document and refusing,
        // which ends the quit with the program still running. Work that lets the window's events
        // run (a question asked meanwhile, an animation) ends first: the program ends after it.
        KTWorkHold::whenFree(nullptr, guard, [guard] {
            if (guard) {
                guard->terminating_ = true;
                for (KTDocumentBase* d : guard->documents()) {
                    d->close();
                    d->deleteLater();
                }
                guard->terminating_ = false;
            }
            endProgram();
        });
    });
}
