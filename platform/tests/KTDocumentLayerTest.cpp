// The document layer: change count, untitled names, recent documents, safe saves that replace
// the old document in one step, and the save / close questions as sheets.
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTDocumentLock.h"
#include "platform/KTFilePanel.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTSavedStateCopy.h"
#include "platform/KTFileSystem.h"
#include "platform/KTSaveLock.h"
#include "platform/KTSettings.h"
#include "platform/KTEnvironment.h"
#include "platform/KTFilePanel.h"
#include "platform/KTWorkHold.h"
#include "platform/testing/KTTestKeptFolder.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include "platform/KTProgressJob.h"
#include <QProgressDialog>
#include <QEventLoop>
#include <QTimer>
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

// A change made while a save waits after writing the package (the window's events run while it
// waits for another copy's save or for the disk) is not in the package: the document stays
// edited, and the next save takes it.
TEST(KTDocumentLayer, AChangeMadeWhileASaveWaitsIsStillToBeSaved)
{
    QTemporaryDir dir;
    FolderController controller;
    QString error;
    auto* doc = static_cast<FolderDocument*>(controller.openUntitledDocument(false, &error));
    const QString target = dir.filePath("Waits.fold");
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile ? "changed while the save waited" : "nothing changed meanwhile");
        doc->text = "written";
        doc->updateChangeCount(KTDocumentBase::ChangeDone);
        KTDocumentBase::setSaveStepHook([&](const QString& step) {
            if (step == "synced" && changedMeanwhile) {
                doc->text = "typed meanwhile";
                doc->updateChangeCount(KTDocumentBase::ChangeDone);
            }
        });
        const bool saved = doc->saveToPath(target, "Folder", KTDocumentBase::SaveAs, &error);
        KTDocumentBase::setSaveStepHook({});
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(readText(target), "written");
        EXPECT_EQ(doc->isDocumentEdited(), changedMeanwhile);
    }
    ASSERT_TRUE(doc->saveToPath(target, "Folder", KTDocumentBase::Save, &error)) << error.toStdString();
    EXPECT_EQ(readText(target), "typed meanwhile");
    EXPECT_FALSE(doc->isDocumentEdited());
    doc->close();
    delete doc;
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

