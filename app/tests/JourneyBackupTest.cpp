// Backups as a person sets them up: a folder destination made in the backup window, then
// Backup To and Backup to All from the Database menu, and the copy opened as a document.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "exchange/DVBackup.h"
#include "exchange/DVDoBackup.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

DVBackup* shownBackupWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<DVBackup*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

QInputDialog* shownChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QInputDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

}  // namespace

class JourneyBackup : public Journey {
protected:
    // In the backup window: a new destination, a folder, typed in, that keeps just the latest copy.
    static void addFolderDestination(DVBackup* window, const QString& folder)
    {
        QTest::mouseClick(window->addButtonControl(), Qt::LeftButton);
        settle();
        QComboBox* type = window->typePopUp();
        type->setCurrentText("File");
        emit type->activated(type->currentIndex());
        window->directoryField()->setFocus();
        QTest::keyClicks(window->directoryField(), folder);
        QTest::keyClick(window->directoryField(), Qt::Key_Return);
        QTest::mouseClick(window->justKeepLatestCell(), Qt::LeftButton);
        settle();
    }
};

TEST_F(JourneyBackup, AFolderDestinationGetsACopyThatOpensAsTheDocument)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(menuItemEnabled("Backup To"));
    EXPECT_FALSE(menuItemEnabled("Backup to All"));

    choose("Configure Backup…");
    DVBackup* window = shownBackupWindow();
    ASSERT_NE(window, nullptr);
    addFolderDestination(window, folder.path());
    EXPECT_EQ(doc->backups().dictAt(0).string("Directory"), folder.path());
    EXPECT_EQ(doc->backups().dictAt(0).string("Delete rule"), "Just keep latest");
    // Back Up Now makes the copy and says so (the new destination is a change to save first).
    EXPECT_TRUE(window->backUpStatus()->text().isEmpty());
    QTest::mouseClick(window->backUpNowButton(), Qt::LeftButton);
    EXPECT_TRUE(answer("Save and Back Up"));
    ASSERT_TRUE(settleUntil([&] { return !window->backUpStatus()->text().isEmpty(); }));
    EXPECT_TRUE(QFileInfo(folder.filePath("Sample.kelto")).isDir());
    EXPECT_TRUE(window->backUpStatus()->text().startsWith("\u201CUntitled\u201D backed up at "))
        << window->backUpStatus()->text().toStdString();
    QDir(folder.filePath("Sample.kelto")).removeRecursively();
    window->close();
    settle();

    // Backup To asks which destination.
    choose("Backup To");
    QInputDialog* chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->comboBoxItems(), QStringList{"1. Untitled"});
    chooser->accept();
    settle();
    const QString copy = folder.filePath("Sample.kelto");
    ASSERT_TRUE(QFileInfo(copy).isDir());
    EXPECT_EQ(shownAlertText(), "");

    // Backup to All replaces it in one step; the copy opens as the document it was.
    QDir(copy).removeRecursively();
    choose("Backup to All");
    ASSERT_TRUE(QFileInfo(copy).isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Sample.kelto"});
    MyDocument* opened = open(copy);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->database()->executeQuery("SELECT COUNT(*) FROM Contacts")->rowAtIndex(0).stringAt(0),
              doc->database()->executeQuery("SELECT COUNT(*) FROM Contacts")->rowAtIndex(0).stringAt(0));
}

