// Two people on one document: another copy of the program (a process of its own) has the package
// open, or a backup is copied back over it, while this window edits it. Opening says the document
// is in use; a Save over what someone else saved asks first; a Save keeps the package's
// permissions.

#include "app/tests/KTJourney.h"
#include "app/tests/KTOtherPerson.h"

#include "core/data/DBRow.h"
#include "core/data/KTDatabase.h"
#include "exchange/BackupEntry.h"
#include "exchange/DVBackup.h"
#include "exchange/DVDoBackup.h"
#include "platform/KTDocumentLock.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTFileSystem.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"

#include <QFileDialog>
#include <QProcess>
#include <QSysInfo>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

}  // namespace

class JourneySharedDocument : public Journey {
protected:
    // The name stored in the first contact of the package's database, as any other program reads it.
    static QString firstContact(const QString& package)
    {
        return committedAnswer(package + QStringLiteral("/MainDatabase"),
                               QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1"));
    }

    // Opens the Contacts grid, types the name into the first contact's Name cell and presses Return.
    void renameFirstContact(MyDocument* doc, const QString& name)
    {
        openFromSourceList(doc, QStringLiteral("Contacts"));
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        ASSERT_NE(container, nullptr);
        ASSERT_NE(container->activeEditor(), nullptr);
        DVTableDataTableView* grid = container->activeEditor()->tableView();
        int column = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Name"))
                column = c;
        ASSERT_GE(column, 0);
        grid->window()->activateWindow();
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
        // Each key goes where the keyboard focus is at that moment, as a person's keys do.
        for (const QChar c : name) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, c.toLatin1());
            settle(5);
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] {
            return doc->database()->executeQuery(QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1"))
                       ->rowAtIndex(0)
                       .stringAt(0)
                == name;
        })) << "the name typed was not stored";
        EXPECT_TRUE(doc->isDocumentEdited());
    }

    static QFileDialog* shownSavePanel()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(w); panel && panel->isVisible())
                return panel;
        return nullptr;
    }

    // Whether the package's objects and its database each hold the table.
    static bool objectsHoldTable(const QString& package, const QString& table)
    {
        const std::optional<KTDict> objects = objectsOf(package);
        if (objects)
            for (const KTDict& design : objects->value(QStringLiteral("Tables")).value<KTList>().dicts())
                if (design.string(QStringLiteral("Name")) == table)
                    return true;
        return false;
    }
    static bool databaseHoldsTable(const QString& package, const QString& table)
    {
        return committedAnswer(package + QStringLiteral("/MainDatabase"),
                               QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table))
            == QLatin1String("1");
    }

    // A backup destination of the document: a folder that keeps just the latest copy.
    static void backUpInto(MyDocument* doc, const QString& folder)
    {
        KTDict entry = BackupEntry::newEntry();
        entry.set(QStringLiteral("Type"), QStringLiteral("File"));
        entry.set(QStringLiteral("Directory"), folder);
        entry.set(QStringLiteral("Delete rule"), QStringLiteral("Just keep latest"));
        KTList list = KTList::make();
        list.append(entry);
        doc->setBackups(list);
    }

    static QString ownLoginName()
    {
        const struct passwd* entry = ::getpwuid(::geteuid());
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
    }
};

