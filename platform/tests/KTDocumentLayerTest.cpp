// The document layer: change count, untitled names, recent documents, safe saves that replace
// the old document in one step, and the save / close questions as sheets.
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTDocumentLock.h"
#include "platform/KTFileSystem.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A document that is a folder holding one file "text".
class FolderDocument : public KTDocumentBase {
public:
    QString text;
    QStringList extraFiles;  // written beside "text"
    bool failWrite = false;
    bool readFromPath(const QString& path, const QString&, QString* error) override
    {
        QFile f(path + "/text");
        if (!f.open(QIODevice::ReadOnly)) {
            *error = "unreadable";
            return false;
        }
        text = QString::fromUtf8(f.readAll());
        return true;
    }
    bool writeToPath(const QString& path, const QString&, SaveOperation, QString* error) override
    {
        if (!QDir().mkpath(path)) {
            *error = "cannot create";
            return false;
        }
        QFile f(path + "/text");
        if (failWrite || !f.open(QIODevice::WriteOnly)) {
            *error = "cannot write";
            return false;
        }
        f.write(text.toUtf8());
        for (const QString& extra : extraFiles) {
            QFile e(path + "/" + extra);
            if (!e.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    }
    QString fileExtension() const override { return "fold"; }
};

class FolderController : public KTDocumentControllerBase {
public:
    FolderController() : KTDocumentControllerBase(nullptr, true) {}
    QString defaultType() const override { return "Folder"; }
    QString fileExtension() const override { return "fold"; }
    int maximumRecentDocumentCount() const override { return 3; }
    KTDocumentBase* makeUntitledDocument(const QString&, QString*) override { return new FolderDocument; }
    KTDocumentBase* makeDocument(const QString& path, const QString& type, QString* error) override
    {
        auto* d = new FolderDocument;
        if (!d->readFromPath(path, type, error)) {
            delete d;
            return nullptr;
        }
        d->setFilePath(path);
        d->setFileType(type);
        return d;
    }
};

QString readText(const QString& folder)
{
    QFile f(folder + "/text");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<none>");
}

// The shown window of the kind on the parent, once it shows.
template <typename T>
T* waitForChild(QWidget* parent)
{
    T* found = nullptr;
    KTTestWait::until([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!parent || t->parentWidget() == parent))
                found = t;
        return found != nullptr;
    });
    return found;
}

void clickButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) {
            b->click();
            return;
        }
    FAIL() << "no button " << text.toStdString();
}

}  // namespace

TEST(KTDocumentLayer, ChangeCountAndUntitledNames)
{
    FolderController controller;
    QString error;
    auto* a = controller.openUntitledDocument(false, &error);
    auto* b = controller.openUntitledDocument(false, &error);
    EXPECT_EQ(a->displayName(), "Untitled");
    EXPECT_EQ(b->displayName(), "Untitled 2");
    EXPECT_FALSE(a->isDocumentEdited());
    a->updateChangeCount(KTDocumentBase::ChangeDone);
    a->updateChangeCount(KTDocumentBase::ChangeDone);
    a->updateChangeCount(KTDocumentBase::ChangeUndone);
    EXPECT_TRUE(a->isDocumentEdited());
    a->updateChangeCount(KTDocumentBase::ChangeCleared);
    EXPECT_FALSE(a->isDocumentEdited());
    a->close();
    b->close();
    EXPECT_TRUE(controller.documents().isEmpty());
    delete a;
    delete b;
}

TEST(KTDocumentLayer, SafeSaveReplacesTheOldDocumentOrLeavesIt)
{
    QTemporaryDir dir;
    FolderController controller;
    QString error;
    auto* doc = static_cast<FolderDocument*>(controller.openUntitledDocument(false, &error));
    const QString target = dir.filePath("One.fold");

    doc->text = "first";
    ASSERT_TRUE(doc->saveToPath(target, "Folder", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    EXPECT_EQ(readText(target), "first");
    EXPECT_EQ(doc->displayName(), "One");
    EXPECT_EQ(controller.recentDocumentPaths().value(0), QFileInfo(target).absoluteFilePath());

    doc->text = "second";
    ASSERT_TRUE(doc->saveToPath(target, "Folder", KTDocumentBase::Save, &error));
    EXPECT_EQ(readText(target), "second");

    // A failing write leaves the saved document and reports the failure.
    doc->text = "third";
    doc->failWrite = true;
    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    EXPECT_FALSE(doc->saveToPath(target, "Folder", KTDocumentBase::Save, &error));
    EXPECT_EQ(error, "cannot write");
    EXPECT_EQ(readText(target), "second");
    EXPECT_TRUE(doc->isDocumentEdited());
    // Nothing is left beside the target.
    // Nothing is left beside the target but the mark that the document is open here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".One.fold.lock", "One.fold"}));
    doc->close();
    delete doc;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"One.fold"});
}

