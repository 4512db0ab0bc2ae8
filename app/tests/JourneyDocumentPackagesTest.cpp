// A document is one package, and every file panel shows it as one document: File ▸ Open takes it
// with a click or a double click (also as folders beside it come and go), Save As onto one asks to
// replace it and replaces it as a Save does, a backup is restored over the original through the
// panels, and a Save whose old package cannot be removed says where it stays.

#include "app/tests/KTJourney.h"

#include "exchange/DVBackup.h"
#include "platform/KTFilePanel.h"
#include "platform/testing/KTTestKeptFolder.h"
#include "records/DVTableDataTableView.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

class JourneyDocumentPackages : public Journey {
protected:
    static constexpr const char* kFirstName = "SELECT Name FROM Contacts ORDER BY id LIMIT 1";

    // Types a new name into the first contact's Name cell of the Contacts grid.
    void editFirstContact(MyDocument* doc, const QString& name)
    {
        openFromSourceList(doc, QStringLiteral("Contacts"));
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        ASSERT_NE(container, nullptr);
        QAbstractItemModel* model = container->activeEditor()->tableView()->model();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Name"))
                column = c;
        ASSERT_GE(column, 0);
        ASSERT_TRUE(model->setData(model->index(0, column), name, Qt::EditRole));
        settle();
        ASSERT_TRUE(doc->isDocumentEdited());
    }

    static QString firstName(const QString& package) { return committedAnswer(package + "/MainDatabase", kFirstName); }

    // The file panel of the name, once it shows.
    static QFileDialog* shownPanel(const QString& name)
    {
        QFileDialog* found = nullptr;
        settleUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(w); panel && panel->isVisible() && panel->objectName() == name)
                    found = panel;
            return found != nullptr;
        });
        return found;
    }

    // Types the text into the panel's name field and presses Return, as a person does.
    static void type(QFileDialog* panel, const QString& text)
    {
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        QApplication::setActiveWindow(panel);
        field->setFocus();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // Goes to the folder by typing it, and answers where the package shows in the panel's list.
    static QRect goTo(QFileDialog* panel, const QString& folder, const QString& package)
    {
        type(panel, folder);
        auto* files = panel->findChild<QFileSystemModel*>();
        QAbstractItemView* list = listOf(panel);
        QRect at;
        settleUntil([&] {
            if (!files || !panel->proxyModel() || panel->directory().absolutePath() != QDir(folder).absolutePath())
                return false;
            at = list->visualRect(panel->proxyModel()->mapFromSource(files->index(package)));
            return at.isValid();
        });
        return at;
    }

    // The view the panel shows (list or details, as the person last left it).
    static QAbstractItemView* listOf(QFileDialog* panel)
    {
        return panel->findChild<QAbstractItemView*>(panel->viewMode() == QFileDialog::Detail ? QStringLiteral("treeView")
                                                                                             : QStringLiteral("listView"));
    }

    static QPushButton* acceptButton(QFileDialog* panel)
    {
        return panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(panel->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    }

    // File ▸ Open…, then the package taken in the panel with a click and Open, or a double click.
    MyDocument* openThroughThePanel(const QString& package, bool doubleClick)
    {
        choose(QStringLiteral("Open…"));
        QFileDialog* panel = shownPanel(QStringLiteral("KTOpenPanel"));
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return nullptr;
        EXPECT_NE(panel->fileMode(), QFileDialog::Directory);  // a panel of documents, not of folders
        const QRect at = goTo(panel, QFileInfo(package).absolutePath(), package);
        EXPECT_TRUE(at.isValid()) << "the package is not listed";
        QWidget* list = listOf(panel)->viewport();
        if (doubleClick) {
            QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, at.center());
        } else {
            QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at.center());
            EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QFileInfo(package).fileName());
            EXPECT_EQ(acceptButton(panel)->text().remove(QLatin1Char('&')), "Open");
            acceptButton(panel)->click();
        }
        MyDocument* doc = nullptr;
        settleUntil([&] {
            doc = qobject_cast<MyDocument*>(controller()->documentForPath(package));
            return doc && doc->window() && doc->window()->isVisible() && controller()->currentDocument() == doc;
        });
        EXPECT_NE(doc, nullptr) << "the document did not open";
        return doc;
    }
};

TEST_F(JourneyDocumentPackages, OpenTakesADocumentWithAClickOrADoubleClick)
{
    const QString package = copyOfSample();
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "click and Open");
        MyDocument* doc = openThroughThePanel(package, doubleClick);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->displayName(), "Sample");
        EXPECT_EQ(controller()->documents().size(), 1);
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    }
}

