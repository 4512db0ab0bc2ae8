// The document layer: change count, untitled names, recent documents, safe saves that replace
// the old document in one step, and the save / close questions as sheets.
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTFileSystem.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A document that is a folder holding one file "text".
class FolderDocument : public KTDocumentBase {
public:
    QString text;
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"One.fold"});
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
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"One.fold"});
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
