// Document packages: new → tables and rows → save → close → reopen, the working copy, damaged or
// partial "Objects", failed saves, and saves interrupted by killing the saving process.
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTFileSystem.h"
#include "platform/KTKeyedArchive.h"
#include "security/DVLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

#include <csignal>
#include <sys/stat.h>

namespace {

// An archived object whose reading tells on which thread the archive was read.
struct ThreadProbe {
    // The registered encoder writes a literal 1 and ignores this field, so changing the value here
    // alone leaves the archived number as it was.
    int mark = 1;
};

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after. Both qMetaTypeId and QVariant::fromValue
// need it for this type.
Q_DECLARE_METATYPE(ThreadProbe)

namespace {

// Written by the decoder on whatever thread reads the archive and read by the test on its own,
// hence atomic. The pointer is compared and never followed, so it does not matter if that thread
// has ended by then.
std::atomic<QThread*> probeReadOn{nullptr};

// Registers the probe class once per process: the function-local static runs its initialiser on
// the first call, and later calls, such as a repeated test run, do nothing.
void registerThreadProbe()
{
    static const bool done = [] {
        KTKeyedArchive::registerClass(
            qMetaTypeId<ThreadProbe>(), QStringLiteral("KTThreadProbe"), {},
            [](const QVariant&, KTKeyedEncoder& e) { e.encodeInt(QStringLiteral("mark"), 1); },
            [](KTKeyedDecoder& d) {
                probeReadOn = QThread::currentThread();
                // Decoding gives back a plain int, not a ThreadProbe, so after opening a document
                // the value is read with toInt().
                return QVariant(d.decodeInt(QStringLiteral("mark")));
            });
        return true;
    }();
    (void)done;
}

KTDict field(const QString& name, const QString& type)
{
    return KTDict{{"Name", name}, {"Type", type}, {"Unique", false}, {"Not Null", false}, {"Default", ""},
                  {"Check", ""}, {"Regex", ""}, {"Format", ""}, {"Yes Value", "Yes"}, {"No Value", "No"}};
}

// A table design and its SQL table with rows named "row 1" ... "row n".
void addTable(MyDocument& doc, const QString& name, int rows)
{
    // The design and the SQL table are two separate things: createTableDesign records the fields,
    // and the CREATE TABLE statement makes the table that holds rows. A test that needs both has
    // to keep the name and the columns in step.
    KTDatabase* db = doc.database();
    db->createTableDesign(KTDict{{"Name", name},
                                 {"Fields", KTList{QVariant(field("id", "Primary Key")), QVariant(field("Title", "Text"))}}});
    db->executeQuery(QString("CREATE TABLE %1 (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Title` TEXT)")
                         .arg(KTDatabase::quoteIdentifier(name)));
    // A failed ASSERT leaves this helper and not the calling test, which goes on with a table that
    // lacks its rows.
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    // The table is new, so AUTOINCREMENT numbers the rows from 1 and "row 2" has id 2. Tests rely
    // on this when they compare titles in id order.
    for (int i = 1; i <= rows; ++i)
        db->executeQuery(QString("INSERT INTO %1 (`Title`) VALUES (?)").arg(KTDatabase::quoteIdentifier(name)),
                         {QString("row %1").arg(i)});
}

// Reads the titles in id order, which is the order of insertion here. A null cursor gives an empty
// list, so a query that returned no cursor and a table without rows look the same to the caller.
QStringList titles(MyDocument& doc, const QString& table)
{
    QStringList out;
    DBCursorRef c = doc.database()->executeQuery(QString("SELECT `Title` FROM %1 ORDER BY `id`").arg(KTDatabase::quoteIdentifier(table)));
    for (int i = 0; c && i < c->rowCount(); ++i)
        out << c->rowAtIndex(i).stringAt(0);
    return out;
}

QStringList tableNames(MyDocument& doc) { return doc.database()->tablesList(); }

// Opens a package as a new document, or returns null and puts the reason in error. On success
// error is not touched, so text from an earlier failure stays in it. The file path is set after
// the read has succeeded.
std::unique_ptr<MyDocument> openPackage(const QString& path, QString* error = nullptr)
{
    auto doc = std::make_unique<MyDocument>();
    QString why;
    if (!doc->readFromPath(path, "Kelto", &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    doc->setFilePath(path);
    return doc;
}

// Replaces "Objects" alone and leaves the rest of the package, the database included, as it was.
// The file is flushed and closed when f goes out of scope, so the package can be opened as soon as
// this returns.
void writeObjects(const QString& package, const KTKeyedArchive::Entries& top)
{
    QFile f(package + "/Objects");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(KTKeyedArchive::archive(top));
}

// A plain struct rather than a gtest fixture class, so a test can make a fresh one inside a loop.
// The temporary folder and everything in it go when the struct does.
struct Fixture {
    QTemporaryDir dir;
    QString package() const { return dir.filePath("Shop.kelto"); }
    // Saves a new document with a table "Items" of two rows, users, a group and a report.
    void makePackage()
    {
        // The unique_ptr takes over the raw pointer that initWithType returns.
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        addTable(*doc, "Items", 2);
        doc->reports().append(KTDict{{"Name", "Stock"}});
        doc->users().append(KTDict{{"Name", "Admin"}, {"Password", ""}});
        // A new document's groups are null, unlike its backups, so the list is set whole instead
        // of being appended to.
        doc->setGroups(KTList{QVariant(KTDict{{"Name", "Administrators"}})});
        doc->backups().append(KTDict{{"Name", "Nightly"}});
        QString error;
        ASSERT_TRUE(doc->saveToPath(package(), "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
};

}  // namespace

TEST(MyDocumentPackage, NewSaveCloseReopenKeepsDesignsRowsAndUsers)
{
    Fixture fx;
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    ASSERT_TRUE(doc);
    const QString working = doc->workingCopy();
    // For a new document the working copy is a single file; for one opened from a package it is a
    // folder with "MainDatabase" inside, as checked after reopening below.
    EXPECT_TRUE(QFileInfo(working).isFile());
    EXPECT_FALSE(working.contains('\n'));
    EXPECT_TRUE(KTFileSystem::privateFolderCandidates().contains(QFileInfo(working).absolutePath()));
    // The two internal tables, by their exact statements.
    DBCursorRef schema = doc->database()->executeQuery("SELECT sql FROM sqlite_master WHERE name LIKE 'DV_%' ORDER BY name");
    // An ASSERT, because the next lines read rows 0 and 1. SQLite keeps the text of a CREATE
    // statement, so the stored SQL can be compared with the constants; sorting by name puts the
    // search index before DV_Tables.
    ASSERT_EQ(schema->rowCount(), 2);
    EXPECT_EQ(schema->rowAtIndex(0).stringAt(0), MyDocument::kCreateSearchIndexSQL);
    EXPECT_EQ(schema->rowAtIndex(1).stringAt(0), MyDocument::kCreateTablesSQL);

    addTable(*doc, "Items", 3);
    doc->queries().append(KTDict{{"Name", "Cheap"}, {"Table", "Items"}});
    doc->relationships().set("Boxes", KTList{QVariant(KTDict{{"Name", "Items"}})});
    doc->users().append(KTDict{{"Name", "Ann"}, {"Password", "x"}});
    // Marks the document edited first, so that the check after the save shows the flag being
    // cleared and not merely never set.
    doc->setChanged(true);
    QString error;
    ASSERT_TRUE(doc->saveToPath(fx.package(), "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    EXPECT_FALSE(doc->isDocumentEdited());
    // A second save writes the rows added since.
    doc->database()->executeQuery("INSERT INTO `Items` (`Title`) VALUES ('row 4')");
    ASSERT_TRUE(doc->saveToPath(fx.package(), "Kelto", KTDocumentBase::Save, &error));
    for (const char* entry : {"MainDatabase", "Objects", "Contents/PkgInfo"})
        EXPECT_TRUE(QFileInfo::exists(fx.package() + "/" + entry)) << entry;
    doc->close();
    // Closing removes the working copy; the saved package stays, which is checked again after the
    // reopened document is closed.
    EXPECT_FALSE(QFileInfo::exists(working));

    auto reopened = openPackage(fx.package(), &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    EXPECT_EQ(tableNames(*reopened), QStringList{"Items"});
    // Index 1, because addTable puts "id" at 0 and "Title" at 1.
    EXPECT_EQ(reopened->tables().dictAt(0).list("Fields").dictAt(1).string("Name"), "Title");
    // Rows 1 to 3 came with the first save and row 4 with the second, so a second save that wrote
    // nothing would show up here.
    EXPECT_EQ(titles(*reopened, "Items"), (QStringList{"row 1", "row 2", "row 3", "row 4"}));
    EXPECT_EQ(reopened->queries().dictAt(0).string("Name"), "Cheap");
    EXPECT_EQ(reopened->relationships().list("Boxes").dictAt(0).string("Name"), "Items");
    // Users come back, so a protected document asks for its login again.
    EXPECT_EQ(reopened->users().dictAt(0).string("Name"), "Ann");
    // No groups were ever set, and null has to come back as null and not as an empty list.
    EXPECT_TRUE(reopened->groups().isNull());
    const QString copy = reopened->workingCopy();
    EXPECT_TRUE(QFileInfo(copy + "/MainDatabase").isFile());
    reopened->close();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(fx.package() + "/MainDatabase"));
}

TEST(MyDocumentPackage, GroupsAndBackupsComeBackAndNewDocumentsHaveNoGroups)
{
    Fixture fx;
    fx.makePackage();
    std::unique_ptr<MyDocument> fresh(MyDocument::initWithType("Kelto"));
    EXPECT_TRUE(fresh->groups().isNull());
    EXPECT_FALSE(fresh->backups().isNull());
    EXPECT_FALSE(fresh->levelSet());
    fresh->close();

    auto doc = openPackage(fx.package());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->groups().dictAt(0).string("Name"), "Administrators");
    EXPECT_EQ(doc->backups().dictAt(0).string("Name"), "Nightly");
    EXPECT_EQ(doc->users().dictAt(0).string("Name"), "Admin");
    doc->close();
}

TEST(MyDocumentPackage, MissingPartialAndDamagedObjects)
{
    // One package serves the three cases in turn. Each case changes "Objects" and leaves
    // "MainDatabase" alone, which is why the last one can still find the rows.
    Fixture fx;
    fx.makePackage();
    QString error;

    // Lacking "Reports": an empty report list, the other lists kept.
    writeObjects(fx.package(), {{"Version", "1"},
                                {"Tables", KTList{QVariant(KTDict{{"Name", "Items"}})}},
                                {"Scripts", KTList{QVariant(KTDict{{"Name", "Hello"}})}}});
    auto partial = openPackage(fx.package(), &error);
    ASSERT_TRUE(partial) << error.toStdString();
    EXPECT_TRUE(partial->reports().isEmpty());
    // Empty and null are different answers: a key lacking from the archive must give a list that
    // exists and has no entries.
    EXPECT_FALSE(partial->reports().isNull());
    EXPECT_EQ(partial->scripts().dictAt(0).string("Name"), "Hello");
    EXPECT_TRUE(partial->relationships().isEmpty());
    partial->close();

    // Damaged: reported, and the document does not open (a save would wipe every definition).
    QFile damaged(fx.package() + "/Objects");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Begins with the signature of a binary property list, so a check of the first bytes alone
    // would let it through; what follows cannot be parsed.
    damaged.write("bplist00 this is not an archive");
    // Closed before the package is opened, since buffered bytes might otherwise not be on disk
    // yet.
    damaged.close();
    {
        // No working copy is left behind: watch a working folder of this test's own.
        QTemporaryDir privateTemp;
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Working copies are looked for under "kelto" in this folder. Pointing the variable at an
        // empty folder keeps the working copies of other documents and processes out of the check.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(privateTemp.path()));
        EXPECT_FALSE(openPackage(fx.package(), &error));
        EXPECT_TRUE(QDir(privateTemp.path() + "/kelto").isEmpty());
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        EXPECT_TRUE(error.contains("Objects")) << error.toStdString();
    }

    // Missing: empty lists and the package's database.
    QFile::remove(fx.package() + "/Objects");
    auto missing = openPackage(fx.package(), &error);
    ASSERT_TRUE(missing) << error.toStdString();
    EXPECT_TRUE(missing->tables().isEmpty());
    // The table definitions went with "Objects", but the rows live in "MainDatabase" and are still
    // there to query.
    EXPECT_EQ(titles(*missing, "Items"), (QStringList{"row 1", "row 2"}));
    missing->close();
}

TEST(MyDocumentPackage, EveryCodeUnitOfAStoredTextSurvivesSaveAndOpen)
{
    // Builds a string from single UTF-16 code units, so that half of a surrogate pair can stand
    // alone or in the wrong order.
    auto units = [](std::initializer_list<char16_t> codes) {
        QString text;
        for (const char16_t c : codes)
            text.append(QChar(c));
        return text;
    };
    const struct {
        const char* what;
        QString code;
    } cases[] = {
        {"a NUL in ASCII", QStringLiteral("var a = 1;") + QChar(u'\0') + QStringLiteral("var b = 2;")},
        {"a NUL beyond ASCII", QStringLiteral("caf\u00e9") + QChar(u'\0') + QStringLiteral("\u20ac and more")},
        {"NULs alone", units({0, 0, 0})},
        {"a lone high surrogate", units({u'a', 0xD800, u'b'})},
        {"a lone low surrogate at the end", units({u'a', 0xDFFF})},
        {"halves in the wrong order", units({0xDC00, 0xD800})},
        {"a pair and a lone half", units({0xD83D, 0xDE00, 0xD83D})},
        {"what the kept form uses, as text", QStringLiteral("\u00c0\u0080 \u00ed\u00a0\u0080 \ufffd")},
        {"long, with a NUL far in", QStringLiteral("x").repeated(5000) + QChar(u'\0') + QStringLiteral("y").repeated(20)},
    };
    Fixture fx;
    fx.makePackage();
    QString error;
    {
        auto doc = openPackage(fx.package(), &error);
        ASSERT_TRUE(doc) << error.toStdString();
        for (const auto& c : cases)
            doc->scripts().append(KTDict{{"Name", QString::fromLatin1(c.what)}, {"Code String", c.code}});
        ASSERT_TRUE(doc->saveToPath(fx.package(), "Kelto", KTDocumentBase::Save, &error)) << error.toStdString();
        doc->close();
    }
    // Opened and saved again (what was read is what is written), then opened once more.
    for (int round = 0; round < 2; ++round) {
        auto doc = openPackage(fx.package(), &error);
        ASSERT_TRUE(doc) << error.toStdString();
        // The fixture saves no scripts, so the count equals the number of cases. It is an ASSERT
        // because the loop uses the same index into cases.
        ASSERT_EQ(doc->scripts().count(), int(std::size(cases)));
        for (int i = 0; i < doc->scripts().count(); ++i) {
            const KTDict script = doc->scripts().dictAt(i);
            EXPECT_EQ(script.string("Name"), QString::fromLatin1(cases[i].what));
            // QString compares by length and code unit, so text after a NUL counts too.
            EXPECT_EQ(script.string("Code String"), cases[i].code) << cases[i].what << " round " << round;
        }
        doc->setChanged(true);
        ASSERT_TRUE(doc->saveToPath(fx.package(), "Kelto", KTDocumentBase::Save, &error)) << error.toStdString();
        doc->close();
    }
}

TEST(MyDocumentPackage, RevertKeepsTheLogin)
{
    Fixture fx;
    fx.makePackage();
    auto doc = openPackage(fx.package());
    ASSERT_TRUE(doc);
    // Before any login is set, the document answers with an unrestricted one. That is the answer a
    // revert must not fall back to once somebody has logged in.
    EXPECT_TRUE(doc->getLoginWithAuth(doc.get())->isUnrestricted());
    QString error;
    // The same user of the lists read back.
    doc->login(std::make_shared<DVLogin>(doc->users().dictAt(0)));
    ASSERT_TRUE(doc->revertToSaved(&error)) << error.toStdString();
    auto login = doc->getLoginWithAuth(doc.get());
    EXPECT_FALSE(login->isUnrestricted());
    // Compared with the user list as it stands after the revert, not with the dictionary the login
    // was made from.
    EXPECT_TRUE(login->user().isSame(doc->users().dictAt(0)));
    // A user the saved document does not have: a login that allows nothing, never the
    // unrestricted one.
    KTDict temp{{"Name", "Temp"}, {"Password", "x"}, {"ClassDefaultPermissions", KTDict{{"Tables", true}}}};
    // Added in memory and not saved, so the revert drops it and the count goes back to 1, the
    // fixture's "Admin".
    doc->users().append(temp);
    doc->login(std::make_shared<DVLogin>(temp));
    ASSERT_TRUE(doc->revertToSaved(&error)) << error.toStdString();
    login = doc->getLoginWithAuth(doc.get());
    EXPECT_FALSE(login->isUnrestricted());
    EXPECT_FALSE(login->isAllowedTo("Tables"));
    EXPECT_EQ(doc->users().count(), 1);
    doc->close();
}

TEST(MyDocumentPackage, FailedSaveIsReportedAndLeavesTheOldPackage)
{
    Fixture fx;
    fx.makePackage();
    // The database's bytes are taken before the document is opened, to be compared with the file
    // after the failed save.
    const QByteArray before = [&] {
        QFile f(fx.package() + "/MainDatabase");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto doc = openPackage(fx.package());
    ASSERT_TRUE(doc);
    // Gives the save something new to write; without a change, an overwritten database could equal
    // the old one.
    addTable(*doc, "More", 1);
    // A read-only folder; root ignores permissions, so for root the folder is made immutable.
    const bool root = geteuid() == 0;
    if (root) {
        // A nonzero result also covers a missing chattr or a file system without the attribute.
        // The test is then skipped, as root could write to the folder anyway.
        if (QProcess::execute("chattr", {"+i", fx.dir.path()}) != 0)
            GTEST_SKIP() << "cannot make a read-only folder here";
    } else {
        // Taking write permission from the folder that holds the package stops entries from being
        // created or renamed beside it; the package's own folder keeps its permissions.
        ASSERT_EQ(chmod(QFile::encodeName(fx.dir.path()).constData(), 0555), 0);
    }
    QString error;
    const bool saved = doc->saveToPath(fx.package(), "Kelto", KTDocumentBase::Save, &error);
    // The folder is made writable again before anything is checked. A failing ASSERT would
    // otherwise leave the test early, and the temporary folder could not be deleted.
    if (root)
        QProcess::execute("chattr", {"-i", fx.dir.path()});
    else
        chmod(QFile::encodeName(fx.dir.path()).constData(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    QFile f(fx.package() + "/MainDatabase");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    doc->close();
}

TEST(MyDocumentPackage, ClosingDeletesOnlyItsOwnWorkingCopy)
{
    std::unique_ptr<MyDocument> a(MyDocument::initWithType("Kelto"));
    std::unique_ptr<MyDocument> b(MyDocument::initWithType("Kelto"));
    // Both documents are open at once and must have separate working copies, or closing one would
    // take the other's database away.
    ASSERT_NE(a->workingCopy(), b->workingCopy());
    a->close();
    EXPECT_FALSE(QFileInfo::exists(a->path()));
    EXPECT_TRUE(QFileInfo::exists(b->workingCopy()));
    b->close();
}

TEST(MyDocumentPackage, AFailedVacuumDoesNotMarkTheDocumentChanged)
{
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    ASSERT_TRUE(doc->database()->beginTransaction());  // VACUUM cannot run inside a transaction
    EXPECT_FALSE(doc->runVacuum());
    // A new document starts unedited, so this shows that the failed attempt left the flag alone;
    // the successful one below sets it.
    EXPECT_FALSE(doc->isDocumentEdited());
    // The transaction has to end before the second attempt, which would otherwise fail for the
    // same reason as the first.
    doc->database()->rollback();
    EXPECT_TRUE(doc->runVacuum());
    EXPECT_TRUE(doc->isDocumentEdited());
    doc->close();
}

TEST(MyDocumentPackage, CommandLineToolsReadASavedPackage)
{
    Fixture fx;
    fx.makePackage();
    QProcess sqlite;
    sqlite.start("sqlite3", {fx.package() + "/MainDatabase", ".schema"});
    // Returns false when the program could not be started, so a machine without sqlite3 fails
    // here; the same goes for plistutil below. The -1 means no time limit.
    ASSERT_TRUE(sqlite.waitForFinished(-1));
    const QString schema = QString::fromUtf8(sqlite.readAllStandardOutput());
    EXPECT_TRUE(schema.contains("CREATE TABLE `DV_Tables`")) << schema.toStdString();
    EXPECT_TRUE(schema.contains("`Items`"));
    QProcess plist;
    plist.start("plistutil", {"-i", fx.package() + "/Objects"});
    ASSERT_TRUE(plist.waitForFinished(-1));
    const QString xml = QString::fromUtf8(plist.readAllStandardOutput());
    // The first three are names of the keyed-archive format itself, the next three are the
    // document's own keys, and "Items" is the fixture's table, so both the layout and the content
    // are looked at.
    for (const char* text : {"$archiver", "NSKeyedArchiver", "$top", "Tables", "Relationships", "Users", "Items"})
        EXPECT_TRUE(xml.contains(text)) << text;
}

// ---- Saves killed part way ----------------------------------------------------------------------

// Run only as the child of the test below: opens the package, adds a table "New" and a third row,
// and saves, killing itself at the named step.
TEST(MyDocumentSaveChild, SaveAndDie)
{
    // The parent passes its instructions through the environment. Without this variable, as in an
    // ordinary run of all tests, there is no package to work on and the test is skipped.
    const QString package = qEnvironmentVariable("KELTO_SAVE_CHILD_PACKAGE");
    if (package.isEmpty())
        GTEST_SKIP() << "only run by the interrupted-save test";
    const QString step = qEnvironmentVariable("KELTO_SAVE_CHILD_STEP");
    // The presence of the variable counts, not its value.
    KTFileSystem::setAtomicExchangeDisabled(qEnvironmentVariableIsSet("KELTO_SAVE_CHILD_NO_EXCHANGE"));
    auto doc = openPackage(package);
    ASSERT_TRUE(doc);
    addTable(*doc, "New", 1);
    doc->database()->executeQuery("INSERT INTO `Items` (`Title`) VALUES ('row 3')");
    // Set after the edits and just before the save. SIGKILL cannot be caught, so no destructor or
    // clean-up runs and the disk stays as it was at that step. With "none" no step matches, and
    // the save runs to its end.
    KTDocumentBase::setSaveStepHook([step](const QString& reached) {
        if (reached == step)
            std::raise(SIGKILL);
    });
    QString error;
    ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::Save, &error)) << error.toStdString();
    doc->close();
}

TEST(MyDocumentPackage, AKilledSaveLeavesTheOldOrTheNewPackage)
{
    // With the kernel's atomic exchange, and without it (NFS, exFAT, FUSE): there a kill between
    // moving the old package aside and putting the new one in place leaves no package under the
    // name, and the next open puts the complete new one back.
    struct Run {
        bool exchange;
        // The steps at which the child dies, one child per step; "none" lets it finish.
        QStringList steps;
        // The steps after which the new package is expected, the others having to give the old
        // one. Without the exchange, "synced" gives the old package but "aside" already gives the
        // new: the old one has been moved away and opening brings the new one in.
        QStringList newAfter;
    } runs[] = {
        {true, {"database", "objects", "pkginfo", "written", "synced", "replaced", "cleaned", "none"}, {"replaced", "cleaned", "none"}},
        {false, {"synced", "aside", "replaced", "none"}, {"aside", "replaced", "none"}},
    };
    for (const Run& run : runs) {
        for (const QString& step : run.steps) {
            const std::string label = step.toStdString() + (run.exchange ? "" : " (no exchange)");
            // A fresh package for each step, since every child leaves its folder in a different
            // state.
            Fixture fx;
            fx.makePackage();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KELTO_SAVE_CHILD_PACKAGE", fx.package());
            env.insert("KELTO_SAVE_CHILD_STEP", step);
            if (!run.exchange)
                env.insert("KELTO_SAVE_CHILD_NO_EXCHANGE", "1");
            child.setProcessEnvironment(env);
            // Starts this same test program again, with a filter that picks the child test alone.
            child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MyDocumentSaveChild.SaveAndDie"});
            ASSERT_TRUE(child.waitForFinished(-1));
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            // A child that fails an assertion still exits normally, so it does not count as
            // killed. With "none" such a failure is caught further down, where the new package is
            // expected.
            EXPECT_EQ(killed, step != "none") << label;

            QString error;
            // Opening is part of what is tested: it puts a complete new package back under the
            // name and clears leftovers, so the folder must not be listed before this.
            auto doc = openPackage(fx.package(), &error);
            ASSERT_TRUE(doc) << label << ": " << error.toStdString();
            const QStringList tables = tableNames(*doc);
            const QStringList rows = titles(*doc, "Items");
            // The design list and the SQL tables are checked separately, because an old package
            // must have no trace of "New" in either.
            const bool isOld = tables == QStringList{"Items"} && rows == QStringList{"row 1", "row 2"}
                && doc->database()->columnsForTable("New").isEmpty();
            const bool isNew = tables == (QStringList{"Items", "New"}) && rows == (QStringList{"row 1", "row 2", "row 3"})
                && titles(*doc, "New") == QStringList{"row 1"};
            // Neither old nor new would mean a mixture, for example the third row without the new
            // table.
            EXPECT_TRUE(isOld || isNew) << label;
            EXPECT_EQ(isNew, run.newAfter.contains(step)) << label;
            EXPECT_TRUE(QFileInfo::exists(fx.package() + "/Contents/PkgInfo"));
            // Opening it again removed what the killed save left beside the package (a hidden
            // folder as large as the document).
            EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"Shop.kelto"}) << label;
            doc->close();
        }
    }
}

// An archive the reader would refuse is never written: a Save, or a Save As, of a document past
// the archive's object bound says so, and the package saved before stays as it was and opens.
TEST(MyDocumentPackage, ASavePastTheArchivesObjectBoundIsRefusedAndKeepsTheOldPackage)
{
    struct Bound {
        Bound() { KTKeyedArchiveLimits::setStandardMaxObjects(20000); }
        // The bound is set through a static call and so outlasts this test. Resetting it in a
        // destructor covers a failed ASSERT as well, and later tests do not run with 20000.
        ~Bound() { KTKeyedArchiveLimits::setStandardMaxObjects(0); }
    } bound;
    Fixture fx;
    fx.makePackage();
    const auto objectsOf = [](const QString& package) {
        QFile f(package + "/Objects");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = objectsOf(fx.package());
    // objectsOf gives an empty array for a file it cannot open, so without this check two failed
    // reads would compare as equal.
    ASSERT_FALSE(before.isEmpty());
    const QString elsewhere = fx.dir.filePath("Elsewhere.kelto");
    const struct {
        const char* what;
        QString target;
        KTDocumentBase::SaveOperation operation;
    } cases[] = {{"Save", fx.package(), KTDocumentBase::Save}, {"Save As", elsewhere, KTDocumentBase::SaveAs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = openPackage(fx.package());
        ASSERT_TRUE(doc);
        for (int i = 0; i < 2000; ++i)
            doc->queries().append(KTDict{{"Name", QString("Query %1").arg(i)}, {"Table", "Items"}, {"Where", QString("Title = 'row %1'").arg(i)}});
        QString error;
        EXPECT_FALSE(doc->saveToPath(c.target, "Kelto", c.operation, &error));
        EXPECT_TRUE(error.contains("Kelto could not open it again")) << error.toStdString();
        // The fixture's package is compared in both cases: a refused Save As must leave alone the
        // package the document came from, besides not creating its target.
        EXPECT_EQ(objectsOf(fx.package()), before);
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        doc->close();
        QString why;
        auto reopened = openPackage(fx.package(), &why);
        ASSERT_TRUE(reopened) << why.toStdString();
        // The fixture saves no queries, so any found here would come from the refused save.
        EXPECT_TRUE(reopened->queries().isEmpty());
        EXPECT_EQ(tableNames(*reopened), QStringList{"Items"});
        reopened->close();
    }
}

// The archive of a document is read off the window's thread (a document of many objects takes a
// while to read), and what it holds is the document's once it is open.
TEST(MyDocumentPackage, TheArchiveIsReadOffTheWindowsThread)
{
    // Has to come before writeObjects, which already needs the registered encoder for the probe in
    // the query below.
    registerThreadProbe();
    Fixture fx;
    fx.makePackage();
    writeObjects(fx.package(), {{"Version", "1"},
                                {"Tables", KTList{QVariant(KTDict{{"Name", "Items"}})}},
                                {"Queries", KTList{QVariant(KTDict{{"Name", "Probe"}, {"Mark", QVariant::fromValue(ThreadProbe{})}})}}});
    // Cleared right before opening, so that the value seen afterwards was set by this open.
    probeReadOn = nullptr;
    QString error;
    auto doc = openPackage(fx.package(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // Checked first, because a null pointer would also differ from the current thread and pass the
    // next line without the probe having been read.
    ASSERT_NE(probeReadOn.load(), nullptr);
    // The test's own thread takes the part of the window's thread, being the one that asks for the
    // document to be opened.
    EXPECT_NE(probeReadOn.load(), QThread::currentThread());
    ASSERT_EQ(doc->queries().count(), 1);
    EXPECT_EQ(doc->queries().dictAt(0).string("Name"), "Probe");
    EXPECT_EQ(doc->queries().dictAt(0).value("Mark").toInt(), 1);
    doc->close();
}