// File ▸ Open… while folders are made, renamed and removed beside a document, in the panel (New
// Folder, a name typed and pasted over Qt's, New Folder again twice) and by another program: the
// Return that names a folder neither enters it nor opens anything, the panel lists what the
// folder holds, and the document is still opened from it with a double click.
TEST_F(JourneyDocumentPackages, FoldersMadeRenamedAndRemovedWhileOpenShowsLeaveThePanelWhole)
{
    const QString package = copyOfSample();
    QDir folder(QFileInfo(package).absolutePath());
    choose(QStringLiteral("Open…"));
    QFileDialog* panel = shownPanel(QStringLiteral("KTOpenPanel"));
    ASSERT_NE(panel, nullptr);
    panel->setViewMode(QFileDialog::List);
    ASSERT_TRUE(goTo(panel, folder.path(), package).isValid()) << "the package is not listed";
    QAbstractItemView* list = listOf(panel);
    auto* files = panel->findChild<QFileSystemModel*>();
    auto* newFolder = panel->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_TRUE(files && newFolder && newFolder->isEnabled());
    // The folders the panel lists, and those the folder holds.
    const auto listed = [&] {
        QStringList names;
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            if (const QModelIndex source = panel->proxyModel()->mapToSource(list->model()->index(r, 0, root)); files->isDir(source))
                names << files->fileName(source);
        names.sort();
        return names;
    };
    const auto held = [&] {
        QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    };
    const auto stays = [&] {
        return panel->isVisible() && panel->directory().absolutePath() == folder.absolutePath()
            && controller()->documents().isEmpty();
    };
    // The list laid out and drawn, as the screen shows it after each step.
    const auto drawn = [&] {
        list->doItemsLayout();
        list->viewport()->grab();
        QApplication::processEvents();
    };
    // New Folder, and the name typed (a paste added) into the editor it opens, where it opens one
    // (at times Qt opens none while the other program's changes are still on their way to it).
    const auto newFolderNamed = [&](const QString& name) -> QLineEdit* {
        newFolder->click();
        drawn();
        QLineEdit* editor = nullptr;
        for (auto* e : list->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        if (!editor)
            return nullptr;
        QApplication::setActiveWindow(panel);
        editor->setFocus();
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        return editor;
    };
    QApplication::clipboard()->setText(QStringLiteral(" 2"));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        if (QLineEdit* editor = newFolderNamed(QStringLiteral("new name"))) {
            QTest::keyClick(editor, Qt::Key_Return);
            drawn();
            ASSERT_TRUE(settleUntil([&] { return folder.exists(QStringLiteral("new name 2")) && listed() == held(); }))
                << listed().join(" | ").toStdString();
            EXPECT_TRUE(stays()) << "the Return that named the folder went further";
        } else {
            ASSERT_GT(round, 0) << "New Folder opened no name editor";
        }
        // Named, then New Folder again, twice, as the first name is still being typed.
        newFolderNamed(QStringLiteral("New Folder"));
        newFolder->click();
        drawn();
        newFolder->click();
        drawn();
        // Another program meanwhile.
        folder.mkdir(QStringLiteral("outside"));
        folder.rename(QStringLiteral("new name 2"), QStringLiteral("moved %1").arg(round));
        drawn();
        for (const QString& name : folder.entryList({QStringLiteral("New Folder*")}, QDir::Dirs))
            folder.rmdir(name);
        drawn();
        newFolder->click();
        folder.rename(QStringLiteral("outside"), QStringLiteral("new name"));
        drawn();
        folder.rmdir(QStringLiteral("moved %1").arg(round - 1));
        for (const QString& name : folder.entryList({QStringLiteral("New Folder*")}, QDir::Dirs))
            folder.rmdir(name);
        drawn();
        ASSERT_TRUE(settleUntil([&] { return listed() == held(); }))
            << listed().join(" | ").toStdString() << " listed, the folder holds " << held().join(" | ").toStdString();
        folder.rmdir(QStringLiteral("new name"));
        EXPECT_TRUE(stays());
    }
    for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            QTest::keyClick(e, Qt::Key_Escape);
    QRect at;
    ASSERT_TRUE(settleUntil([&] {
        at = list->visualRect(panel->proxyModel()->mapFromSource(files->index(package)));
        return at.isValid() && listed() == held();
    })) << listed().join(" | ").toStdString();
    const QPointer<QFileDialog> shown(panel);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    EXPECT_TRUE(settleUntil([&] { return controller()->documentForPath(package) != nullptr && !(shown && shown->isVisible()); }))
        << "the document did not open";
}