// Run only as the other person of the journeys (see KTOtherPerson.h). Its Save asks, as this
// window's does, when the package was saved elsewhere since; it answers Save Anyway and says so
// ("asked").
class JourneyOtherPerson : public Journey {};
TEST_F(JourneyOtherPerson, OpensSavesAndWaits)
{
    const QString package = qEnvironmentVariable("KELTO_OTHER_PERSON_PACKAGE");
    if (package.isEmpty())
        GTEST_SKIP() << "only run as the other person of the shared-document journeys";
    QString error;
    auto* doc = qobject_cast<MyDocument*>(controller()->openDocumentWithContentsOfPath(package, false, &error));
    std::cout << (doc ? (doc->holdsFileLock() ? "open" : "open, not locked") : "not open: " + error.toStdString()) << std::endl;
    if (!doc)
        return;
    KTDocumentBase::setSaveStepHook([](const QString& step) {
        if (step == QLatin1String("waiting"))
            std::cout << "waiting" << std::endl;
    });
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line);
        if (command.startsWith(QLatin1String("save "))) {
            doc->database()->executeQuery(
                QStringLiteral("UPDATE Contacts SET Name = ? WHERE id = (SELECT MIN(id) FROM Contacts)"), {command.mid(5)});
        } else if (command.startsWith(QLatin1String("table "))) {
            // A new table: its design goes into "Objects", its records into "MainDatabase".
            KTList fields = KTList::make();
            for (const auto& [name, type] : {std::pair{"id", "Primary Key"}, std::pair{"Item", "Text"}})
                fields.append(KTDict{{QStringLiteral("Name"), QString::fromLatin1(name)}, {QStringLiteral("Type"), QString::fromLatin1(type)}});
            const KTDict design{{QStringLiteral("Name"), command.mid(6)}, {QStringLiteral("Fields"), fields}};
            if (!doc->database()->createTableFromDesign(design))
                continue;
            doc->tables().append(design);
            doc->database()->executeQuery(QStringLiteral("INSERT INTO \"%1\" (Item) VALUES ('first')").arg(command.mid(6)));
        } else {
            continue;
        }
        doc->setChanged(true);
        std::optional<bool> saved;
        doc->saveDocument([&](bool ok) { saved = ok; });
        if (!saved) {
            // This copy is asked too when the other saved since; it saves anyway.
            if (settleUntil([&] { return shownButton(QStringLiteral("Save Anyway")) != nullptr; }))
                std::cout << "asked" << std::endl;
            answer(QStringLiteral("Save Anyway"));
            settleUntil([&] { return saved.has_value(); });
        }
        std::cout << (saved.value_or(false) ? "saved" : "not saved: " + doc->lastError().toStdString()) << std::endl;
    }
    KTDocumentBase::setSaveStepHook({});
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
}

// The other person has the package open: opening it here says so, naming who. Opened anyway, the
// other person's Save comes first; this window's Save then asks: Cancel leaves what the other saved,
// Save Anyway replaces it as chosen. Opened read-only, Save asks for another name and leaves the
// package to the other.
TEST_F(JourneySharedDocument, TwoPeopleOnOnePackageEachSeeWhatTheOtherSaved)
{
    const QString package = copyOfSample(QStringLiteral("Shared.kelto"));
    OtherPerson other(package);
    ASSERT_EQ(other.says(), "open");

    struct Case {
        QString open;  // the answer to the question at open
        bool readOnly;
    };
    for (const Case& c : {Case{QStringLiteral("Open Anyway"), false}, Case{QStringLiteral("Open Read-Only"), true}}) {
        SCOPED_TRACE(c.open.toStdString());
        MyDocument* doc = open(package);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(settleUntil([&] { return shownButton(c.open) != nullptr; })) << "no question at open";
        EXPECT_EQ(shownAlertText().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("The document “Shared” is in use: %1 on “%2” has it open.")
                      .arg(ownLoginName(), QSysInfo::machineHostName()));
        ASSERT_TRUE(answer(c.open));
        EXPECT_EQ(doc->window()->windowTitle().contains(QLatin1String("Read-Only")), c.readOnly);

        renameFirstContact(doc, QStringLiteral("Mine ") + c.open);
        const QString theirs = QStringLiteral("Theirs ") + c.open;
        other.tell(QStringLiteral("save ") + theirs);
        // The second time round the other copy's Save asks first: this window saved in between.
        if (c.readOnly)
            ASSERT_EQ(other.says(), "asked");
        ASSERT_EQ(other.says(), "saved");
        ASSERT_EQ(firstContact(package), theirs);

        choose(QStringLiteral("Save"));
        if (c.readOnly) {
            // Read-only: straight to the save panel; the package stays the other person's.
            ASSERT_TRUE(settleUntil([&] { return shownSavePanel() != nullptr; }));
            auto* name = shownSavePanel()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path(QStringLiteral("Mine.kelto")));
            QTest::keyClick(name, Qt::Key_Return);
            ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
            EXPECT_EQ(firstContact(path(QStringLiteral("Mine.kelto"))), QStringLiteral("Mine ") + c.open);
            EXPECT_EQ(firstContact(package), theirs);
            EXPECT_FALSE(doc->isReadOnly());
        } else {
            // The question; Cancel keeps both as they are.
            ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Save Anyway")) != nullptr; }));
            EXPECT_EQ(shownAlertText().section(QLatin1Char('\n'), 0, 0),
                      QStringLiteral("The document “Shared” was changed by another application or person since you opened "
                                     "or last saved it."));
            ASSERT_TRUE(answer(QStringLiteral("Cancel")));
            EXPECT_TRUE(doc->isDocumentEdited());
            EXPECT_EQ(firstContact(package), theirs);
            // Save Anyway replaces it, as chosen; the next Save asks nothing.
            choose(QStringLiteral("Save"));
            ASSERT_TRUE(answer(QStringLiteral("Save Anyway")));
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_EQ(firstContact(package), QStringLiteral("Mine ") + c.open);
            renameFirstContact(doc, QStringLiteral("Mine again"));
            choose(QStringLiteral("Save"));
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_EQ(firstContact(package), QStringLiteral("Mine again"));
        }
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    }
}

