// Backup destinations: the entries and their window, the request on the session bus, and the
// copy of the saved package into a destination folder.

#include "document/MyDocument.h"
#include "exchange/BackupEntry.h"
#include "exchange/DVBackup.h"
#include "exchange/DVDoBackup.h"
#include "platform/KTDocumentLock.h"
#include "platform/KTFileStamp.h"
#include "platform/KTFileSystem.h"
#include "platform/testing/KTTestWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QApplication>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A new document with its backup window for each test. The window is held by a QPointer, which
// turns null when a test deletes the window itself.
class BackupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        window = new DVBackup(doc.get(), doc->backups());
    }
    void TearDown() override
    {
        // The window goes before the document it was made for. After a test that already deleted
        // it, data() is null and the delete does nothing.
        delete window.data();
        doc->close();
    }
    KTDict added()
    {
        // Adding also selects the new entry, which is why the selected one can be handed back as
        // the added one.
        window->addButton();
        return window->selectedEntry();
    }
    std::unique_ptr<MyDocument> doc;
    QPointer<DVBackup> window;
};

TEST_F(BackupWindow, ANewEntryHoldsExactlyItsStartingKeysAndIsSelectedExpanded)
{
    EXPECT_FALSE(window->isExpanded());
    EXPECT_LE(window->width(), DVBackup::collapsedWidth);
    const KTDict entry = added();
    ASSERT_FALSE(entry.isNull());
    // Identity, not equality: the window edits the very dictionary that stands in the document's
    // list, so a change made in a field needs no copying back.
    EXPECT_TRUE(doc->backups().at(0).value<KTDict>().isSame(entry));
    EXPECT_TRUE(window->isExpanded());
    EXPECT_GE(window->width(), DVBackup::firstExpandedWidth);
    // Both key lists are sorted, so the comparison is of the exact set, whatever order the entry
    // gives its keys in. A key too many fails it just as a missing one does: Server, Username and
    // Password must not be there before they are filled in.
    QStringList keys = entry.keys();
    keys.sort();
    QStringList expected = {"Name", "Type", "Delete rule", "Server goes online", "File is opened", "File is saved",
                            "File is closed", "Dorvane is launched", "Dorvane is quit", "Backup at every",
                            "Backup at every time", "Backup at every number", "Backup at every units",
                            "Alert user with dialog", "Email this address", "Email this address text",
                            "Retry when media next goes online", "Retry after", "Retry after number",
                            "Retry after units"};
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(entry.string("Name"), "Untitled");
    EXPECT_EQ(entry.string("Type"), "FTP");
    EXPECT_EQ(entry.string("Delete rule"), "Maintain all");
    // The starting time is midnight UTC on 1 January 2001; the announcement test further down
    // expects the same moment as text.
    EXPECT_EQ(entry.value("Backup at every time").toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(entry.value("Backup at every number").toInt(), 1);
    EXPECT_EQ(entry.string("Backup at every units"), "hours");
    EXPECT_EQ(entry.string("Retry after units"), "seconds");
    EXPECT_EQ(window->sourceList()->item(0, 1)->text(), "Untitled");
    EXPECT_FALSE(window->sourceList()->item(0, 0)->icon().isNull());
    // Adding an entry alone already counts as an edit of the document.
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(BackupWindow, TheTypeEnablesItsAccountFieldsAndDescribesTheServer)
{
    const KTDict entry = added();
    struct Case {
        const char* type;
        bool account, server;
        const char* line;  // nullptr: left as it was
    };
    // Account covers the name and password fields, server the server field. While no server is
    // typed, the description of a server type is a single space; .Mac and File do not touch it.
    const Case cases[] = {{"FTP", true, true, " "},        {"Secure FTP", true, true, " "},
                          {".Mac", true, false, nullptr},  {"File", false, false, nullptr},
                          {"WebDAV", true, true, " "},     {"Secure WebDAV", true, true, " "}};
    for (const Case& c : cases) {
        // A marker text, so that a line left alone can be told from one that was rewritten.
        window->descriptionStatic()->setText("before");
        window->typePopUp()->setCurrentText(c.type);
        // Choosing a text in code emits no activated(), as a person's choice would, so the handler
        // is called by hand.
        window->type();
        EXPECT_EQ(entry.string("Type"), c.type);
        EXPECT_EQ(window->usernameField()->isEnabled(), c.account) << c.type;
        EXPECT_EQ(window->passwordField()->isEnabled(), c.account) << c.type;
        EXPECT_EQ(window->serverField()->isEnabled(), c.server) << c.type;
        EXPECT_EQ(window->descriptionStatic()->text(), c.line ? c.line : "before") << c.type;
    }
    // The loop ended on Secure WebDAV, so the line now joins that type and the server as "Secure
    // WebDAV - nas1". Changing the type afterwards must rebuild the line and keep the server.
    window->serverField()->setText("nas1");
    window->server();
    EXPECT_EQ(window->descriptionStatic()->text(), "Secure WebDAV - nas1");
    window->typePopUp()->setCurrentText("WebDAV");
    window->type();
    EXPECT_EQ(window->descriptionStatic()->text(), "WebDAV - nas1");
    EXPECT_EQ(entry.string("Server"), "nas1");
}

TEST_F(BackupWindow, FieldsFillTheirKeysAndTickTheirSwitches)
{
    const KTDict entry = added();
    // Typing days chooses "Delete after"; choosing "Maintain all" later keeps the days.
    window->deleteAfterDaysField()->setValue(14);
    // Nothing but the number was set, and the rule followed it. The two buttons must also agree
    // with the key, as checked below: one on, the other off.
    EXPECT_EQ(entry.string("Delete rule"), "Delete after");
    EXPECT_EQ(entry.value("Delete rule delete after").toInt(), 14);
    EXPECT_TRUE(window->deleteAfterCell()->isChecked());
    EXPECT_FALSE(window->maintainAllCell()->isChecked());
    window->maintainAllCell()->click();
    EXPECT_EQ(entry.string("Delete rule"), "Maintain all");
    EXPECT_EQ(entry.value("Delete rule delete after").toInt(), 14);
    EXPECT_FALSE(window->deleteAfterCell()->isChecked());

    // A number, a unit or a time ticks its schedule or retry box.
    window->backupAtEveryUnits()->setCurrentText("days");
    // Emitted by hand, because setting the combo box in code does not count as a person's choice
    // and the schedule box would not hear of it.
    emit window->backupAtEveryUnits()->activated(window->backupAtEveryUnits()->currentIndex());
    EXPECT_TRUE(entry.boolValue("Backup at every"));
    EXPECT_TRUE(window->backupAtEveryBox()->isChecked());
    EXPECT_EQ(entry.string("Backup at every units"), "days");
    // A spin box reports a change only when its value differs, so 5 has to be another number than
    // the one the field held.
    window->retryAfterNumber()->setValue(5);
    EXPECT_TRUE(entry.boolValue("Retry after"));
    EXPECT_TRUE(window->retryAfterBox()->isChecked());
    EXPECT_EQ(entry.value("Retry after number").toInt(), 5);

    // The e-mail box ticks only with the alert box.
    window->emailBox()->click();
    // With the alert box off, the click is taken back: the box and its key must both be off, or
    // the window would show something the entry does not hold.
    EXPECT_FALSE(window->emailBox()->isChecked());
    EXPECT_FALSE(entry.boolValue("Email this address"));
    window->alertBox()->click();
    // The address is in its field before the box is ticked, so the entry must end with both the
    // switch and the text.
    window->emailField()->setText("me@example.org");
    window->emailBox()->click();
    EXPECT_TRUE(entry.boolValue("Email this address"));
    EXPECT_EQ(entry.string("Email this address text"), "me@example.org");

    // The box at index 2 belongs to "File is saved". Checking that "File is opened" stays off
    // shows that the boxes and their keys are not shifted against each other.
    window->triggerBoxes().at(2)->click();
    EXPECT_TRUE(entry.boolValue("File is saved"));
    EXPECT_FALSE(entry.boolValue("File is opened"));

    // The password field masks what is typed; the name reaches the heading and the list.
    EXPECT_EQ(window->passwordField()->echoMode(), QLineEdit::Password);
    window->backupNameField()->setText("Office NAS");
    // Text set in code does not finish an edit, so the handler that Return or leaving the field
    // would trigger is called directly.
    window->backupName();
    EXPECT_EQ(window->nameStatic()->text(), "Office NAS");
    EXPECT_EQ(window->sourceList()->item(0, 1)->text(), "Office NAS");
}

TEST_F(BackupWindow, ClearingTheSelectionNarrowsAndSelectingRestoresTheWidth)
{
    added();
    // A width other than the one the window first expands to, so that getting 900 back proves it
    // was remembered and not merely set to the default.
    window->resize(900, window->height());
    // Row -1 clears the selection. The window narrows, while expandedWidth() must keep the 900
    // from before and not take over the collapsed width.
    window->selectRow(-1);
    EXPECT_FALSE(window->isExpanded());
    EXPECT_LE(window->width(), DVBackup::collapsedWidth);
    EXPECT_EQ(window->expandedWidth(), 900);
    window->selectRow(0);
    EXPECT_TRUE(window->isExpanded());
    EXPECT_EQ(window->width(), 900);
    // A second entry's values fill the controls on selection; the first's stay its own.
    window->addButton();
    // The second entry was selected by its adding, so this name belongs to it and not to the
    // first.
    window->usernameField()->setText("second");
    window->username();
    window->selectRow(0);
    EXPECT_EQ(window->usernameField()->text(), "");
    // The key must be missing, not just empty: filling the controls from an entry on selection
    // must not write anything back into it.
    EXPECT_FALSE(doc->backups().dictAt(0).contains("Username"));
}

// ---- The request ------------------------------------------------------------------------------

KTDict fileEntry(const QString& folder, const QString& rule)
{
    // Starts from a real new entry, so it carries all the starting keys as well as the folder,
    // name and password set here. The password is a recognisable text that can be searched for in
    // what goes out.
    KTDict entry = BackupEntry::newEntry();
    entry.set("Type", "File");
    entry.set("Directory", folder);
    entry.set("Delete rule", rule);
    entry.set("Username", "agent");
    entry.set("Password", "p4ss-never-sent");
    return entry;
}

TEST(BackupRequest, TheAnnouncementCarriesEveryKeyButThePassword)
{
    const KTDict entry = fileEntry("/backups", "Maintain all");
    const QVariantMap map = DVDoBackup::announcement(entry, "/docs/Shop.kelto");
    // The expected keys are derived from the entry itself, so a key added to new entries later
    // must be announced too without a change here.
    QStringList expected = entry.keys();
    expected.removeAll("Password");
    expected.append("FILEWRAPPER");
    expected.sort();
    QStringList got = map.keys();
    got.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(map.value("FILEWRAPPER").toString(), "/docs/Shop.kelto");
    // The date travels as ISO text in UTC, so a listener needs no knowledge of the sender's time
    // zone.
    EXPECT_EQ(map.value("Backup at every time").toString(), "2001-01-01T00:00:00Z");
    // Copies of a KTDict share their content, so a path written into the entry while the map is
    // built would end up in the document.
    EXPECT_FALSE(entry.contains("FILEWRAPPER"));
    // The values are searched too, since a missing "Password" key alone would not show that the
    // text is not travelling under another key.
    for (const QVariant& value : map)
        EXPECT_FALSE(value.toString().contains("p4ss"));
}

}  // namespace

// Keeps the maps of the backup requests that arrive on a bus.
class RequestListener : public QObject {
    Q_OBJECT
public:
    // In order of arrival; the test reads the count as well, so a request sent twice is noticed.
    QList<QVariantMap> seen;
public slots:
    // The bus connects to a slot by its signature text, so this has to be a real slot of a
    // Q_OBJECT class; a lambda would not do.
    void arrived(const QVariantMap& request) { seen.append(request); }
};

namespace {

// On a private session bus a listener hears the request, without the password.
TEST(BackupRequest, TheSignalReachesAListenerOnTheBus)
{
    QProcess daemon;
    // Without a fork the daemon stays this QProcess's own child, so the kill at the end reaches
    // it. It prints the address of the new bus on its standard output.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon.waitForStarted(-1))
        GTEST_SKIP() << "no dbus-daemon";
    // One read may bring only part of the line, so this waits until a whole one is there. If the
    // daemon ends first, waitForReadyRead() answers false, the loop stops and the assertion below
    // reports it.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(-1)) {
    }
    ASSERT_TRUE(daemon.canReadLine());
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        // Sender and listener are two connections, so the signal really crosses the bus and is not
        // just delivered within one connection.
        QDBusConnection sender = QDBusConnection::connectToBus(address, "backup-sender");
        QDBusConnection listenerBus = QDBusConnection::connectToBus(address, "backup-listener");
        ASSERT_TRUE(sender.isConnected() && listenerBus.isConnected());
        RequestListener listener;
        // The empty service name accepts the signal from any sender; path, interface and signal
        // name still have to match.
        ASSERT_TRUE(listenerBus.connect(QString(), DVDoBackup::objectPath(), DVDoBackup::interfaceName(),
                                        DVDoBackup::signalName(), &listener, SLOT(arrived(QVariantMap))));
        // The bus name is shared by every DVDoBackup in the process, so it is put back right after
        // the run; otherwise later tests would use a connection that is closed by then.
        DVDoBackup::setBusName("backup-sender");
        KTDict entry = fileEntry("/nowhere", "Maintain all");
        // No longer a File entry, so the folder "/nowhere", which need not exist, does not decide
        // whether the run succeeds.
        entry.set("Type", "FTP");
        KTList list{entry};
        QString error;
        EXPECT_TRUE(DVDoBackup({}, true, list).run("/docs/Shop.kelto", nullptr, &error));
        DVDoBackup::setBusName(QString());
        // The signal is delivered by the event loop, so it cannot have arrived when run() returns;
        // the wait lets the loop turn until it has.
        ASSERT_TRUE(KTTestWait::until([&] { return !listener.seen.isEmpty(); }));
        ASSERT_EQ(listener.seen.size(), 1);
        EXPECT_EQ(listener.seen.at(0).value("Username").toString(), "agent");
        EXPECT_EQ(listener.seen.at(0).value("FILEWRAPPER").toString(), "/docs/Shop.kelto");
        EXPECT_FALSE(listener.seen.at(0).contains("Password"));
    }
    // The block above has dropped its connection objects and the listener by now. A connection
    // still referenced by such an object would stay open after this call.
    QDBusConnection::disconnectFromBus("backup-sender");
    QDBusConnection::disconnectFromBus("backup-listener");
    daemon.kill();
    daemon.waitForFinished(-1);
}