// Work that lets the window's events run (a print, a progress window, a question) holds the
// document of the window it works for: asked to close (its window's button, Quit) the document
// refuses with a beep; a close that comes all the same asks the work to stop and is carried out,
// with the document's deletion and that of a view the work lies in, once the work has ended. Work
// of no document in particular keeps every document until it ends, but refuses no question.
TEST(KTDocumentLayer, WorkThatLetsEventsRunHoldsItsDocumentUntilItEnds)
{
    FolderController controller;
    int quits = 0, beeps = 0, stops = 0;
    KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
    KTEnvironment::setBeepOverride([&] { ++beeps; });
    QString error;
    QPointer<KTDocumentBase> held = controller.openUntitledDocument(true, &error);
    QPointer<KTDocumentBase> other = controller.openUntitledDocument(true, &error);
    ASSERT_TRUE(held && other);
    QPointer<QWidget> view = new QWidget(held->window());
    auto settle = [] {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    {
        const KTWorkHold work(view, [&] { ++stops; });
        EXPECT_TRUE(held->hasBusyWork());
        EXPECT_FALSE(other->hasBusyWork());
        EXPECT_TRUE(KTWorkHold::holdsWithin(held->window()));
        EXPECT_FALSE(KTWorkHold::holdsWithin(other->window()));

        held->window()->close();  // its close button
        settle();
        KTDocumentControllerBase::quitApplication();
        settle();
        EXPECT_EQ(beeps, 2);
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(held->isClosing());

        // A close and a deletion that come all the same wait; so does the view's deletion.
        held->close();
        held->deleteLater();
        KTWorkHold::deleteWhenFree(view);
        settle();
        ASSERT_TRUE(held && view);
        EXPECT_FALSE(held->isClosing());
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(stops, 1);
        // Another document goes at once.
        other->close();
        other->deleteLater();
        settle();
        EXPECT_TRUE(other.isNull());
    }
    settle();
    EXPECT_TRUE(held.isNull()) << "the close waited for the work, then went on";
    EXPECT_TRUE(view.isNull());

    // Work of no document in particular: a close waits for it, no question is refused for it.
    QPointer<KTDocumentBase> any = controller.openUntitledDocument(true, &error);
    {
        const KTWorkHold work(nullptr);
        bool mayClose = false;
        any->canClose([&](bool may) { mayClose = may; });
        EXPECT_TRUE(mayClose);
        any->close();
        settle();
        EXPECT_FALSE(any->isClosing());
    }
    settle();
    EXPECT_TRUE(any->isClosed());
    delete any;
    EXPECT_EQ(beeps, 2);
    KTEnvironment::setBeepOverride({});
    KTDocumentControllerBase::setQuitHandler({});
}

// An event loop entered inside a turn of the main loop holds nothing by name (Qt's own: a modal
// dialog, a context menu, the message box a file panel shows inside its accept()), yet while it
// runs nothing goes, however asked: a document's close and deletion, Quit, the document's window
// (the parent of the loop's dialog), a window closing that deletes itself, a window given to
// deleteLater() (Qt would delete it inside that loop) and a view given to deleteWhenFree(). Each
// goes once the loop has ended, at the main loop's next turn. A revert asked meanwhile is refused
// with a beep, as while work holds the document.
TEST(KTDocumentLayer, NothingGoesWhileAnEventLoopRunsInsideATurnOfTheMainLoop)
{
    KTWorkHold::installForApplication();
    struct Loop {
        const char* name;
        // Runs the loop over the window; `inside` runs within it, then the loop ends.
        std::function<void(QWidget* window, const std::function<void()>& inside)> run;
    };
    const Loop loops[] = {
        {"a modal dialog",
         [](QWidget* window, const std::function<void()>& inside) {
             QDialog dialog(window);
             QTimer::singleShot(0, &dialog, [&] {
                 inside();
                 dialog.reject();
             });
             dialog.exec();
         }},
        {"a context menu",
         [](QWidget* window, const std::function<void()>& inside) {
             QMenu menu(window);
             menu.addAction(QStringLiteral("Item"));
             QTimer::singleShot(0, &menu, [&] {
                 inside();
                 menu.close();
             });
             menu.exec(window->mapToGlobal(QPoint(10, 10)));
         }},
        {"a file panel's message box",
         [](QWidget* window, const std::function<void()>& inside) {
             auto* panel = new KTFilePanel(window, QStringLiteral("Open"), KTFilePanel::OpenFile, QDir::tempPath());
             panel->show();
             panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("nonexistent.fold"));
             bool ran = false;
             QTimer::singleShot(0, panel, [&] {
                 ran = true;
                 inside();
                 if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                     box->done(0);
             });
             panel->accept();  // "File not found", in a loop of its own
             EXPECT_TRUE(ran) << "no message box";
         }},
    };
    FolderController controller;
    int quits = 0, beeps = 0;
    KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
    KTEnvironment::setBeepOverride([&] { ++beeps; });
    // The last window closing ends no loop here (nor, by a quit left behind, a later one).
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    for (const Loop& loop : loops) {
        SCOPED_TRACE(loop.name);
        quits = 0, beeps = 0;
        QString error;
        QPointer<KTDocumentBase> doc = controller.openUntitledDocument(true, &error);
        ASSERT_TRUE(doc);
        doc->setFilePath(dir.filePath(QStringLiteral("Saved.fold")));
        const QPointer<QWidget> window = doc->window();
        QPointer<QWidget> closing = new QWidget;
        closing->setAttribute(Qt::WA_DeleteOnClose);
        closing->show();
        QPointer<QWidget> later = new QWidget;
        later->show();
        auto* holder = new QWidget;
        QPointer<QWidget> view = new QWidget(holder);
        bool keptInside = false;
        const auto inside = [&] {
            EXPECT_TRUE(KTWorkHold::nestedLoopRuns());
            bool reverted = true;
            doc->revertDocumentToSaved([&](bool done) { reverted = done; });
            EXPECT_FALSE(reverted);
            EXPECT_EQ(beeps, 1);
            doc->performClose();  // what a script's Document.close() does
            KTDocumentControllerBase::quitApplication();
            closing->close();
            later->deleteLater();
            KTWorkHold::deleteWhenFree(view);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            keptInside = doc && !doc->isClosing() && window && closing && later && view && quits == 0;
        };
        // As the program runs: the loop is entered at a turn of the main loop, which goes on
        // until everything asked for has gone.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!doc && !window && !closing && !later && !view)
                QCoreApplication::exit(0);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        QTimer::singleShot(0, qApp, [&] {
            EXPECT_FALSE(KTWorkHold::nestedLoopRuns());
            loop.run(window, inside);
            poll.start(1);
            guard.start(KTTestWait::guardMs());
        });
        EXPECT_EQ(KTWorkHold::execMainLoop(), 0) << "what was asked for inside the loop never went";
        EXPECT_TRUE(keptInside);
        EXPECT_FALSE(doc || window || closing || later || view);
        EXPECT_EQ(quits, 1);
        delete holder;
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    KTEnvironment::setBeepOverride({});
    KTDocumentControllerBase::setQuitHandler({});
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
    // The mark goes with the last copy that has the document.
    later.end();
    EXPECT_TRUE(QFileInfo::exists(KTDocumentLock::markPath(document)));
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

// ---- Two saves at once ----------------------------------------------------------------------------

namespace {
// Another copy of the program that opens the document and, on each line "save", saves its text as
// a person's Save does. It says "synced" once its document is written beside the old one,
// "waiting" when another copy's save keeps it from the swap, "locked" once it may swap, then
// "saved", or "asked" when its Save asks before replacing what another saved (it answers Cancel).
// At the steps named in pauses it waits for a line "go".
class SavingCopy {
public:
    SavingCopy(const QString& document, const QString& text, const QString& pauses = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELTO_SAVE_DOCUMENT", document);
        env.insert("KELTO_SAVE_TEXT", text);
        env.insert("KELTO_SAVE_PAUSES", pauses);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KTDocumentLayerChild.SaveOnCue"});
    }
    ~SavingCopy()
    {
        process_.closeWriteChannel();
        KTTestWait::until([&] { return process_.state() == QProcess::NotRunning; });
    }
    // The next line the copy says, past the test runner's own.
    QString says()
    {
        for (;;) {
            if (!KTTestWait::until([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; })
                || !process_.canReadLine())
                return "(ended)";
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (!line.isEmpty() && !line.startsWith("Note:") && !line.startsWith("["))
                return line;
        }
    }
    void tell(const QString& line) { process_.write((line + "\n").toUtf8()); }

private:
    QProcess process_;
};
}  // namespace

TEST(KTDocumentLayerChild, SaveOnCue)
{
    const QString document = qEnvironmentVariable("KELTO_SAVE_DOCUMENT");
    if (document.isEmpty())
        GTEST_SKIP() << "only run by the tests of saves at once";
    const QStringList pauses = qEnvironmentVariable("KELTO_SAVE_PAUSES").split(',', Qt::SkipEmptyParts);
    FolderController controller;
    QString error;
    auto* doc = static_cast<FolderDocument*>(controller.openDocumentWithContentsOfPath(document, false, &error));
    if (!doc) {
        std::cout << "not open: " << error.toStdString() << std::endl;
        return;
    }
    doc->makeWindowControllers();
    doc->text = qEnvironmentVariable("KELTO_SAVE_TEXT");
    KTDocumentBase::setSaveStepHook([&](const QString& step) {
        if (step != "synced" && step != "waiting" && step != "locked")
            return;
        std::cout << step.toStdString() << std::endl;
        std::string line;
        if (pauses.contains(step))
            while (std::getline(std::cin, line) && line != "go") {
            }
    });
    // A progress window of the save's wait says so, and takes "cancel" for its Cancel.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || progress->objectName() != KTProgressJob::windowName() || !progress->isVisible())
                continue;
            watch.stop();
            std::cout << "wait shown: " << progress->labelText().toStdString() << std::endl;
            std::string answer;
            if (std::getline(std::cin, answer) && answer == "cancel")
                for (QPushButton* button : progress->findChildren<QPushButton*>())
                    if (button->text().contains("Cancel"))
                        button->click();
            return;
        }
    });
    watch.start();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "save")
            continue;
        std::optional<bool> saved;
        doc->saveDocument([&](bool ok) { saved = ok; });
        if (!saved) {
            QMessageBox* box = nullptr;
            KTTestWait::until([&] {
                box = doc->window() ? doc->window()->findChild<QMessageBox*>("KTFileChangedAlert") : nullptr;
                return box != nullptr;
            });
            if (box) {
                std::cout << "asked" << std::endl;
                clickButton(box, "Cancel");
                KTTestWait::until([&] { return saved.has_value(); });
            }
        }
        std::cout << (saved.value_or(false) ? "saved" : "not saved: " + doc->lastError().toStdString()) << std::endl;
    }
    KTDocumentBase::setSaveStepHook({});
    doc->close();
    delete doc;
}