// A folder the user may not write to is told as read-only, never by the hidden folder the save
// would have written; the saved document stays.
TEST(KTDocumentLayer, SavingInAReadOnlyFolderSaysSo)
{
    QTemporaryDir dir;
    FolderController controller;
    QString error;
    auto* doc = static_cast<FolderDocument*>(controller.openUntitledDocument(false, &error));
    const QString folder = dir.filePath("Shared");
    QDir().mkpath(folder);
    const QString target = folder + "/One.fold";
    doc->text = "first";
    ASSERT_TRUE(doc->saveToPath(target, "Folder", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    doc->text = "second";
    {
        // Root writes anywhere: this thread then acts as another user for file access.
        const bool root = ::geteuid() == 0;
        if (root)
            ::setfsgid(65534), ::setfsuid(65534);
        const bool saved = doc->saveToPath(target, "Folder", KTDocumentBase::Save, &error);
        if (root)
            ::setfsuid(0), ::setfsgid(0);
        EXPECT_FALSE(saved);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(error.contains("“" + folder + "” is read-only")) << error.toStdString();
    EXPECT_FALSE(error.contains(".saving-")) << error.toStdString();
    EXPECT_EQ(readText(target), "first");
    // Nothing but the mark that the document is open here.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".One.fold.lock", "One.fold"}));
    doc->close();
    delete doc;
}

TEST(KTDocumentLayer, RecentDocumentsAreNewestFirstAndBounded)
{
    FolderController controller;
    controller.clearRecentDocuments();
    for (const char* p : {"/a.fold", "/b.fold", "/c.fold", "/d.fold", "/b.fold"})
        controller.noteNewRecentDocumentPath(p);
    EXPECT_EQ(controller.recentDocumentPaths(), (QStringList{"/b.fold", "/d.fold", "/c.fold"}));
    controller.clearRecentDocuments();
    EXPECT_TRUE(controller.recentDocumentPaths().isEmpty());
}

TEST(KTDocumentLayer, OpeningFindsThePackageOfAChosenFileAndReusesOpenDocuments)
{
    QTemporaryDir dir;
    FolderController controller;
    QDir().mkpath(dir.filePath("Two.fold"));
    QFile f(dir.filePath("Two.fold/text"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    QString error;
    auto* doc = controller.openDocumentWithContentsOfPath(dir.filePath("Two.fold/text"), false, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(static_cast<FolderDocument*>(doc)->text, "hello");
    EXPECT_EQ(controller.openDocumentWithContentsOfPath(dir.filePath("Two.fold"), false, &error), doc);
    EXPECT_FALSE(controller.openDocumentWithContentsOfPath(dir.filePath("missing.fold"), false, &error));
    EXPECT_FALSE(controller.openDocumentWithContentsOfPath(dir.path(), false, &error));  // not a document
    doc->close();
    delete doc;
}

TEST(KTDocumentLayer, ClosingAnEditedDocumentAsksOnItsWindow)
{
    struct Case {
        QString button;
        bool closes;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"Don’t Save", true}}) {
        FolderController controller;
        QString error;
        QPointer<KTDocumentBase> doc = controller.openUntitledDocument(true, &error);
        doc->updateChangeCount(KTDocumentBase::ChangeDone);
        QWidget* window = doc->window();
        window->close();  // the window's close button
        auto* box = waitForChild<QMessageBox>(window);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), "Do you want to save the changes made to the document “Untitled”?");
        // An alert, not a window: a short title, no minimise or maximise button.
        EXPECT_EQ(box->windowTitle(), "Save Changes");
        EXPECT_TRUE(box->windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        clickButton(box, c.button);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(doc.isNull(), c.closes) << c.button.toStdString();
        if (doc) {
            doc->close();
            delete doc;
        }
    }
}

// The questions of closing and reverting name the imports and script runs their answer ends; a
// document without changes asks only while something runs. Whatever runs is told to end
// (willClose) once the user agrees to close, not when the user cancels.
TEST(KTDocumentLayer, TheQuestionsOfCloseAndRevertNameTheWorkTheyEnd)
{
    const QString import = "The import running in this document will be cancelled.";
    const QString scripts = "The scripts running in this document will be stopped.";
    const QString unsaved = "Your changes will be lost if you don’t save them.";
    const struct {
        int imports, runs;
        bool edited;
        QString close;   // the close question's informative text; empty: it closes unasked
        QString revert;  // the revert question's
    } cases[] = {
        {0, 0, true, unsaved, "Your current changes will be lost."},
        {0, 1, true, unsaved + " " + scripts, "Your current changes will be lost, and the scripts running in this document will be stopped."},
        {1, 0, true, unsaved + " " + import, "Your current changes will be lost, and the import running in this document will be cancelled."},
        {1, 2, true, unsaved + " The import running in this document will be cancelled, and the scripts running in this document will be stopped.",
         "Your current changes will be lost, the import running in this document will be cancelled, and the scripts running in "
         "this document will be stopped."},
        {1, 0, false, import, {}},
        {0, 1, false, scripts, {}},
        {0, 0, false, {}, {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close.toStdString());
        FolderController controller;
        QString error;
        QPointer<KTDocumentBase> doc = controller.openUntitledDocument(true, &error);
        doc->setFilePath(dir.filePath("Saved.fold"));
        if (c.edited)
            doc->updateChangeCount(KTDocumentBase::ChangeDone);
        for (int i = 0; i < c.imports; ++i)
            doc->beginImport();
        for (int i = 0; i < c.runs; ++i)
            doc->beginScriptRun();
        int ending = 0;
        QObject::connect(doc.data(), &KTDocumentBase::willClose, [&ending] { ++ending; });

        if (!c.revert.isEmpty()) {
            doc->revertDocumentToSaved();
            auto* box = waitForChild<QMessageBox>(doc->window());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->informativeText(), c.revert);
            clickButton(box, "Cancel");
            QApplication::processEvents();
        }

        std::optional<bool> mayClose;
        doc->canClose([&](bool may) { mayClose = may; });
        if (c.close.isEmpty()) {
            EXPECT_EQ(mayClose, true);
        } else {
            auto* box = waitForChild<QMessageBox>(doc->window());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), c.edited ? "Do you want to save the changes made to the document “Saved”?"
                                             : "Do you want to close the document “Saved”?");
            EXPECT_EQ(box->informativeText(), c.close);
            clickButton(box, "Cancel");
            QApplication::processEvents();
            EXPECT_EQ(mayClose, false);
            EXPECT_EQ(ending, 0) << "a Cancel ends nothing";
            doc->canClose([&](bool may) { mayClose = may; });
            box = waitForChild<QMessageBox>(doc->window());
            ASSERT_TRUE(box);
            clickButton(box, c.edited ? "Don’t Save" : "Close");
            QApplication::processEvents();
            EXPECT_EQ(mayClose, true);
            EXPECT_EQ(ending, 1);
        }
        doc->close();
        delete doc;
    }
}

TEST(KTDocumentLayer, SaveOfAnUntitledDocumentRunsTheSavePanel)
{
    QTemporaryDir dir;
    FolderController controller;
    QString error;
    auto* doc = static_cast<FolderDocument*>(controller.openUntitledDocument(true, &error));
    doc->text = "panel";
    bool result = false;
    doc->saveDocument([&](bool saved) { result = saved; });
    auto* panel = waitForChild<QFileDialog>(doc->window());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    panel->selectFile(dir.filePath("Saved.fold"));
    QMetaObject::invokeMethod(panel, "accept");
    QApplication::processEvents();
    EXPECT_TRUE(result);
    EXPECT_EQ(readText(dir.filePath("Saved.fold")), "panel");
    EXPECT_EQ(doc->windows().value(0)->windowTitle(), "Saved[*]");
    doc->close();
    delete doc;
}

// Quit asks each changed document in turn; after the answers every document is closed and the
// program ends, or nothing more happens after a Cancel.
TEST(KTDocumentLayer, QuitClosesEveryDocumentOrStopsAtCancel)
{
    struct Case {
        QString answer;
        bool quits;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"Don’t Save", true}}) {
        FolderController controller;
        int quits = 0;
        KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
        QString error;
        QPointer<KTDocumentBase> edited = controller.openUntitledDocument(true, &error);
        QPointer<KTDocumentBase> clean = controller.openUntitledDocument(true, &error);
        QPointer<KTDocumentBase> edited2 = controller.openUntitledDocument(true, &error);
        edited->updateChangeCount(KTDocumentBase::ChangeDone);
        edited2->updateChangeCount(KTDocumentBase::ChangeDone);

        KTDocumentControllerBase::quitApplication();
        auto* box = waitForChild<QMessageBox>(edited->window());
        ASSERT_TRUE(box);
        clickButton(box, c.answer);
        if (c.quits) {  // the second changed document is asked about next
            QApplication::processEvents();
            auto* second = waitForChild<QMessageBox>(edited2->window());
            ASSERT_TRUE(second);
            clickButton(second, c.answer);
        }
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(quits, c.quits ? 1 : 0) << c.answer.toStdString();
        EXPECT_EQ(controller.documents().isEmpty(), c.quits);
        for (const QPointer<KTDocumentBase>& d : {edited, clean, edited2}) {
            EXPECT_EQ(d.isNull(), c.quits);
            if (d) {
                d->close();
                delete d;
            }
        }
        KTDocumentControllerBase::setQuitHandler({});
    }
}