TEST(BackupRequest, AFolderBackupReplacesOnlyTheLatestOrAddsDatedCopies)
{
    QTemporaryDir docs, folder;
    const QString package = docs.filePath("Shop.kelto");
    ASSERT_TRUE(QDir().mkpath(package));
    QFile data(package + "/MainDatabase");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("first");
    data.close();

    QString target, error;
    // With "Just keep latest" the copy takes the package's own name without a date, which is why
    // the next backup meets it and has to replace it.
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, &target, &error))
        << error.toStdString();
    EXPECT_EQ(target, folder.filePath("Shop.kelto"));
    // The document's content changes between the two backups, so reading "second" from the copy
    // proves a replacement and not a copy that was left standing.
    ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.write("second");
    data.close();
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, &target, &error));
    QFile copied(target + "/MainDatabase");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "second");
    // Nothing but the one backup is left in the folder: no hidden copy, no replaced one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Shop.kelto"});

    // Dated copies; "Delete after" removes this document's dated copies older than its days.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    KTDict keep = fileEntry(folder.path(), "Maintain all");
    // The time of the backup is passed in, so the names are predictable: 30 days before 10 March
    // 2026 is 8 February, and the copy is called "Shop 2026-02-08 120000.kelto".
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, keep, nullptr, &target, &error, now.addDays(-30)));
    EXPECT_EQ(target, folder.filePath("Shop 2026-02-08 120000.kelto"));
    // Old enough to be removed, but it carries another document's name, so pruning must pass over
    // it.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("Other 2026-01-01 120000.kelto")));
    KTDict prune = fileEntry(folder.path(), "Delete after");
    prune.set("Delete rule delete after", 7);
    // Seven days before 10 March is 3 March, so the copy of 8 February goes. The new copy stays,
    // and so does the undated "Shop.kelto" of the earlier rule, which has no date in its name to
    // judge by.
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, prune, nullptr, &target, &error, now));
    QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Other 2026-01-01 120000.kelto", "Shop 2026-03-10 120000.kelto", "Shop.kelto"}));
}

