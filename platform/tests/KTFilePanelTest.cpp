// The file panels: a document package is one document in every panel, never a folder to enter or
// to write into; a panel of documents takes it with a click and its button or a double click and
// asks before a save replaces it; every other panel refuses it and what lies inside it; Qt's own
// panels follow the same rules.
#include "platform/KTFilePanel.h"
#include "platform/testing/KTTestWait.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Failures name texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// A folder with a document package "Doc.kelto" (and a file inside it), a plain folder and a file.
class FilePanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(path("Doc.kelto/Contents")));
        ASSERT_TRUE(QDir().mkpath(path("Folder")));
        for (const char* file : {"Doc.kelto/MainDatabase", "notes.txt"}) {
            QFile f(path(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
    }

    QString path(const QString& name) const { return QDir::cleanPath(dir_.filePath(name)); }

    // A panel of the kind on the folder, shown, once it lists the package.
    std::unique_ptr<QFileDialog> show(KTFilePanel::Kind kind, const QString& documents = QString())
    {
        auto panel = std::make_unique<KTFilePanel>(nullptr, QStringLiteral("Panel"), kind, dir_.path());
        if (!documents.isEmpty())
            static_cast<KTFilePanel*>(panel.get())->setDocumentExtension(documents);
        shown(panel.get());
        return panel;
    }
    void shown(QFileDialog* panel)
    {
        connect(panel);
        panel->show();
        EXPECT_TRUE(KTTestWait::until([&] { return packageRect(panel).isValid(); })) << "the panel never listed the package";
    }
    void connect(QFileDialog* panel)
    {
        result_.reset();
        chosen_.clear();
        QObject::connect(panel, &QFileDialog::finished, panel, [this](int r) { result_ = r; });
        QObject::connect(panel, &QFileDialog::filesSelected, panel, [this](const QStringList& f) { chosen_ = f; });
    }

    // The view the panel shows (list or details, as the person last left it).
    static QAbstractItemView* list(QFileDialog* panel)
    {
        return panel->findChild<QAbstractItemView*>(panel->viewMode() == QFileDialog::Detail ? "treeView" : "listView");
    }
    static QLineEdit* nameField(QFileDialog* panel) { return panel->findChild<QLineEdit*>("fileNameEdit"); }
    static QPushButton* button(QFileDialog* panel)
    {
        return panel->findChild<QDialogButtonBox*>("buttonBox")
            ->button(panel->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    }
    QModelIndex packageIndex(QFileDialog* panel) const
    {
        auto* files = panel->findChild<QFileSystemModel*>();
        const QAbstractProxyModel* proxy = panel->proxyModel();
        if (!files || !proxy)
            return {};
        return proxy->mapFromSource(files->index(path("Doc.kelto")));
    }
    QRect packageRect(QFileDialog* panel) const
    {
        const QModelIndex index = packageIndex(panel);
        return index.isValid() && panel->directory().absolutePath() == QDir(dir_.path()).absolutePath()
            ? list(panel)->visualRect(index)
            : QRect();
    }

    // The person types the text into the name field (its completion put aside) and presses Return.
    static void type(QFileDialog* panel, const QString& text)
    {
        QLineEdit* field = nameField(panel);
        QApplication::setActiveWindow(panel);
        field->setFocus();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }

    // The sheet of the name shown on the panel, once it shows.
    static QMessageBox* sheet(QFileDialog* panel, const QString& name)
    {
        QMessageBox* box = nullptr;
        KTTestWait::until([&] {
            box = panel->findChild<QMessageBox*>(name);
            return box && box->isVisible();
        });
        return box && box->isVisible() ? box : nullptr;
    }
    static void click(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                b->click();
        QApplication::processEvents();
    }

    // The names the view lists, and those the folder holds, sorted.
    static QStringList listed(QAbstractItemView* view)
    {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            names << view->model()->index(r, 0, root).data().toString();
        names.sort();
        return names;
    }
    QStringList held() const
    {
        QStringList names = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QTemporaryDir dir_;
    std::optional<int> result_;
    QStringList chosen_;
};

}  // namespace

// Every kind of panel lists the package as a document; only a panel of its documents can choose
// it; none enters it, whichever way it is asked to.
TEST_F(FilePanels, APackageIsADocumentInEveryPanel)
{
    struct Case {
        KTFilePanel::Kind kind;
        QString documents;
        bool takes;
    };
    const Case cases[] = {
        {KTFilePanel::OpenFiles, "kelto", true}, {KTFilePanel::SaveFile, "kelto", true}, {KTFilePanel::OpenFile, "", false},
        {KTFilePanel::SaveFile, "", false},      {KTFilePanel::ChooseFolder, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("kind %1, documents %2").arg(c.kind).arg(c.documents).toStdString());
        auto panel = show(c.kind, c.documents);
        const QModelIndex index = packageIndex(panel.get());
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(index.siblingAtColumn(2).data().toString(), KTFilePanel::packageKindText());
        EXPECT_EQ(bool(index.flags() & Qt::ItemIsEnabled), c.takes);
        EXPECT_FALSE(index.flags() & Qt::ItemIsDropEnabled);
        // Into the package, and deeper: the panel comes back to the folder that holds it.
        for (const char* inside : {"Doc.kelto", "Doc.kelto/Contents"}) {
            panel->setDirectory(path(inside));
            EXPECT_TRUE(KTTestWait::until([&] { return panel->directory().absolutePath() == QDir(dir_.path()).absolutePath(); }))
                << inside;
        }
        // A double click never enters it either.
        QTest::mouseDClick(list(panel.get())->viewport(), Qt::LeftButton, {}, packageRect(panel.get()).center());
        QApplication::processEvents();
        EXPECT_EQ(panel->directory().absolutePath(), QDir(dir_.path()).absolutePath());
        // The document panels took it (a save after its question).
        if (c.kind == KTFilePanel::SaveFile && c.takes) {
            EXPECT_FALSE(result_.has_value());
            QMessageBox* question = sheet(panel.get(), KTFilePanel::replaceQuestionName());
            ASSERT_TRUE(question);
            click(question, "Replace");
        }
        EXPECT_EQ(result_.has_value(), c.takes);
        EXPECT_EQ(chosen_, c.takes ? QStringList{path("Doc.kelto")} : QStringList{});
    }
}

// An Open panel of documents: a click and Open, a double click, or a path typed inside the package
// each open the package.
TEST_F(FilePanels, OpenTakesThePackageWithAClickOrADoubleClick)
{
    for (const char* how : {"click and Open", "double click", "typed inside"}) {
        SCOPED_TRACE(how);
        auto panel = show(KTFilePanel::OpenFiles, "kelto");
        QAbstractItemView* view = list(panel.get());
        const QPoint at = packageRect(panel.get()).center();
        if (QString(how) == "click and Open") {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            EXPECT_EQ(nameField(panel.get())->text(), "Doc.kelto");
            EXPECT_EQ(button(panel.get())->text().remove('&'), "Open");
            button(panel.get())->click();
        } else if (QString(how) == "double click") {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            type(panel.get(), path("Doc.kelto/Contents"));
        }
        ASSERT_TRUE(KTTestWait::until([&] { return result_.has_value(); }));
        EXPECT_EQ(*result_, QDialog::Accepted);
        EXPECT_EQ(static_cast<KTFilePanel*>(panel.get())->chosenPaths(), QStringList{path("Doc.kelto")});
    }
}

// A save panel of documents asks before it replaces a package, as before a file; Cancel leaves the
// panel up with nothing chosen. Other save panels refuse a package and whatever lies inside one,
// and still go into an ordinary folder.
TEST_F(FilePanels, ASaveOntoAPackageAsksAndNothingIsSavedInsideOne)
{
    {
        auto panel = show(KTFilePanel::SaveFile, "kelto");
        panel->setDefaultSuffix("kelto");
        type(panel.get(), "Doc");
        QMessageBox* question = sheet(panel.get(), KTFilePanel::replaceQuestionName());
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text(), "“Doc.kelto” already exists. Do you want to replace it?");
        click(question, "Cancel");
        EXPECT_FALSE(result_.has_value());
        EXPECT_TRUE(panel->isVisible());
        type(panel.get(), "Doc.kelto");
        question = sheet(panel.get(), KTFilePanel::replaceQuestionName());
        ASSERT_TRUE(question);
        click(question, "Replace");
        ASSERT_TRUE(result_.has_value());
        EXPECT_EQ(static_cast<KTFilePanel*>(panel.get())->chosenPaths(), QStringList{path("Doc.kelto")});
        // Inside it, never.
        auto again = show(KTFilePanel::SaveFile, "kelto");
        type(again.get(), "Doc.kelto/New.kelto");
        QMessageBox* refusal = sheet(again.get(), KTFilePanel::refusalName());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text(), "“New.kelto” lies inside the document “Doc.kelto”.");
    }
    struct Case {
        QString typed;
        QString refusal;  // empty: not refused
    };
    const Case cases[] = {
        {"Doc.kelto", "“Doc.kelto” is a document."},
        {"Doc.kelto/Contents/table.csv", "“table.csv” lies inside the document “Doc.kelto”."},
        {"Folder", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto panel = show(KTFilePanel::SaveFile);
        type(panel.get(), c.typed);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(KTTestWait::until([&] { return panel->directory().absolutePath() == path(c.typed); }));
        } else {
            QMessageBox* refusal = sheet(panel.get(), KTFilePanel::refusalName());
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->text(), c.refusal);
        }
        EXPECT_FALSE(result_.has_value());
    }
}