// ---- Two copies of the program on one document ----------------------------------------------------

namespace {
void writeText(const QString& folder, const QString& text)
{
    QDir().mkpath(folder);
    QFile f(folder + "/text");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QString ownLoginName()
{
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Another copy of the program, in a process of its own, holding the document's lock until it is
// told to end (its input closed) or killed.
class OtherCopy {
public:
    explicit OtherCopy(const QString& document)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELTO_HOLD_DOCUMENT", document);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KTDocumentLayerChild.HoldTheDocument"});
        // The first line that is not the test runner's own.
        while (answer_.isEmpty() || answer_.startsWith("Note:") || answer_.startsWith("[")) {
            if (!KTTestWait::until([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; })
                || !process_.canReadLine())
                break;
            answer_ = QString::fromUtf8(process_.readLine()).trimmed();
        }
    }
    ~OtherCopy() { end(); }
    QString answer() const { return answer_; }
    void end()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        KTTestWait::until([&] { return process_.state() == QProcess::NotRunning; });
    }
    void kill()
    {
        process_.kill();
        KTTestWait::until([&] { return process_.state() == QProcess::NotRunning; });
    }

private:
    QProcess process_;
    QString answer_;
};
}  // namespace

// Run only as the other copy of the tests below: holds the lock of the document until its input
// ends.
TEST(KTDocumentLayerChild, HoldTheDocument)
{
    const QString document = qEnvironmentVariable("KELTO_HOLD_DOCUMENT");
    if (document.isEmpty())
        GTEST_SKIP() << "only run by the tests of two copies";
    KTDocumentLock lock(document);
    std::cout << (lock.isHeld() ? "held" : lock.isInUse() ? "in use" : "not held") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

// A document another copy has open is said to be in use when it opens, naming who has it; the
// person opens it read-only (Save then asks for another name), anyway, or not at all. A lock left
// by a copy that was killed counts for nothing.
TEST(KTDocumentLayer, ADocumentOpenInAnotherCopyIsSaidToBeInUse)
{
    QTemporaryDir dir;
    const QString document = dir.filePath("Shared.fold");
    writeText(document, "theirs");
    OtherCopy other(document);
    ASSERT_EQ(other.answer(), "held");

    struct Case {
        QString button;
        bool open, readOnly;
    };
    for (const Case& c : {Case{"Open Read-Only", true, true}, Case{"Open Anyway", true, false}, Case{"Cancel", false, false}}) {
        SCOPED_TRACE(c.button.toStdString());
        FolderController controller;
        QString error;
        QPointer<KTDocumentBase> doc = controller.openDocumentWithContentsOfPath(document, true, &error);
        ASSERT_TRUE(doc) << error.toStdString();
        auto* box = waitForChild<QMessageBox>(doc->window());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QString("The document “Shared” is in use: %1 on “%2” has it open.")
                                   .arg(ownLoginName(), QSysInfo::machineHostName()));
        EXPECT_FALSE(doc->holdsFileLock());
        clickButton(box, c.button);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(!doc.isNull(), c.open);
        if (!doc)
            continue;
        EXPECT_EQ(doc->isReadOnly(), c.readOnly);
        EXPECT_EQ(doc->window()->windowTitle(), c.readOnly ? "Shared (Read-Only)[*]" : "Shared[*]");
        static_cast<FolderDocument*>(doc.data())->text = "mine";
        std::optional<bool> saved;
        doc->saveDocument([&](bool ok) { saved = ok; });
        if (c.readOnly) {
            // Read-only: the save panel, the file untouched.
            auto* panel = waitForChild<QFileDialog>(doc->window());
            ASSERT_TRUE(panel);
            QMetaObject::invokeMethod(panel, "reject");
            QApplication::processEvents();
            EXPECT_EQ(saved, false);
            EXPECT_EQ(readText(document), "theirs");
        } else {
            // Nobody wrote the file since it was opened: it is saved at once.
            EXPECT_EQ(saved, true);
            EXPECT_EQ(readText(document), "mine");
            writeText(document, "theirs");
        }
        doc->close();
        delete doc;
    }

    // The other copy is killed: its mark stays, but nobody holds it.
    other.kill();
    ASSERT_TRUE(QFileInfo::exists(KTDocumentLock::markPath(document)));
    FolderController controller;
    QString error;
    QPointer<KTDocumentBase> doc = controller.openDocumentWithContentsOfPath(document, true, &error);
    ASSERT_TRUE(doc);
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible()) << "no question";
    EXPECT_TRUE(doc->holdsFileLock());
    // Now this copy is the one that has it open, for another process and within this one alike.
    OtherCopy later(document);
    EXPECT_EQ(later.answer(), "in use");
    EXPECT_TRUE(KTDocumentLock(document).isInUse());
    doc->close();
    delete doc;
    EXPECT_FALSE(QFileInfo::exists(KTDocumentLock::markPath(document)));
    EXPECT_TRUE(KTDocumentLock(document).isHeld());
}