TEST(BackupRequest, AFolderBackupThatCannotBeMadeSaysWhy)
{
    QTemporaryDir docs, folder;
    const QString package = docs.filePath("Shop.kelto");
    ASSERT_TRUE(QDir().mkpath(package));
    struct Case {
        QString folder, package;
    };
    // In order: no folder, a folder that does not exist, a relative path, a package that was never
    // saved, and the document's own folder.
    const Case cases[] = {{QString(), package},
                          {folder.filePath("missing"), package},
                          {"relative/folder", package},
                          {folder.path(), docs.filePath("Never saved.kelto")},
                          {docs.path(), package}};  // the backup would be the document itself
    for (const Case& c : cases) {
        QString error;
        KTDict entry = fileEntry(c.folder, "Just keep latest");
        // The target pointer may be null, as here; the error text is still filled in.
        EXPECT_FALSE(DVDoBackup::copyToFolder(c.package, entry, nullptr, nullptr, &error)) << c.folder.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // A refusal must come before anything is written: neither a hidden copy nor the missing folder
    // may have been made.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A package of one small file, in a folder of its own.
QString smallPackage(const QString& folder, const QString& name = "Shop.kelto")
{
    // The package is a folder, and its one file is enough to show whether a copy has the right
    // content.
    const QString package = folder + "/" + name;
    // mkpath() also makes missing parents and accepts a folder that already exists, so a package
    // can be put inside another one.
    QDir().mkpath(package);
    QFile data(package + "/MainDatabase");
    data.open(QIODevice::WriteOnly);
    // The file is closed when it goes out of scope, so the bytes are written before the caller
    // looks at the package.
    data.write("rows");
    return package;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are listed so that a left-over temporary copy shows up, and system entries so
    // that a broken link does. Sorting makes the lists comparable.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// The working directory for one scope.
struct WorkingDirectory {
    // The working directory belongs to the whole process, so it is put back by the destructor; a
    // failed assertion that leaves the test early cannot pass the changed one on to later tests.
    explicit WorkingDirectory(const QString& path)
        : old(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~WorkingDirectory() { QDir::setCurrent(old); }
    QString old;
};

dev_t deviceOf(const QString& path)
{
    struct stat st = {};
    // A path that cannot be examined gives dev_t(-1), which is no real device to compare with.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

TEST(BackupRequest, TheCopyIsMadeInTheDestinationWhateverTheWorkingDirectory)
{
    QTemporaryDir docs;
    const QString package = smallPackage(docs.path());
    // A destination on another file system than the document and the working directory.
    std::unique_ptr<QTemporaryDir> other;
    // /dev/shm is normally held in memory, apart from the disk of the temporary folders. A rename
    // cannot cross file systems, so a copy prepared anywhere but in the destination could not be
    // moved into place there.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kelto-backup-XXXXXX"));
    // If both folders turn out to be on one file system, the case under test does not arise, so
    // the test is skipped and not passed.
    if (!other || !other->isValid() || deviceOf(other->path()) == deviceOf(docs.path()))
        GTEST_SKIP() << "no second file system (/dev/shm) to back up to";
    QTemporaryDir sameDisk;
    // /proc takes no new files, even from root: a working directory nobody can write to.
    for (const QString& cwd : {docs.path(), QStringLiteral("/proc")}) {
        WorkingDirectory here(cwd);
        // Two working directories and two destinations make four backups. In the second round each
        // destination already holds the copy from the first, so replacing is tried as well.
        for (const QString& folder : {other->path(), sameDisk.path()}) {
            SCOPED_TRACE((cwd + " -> " + folder).toStdString());
            QString target, error;
            ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder, "Just keep latest"), nullptr, &target, &error))
                << error.toStdString();
            QFile copied(target + "/MainDatabase");
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            EXPECT_EQ(copied.readAll(), "rows");
            // Only the finished copy may be left in the destination, and below, nothing new may
            // stand beside the document, which in the first round is also the working directory.
            EXPECT_EQ(entriesOf(folder), QStringList{"Shop.kelto"});
        }
        EXPECT_EQ(entriesOf(docs.path()), QStringList{"Shop.kelto"});
    }
}

TEST(BackupRequest, AHiddenCopyLeftByAnEndedProcessGoesAtTheNextBackup)
{
    QTemporaryDir docs, folder;
    const QString package = smallPackage(docs.path());
    // Gives a process number that was real and has ended. The child leaves with _exit(), which
    // skips the test program's own exit handlers, and waitpid() collects it, since an uncollected
    // child would still count as existing.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    // A temporary copy's name is the prefix, the number of the process making it, and a further
    // part. The number tells a copy left behind from one still being made.
    const QString ended = folder.filePath(DVDoBackup::temporaryPrefix() + QString::number(child) + "-k1ll3d");
    const QString running = folder.filePath(DVDoBackup::temporaryPrefix() + QString::number(getpid()) + "-busy");
    // The left-over copy has a folder inside, so removing it must work on a tree and not just on
    // an empty folder.
    ASSERT_TRUE(QDir().mkpath(ended + "/Contents"));
    ASSERT_TRUE(QDir().mkpath(running));
    QString error;
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, nullptr, &error))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(running));  // another backup of this process, still going
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("Shop.kelto")));
}