// Back Up Now with changes not saved yet says first that the backup holds the document as last
// saved, and offers to save: Cancel copies nothing, Back Up Last Saved copies the saved document
// without the changes, Save and Back Up saves and copies it with them.
TEST_F(JourneyBackup, BackUpNowWithUnsavedChangesOffersToSaveFirst)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose("Configure Backup…");
    DVBackup* window = shownBackupWindow();
    ASSERT_NE(window, nullptr);
    addFolderDestination(window, folder.path());
    choose("Save");
    ASSERT_FALSE(doc->isDocumentEdited());

    const QString copy = folder.filePath("Sample.kelto");
    const auto copyHolds = [&](const QString& script) {
        const std::optional<KTDict> objects = objectsOf(copy);
        if (!objects)
            return false;
        for (const KTDict& record : objects->value(QStringLiteral("Scripts")).value<KTList>().dicts())
            if (record.string(QStringLiteral("Name")) == script)
                return true;
        return false;
    };
    const struct {
        const char* button;
        bool copied;
        bool withChange;
    } cases[] = {{"Cancel", false, false}, {"Back Up Last Saved", true, false}, {"Save and Back Up", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QDir(copy).removeRecursively();
        const QString script = QStringLiteral("Unsaved ") + QString::fromUtf8(c.button);
        doc->scripts().append(KTDict{{"Name", script}, {"Code String", "1;"}});
        doc->setChanged(true);
        QApplication::setActiveWindow(window);
        QTest::mouseClick(window->backUpNowButton(), Qt::LeftButton);
        ASSERT_TRUE(settleUntil([&] { return shownButton("Back Up Last Saved") != nullptr; }));
        EXPECT_FALSE(QFileInfo::exists(copy)) << "copied before the person answered";
        const QString said = shownAlertText();
        EXPECT_TRUE(said.startsWith("The document has changes that are not saved.")) << said.toStdString();
        EXPECT_TRUE(said.contains("as it was last saved")) << said.toStdString();
        window->backUpStatus()->clear();
        ASSERT_TRUE(answer(QString::fromUtf8(c.button)));
        if (c.copied)
            ASSERT_TRUE(settleUntil([&] { return !window->backUpStatus()->text().isEmpty(); }));
        EXPECT_EQ(QFileInfo(copy).isDir(), c.copied);
        if (c.copied)
            EXPECT_EQ(copyHolds(script), c.withChange);
        EXPECT_EQ(doc->isDocumentEdited(), !c.withChange);
    }
    window->close();
}

TEST_F(JourneyBackup, ADocumentNeverSavedIsNotBackedUp)
{
    choose("New Database");
    settle(100);
    MyDocument* doc = menu_->currentDocument();
    ASSERT_NE(doc, nullptr);
    choose("Configure Backup…");
    DVBackup* window = shownBackupWindow();
    ASSERT_NE(window, nullptr);
    window->addButton();
    QTest::mouseClick(window->backUpNowButton(), Qt::LeftButton);
    EXPECT_TRUE(shownAlertText().startsWith("The document has not been saved yet.")) << shownAlertText().toStdString();
    EXPECT_TRUE(answer("OK"));
    window->close();
}

// Backups from and to awkward places: from a working directory nobody can write to, to a folder
// on another file system, the copy is made (and nothing is left beside it); a destination that
// reaches into the document's own package through a link is refused with a message, and the
// package holds no backup afterwards.
TEST_F(JourneyBackup, ABackupElsewhereWorksAndOneIntoTheDocumentIsRefused)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    std::unique_ptr<QTemporaryDir> other;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kelto-journey-XXXXXX"));
    const QString into = path("into-package");
    ASSERT_TRUE(QDir().mkpath(path("Sample.kelto/Backups")));
    ASSERT_TRUE(QFile::link(path("Sample.kelto/Backups"), into));

    struct Restore {
        QString folder = QDir::currentPath();
        ~Restore() { QDir::setCurrent(folder); }
    } restore;
    QDir::setCurrent(QStringLiteral("/proc"));  // no new files there, even from root
    struct Case {
        QString folder;
        bool made;
    };
    QList<Case> cases = {{into, false}};
    if (other && other->isValid())
        cases.prepend({other->path(), true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        doc->setBackups(KTList::make());
        choose("Configure Backup…");
        DVBackup* window = shownBackupWindow();
        ASSERT_NE(window, nullptr);
        addFolderDestination(window, c.folder);
        window->close();
        settle();
        choose("Backup to All");
        settle();
        if (c.made) {
            EXPECT_EQ(shownAlertText(), "");
            EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"Sample.kelto"});
        } else {
            EXPECT_TRUE(shownAlertText().startsWith("The backup could not be made.")) << shownAlertText().toStdString();
            EXPECT_TRUE(answer("OK"));
            EXPECT_TRUE(QDir(path("Sample.kelto/Backups")).isEmpty());
        }
    }
}