// A Save over a file that someone else wrote since this copy opened or saved it asks first; the
// file's own saves, reading it (a backup) and removing it do not.
TEST(KTDocumentLayer, ASaveAsksBeforeReplacingWhatOthersWroteSince)
{
    struct Case {
        const char* change;
        std::function<void(const QString& document, const QString& backup)> make;
        bool asks;
    };
    auto putBack = [](const QString& document, const QString& backup) {
        // A backup copied back over the file in place, its times kept: the same size and times.
        QFile from(backup + "/text");
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        const QByteArray bytes = from.readAll();
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(document + "/text").constData(), &before), 0);
        QFile to(document + "/text");
        ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        to.write(bytes);
        to.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(document + "/text").constData(), times, 0), 0);
    };
    const Case cases[] = {
        {"a backup copied back in place with its times", putBack, true},
        {"a backup copied back as a new folder",
         [](const QString& document, const QString& backup) {
             QDir(document).removeRecursively();
             writeText(document, readText(backup));
         },
         true},
        {"saved by another copy",
         [](const QString& document, const QString&) {
             FolderDocument other;
             other.text = "next";
             QString error;
             ASSERT_TRUE(other.saveToPath(document, "Folder", KTDocumentBase::Save, &error));
         },
         true},
        {"read by a backup", [](const QString& document, const QString&) { KTFileSystem::copyPath(document, document + ".copy"); },
         false},
        {"saved by this copy", [](const QString&, const QString&) {}, false},
        {"removed", [](const QString& document, const QString&) { QDir(document).removeRecursively(); }, false},
    };
    for (const Case& c : cases) {
        for (const QString& answer : {QString("Cancel"), QString("Save Anyway"), QString("Save As…")}) {
            if (!c.asks && answer != "Cancel")
                continue;
            SCOPED_TRACE(std::string(c.change) + ", " + answer.toStdString());
            QTemporaryDir dir;
            const QString document = dir.filePath("Shared.fold");
            const QString backup = dir.filePath("Backup.fold");
            writeText(backup, "back");  // as long as the text saved below
            writeText(document, "open");
            FolderController controller;
            QString error;
            auto* doc = static_cast<FolderDocument*>(controller.openDocumentWithContentsOfPath(document, true, &error));
            ASSERT_TRUE(doc) << error.toStdString();
            doc->text = "save";
            ASSERT_TRUE(doc->saveToPath(document, "Folder", KTDocumentBase::Save, &error));
            c.make(document, backup);
            const QString onDisk = QFileInfo::exists(document) ? readText(document) : QString();
            EXPECT_EQ(doc->fileChangedOnDisk(), c.asks);

            doc->text = "mine";
            std::optional<bool> saved;
            doc->saveDocument([&](bool ok) { saved = ok; });
            if (!c.asks) {
                EXPECT_EQ(saved, true);
                EXPECT_EQ(readText(document), "mine");
                doc->close();
                delete doc;
                continue;
            }
            auto* box = waitForChild<QMessageBox>(doc->window());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(),
                      "The document “Shared” was changed by another application or person since you opened or last saved it.");
            clickButton(box, answer);
            QApplication::processEvents();
            if (answer == "Save As…") {
                auto* panel = waitForChild<QFileDialog>(doc->window());
                ASSERT_TRUE(panel);
                auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_TRUE(name);
                name->setText(dir.filePath("Mine.fold"));
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(name, &press);
                KTTestWait::until([&] { return saved.has_value(); });
                EXPECT_EQ(readText(dir.filePath("Mine.fold")), "mine");
            }
            EXPECT_EQ(saved, answer != "Cancel");
            // What the other wrote stays unless the person chose to replace it.
            EXPECT_EQ(readText(document), answer == "Save Anyway" ? "mine" : onDisk);
            if (answer != "Cancel") {
                // Saved: the next Save asks nothing.
                EXPECT_FALSE(doc->fileChangedOnDisk());
                saved.reset();
                doc->saveDocument([&](bool ok) { saved = ok; });
                EXPECT_EQ(saved, true);
            }
            doc->close();
            delete doc;
        }
    }
}