// Save As onto another document: the panel asks to replace it (it never goes into it), Replace
// replaces the package; later Saves keep the document there, with nothing saved inside it. A
// document open in another window is not replaced.
TEST_F(JourneyDocumentPackages, SaveAsOntoADocumentAsksThenReplacesIt)
{
    const QString other = copyOfSample(QStringLiteral("Other.kelto"));
    const QString before = firstName(other);
    MyDocument* third = open(copyOfSample(QStringLiteral("Third.kelto")));
    ASSERT_NE(third, nullptr);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    editFirstContact(doc, QStringLiteral("Saved over Other"));
    choose(QStringLiteral("Save As…"));
    QFileDialog* panel = shownPanel(QStringLiteral("KTSavePanel"));
    ASSERT_NE(panel, nullptr);
    type(panel, QStringLiteral("Third.kelto"));
    ASSERT_TRUE(answer(QStringLiteral("Replace")));
    ASSERT_TRUE(settleUntil([&] { return shownAlertText().contains("open in another window"); })) << shownAlertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(doc->filePath(), QFileInfo(path(QStringLiteral("Sample.kelto"))).absoluteFilePath());
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_NE(firstName(path(QStringLiteral("Third.kelto"))), "Saved over Other");
    choose(QStringLiteral("Save As…"));
    panel = shownPanel(QStringLiteral("KTSavePanel"));
    ASSERT_NE(panel, nullptr);
    type(panel, QStringLiteral("Other.kelto"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Replace")) != nullptr; })) << "no question";
    EXPECT_TRUE(shownAlertText().startsWith("“Other.kelto” already exists. Do you want to replace it?"));
    // Cancel: nothing is written, the panel stays.
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(firstName(other), before);
    type(panel, QStringLiteral("Other"));
    ASSERT_TRUE(answer(QStringLiteral("Replace")));
    ASSERT_TRUE(settleUntil([&] { return doc->filePath() == QFileInfo(other).absoluteFilePath(); }));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(doc->displayName(), "Other");
    EXPECT_EQ(firstName(other), "Saved over Other");
    EXPECT_NE(firstName(path(QStringLiteral("Sample.kelto"))), "Saved over Other");
    EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"Contents", "MainDatabase", "Objects"}));

    editFirstContact(doc, QStringLiteral("Saved again"));
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(shownAlertText(), "");
    EXPECT_EQ(firstName(other), "Saved again");
    EXPECT_FALSE(QFileInfo::exists(other + "/Other.kelto"));
}

// A backup made to a folder chosen in the folder panel (which refuses a document) is opened
// through File ▸ Open and saved over the original through Save As, as a person restores one.
TEST_F(JourneyDocumentPackages, ABackupIsRestoredOverTheOriginalThroughThePanels)
{
    QTemporaryDir backups;
    ASSERT_TRUE(backups.isValid());
    const QString original = copyOfSample();
    const QString other = copyOfSample(QStringLiteral("Other.kelto"));
    const QString kept = firstName(original);
    MyDocument* doc = open(original);
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Configure Backup…"));
    DVBackup* window = nullptr;
    settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<DVBackup*>(w); found && found->isVisible())
                window = found;
        return window != nullptr;
    });
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->addButtonControl(), Qt::LeftButton);
    settle();
    window->typePopUp()->setCurrentText(QStringLiteral("File"));
    emit window->typePopUp()->activated(window->typePopUp()->currentIndex());
    QPushButton* chooseFolder = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Choose…") && b->isVisible())
            chooseFolder = b;
    ASSERT_NE(chooseFolder, nullptr);
    // The folder panel: a document is no folder to back up into; the backup folder is.
    QTest::mouseClick(chooseFolder, Qt::LeftButton);
    QPointer<QFileDialog> panel = shownPanel(QStringLiteral("DVBackupFolderPanel"));
    ASSERT_NE(panel, nullptr);
    type(panel, other);
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    ASSERT_TRUE(panel && panel->isVisible());
    type(panel, backups.path());
    ASSERT_TRUE(settleUntil([&] { return !panel || !panel->isVisible(); }));
    EXPECT_EQ(window->directoryField()->text(), backups.path());
    QTest::mouseClick(window->justKeepLatestCell(), Qt::LeftButton);
    settle();
    QTest::mouseClick(window->backUpNowButton(), Qt::LeftButton);
    ASSERT_TRUE(answer(QStringLiteral("Save and Back Up")));
    const QString backup = backups.filePath(QStringLiteral("Sample.kelto"));
    ASSERT_TRUE(settleUntil([&] { return QFileInfo(backup).isDir(); }));
    window->close();
    settle();

    // The original is changed and saved, then closed.
    editFirstContact(doc, QStringLiteral("Changed after the backup"));
    choose(QStringLiteral("Save"));
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    ASSERT_EQ(firstName(original), "Changed after the backup");

    // The backup, opened with a double click, saved over the original.
    MyDocument* restored = openThroughThePanel(backup, true);
    ASSERT_NE(restored, nullptr);
    choose(QStringLiteral("Save As…"));
    QFileDialog* save = shownPanel(QStringLiteral("KTSavePanel"));
    ASSERT_NE(save, nullptr);
    type(save, original);
    ASSERT_TRUE(answer(QStringLiteral("Replace")));
    ASSERT_TRUE(settleUntil([&] { return restored->filePath() == QFileInfo(original).absoluteFilePath(); }));
    EXPECT_EQ(firstName(original), kept);
    EXPECT_FALSE(QFileInfo::exists(original + "/Sample.kelto"));
    EXPECT_TRUE(QFileInfo(backup).isDir());  // the backup stays
}