// Two copies of the program save the document at once (each opened it before the other saved):
// the later swap never replaces what the earlier one put in place; that copy asks, as its Save
// does when the other saved long before. Whichever way the two meet: both written before either
// swaps, or one waiting while the other holds the save.
TEST(KTDocumentLayer, TwoCopiesSavingAtOnceNeverLoseOnesWork)
{
    struct Case {
        const char* meeting;
        bool waitInside;  // the second reaches the swap while the first holds it
    };
    for (const Case& c : {Case{"both written before either swaps", false}, Case{"the second waits at the swap", true}}) {
        SCOPED_TRACE(c.meeting);
        QTemporaryDir dir;
        const QString document = dir.filePath("Shared.fold");
        writeText(document, "open");
        SavingCopy first(document, "first's", c.waitInside ? "synced,locked" : "synced");
        SavingCopy second(document, "second's", "synced");
        first.tell("save");
        ASSERT_EQ(first.says(), "synced");
        if (c.waitInside) {
            first.tell("go");
            ASSERT_EQ(first.says(), "locked");  // it holds the save, about to swap
        }
        // The second has written its document too: its look before writing found nothing new.
        second.tell("save");
        ASSERT_EQ(second.says(), "synced");
        if (c.waitInside) {
            second.tell("go");
            ASSERT_EQ(second.says(), "waiting");
            ASSERT_TRUE(second.says().startsWith("wait shown"));
            second.tell("wait on");
            first.tell("go");
            EXPECT_EQ(first.says(), "saved");
        } else {
            first.tell("go");
            ASSERT_EQ(first.says(), "locked");
            EXPECT_EQ(first.says(), "saved");
            second.tell("go");
        }
        EXPECT_EQ(second.says(), "asked");
        EXPECT_EQ(second.says(), "not saved: “Shared.fold” was changed by another application or person while this document was "
                                 "being saved; it was not replaced.");
        EXPECT_EQ(readText(document), "first's");
        // Nothing of either save is left beside the document.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{".Shared.fold.lock", "Shared.fold"}));
    }
}