// A save keeps the permissions of the document it replaces, so that the other accounts that could
// write it still can; a file the old document lacked takes its folder's, without executing.
TEST(KTDocumentLayer, ASaveKeepsThePermissionsOfTheDocumentItReplaces)
{
    const struct {
        mode_t folder, file;
    } cases[] = {{0777, 0666}, {0750, 0640}, {0700, 0600}, {02775, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.folder, 8).toStdString());
        QTemporaryDir dir;
        const QString document = dir.filePath("Shared.fold");
        writeText(document, "open");
        ASSERT_EQ(::chmod(QFile::encodeName(document).constData(), c.folder), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(document + "/text").constData(), c.file), 0);
        FolderController controller;
        QString error;
        auto* doc = static_cast<FolderDocument*>(controller.openDocumentWithContentsOfPath(document, false, &error));
        ASSERT_TRUE(doc) << error.toStdString();
        doc->text = "saved";
        doc->extraFiles = {"extra"};
        ASSERT_TRUE(doc->saveToPath(document, "Folder", KTDocumentBase::Save, &error)) << error.toStdString();
        EXPECT_EQ(readText(document), "saved");
        auto modeOf = [](const QString& path) {
            struct stat st {};
            ::stat(QFile::encodeName(path).constData(), &st);
            return st.st_mode & 07777;
        };
        EXPECT_EQ(modeOf(document), c.folder);
        EXPECT_EQ(modeOf(document + "/text"), c.file);
        EXPECT_EQ(modeOf(document + "/extra"), c.folder & 0666);
        doc->close();
        delete doc;
    }
}

// Another account's copy: its mark can be read but not written here. While it holds the lock the
// document is in use, named by that mark; once that copy is killed, this account takes the mark
// over with one of its own.
TEST(KTDocumentLayer, AnotherAccountsMarkIsToldAndALeftOverOneTakenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString document = dir.filePath("Shared.fold");
    writeText(document, "theirs");
    OtherCopy other(document);
    ASSERT_EQ(other.answer(), "held");
    const QString mark = KTDocumentLock::markPath(document);
    // This thread acts as another account for file access.
    auto asNobody = [](const std::function<void()>& step) {
        ::setfsgid(65534), ::setfsuid(65534);
        step();
        ::setfsuid(0), ::setfsgid(0);
    };
    asNobody([&] {
        KTDocumentLock lock(document);
        EXPECT_FALSE(lock.isHeld());
        EXPECT_TRUE(lock.isInUse());
        EXPECT_EQ(lock.holder(), QString("%1 on “%2”").arg(ownLoginName(), QSysInfo::machineHostName()));
    });
    other.kill();
    asNobody([&] {
        KTDocumentLock lock(document);
        EXPECT_TRUE(lock.isHeld());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(mark).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    });
    EXPECT_FALSE(QFileInfo::exists(mark));
}