// A backup copied back over the open package (its files replaced, or written in place with their
// old times): the next Save asks, and Cancel keeps the restored contents; Revert to Saved then
// shows them, and Save asks nothing more.
TEST_F(JourneySharedDocument, ABackupCopiedBackIsNeverThrownAwayBySave)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        const QString package = copyOfSample(inPlace ? QStringLiteral("InPlace.kelto") : QStringLiteral("Replaced.kelto"));
        const QString backup = path(QStringLiteral("Backup.kelto"));
        KTFileSystem::removePath(backup);
        ASSERT_TRUE(KTFileSystem::copyPath(package, backup));
        ASSERT_EQ(firstContact(backup), firstContact(package));
        const QString restored = firstContact(backup);

        MyDocument* doc = open(package);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->holdsFileLock());
        renameFirstContact(doc, QStringLiteral("Unsaved"));
        choose(QStringLiteral("Save"));
        ASSERT_EQ(firstContact(package), QStringLiteral("Unsaved"));
        renameFirstContact(doc, QStringLiteral("Edited after"));

        // The backup goes back over the package.
        if (inPlace) {
            for (const QString& file : {QStringLiteral("MainDatabase"), QStringLiteral("Objects")}) {
                struct stat before {};
                ASSERT_EQ(::stat(QFile::encodeName(package + QLatin1Char('/') + file).constData(), &before), 0);
                QFile from(backup + QLatin1Char('/') + file);
                QFile to(package + QLatin1Char('/') + file);
                ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate));
                to.write(from.readAll());
                to.close();
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ::utimensat(AT_FDCWD, QFile::encodeName(to.fileName()).constData(), times, 0);
            }
        } else {
            ASSERT_TRUE(KTFileSystem::removePath(package));
            ASSERT_TRUE(KTFileSystem::copyPath(backup, package));
        }
        ASSERT_EQ(firstContact(package), restored);

        choose(QStringLiteral("Save"));
        ASSERT_TRUE(answer(QStringLiteral("Cancel")));
        EXPECT_EQ(firstContact(package), restored);
        EXPECT_TRUE(doc->isDocumentEdited());
        choose(QStringLiteral("Revert to Saved"));
        ASSERT_TRUE(answer(QStringLiteral("Revert")));
        ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
        EXPECT_EQ(doc->database()->executeQuery(QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1"))->rowAtIndex(0).stringAt(0),
                  restored);
        renameFirstContact(doc, QStringLiteral("After revert"));
        choose(QStringLiteral("Save"));
        EXPECT_FALSE(doc->isDocumentEdited()) << "a Save after Revert asks nothing";
        EXPECT_EQ(firstContact(package), QStringLiteral("After revert"));
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
        EXPECT_FALSE(QFileInfo::exists(KTDocumentLock::markPath(package)));
    }
}