// A Save whose old package this account may not remove leaves no hidden folder: the old package
// stays whole under a name the person sees, and the Save says where.
TEST_F(JourneyDocumentPackages, ASaveThatCannotRemoveTheOldPackageSaysWhereItStays)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString package = path(QStringLiteral("Sample.kelto"));
    const QString before = firstName(package);
    editFirstContact(doc, QStringLiteral("Saved beside the old one"));
    {
        KTTestKeptFolder kept(package + "/Contents");
        if (!kept.isKept())
            GTEST_SKIP() << "no way here to keep a folder's entries";
        choose(QStringLiteral("Save"));
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("OK")) != nullptr; })) << "nothing was said";
        EXPECT_TRUE(shownAlertText().contains("“Sample” was saved, but its previous version could not be removed"))
            << shownAlertText().toStdString();
        EXPECT_TRUE(shownAlertText().contains("as “Sample (old copy).kelto”")) << shownAlertText().toStdString();
        ASSERT_TRUE(answer(QStringLiteral("OK")));
    }
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(firstName(package), "Saved beside the old one");
    EXPECT_EQ(firstName(path(QStringLiteral("Sample (old copy).kelto"))), before);
    for (const QString& name : QDir(QFileInfo(package).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(".saving-") || name.contains(".old-")) << name.toStdString();
}

// File ▸ Print… from a report's preview with a file typed into the print dialog: a file inside
// another document is refused in words and nothing is written there; a file beside it is printed.
TEST_F(JourneyDocumentPackages, APrintToAFileInsideADocumentIsRefused)
{
    const QString other = copyOfSample(QStringLiteral("Other.kelto"));
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    auto* report = qobject_cast<DVReportView*>(selectedController(doc));
    ASSERT_NE(report, nullptr);
    KTToolbarItem* item = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    auto* preview = item ? qobject_cast<QAbstractButton*>(item->view()) : nullptr;
    ASSERT_NE(preview, nullptr);
    preview->click();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    struct Case {
        QString file;
        bool printed;
    };
    const Case cases[] = {{other + "/Contacts.pdf", false}, {other + "/Contents/Contacts.pdf", false}, {other, false},
                          {path(QStringLiteral("Contacts.pdf")), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        DVReportTextView::setPrintPanelResponder([&c](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(c.file);
            return true;
        });
        choose(QStringLiteral("Print…"));
        if (c.printed) {
            EXPECT_TRUE(settleUntil([&] { return QFileInfo(c.file).isFile() && !report->pagesView()->isPrinting(); }));
            EXPECT_EQ(shownAlertText(), "");
        } else {
            ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
            EXPECT_TRUE(shownAlertText().contains(c.file == other ? "“Other.kelto” is a document." : "lies inside the document “Other.kelto”."))
                << shownAlertText().toStdString();
            ASSERT_TRUE(answer(QStringLiteral("OK")));
            EXPECT_FALSE(QFileInfo(c.file).isFile());
        }
    }
    DVReportTextView::setPrintPanelResponder({});
    EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"Contents", "MainDatabase", "Objects"}));
}