// A Save that finds another copy's save in progress says that it waits, in a progress window of
// its own, while the window answers; its Cancel ends the Save unsaved, with words, and the other
// copy's save lands.
TEST(KTDocumentLayer, ASaveWaitingForAnotherCopysSaveShowsItAndCanBeCancelled)
{
    QTemporaryDir dir;
    const QString document = dir.filePath("Shared.fold");
    writeText(document, "open");
    SavingCopy first(document, "first's", "synced,locked");
    SavingCopy second(document, "second's", "synced");
    first.tell("save");
    ASSERT_EQ(first.says(), "synced");
    first.tell("go");
    ASSERT_EQ(first.says(), "locked");  // it holds the save, about to swap
    second.tell("save");
    ASSERT_EQ(second.says(), "synced");
    second.tell("go");
    ASSERT_EQ(second.says(), "waiting");
    const QString shown = second.says();
    EXPECT_EQ(shown, "wait shown: " + KTDocumentBase::saveLockWaitText("Shared.fold")) << shown.toStdString();
    second.tell("cancel");
    const QString ended = second.says();
    EXPECT_TRUE(ended.startsWith("not saved: ") && ended.endsWith(KTDocumentBase::saveCancelledText())) << ended.toStdString();
    first.tell("go");
    EXPECT_EQ(first.says(), "saved");
    EXPECT_EQ(readText(document), "first's");
}

// Whatever replaces the document while a save writes (a backup copied back) is found at the swap,
// by every kind of save: Save asks (Save Anyway then replaces what it was asked about), Save As
// and Save To onto another file replace nothing and say why.
TEST(KTDocumentLayer, WhatReplacesTheDocumentDuringASaveIsNeverOverwritten)
{
    struct Case {
        const char* door;
        KTDocumentBase::SaveOperation operation;
        bool sameFile;
    };
    const Case cases[] = {
        {"Save", KTDocumentBase::Save, true},
        {"Save As onto another document", KTDocumentBase::SaveAs, false},
        {"Save To onto another document", KTDocumentBase::SaveTo, false},
        {"Save As onto a name free when the save began", KTDocumentBase::SaveAs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        QTemporaryDir dir;
        const QString document = dir.filePath("Shared.fold");
        const QString target = c.sameFile ? document : dir.filePath("Other.fold");
        writeText(document, "open");
        const bool freeName = QString(c.door).contains("free");
        if (!c.sameFile && !freeName)
            writeText(target, "other");
        FolderController controller;
        QString error;
        auto* doc = static_cast<FolderDocument*>(controller.openDocumentWithContentsOfPath(document, true, &error));
        ASSERT_TRUE(doc) << error.toStdString();
        doc->text = "mine";
        // While the save writes, a backup is copied back over the target.
        bool restored = false;
        KTDocumentBase::setSaveStepHook([&](const QString& step) {
            if (step == "synced" && !restored) {
                restored = true;
                QDir(target).removeRecursively();
                writeText(target, "restored");
            }
        });
        std::optional<bool> saved;
        if (c.operation == KTDocumentBase::Save) {
            doc->saveDocument([&](bool ok) { saved = ok; });
            auto* box = waitForChild<QMessageBox>(doc->window());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->objectName(), "KTFileChangedAlert");
            EXPECT_FALSE(saved.has_value());
            EXPECT_EQ(readText(target), "restored");
            clickButton(box, "Save Anyway");
            QApplication::processEvents();
            EXPECT_EQ(saved, true);
            EXPECT_EQ(readText(target), "mine");
        } else {
            EXPECT_FALSE(doc->saveToPath(target, "Folder", c.operation, &error));
            EXPECT_EQ(error, "“" + QFileInfo(target).fileName()
                                 + "” was changed by another application or person while this document was being saved; it "
                                   "was not replaced.");
            EXPECT_EQ(readText(target), "restored");
            EXPECT_EQ(doc->filePath(), QFileInfo(document).absoluteFilePath());
        }
        KTDocumentBase::setSaveStepHook({});
        doc->close();
        delete doc;
    }
}

// ---- The in-use mark and the save lock are only ever files the program made -------------------------