TEST(BackupRequest, ADestinationInsideTheDocumentOrAroundItIsRefusedHoweverSpelled)
{
    QTemporaryDir docs;
    const QString package = smallPackage(docs.path());
    // The folder really exists, so these cases are refused for where they lie and not because the
    // destination is missing.
    ASSERT_TRUE(QDir().mkpath(package + "/Backups"));
    // Two links that hide the place: one leads straight into the package, the other back to the
    // folder that holds it. Comparing the paths as text would miss both.
    ASSERT_TRUE(QFile::link(package + "/Backups", docs.filePath("into-package")));
    ASSERT_TRUE(QFile::link(docs.path(), docs.filePath("docs-again")));
    // A document kept inside an earlier backup of the same name: replacing that backup would
    // throw the document away.
    const QString outer = docs.filePath("Kept");
    // The inner call makes Kept/Shop.kelto and the outer one puts the document at
    // Kept/Shop.kelto/Shop.kelto. A backup into Kept would be written to Kept/Shop.kelto, the
    // folder around the document.
    const QString nested = smallPackage(smallPackage(outer), "Shop.kelto");
    // Another document: its next save would replace its package, backups and all.
    const QString other = docs.filePath("Other.kelto/Backups");
    ASSERT_TRUE(QDir().mkpath(other));
    struct Case {
        QString package, folder, rule;
    };
    const Case cases[] = {
        {package, package, "Maintain all"},
        {package, package + "/Backups", "Maintain all"},
        {package, package + "/Backups/../Backups", "Just keep latest"},
        {package, docs.filePath("into-package"), "Delete after"},
        {package, docs.filePath("docs-again/Shop.kelto/Backups"), "Maintain all"},
        {package, docs.filePath("docs-again"), "Just keep latest"},  // the copy would be the document
        {package, docs.filePath("Kept/../"), "Just keep latest"},
        {nested, outer, "Just keep latest"},
        {package, "Shop.kelto/Backups", "Maintain all"},  // relative
        {package, other, "Maintain all"},
        {package, docs.filePath("Other.kelto"), "Just keep latest"},
    };
    // Makes the relative "Shop.kelto/Backups" lead to the existing folder, so that it too is a
    // real place inside the document. Declared after the temporary folder, it is undone before
    // that folder is deleted.
    WorkingDirectory here(docs.path());
    for (const Case& c : cases) {
        SCOPED_TRACE((c.package + " -> " + c.folder).toStdString());
        QString error;
        EXPECT_FALSE(DVDoBackup::copyToFolder(c.package, fileEntry(c.folder, c.rule), nullptr, nullptr, &error));
        EXPECT_FALSE(error.isEmpty());
        // Checked after every case, so a refusal that left something behind is reported with the
        // case that caused it. The document, the nested one and the other one must all be as they
        // were.
        EXPECT_EQ(entriesOf(package + "/Backups"), QStringList{});
        EXPECT_EQ(entriesOf(package), (QStringList{"Backups", "MainDatabase"}));
        EXPECT_EQ(entriesOf(nested), QStringList{"MainDatabase"});
        EXPECT_EQ(entriesOf(other), QStringList{});
        EXPECT_EQ(entriesOf(docs.filePath("Other.kelto")), QStringList{"Backups"});
    }
}