// A package shared by accounts (folders 777, files 666, or a group's 770/660) keeps its
// permissions through a Save, every file and folder of it: the read, write and execute bits and a
// folder's set-group-ID bit, never the set-user-ID, a file's set-group-ID or the sticky bit.
TEST_F(JourneySharedDocument, SaveKeepsThePackagesPermissions)
{
    const struct {
        mode_t folder, file, savedFolder, savedFile;
    } cases[] = {{0777, 0666, 0777, 0666}, {0770, 0660, 0770, 0660}, {03775, 06775, 02775, 0775}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.folder, 8).toStdString());
        const QString package = copyOfSample(QStringLiteral("Modes%1.kelto").arg(c.folder, 0, 8));
        const QStringList folders{package, package + QStringLiteral("/Contents")};
        const QStringList files{package + QStringLiteral("/MainDatabase"), package + QStringLiteral("/Objects"),
                                package + QStringLiteral("/Contents/PkgInfo")};
        for (const QString& f : files)
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), c.file), 0) << f.toStdString();
        for (const QString& f : folders)
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), c.folder), 0) << f.toStdString();
        MyDocument* doc = open(package);
        ASSERT_NE(doc, nullptr);
        renameFirstContact(doc, QStringLiteral("Shared"));
        choose(QStringLiteral("Save"));
        ASSERT_FALSE(doc->isDocumentEdited());
        ASSERT_EQ(firstContact(package), QStringLiteral("Shared"));
        for (const QString& f : folders)
            EXPECT_EQ(modeOf(f), c.savedFolder) << f.toStdString();
        for (const QString& f : files)
            EXPECT_EQ(modeOf(f), c.savedFile) << f.toStdString();
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    }
}

// The other person saves while this window's Save (Ctrl+S) writes the package: this window's Save
// asks before it replaces what the other saved, as when the two saves are far apart; Cancel keeps
// theirs and this window's edit, unsaved; Save Anyway then stores this window's.
TEST_F(JourneySharedDocument, TwoSavesAtOnceNeverLoseOnesWork)
{
    const QString package = copyOfSample(QStringLiteral("Shared.kelto"));
    OtherPerson other(package);
    ASSERT_EQ(other.says(), "open");
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(answer(QStringLiteral("Open Anyway")));
    renameFirstContact(doc, QStringLiteral("Mine"));

    // Once this window's package is written beside the old one, the other person's Save lands.
    QString theirSave;
    KTDocumentBase::setSaveStepHook([&](const QString& step) {
        if (step != QLatin1String("synced") || !theirSave.isEmpty())
            return;
        other.tell(QStringLiteral("save Theirs"));
        theirSave = other.saysWhileBusy();
    });
    pressKeys(doc->window(), QKeySequence(QStringLiteral("Ctrl+S")));
    KTDocumentBase::setSaveStepHook({});
    ASSERT_EQ(theirSave, "saved");
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Save Anyway")) != nullptr; }))
        << "this window's Save replaced the other's without a word";
    EXPECT_EQ(shownAlertText().section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("The document “Shared” was changed by another application or person since you opened or last saved it."));
    EXPECT_EQ(firstContact(package), QStringLiteral("Theirs"));
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(firstContact(package), QStringLiteral("Theirs"));

    choose(QStringLiteral("Save"));
    ASSERT_TRUE(answer(QStringLiteral("Save Anyway")));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(firstContact(package), QStringLiteral("Mine"));
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
}