// A folder panel (a backup destination) never takes a package, nor a folder inside one.
TEST_F(FilePanels, AFolderIsNeverChosenInsideAPackage)
{
    const struct {
        QString typed;
        bool chosen;
    } cases[] = {{"Doc.kelto", false}, {"Doc.kelto/Contents", false}, {"Folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto panel = show(KTFilePanel::ChooseFolder);
        type(panel.get(), path(c.typed));
        if (c.chosen) {
            ASSERT_TRUE(KTTestWait::until([&] { return result_.has_value(); }));
            EXPECT_EQ(chosen_, QStringList{path(c.typed)});
        } else {
            EXPECT_TRUE(sheet(panel.get(), KTFilePanel::refusalName()));
            EXPECT_FALSE(result_.has_value());
        }
    }
}

// A panel Qt makes itself (as the print dialog's "Print to File" chooser does) follows the same
// rules once the program installed them.
TEST_F(FilePanels, QtsOwnPanelsFollowTheRules)
{
    KTFilePanel::installForApplication();
    QFileDialog panel(nullptr, QStringLiteral("Print To File ..."), dir_.path());
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setOption(QFileDialog::DontConfirmOverwrite);
    shown(&panel);
    EXPECT_FALSE(packageIndex(&panel).flags() & Qt::ItemIsEnabled);
    type(&panel, "Doc.kelto/Contents/report.pdf");
    EXPECT_TRUE(sheet(&panel, KTFilePanel::refusalName()));
    EXPECT_EQ(panel.findChildren<QMessageBox*>(KTFilePanel::refusalName()).size(), 1);  // Return judged once
    EXPECT_FALSE(result_.has_value());
    panel.setDirectory(path("Doc.kelto"));
    EXPECT_TRUE(KTTestWait::until([&] { return panel.directory().absolutePath() == QDir(dir_.path()).absolutePath(); }));
    type(&panel, "report.pdf");
    ASSERT_TRUE(KTTestWait::until([&] { return result_.has_value(); }));
    EXPECT_EQ(chosen_, QStringList{path("report.pdf")});
}

// Folders made, renamed and removed while the panel shows, in the panel (New Folder, a name typed
// and pasted over the new folder's) and by another program, each time while the panel lays its
// list out: Qt's file model answers from its own thread meanwhile, and the panel asks it only
// about entries it still holds. In the end the panel lists what the folder holds.
TEST_F(FilePanels, FoldersMadeRenamedAndRemovedWhileThePanelShowsAreListedAsTheyAre)
{
    auto panel = show(KTFilePanel::OpenFile, QStringLiteral("kelto"));
    QAbstractItemView* view = list(panel.get());
    auto* newFolder = panel->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_TRUE(newFolder && newFolder->isEnabled());
    QDir folder(dir_.path());
    const auto layOut = [&] {
        view->doItemsLayout();
        view->viewport()->grab();
        QApplication::processEvents();
    };
    // New Folder, its name typed over and a paste added as it opens for its name.
    const auto makeInPanel = [&](const QString& name) {
        newFolder->click();
        layOut();
        for (auto* editor : view->viewport()->findChildren<QLineEdit*>()) {
            if (!editor->isVisible())
                continue;
            QApplication::setActiveWindow(panel.get());
            editor->setFocus();
            editor->setText(name);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        layOut();
    };
    QApplication::clipboard()->setText(QStringLiteral(" 2"));
    for (int round = 0; round < 20; ++round) {
        makeInPanel(QStringLiteral("new name"));
        makeInPanel(QStringLiteral("New Folder"));
        newFolder->click();
        layOut();
        // Another program meanwhile.
        folder.mkdir(QStringLiteral("outside"));
        folder.rename(QStringLiteral("new name 2"), QStringLiteral("moved %1").arg(round));
        layOut();
        folder.rmdir(QStringLiteral("New Folder"));
        folder.rmdir(QStringLiteral("New Folder 2"));
        layOut();
        newFolder->click();
        folder.rename(QStringLiteral("outside"), QStringLiteral("new name"));
        layOut();
        folder.rmdir(QStringLiteral("new name"));
        folder.rmdir(QStringLiteral("moved %1").arg(round - 1));
        layOut();
    }
    EXPECT_TRUE(KTTestWait::until([&] {
        layOut();
        return listed(view) == held();
    })) << listed(view).join(" | ").toStdString() << " listed, the folder holds " << held().join(" | ").toStdString();
}

// Another program removes a folder, and before the panel has heard of it the person makes a
// folder of that name (New Folder, which takes the first name free on the disk) or renames one to
// it: the name is listed once (Qt's file model listed it twice for good).
TEST_F(FilePanels, AFolderMadeOrRenamedOntoANameJustRemovedIsListedOnce)
{
    struct Case {
        const char* what;
        const char* removed;  // made by the other program first, and listed; then removed
        bool rename;  // renames "Old" to the removed name (else New Folder)
    };
    for (const Case& c : {Case{"New Folder", "New Folder", false}, Case{"a rename", "Kept", true}}) {
        SCOPED_TRACE(c.what);
        auto panel = show(KTFilePanel::OpenFile, QStringLiteral("kelto"));
        QAbstractItemView* view = list(panel.get());
        QDir folder(dir_.path());
        const QString removed = QString::fromLatin1(c.removed);
        ASSERT_TRUE(folder.mkdir(removed) && folder.mkdir(QStringLiteral("Old")));
        ASSERT_TRUE(KTTestWait::until([&] { return listed(view) == held(); }));
        const QModelIndex old = panel->proxyModel()->mapFromSource(
            panel->findChild<QFileSystemModel*>()->index(path(QStringLiteral("Old"))));
        ASSERT_TRUE(old.isValid());

        // No event runs between the removal and the person's act.
        ASSERT_TRUE(folder.rmdir(removed));
        if (c.rename) {
            // What the folder's editor commits at Return.
            ASSERT_TRUE(panel->proxyModel()->setData(old, removed, Qt::EditRole));
        } else {
            panel->findChild<QToolButton*>(QStringLiteral("newFolderButton"))->click();
        }
        ASSERT_TRUE(folder.exists(removed));
        EXPECT_TRUE(KTTestWait::until([&] { return listed(view) == held(); }))
            << listed(view).join(" | ").toStdString() << " listed, the folder holds " << held().join(" | ").toStdString();
        folder.rmdir(removed);
        folder.rmdir(QStringLiteral("Old"));
        panel.reset();
    }
}