// A backup folder that holds another document of the same name: a backup that keeps only the
// latest copy asks before it replaces it, and Cancel leaves it as it was. Replace replaces it as
// it was while the question showed: written by another program meanwhile, it is asked about
// again. The copy then carries the document's permissions, and the next backup replaces its own
// copy without a question.
TEST_F(JourneyBackup, ABackupReplacesOnlyACopyItMadeAndAsksOtherwise)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    // The document is shared with a group.
    const QString package = doc->filePath();
    for (const QString& entry : {QStringLiteral("MainDatabase"), QStringLiteral("Objects"), QStringLiteral("Contents/PkgInfo")})
        ASSERT_EQ(::chmod(QFile::encodeName(package + QLatin1Char('/') + entry).constData(), 0640), 0);
    for (const QString& entry : {QString(), QStringLiteral("/Contents")})
        ASSERT_EQ(::chmod(QFile::encodeName(package + entry).constData(), 0750), 0);
    // Another document of the same name in the backup folder.
    const QString other = folder.filePath(QStringLiteral("Sample.kelto"));
    copyFolder(QStringLiteral(KELTO_SOURCE_DIR "/resources/Sample.kelto"), other);
    const auto name = [](const QString& at, const QString& to = QString()) {
        DBDatabase file(at + QStringLiteral("/MainDatabase"));
        if (!file.open())
            return QStringLiteral("(unreadable)");
        if (!to.isEmpty())
            file.executeQuery(QStringLiteral("UPDATE Contacts SET Name = ? WHERE id = (SELECT MIN(id) FROM Contacts)"), {to});
        const DBCursorRef c = file.executeQuery(QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1"));
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("(nothing)");
    };
    name(other, QStringLiteral("Someone else's"));
    const QString ours = name(package);

    choose("Configure Backup…");
    DVBackup* window = shownBackupWindow();
    ASSERT_NE(window, nullptr);
    addFolderDestination(window, folder.path());
    window->close();
    settle();
    const QString question = QStringLiteral("“Sample.kelto” in the folder “%1” is not a backup of this document.\n"
                                            "Replacing it with the backup of “Sample” overwrites its current contents.")
                                 .arg(QFileInfo(folder.path()).canonicalFilePath());
    choose("Backup to All");
    ASSERT_TRUE(settleUntil([&] { return shownButton("Replace") != nullptr; })) << "replaced without a question";
    EXPECT_EQ(shownAlertText(), question);
    ASSERT_TRUE(answer("Cancel"));
    EXPECT_EQ(name(other), "Someone else's");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Sample.kelto"});

    choose("Backup to All");
    ASSERT_TRUE(settleUntil([&] { return shownButton("Replace") != nullptr; }));
    name(other, QStringLiteral("Changed while asked"));
    ASSERT_TRUE(answer("Replace"));
    ASSERT_TRUE(settleUntil([&] { return shownButton("Replace") != nullptr; })) << "what changed meanwhile was not asked about";
    EXPECT_EQ(shownAlertText(), question);
    EXPECT_EQ(name(other), "Changed while asked");
    ASSERT_TRUE(answer("Replace"));
    ASSERT_TRUE(settleUntil([&] { return name(other) == ours; }));
    EXPECT_EQ(shownAlertText(), "");
    EXPECT_TRUE(DVDoBackup::isBackupOf(other, package));
    EXPECT_EQ(modeOf(other), 0750u);
    EXPECT_EQ(modeOf(other + "/Contents"), 0750u);
    for (const char* entry : {"/MainDatabase", "/Objects", "/Contents/PkgInfo"})
        EXPECT_EQ(modeOf(other + entry), 0640u) << entry;

    // Its own copy is replaced without a question.
    choose("Backup to All");
    EXPECT_EQ(shownAlertText(), "");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Sample.kelto"});
}