// A window opened with Open Anyway keeps the package marked: after the copy that opened it first
// quits, a third copy is still told it is in use, and this window is soon the one named.
TEST_F(JourneySharedDocument, AWindowOpenedAnywayKeepsThePackageMarked)
{
    const QString package = copyOfSample(QStringLiteral("Shared.kelto"));
    auto first = std::make_unique<OtherPerson>(package);
    ASSERT_EQ(first->says(), "open");
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(answer(QStringLiteral("Open Anyway")));
    EXPECT_TRUE(doc->marksFile());
    first.reset();  // the first copy quits
    {
        OtherPerson third(package);
        EXPECT_EQ(third.says(), "open, not locked");
    }
    ASSERT_TRUE(settleUntil([&] { return doc->holdsFileLock(); }));
    {
        OtherPerson fourth(package);
        EXPECT_EQ(fourth.says(), "open, not locked");
    }
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(KTDocumentLock::markPath(package)));
}

// Save As onto a document that another copy has open: while the panel asks whether to replace it,
// the other copy saves. Replace then replaces nothing without asking again: Cancel leaves what the
// other saved, and this window's document unsaved where it was; Replace, asked again, replaces
// it, and the other copy's next Save asks in turn.
TEST_F(JourneySharedDocument, ASaveWhileSaveAsAsksToReplaceIsAskedAboutAgain)
{
    const QString package = copyOfSample(QStringLiteral("Doc.kelto"));
    OtherPerson other(package);
    ASSERT_EQ(other.says(), "open");
    MyDocument* doc = open(copyOfSample(QStringLiteral("Doc2.kelto")));
    ASSERT_NE(doc, nullptr);
    renameFirstContact(doc, QStringLiteral("Mine"));
    for (const QString second : {QStringLiteral("Cancel"), QStringLiteral("Replace")}) {
        SCOPED_TRACE(second.toStdString());
        choose(QStringLiteral("Save As…"));
        ASSERT_TRUE(settleUntil([&] { return shownSavePanel() != nullptr; }));
        auto* name = shownSavePanel()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(package);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Replace")) != nullptr; }));
        EXPECT_TRUE(shownAlertText().startsWith("“Doc.kelto” already exists. Do you want to replace it?"));
        // Meanwhile the other person saves.
        const QString theirs = QStringLiteral("Theirs before ") + second;
        other.tell(QStringLiteral("save ") + theirs);
        ASSERT_EQ(other.says(), "saved");
        ASSERT_TRUE(answer(QStringLiteral("Replace")));
        ASSERT_TRUE(settleUntil([&] { return shownButton(second) != nullptr && !shownSavePanel(); }));
        EXPECT_EQ(shownAlertText().section(QLatin1Char('\n'), 0, 0),
                  "“Doc.kelto” was changed by another application or person after you chose to replace it.")
            << "the Save As replaced the other's save without a word";
        EXPECT_EQ(firstContact(package), theirs);
        ASSERT_TRUE(answer(second));
        if (second == QLatin1String("Cancel")) {
            EXPECT_EQ(firstContact(package), theirs);
            EXPECT_EQ(doc->filePath(), QFileInfo(path(QStringLiteral("Doc2.kelto"))).absoluteFilePath());
            EXPECT_TRUE(doc->isDocumentEdited());
        } else {
            ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
            EXPECT_EQ(firstContact(package), QStringLiteral("Mine"));
            EXPECT_EQ(doc->filePath(), QFileInfo(package).absoluteFilePath());
        }
    }
    // This window replaced what the other copy saved: its next Save asks.
    other.tell(QStringLiteral("save Theirs again"));
    EXPECT_EQ(other.says(), "asked");
    EXPECT_EQ(other.says(), "saved");
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
}