// Something other than a mark of the program's at the mark's name (a link, a pipe, a folder, a
// hard link to another file) is neither followed nor written: the file it leads to keeps its
// contents, and opening the document says that its use cannot be told. The same entries at the
// save lock's name refuse the save, saying which entry, and touch nothing.
TEST(KTDocumentLayer, ACraftedMarkIsNeverWrittenAndIsTold)
{
    struct Case {
        const char* entry;
        const char* kind;  // as the question names it; empty for a save lock only
        std::function<int(const QString& at, const QString& victim)> make;
    };
    const Case cases[] = {
        {"a link to another file", "a link",
         [](const QString& at, const QString& victim) { return ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(at).constData()); }},
        {"a link to nothing", "a link",
         [](const QString& at, const QString& victim) {
             return ::symlink(QFile::encodeName(victim + ".missing").constData(), QFile::encodeName(at).constData());
         }},
        {"a named pipe", "a named pipe", [](const QString& at, const QString&) { return ::mkfifo(QFile::encodeName(at).constData(), 0666); }},
        {"a folder", "a folder", [](const QString& at, const QString&) { return ::mkdir(QFile::encodeName(at).constData(), 0777); }},
        {"a hard link to another file", "a file with other names (a hard link)",
         [](const QString& at, const QString& victim) { return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(at).constData()); }},
    };
    for (const bool saveLock : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + (saveLock ? " at the save lock" : " at the mark"));
            QTemporaryDir dir;
            const QString document = dir.filePath("Shared.fold");
            writeText(document, "theirs");
            const QString victim = dir.filePath("victim.txt");
            {
                QFile f(victim);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("precious");
            }
            const QString at = saveLock ? KTSaveLock::lockPath(document) : KTDocumentLock::markPath(document);
            ASSERT_EQ(c.make(at, victim), 0);
            struct stat before {};
            ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &before), 0);

            FolderController controller;
            QString error;
            QPointer<KTDocumentBase> doc = controller.openDocumentWithContentsOfPath(document, true, &error);
            ASSERT_TRUE(doc) << error.toStdString();
            if (!saveLock) {
                auto* box = waitForChild<QMessageBox>(doc->window());
                ASSERT_TRUE(box);
                EXPECT_EQ(box->text(), QString("Whether the document “Shared” is in use cannot be told: “.Shared.fold.lock” beside "
                                               "it is %1, not a mark of this application.")
                                           .arg(c.kind));
                EXPECT_FALSE(doc->holdsFileLock());
                EXPECT_TRUE(KTDocumentLock(document).cannotTell());
                clickButton(box, "Open Anyway");
                QApplication::processEvents();
                ASSERT_TRUE(doc);
            } else {
                EXPECT_TRUE(doc->holdsFileLock());
            }
            static_cast<FolderDocument*>(doc.data())->text = "mine";
            const bool saved = doc->saveToPath(document, "Folder", KTDocumentBase::Save, &error);
            EXPECT_EQ(saved, !saveLock);
            if (saveLock)
                EXPECT_EQ(error, "“.Shared.fold.save-lock” beside the document is not a file this application made; remove it, "
                                 "then save again.");
            EXPECT_EQ(readText(document), saved ? "mine" : "theirs");
            doc->close();
            delete doc;
            // The entry is as it was made, and so is the file it leads to.
            struct stat after {};
            ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "precious");
            EXPECT_FALSE(QFileInfo::exists(victim + ".missing"));
        }
    }
}

// A copy opened with Open Anyway keeps the document marked: once the copy that opened it first
// ends, a third copy is still told it is in use, and the copy that stays is soon named in the
// mark. The mark goes with the last copy.
TEST(KTDocumentLayer, ACopyOpenedAnywayKeepsTheDocumentMarked)
{
    QTemporaryDir dir;
    const QString document = dir.filePath("Shared.fold");
    writeText(document, "theirs");
    auto first = std::make_unique<OtherCopy>(document);
    ASSERT_EQ(first->answer(), "held");
    FolderController controller;
    QString error;
    QPointer<KTDocumentBase> doc = controller.openDocumentWithContentsOfPath(document, true, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    auto* box = waitForChild<QMessageBox>(doc->window());
    ASSERT_TRUE(box);
    clickButton(box, "Open Anyway");
    QApplication::processEvents();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->marksFile());
    EXPECT_FALSE(doc->holdsFileLock());

    // The first copy ends: the mark stays, for this copy has the document.
    first->end();
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(KTDocumentLock::markPath(document)));
    {
        OtherCopy third(document);
        EXPECT_EQ(third.answer(), "in use");
    }
    // This copy is named in the mark, and said to another that opens the document.
    ASSERT_TRUE(KTTestWait::until([&] { return doc->holdsFileLock(); }));
    {
        KTDocumentLock later(document);
        EXPECT_TRUE(later.isInUse());
        EXPECT_EQ(later.holder(), QString("%1 on “%2”").arg(ownLoginName(), QSysInfo::machineHostName()));
    }
    doc->close();
    delete doc;
    EXPECT_FALSE(QFileInfo::exists(KTDocumentLock::markPath(document)));
}

// ---- Permissions a save carries -------------------------------------------------------------------