// What stands where a backup's copy goes is replaced or removed only when it is a copy of a backup
// of this document, or as the person agreed to replace it; never while a copy of the program has
// it open. Anything else is asked about first and left as it was.
TEST(BackupRequest, AFolderBackupReplacesOnlyItsOwnCopiesOrWhatThePersonAgreedTo)
{
    // What stands at the copy's place, how it gets there, and what the backup must do about it:
    // replace it, ask about it, or leave it.
    struct Case {
        const char* there;
        std::function<void(const QString& place, const QString& otherPackage)> make;
        bool agree;       // the person agreed to replace it, as it is now
        bool changeLate;  // written again after they agreed
        bool replaced;
        bool asks;
    };
    // The default package name is "Shop.kelto", so giving the folder of the place puts a plain
    // document exactly where the copy would go.
    const auto folderDocument = [](const QString& place, const QString&) { smallPackage(QFileInfo(place).path()); };
    const auto ownBackup = [](const QString&, const QString&) {};  // made below, by an earlier backup
    // A genuine backup, but of the other package, moved to the place under the same name. It shows
    // that being a backup is not enough: it must be one of this document.
    const auto otherBackup = [](const QString& place, const QString& otherPackage) {
        QString error;
        const QString folder = QFileInfo(otherPackage).path() + "/backups";
        QDir().mkpath(folder);
        QString target;
        ASSERT_TRUE(DVDoBackup::copyToFolder(otherPackage, fileEntry(folder, "Just keep latest"), nullptr, &target, &error));
        ASSERT_TRUE(QDir().rename(target, place));
    };
    const auto plainFile = [](const QString& place, const QString&) {
        QFile file(place);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a file");
    };
    // Each kind of obstacle that is refused without an agreement also appears agreed to, except
    // the other document's backup. The late change shows that an agreement holds only for the
    // state it was given for.
    const Case cases[] = {
        {"nothing", [](const QString&, const QString&) {}, false, false, true, false},
        {"its own earlier copy", ownBackup, false, false, true, false},
        {"another document of the name", folderDocument, false, false, false, true},
        {"another document, agreed to", folderDocument, true, false, true, false},
        {"another document, written after it was agreed to", folderDocument, true, true, false, true},
        {"a backup of another document of the name", otherBackup, false, false, false, true},
        {"a file of the name", plainFile, false, false, false, true},
        {"a file of the name, agreed to", plainFile, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.there);
        QTemporaryDir docs, elsewhere, folder;
        const QString package = smallPackage(docs.path());
        const QString otherPackage = smallPackage(elsewhere.path());  // another "Shop.kelto"
        // The folder's canonical path is used because the target is compared with this text below,
        // and the temporary folder may be reached through a link.
        const QString place = QDir(QFileInfo(folder.path()).canonicalFilePath()).filePath("Shop.kelto");
        QString target, error;
        if (QString(c.there) == "its own earlier copy")
            ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, &target, &error));
        c.make(place, otherPackage);
        // The agreement is a stamp of what stands there now. Appending to the file afterwards
        // makes the stamp out of date, so the backup has to ask again.
        const KTFileStamp agreed = c.agree ? KTFileStamp::ofPath(place) : KTFileStamp();
        if (c.changeLate) {
            QFile more(place + "/MainDatabase");
            ASSERT_TRUE(more.open(QIODevice::Append));
            more.write(" and more");
        }
        // Taken after the late change, so the comparison further down shows only what the backup
        // itself did.
        const KTFileStamp before = KTFileStamp::ofPath(place);
        bool asks = false;
        const bool made = DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, &target, &error,
                                                   QDateTime::currentDateTime(), agreed, &asks);
        EXPECT_EQ(made, c.replaced) << error.toStdString();
        EXPECT_EQ(asks, c.asks);
        // The target is told even when the backup is refused, so the caller can name the place it
        // asks about.
        EXPECT_EQ(target, place);
        // Once replaced, the place holds a backup of this document; in every refused case it must
        // not pass for one.
        EXPECT_EQ(DVDoBackup::isBackupOf(place, package), c.replaced);
        if (c.asks)
            EXPECT_EQ(error, QString("“Shop.kelto” in the folder “%1” is not a backup of this document.").arg(QFileInfo(place).path()));
        if (!c.replaced)
            EXPECT_TRUE(KTFileStamp::ofPath(place) == before);
        EXPECT_EQ(entriesOf(folder.path()), (QStringList{"Shop.kelto"}));
    }
}