// The other person saves a new table (its design in the objects, its records in the database)
// while this window copies the package: for a backup (Backup to All) and for opening it. The
// other's save waits until the copy is made; the backup, and the document opened, hold the
// package as it was before that save, objects and database alike; the save then lands whole.
TEST_F(JourneySharedDocument, ACopyOfThePackageIsOneSavedStateWhileAnotherCopySaves)
{
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "a backup" : "opening");
        const QString package = copyOfSample(backup ? QStringLiteral("Backed.kelto") : QStringLiteral("Opened.kelto"));
        const QString table = backup ? QStringLiteral("DuringBackup") : QStringLiteral("DuringOpen");
        OtherPerson other(package);
        ASSERT_EQ(other.says(), "open");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        MyDocument* doc = nullptr;
        if (backup) {
            doc = open(package);
            ASSERT_NE(doc, nullptr);
            ASSERT_TRUE(answer(QStringLiteral("Open Anyway")));
            backUpInto(doc, folder.path());
        }
        {
            CopyHeldForOtherPerson held(other, QStringLiteral("table ") + table);
            if (backup) {
                choose(QStringLiteral("Backup to All"));
            } else {
                doc = open(package);
                ASSERT_NE(doc, nullptr);
            }
            EXPECT_TRUE(held.isHeld());
            EXPECT_EQ(held.said(), "waiting") << "the other's save did not wait for the copy";
        }
        ASSERT_EQ(other.says(), "saved");
        EXPECT_TRUE(objectsHoldTable(package, table));
        EXPECT_TRUE(databaseHoldsTable(package, table));
        if (backup) {
            EXPECT_EQ(shownAlertText(), "");
            const QString copy = folder.filePath(QStringLiteral("Backed.kelto"));
            EXPECT_FALSE(objectsHoldTable(copy, table));
            EXPECT_FALSE(databaseHoldsTable(copy, table));
        } else {
            ASSERT_TRUE(answer(QStringLiteral("Open Anyway")));
            EXPECT_FALSE(doc->database()->tablesList().contains(table));
            bool listed = false;
            for (const KTDict& design : doc->tables().dicts())
                listed = listed || design.string(QStringLiteral("Name")) == table;
            EXPECT_FALSE(listed);
            // What the other saved after the copy is new to this window: its Save asks.
            renameFirstContact(doc, QStringLiteral("Mine"));
            choose(QStringLiteral("Save"));
            ASSERT_TRUE(answer(QStringLiteral("Cancel")));
            EXPECT_TRUE(databaseHoldsTable(package, table));
        }
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    }
}

// A backup never replaces a document that another copy has open, even one of its own earlier
// copies: it says so, and the copy stays as it was.
TEST_F(JourneySharedDocument, ABackupNeverReplacesADocumentOpenInAnotherCopy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    backUpInto(doc, folder.path());
    choose(QStringLiteral("Backup to All"));
    const QString copy = folder.filePath(QStringLiteral("Sample.kelto"));
    ASSERT_TRUE(DVDoBackup::isBackupOf(copy, doc->filePath()));
    const QString before = firstContact(copy);

    OtherPerson other(copy);
    ASSERT_EQ(other.says(), "open");
    renameFirstContact(doc, QStringLiteral("Changed since"));
    choose(QStringLiteral("Save"));
    ASSERT_EQ(firstContact(doc->filePath()), QStringLiteral("Changed since"));
    choose(QStringLiteral("Backup to All"));
    ASSERT_TRUE(settleUntil([&] { return shownAlertText().startsWith("The backup could not be made."); }));
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("“Sample.kelto” in the folder “%1” is open in %2 on “%3”")
                                              .arg(QFileInfo(folder.path()).canonicalFilePath(), ownLoginName(),
                                                   QSysInfo::machineHostName())))
        << shownAlertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(firstContact(copy), before);
    other.tell(QStringLiteral("save Theirs"));
    EXPECT_EQ(other.says(), "saved");
    EXPECT_EQ(firstContact(copy), QStringLiteral("Theirs"));
}