// Only the read, write and execute bits are carried, and a folder's set-group-ID bit with its
// group; where the saver cannot give the new entry the old one's group, its group gets no more than
// everyone else.
TEST(KTDocumentLayer, ASaveCarriesOnlyTheReadWriteAndExecuteBits)
{
    const struct {
        mode_t model;
        bool folder;
        mode_t groupKept, groupNotKept;
    } cases[] = {
        {04755, false, 0755, 0755}, {02664, false, 0664, 0644}, {06770, false, 0770, 0700}, {01644, false, 0644, 0644},
        {03775, true, 02775, 0755}, {02770, true, 02770, 0700}, {01777, true, 0777, 0777},  {0750, true, 0750, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.model, 8).toStdString());
        EXPECT_EQ(KTFileSystem::keptMode(c.model, c.folder, true), c.groupKept);
        EXPECT_EQ(KTFileSystem::keptMode(c.model, c.folder, false), c.groupNotKept);
    }

    // The same on the disk, saved by this account and by another one that cannot give the group.
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    constexpr gid_t kGroup = 4242;  // a group neither account belongs to
    for (const bool otherAccount : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString::number(c.model, 8).toStdString() + (otherAccount ? " by another account" : ""));
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
            const QByteArray model = QFile::encodeName(dir.filePath("model"));
            const QByteArray saved = QFile::encodeName(dir.filePath("saved"));
            ASSERT_EQ(c.folder ? ::mkdir(model.constData(), 0700) : ::close(::open(model.constData(), O_CREAT | O_WRONLY, 0600)), 0);
            ASSERT_EQ(::chown(model.constData(), 0, kGroup), 0);
            ASSERT_EQ(::chmod(model.constData(), c.model), 0);
            if (otherAccount)
                ::setfsgid(65534), ::setfsuid(65534);
            const int made = c.folder ? ::mkdir(saved.constData(), 0700) : ::close(::open(saved.constData(), O_CREAT | O_WRONLY, 0600));
            KTFileSystem::keepPermissions(dir.filePath("model"), dir.filePath("saved"));
            if (otherAccount)
                ::setfsuid(0), ::setfsgid(0);
            ASSERT_EQ(made, 0);
            struct stat st {};
            ASSERT_EQ(::lstat(saved.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, otherAccount ? c.groupNotKept : c.groupKept);
            EXPECT_EQ(st.st_gid == kGroup, !otherAccount);
        }
    }
}

// A Save whose old document this account may not remove (another account's package in a folder
// of a shared group, a folder that keeps its entries) leaves no hidden folder: the old document
// stays whole under a name the person sees, and the save says where.
TEST(KTDocumentLayer, ASaveThatCannotRemoveTheOldDocumentSaysWhereItStays)
{
    struct Case {
        const char* name;
        bool otherAccount;  // saved by another account (root only); else a folder that keeps its entries
    };
    for (const Case& c : {Case{"another account", true}, Case{"a folder that keeps its entries", false}}) {
        SCOPED_TRACE(c.name);
        if (c.otherAccount && ::geteuid() != 0)
            continue;  // acting as another account needs root
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString document = dir.filePath("Shared.fold");
        writeText(document, "first");
        ASSERT_TRUE(QDir().mkpath(document + "/Contents"));
        ASSERT_EQ(::chmod(QFile::encodeName(document).constData(), 02775), 0);
        FolderController controller;
        QString error;
        auto* doc = static_cast<FolderDocument*>(controller.openDocumentWithContentsOfPath(document, false, &error));
        ASSERT_TRUE(doc) << error.toStdString();
        doc->text = "second";
        bool saved = false;
        if (c.otherAccount) {
            ::setfsgid(65534), ::setfsuid(65534);
            saved = doc->saveToPath(document, "Folder", KTDocumentBase::Save, &error);
            ::setfsuid(0), ::setfsgid(0);
        } else {
            KTTestKeptFolder kept(document + "/Contents");
            if (!kept.isKept()) {
                doc->close();
                delete doc;
                GTEST_SKIP() << "no way here to keep a folder's entries";
            }
            saved = doc->saveToPath(document, "Folder", KTDocumentBase::Save, &error);
        }
        ASSERT_TRUE(saved) << error.toStdString();
        const QString oldCopy = dir.filePath("Shared (old copy).fold");
        EXPECT_EQ(readText(document), "second");
        EXPECT_EQ(readText(oldCopy), "first");
        EXPECT_TRUE(QFileInfo(oldCopy + "/Contents").isDir());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{".Shared.fold.lock", "Shared (old copy).fold", "Shared.fold"}));
        EXPECT_TRUE(doc->saveNotice().contains("“" + dir.path() + "” as “Shared (old copy).fold”")) << doc->saveNotice().toStdString();
        EXPECT_FALSE(doc->isDocumentEdited());
        doc->close();
        delete doc;
    }
}