// A copy open in a copy of the program (here: marked open by this one) is never replaced, not even
// a backup's own; "Delete after" removes only this document's own dated copies that nobody has open.
TEST(BackupRequest, ACopyInUseOrNotABackupOfTheDocumentStays)
{
    QTemporaryDir docs, folder;
    const QString package = smallPackage(docs.path());
    QString target, error;
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, &target, &error));
    {
        // Marks the copy as open for the length of this block, so the later backups meet it closed
        // again.
        const KTDocumentLock open(target);
        // Starts as true, so finding false afterwards shows that the call set it: an open copy is
        // refused outright and not asked about.
        bool asks = true;
        // The agreement matches the copy as it stands, and the copy is this document's own backup;
        // being open still outweighs both.
        EXPECT_FALSE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Just keep latest"), nullptr, &target, &error,
                                              QDateTime::currentDateTime(), KTFileStamp::ofPath(target), &asks));
        EXPECT_FALSE(asks);
        EXPECT_TRUE(error.startsWith(QString("“Shop.kelto” in the folder “%1” is open in ").arg(QFileInfo(target).path())))
            << error.toStdString();
    }

    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    // Two dated copies, of 8 and 18 February. Both are older than the seven days kept on 10 March,
    // so age alone would remove both.
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Maintain all"), nullptr, &target, &error,
                                         now.addDays(-30)));
    const QString ownOld = target;
    ASSERT_TRUE(DVDoBackup::copyToFolder(package, fileEntry(folder.path(), "Maintain all"), nullptr, &target, &error,
                                         now.addDays(-20)));
    const QString ownOpen = target;
    smallPackage(folder.path(), "Shop 2026-01-01 120000.kelto");  // a document of that name, not a backup
    KTDict prune = fileEntry(folder.path(), "Delete after");
    prune.set("Delete rule delete after", 7);
    {
        // Only the newer of the two old copies is open during the pruning, so it must stay while
        // the other goes. The backup itself still succeeds.
        const KTDocumentLock open(ownOpen);
        ASSERT_TRUE(DVDoBackup::copyToFolder(package, prune, nullptr, &target, &error, now)) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(ownOld));
    // Three old names were candidates: the closed backup is gone, the open one and the document
    // that is no backup remain. A space sorts before a full stop, so "Shop.kelto" comes last.
    EXPECT_EQ(entriesOf(folder.path()), (QStringList{"Shop 2026-01-01 120000.kelto", QFileInfo(ownOpen).fileName(),
                                                     "Shop 2026-03-10 120000.kelto", "Shop.kelto"}));
}

}  // namespace

#include "BackupTest.moc"

// The window closed while a number field holds typed text: the field hides as the window goes,
// and the text it commits then reaches nothing of the window.
TEST_F(BackupWindow, AFieldThatCommitsAsTheWindowGoesReachesNothing)
{
    // The entry widens the window and brings up its fields; without one there would be no number
    // field to type in.
    added();
    window->show();
    QApplication::setActiveWindow(window);
    for (auto* field : window->findChildren<QSpinBox*>()) {
        // A hidden or disabled field cannot take the focus, so the first one that can is used, and
        // one is enough.
        if (!field->isVisibleTo(window) || !field->isEnabled())
            continue;
        field->setFocus();
        // Selecting everything first makes the typed 7 replace the old number and not join it.
        field->selectAll();
        QTest::keyClicks(field, "7");
        break;
    }
    // Deleting the window hides the focused field, which then commits its text while the window is
    // already being taken down.
    delete window.data();
    // Lets anything still queued run now, so a late call into the deleted window would happen
    // inside this test.
    QApplication::processEvents();
    EXPECT_FALSE(window);
}