// A document is never saved inside another document's package, however the path was come by.
TEST(KTDocumentLayer, NothingIsSavedInsideADocument)
{
    QTemporaryDir dir;
    writeText(dir.filePath("Other.fold"), "other");
    writeText(dir.filePath("Other.fold/Inner"), "inner");
    FolderController controller;
    QString error;
    auto* doc = static_cast<FolderDocument*>(controller.openUntitledDocument(false, &error));
    doc->text = "mine";
    for (const char* inside : {"Other.fold/Mine.fold", "Other.fold/Inner/Mine.fold", "Other.fold/Other.fold"}) {
        SCOPED_TRACE(inside);
        EXPECT_FALSE(doc->saveToPath(dir.filePath(inside), "Folder", KTDocumentBase::SaveAs, &error));
        EXPECT_TRUE(error.contains("inside the document “Other.fold”")) << error.toStdString();
    }
    EXPECT_EQ(QDir(dir.filePath("Other.fold")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Inner", "text"}));
    EXPECT_EQ(readText(dir.filePath("Other.fold")), "other");
    doc->close();
    delete doc;
}

// A closed document is deleted only after the windows its close let go of, also when its own
// deletion is asked for in a deeper turn than their close (where Qt would delete it first).
TEST(KTDocumentLayer, AClosedDocumentGoesOnlyAfterItsWindows)
{
    FolderController controller;
    QString error;
    QPointer<KTDocumentBase> doc = controller.openUntitledDocument(true, &error);
    ASSERT_TRUE(doc);
    const QPointer<QWidget> window = doc->window();
    ASSERT_TRUE(window);
    bool docAfterDeeperTurn = false, windowAfterDeeperTurn = false;
    QEventLoop turn;
    QTimer::singleShot(0, &turn, [&] {
        doc->close();  // the window's deletion asked for at this turn
        QEventLoop deeper;
        QTimer::singleShot(0, &deeper, [&] {
            doc->deleteLater();
            QTimer::singleShot(0, &deeper, [&deeper] { deeper.quit(); });
        });
        deeper.exec();
        docAfterDeeperTurn = doc;
        windowAfterDeeperTurn = window;
        turn.quit();
    });
    turn.exec();
    EXPECT_TRUE(windowAfterDeeperTurn);
    EXPECT_TRUE(docAfterDeeperTurn) << "the document went before its window";
    EXPECT_TRUE(KTTestWait::until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !window && !doc;
    }));
}

// A document whose deletion is asked for while its close still runs (its closing effect lets
// events run, and the end of work that held it asks for the deletion then) goes only once the
// close has ended, and after its windows.
TEST(KTDocumentLayer, ADocumentAskedToGoWhileItClosesGoesAfterTheClose)
{
    class EffectDocument : public FolderDocument {
    public:
        std::function<void()> duringEffect;
        void close() override
        {
            if (isClosing())
                return;
            QEventLoop effect;
            QTimer::singleShot(0, &effect, [&] {
                duringEffect();
                effect.quit();
            });
            effect.exec();
            closedAfterEffect = true;
            KTDocumentBase::close();
        }
        bool closedAfterEffect = false;
    };
    QPointer<EffectDocument> doc = new EffectDocument;
    doc->makeWindowControllers();
    const QPointer<QWidget> window = doc->window();
    ASSERT_TRUE(window);
    bool aliveDuringEffect = false;
    doc->duringEffect = [&] {
        doc->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // this turn's deletions
        aliveDuringEffect = doc;
    };
    doc->close();
    EXPECT_TRUE(aliveDuringEffect);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->closedAfterEffect);
    EXPECT_TRUE(KTTestWait::until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !window && !doc;
    }));
}

// ---- Questions take their look when they show -----------------------------------------------------

// Save As onto another document, which is written while the panel asks whether to replace it:
// Replace replaces nothing without asking again; that question's Cancel leaves what was written,
// its Replace replaces it. Unwritten meanwhile, Replace saves at once.
TEST(KTDocumentLayer, SaveAsAsksAgainWhenTheDocumentChosenIsWrittenWhileItAsks)
{
    for (const QString second : {QString(), QString("Cancel"), QString("Replace")}) {
        SCOPED_TRACE(second.isEmpty() ? "not written meanwhile" : "written meanwhile, then " + second.toStdString());
        QTemporaryDir dir;
        const QString mine = dir.filePath("Mine.fold");
        const QString target = dir.filePath("Shared.fold");
        writeText(mine, "open");
        writeText(target, "theirs");
        FolderController controller;
        QString error;
        auto* doc = static_cast<FolderDocument*>(controller.openDocumentWithContentsOfPath(mine, true, &error));
        ASSERT_TRUE(doc) << error.toStdString();
        doc->text = "mine";
        std::optional<bool> saved;
        doc->saveDocumentAs([&](bool ok) { saved = ok; });
        auto* panel = waitForChild<QFileDialog>(doc->window());
        ASSERT_TRUE(panel);
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        QApplication::setActiveWindow(panel);
        name->setFocus();
        name->setText(target);
        QTest::keyClick(name, Qt::Key_Return);
        QMessageBox* question = nullptr;
        ASSERT_TRUE(KTTestWait::until([&] {
            question = panel->findChild<QMessageBox*>(KTFilePanel::replaceQuestionName());
            return question && question->isVisible();
        }));
        if (!second.isEmpty()) {
            FolderDocument other;
            other.text = "written";
            ASSERT_TRUE(other.saveToPath(target, "Folder", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        }
        clickButton(question, "Replace");
        if (second.isEmpty()) {
            ASSERT_TRUE(KTTestWait::until([&] { return saved.has_value(); }));
            EXPECT_EQ(saved, true);
            EXPECT_EQ(readText(target), "mine");
        } else {
            auto* again = waitForChild<QMessageBox>(doc->window());
            ASSERT_TRUE(again);
            EXPECT_EQ(again->objectName(), KTReplaceChangedQuestion::objectName());
            EXPECT_EQ(again->text(), "“Shared.fold” was changed by another application or person after you chose to replace it.");
            EXPECT_FALSE(saved.has_value());
            EXPECT_EQ(readText(target), "written");
            clickButton(again, second);
            ASSERT_TRUE(KTTestWait::until([&] { return saved.has_value(); }));
            EXPECT_EQ(saved, second == "Replace");
            EXPECT_EQ(readText(target), second == "Replace" ? "mine" : "written");
        }
        EXPECT_EQ(doc->filePath(), QFileInfo(*saved ? target : mine).absoluteFilePath());
        doc->close();
        delete doc;
    }
}

// ---- A copy of a saved document is one saved state --------------------------------------------------

// A copy that finds another copy's save about to replace the document waits for it, saying so as a
// Save does, and then copies what that save put in place.
TEST(KTDocumentLayer, ACopyOfTheDocumentWaitsForASaveUnderWay)
{
    QTemporaryDir dir;
    const QString document = dir.filePath("Shared.fold");
    writeText(document, "open");
    SavingCopy saving(document, "saved meanwhile", "locked");
    saving.tell("save");
    ASSERT_EQ(saving.says(), "synced");
    ASSERT_EQ(saving.says(), "locked");  // it holds the save, about to replace the document
    QWidget window;
    window.show();
    QString shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible() && shown.isEmpty()) {
                shown = progress->labelText();
                saving.tell("go");
            }
    });
    watch.start(5);
    QString error;
    KTFileStamp stamp;
    ASSERT_TRUE(KTSavedStateCopy::copy(document, dir.filePath("Copy.fold"), "Copying", &error, nullptr, &window, &stamp))
        << error.toStdString();
    EXPECT_EQ(shown, KTDocumentBase::saveLockWaitText("Shared.fold"));
    EXPECT_EQ(saving.says(), "saved");
    EXPECT_EQ(readText(dir.filePath("Copy.fold")), "saved meanwhile");
    EXPECT_TRUE(stamp == KTFileStamp::ofPath(document));
}

// A writer that takes no save lock (another program writing the files in place) is found by the
// looks before and after the copy: a copy during which the document changed is made again, and a
// document that never stops changing is not copied, saying so. Where no lock can be had (something
// not the program's at its name) the looks stand in for it.
TEST(KTDocumentLayer, ACopyDuringWhichTheDocumentChangedIsMadeAgain)
{
    struct Case {
        const char* writer;
        int writes;  // how many copies the writer writes into (-1: every one)
        bool strayLock;
    };
    const Case cases[] = {{"writes once", 1, false}, {"writes once, no lock to be had", 1, true}, {"never stops", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        QTemporaryDir dir;
        const QString document = dir.filePath("Shared.fold");
        const QString copy = dir.filePath("Copy.fold");
        writeText(document, "0");
        {
            QFile other(document + "/other");
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("0");
        }
        if (c.strayLock)
            ASSERT_TRUE(QDir().mkdir(KTSaveLock::lockPath(document)));
        // After a piece is copied ("other" comes before "text"), both files change: the first
        // time only, or every time.
        int written = 0;
        KTFileSystem::setCopyChunkHook([&] {
            if (c.writes >= 0 && written >= c.writes)
                return;
            const QByteArray next = QByteArray::number(++written);
            for (const char* name : {"/other", "/text"}) {
                QFile f(document + name);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    f.write(next);
            }
        });
        QString error;
        const bool made = KTSavedStateCopy::copy(document, copy, "Copying", &error);
        KTFileSystem::setCopyChunkHook({});
        if (c.writes < 0) {
            EXPECT_FALSE(made);
            EXPECT_EQ(error, "“Shared.fold” kept changing while it was being copied. Try again once no other program writes it.");
            EXPECT_FALSE(QFileInfo::exists(copy));
            continue;
        }
        ASSERT_TRUE(made) << error.toStdString();
        QFile other(copy + "/other");
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), "1");
        EXPECT_EQ(readText(copy), "1");
    }
}
