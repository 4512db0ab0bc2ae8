// Documents are outside input: damaged and hostile archives and packages are refused with a
// message, never crash, hang or exhaust the memory, and never open as an empty document that a
// save would then write over the data.
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "core/util/DVListFunctions.h"
#include "fuzz/KTDocumentFuzzInput.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTFileCopyJob.h"
#include "platform/KTFileSystem.h"
#include "platform/KTTextLimits.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTProgressJob.h"
#include "platform/testing/KTTestProgressCancel.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A list nested depth deep, holding a text at the bottom.
QVariant nested(int depth)
{
    QVariant v = QStringLiteral("bottom");
    for (int i = 0; i < depth; ++i)
        v = KTList{v};
    return v;
}

// Each dictionary holds the one below it under two keys: 2^levels paths to the bottom.
KTDict sharedLevels(int levels)
{
    KTDict below{{"Name", "bottom"}};
    for (int i = 0; i < levels; ++i)
        below = KTDict{{"a", QVariant(below)}, {"b", QVariant(below)}};
    return below;
}

// Far beyond what any stored case needs under the sanitizers.
constexpr rlim_t kChildCpuSeconds = 300;

}  // namespace

// Run only as the child of the test below: reads and opens one stored case.
TEST(HostileDocumentChild, Open)
{
    const QString input = qEnvironmentVariable("KELTO_HOSTILE_INPUT");
    if (input.isEmpty())
        GTEST_SKIP() << "only run by the stored-cases test";
    KTDocumentFuzzInput::run(readAll(input));
}

// Every stored case once crashed, hung or exhausted the memory. Each runs in a child process:
// a crash or a hang there fails this test without taking the suite with it.
TEST(HostileDocuments, StoredCasesNeitherCrashNorHang)
{
    const QString folder = QStringLiteral(KELTO_TEST_DATA "/hostile");
    const QStringList cases = QDir(folder).entryList(QDir::Files);
    ASSERT_GE(cases.size(), 8);
    QTemporaryDir scratch;
    for (const QString& name : cases) {
        QString input = folder + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1String(".gz"))) {
            QProcess gzip;
            gzip.setStandardOutputFile(scratch.filePath(name.chopped(3)));
            gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), input});
            ASSERT_TRUE(gzip.waitForFinished(-1) && gzip.exitCode() == 0);
            input = scratch.filePath(name.chopped(3));
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELTO_HOSTILE_INPUT"), input);
        child.setProcessEnvironment(env);
        // A hang is a case that keeps the processor busy: the child is bounded by the processor
        // time it uses (a normal build opens every case in 5 s), not by the clock, which a busy
        // machine would run past.
        child.setChildProcessModifier([] {
            const rlimit cpu{kChildCpuSeconds, kChildCpuSeconds + 5};
            setrlimit(RLIMIT_CPU, &cpu);
        });
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HostileDocumentChild.Open")});
        ASSERT_TRUE(child.waitForStarted(-1)) << name.toStdString();
        child.waitForFinished(-1);
        const bool crashed = child.exitStatus() != QProcess::NormalExit;
        EXPECT_FALSE(crashed) << name.toStdString() << ": ended by a signal"
                              << " (a hang is ended after " << kChildCpuSeconds << " s of processor time)";
        EXPECT_EQ(child.exitCode(), 0) << name.toStdString() << child.readAllStandardOutput().toStdString();
    }
}

// The same cases in this process: each is refused with a reason, or read in full.
TEST(HostileDocuments, ArchivesBeyondTheLimitsAreRefusedWithAReason)
{
    const QString folder = QStringLiteral(KELTO_TEST_DATA "/hostile");
    struct Case {
        const char* file;
        const char* reason;  // empty: reads
    } cases[] = {
        {"nul-key.bplist", "NUL"},
        {"shared-nodes.bplist", "too many objects"},
        {"cycle.bplist", "contains itself"},
        {"broken-trailer.bplist", "offset table"},
        {"shared-records.bplist", ""},
    };
    for (const Case& c : cases) {
        QString error;
        const auto top = KTKeyedArchive::unarchive(readAll(folder + QLatin1Char('/') + c.file), &error);
        if (*c.reason) {
            EXPECT_FALSE(top) << c.file;
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.file << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(top) << c.file << ": " << error.toStdString();
        }
    }

    // Nesting in either form, just past the limit.
    const int limit = KTKeyedArchiveLimits().maxDepth;
    QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>$archiver</key><string>NSKeyedArchiver</string>"
                     "<key>$top</key><dict/><key>$objects</key>";
    xml += QByteArray("<array>").repeated(limit + 1) + QByteArray("</array>").repeated(limit + 1) + "</dict></plist>";
    QString error;
    EXPECT_FALSE(KTKeyedArchive::unarchive(xml, &error));
    EXPECT_TRUE(error.contains("nested too deeply")) << error.toStdString();
    // Another binary version would reach the library's XML reader unchecked.
    QByteArray otherVersion = KTKeyedArchive::archive({{"Tables", KTList{QVariant("x")}}});
    otherVersion.replace(0, 8, "bplist01");
    EXPECT_FALSE(KTKeyedArchive::unarchive(otherVersion, &error));
    EXPECT_TRUE(error.contains("unknown version")) << error.toStdString();
    QByteArray nul = xml;
    nul.replace("<key>$top</key>", "<key>$t&#x0;op</key>");
    EXPECT_FALSE(KTKeyedArchive::unarchive(nul, &error));
    EXPECT_TRUE(error.contains("NUL")) << error.toStdString();
}

TEST(HostileDocuments, LongReferenceListsAndSharedRecordsReadInOnePass)
{
    // 200,000 references to one text: every element, in order.
    KTList many = KTList::make();
    const QString text = QStringLiteral("x");
    for (int i = 0; i < 200000; ++i)
        many.append(text);
    QString error;
    const auto top = KTKeyedArchive::unarchive(KTKeyedArchive::archive({{"Scripts", QVariant(many)}}), &error);
    ASSERT_TRUE(top) << error.toStdString();
    EXPECT_EQ(top->list("Scripts").count(), 200000);

    // Records shared at 60 levels (2^60 paths): read, copied and searched once each.
    const auto shared = KTKeyedArchive::unarchive(KTKeyedArchive::archive({{"Relationships", QVariant(sharedLevels(60))}}), &error);
    ASSERT_TRUE(shared) << error.toStdString();
    const KTDict root = shared->dict("Relationships");
    EXPECT_TRUE(root.dict("a").isSame(root.dict("b")));
    const KTDict copy = root.deepCopy();
    EXPECT_FALSE(copy.isSame(root));
    EXPECT_TRUE(copy.dict("a").isSame(copy.dict("b")));
    EXPECT_FALSE(copy.dict("a").isSame(root.dict("a")));
    EXPECT_FALSE(DVRecursiveContainsLike(QVariant(root), "nowhere"));
    EXPECT_TRUE(DVRecursiveContainsLike(QVariant(root), "bott*"));
}

TEST(HostileDocuments, WhatIsSavedCanBeReadAgain)
{
    // One nesting limit for writing and reading: the writer refuses first.
    const int limit = KTKeyedArchiveLimits().maxDepth;
    QString error;
    const QByteArray deepest = KTKeyedArchive::archive({{"Tables", nested(limit - 1)}}, &error);
    ASSERT_FALSE(deepest.isEmpty()) << error.toStdString();
    EXPECT_TRUE(KTKeyedArchive::unarchive(deepest, &error)) << error.toStdString();
    EXPECT_TRUE(KTKeyedArchive::archive({{"Tables", nested(limit + 1)}}, &error).isEmpty());
    EXPECT_TRUE(error.contains("nested too deeply")) << error.toStdString();

    // A document holding such a record is not saved, and the old package stays.
    QTemporaryDir dir;
    const QString package = dir.filePath("Deep.kelto");
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    doc->scripts().append(KTDict{{"Name", "Deep"}, {"Body", nested(limit + 1)}});
    EXPECT_FALSE(doc->saveToPath(package, "Kelto", KTDocumentBase::Save, &error));
    EXPECT_TRUE(error.contains("nested too deeply")) << error.toStdString();
    MyDocument reopened;
    EXPECT_TRUE(reopened.readFromPath(package, "Kelto", &error)) << error.toStdString();
    EXPECT_TRUE(reopened.scripts().isEmpty());
    reopened.close();
    doc->close();
}

// A script's text has one bound in and out of a document: a longer one is not saved (the old
// package stays) and a document holding one is refused when read, naming the script.
TEST(HostileDocuments, AScriptLongerThanTheBoundIsNeitherSavedNorRead)
{
    QTemporaryDir dir;
    const QString package = dir.filePath("Long.kelto");
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    QString error;
    ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    const QString longest(KTTextLimits::maxScriptChars, QLatin1Char('x'));
    doc->scripts().append(KTDict{{"Name", "Long"}, {"Code String", longest + "y"}});
    EXPECT_FALSE(doc->saveToPath(package, "Kelto", KTDocumentBase::Save, &error));
    EXPECT_TRUE(error.contains("“Long”")) << error.toStdString();

    // The same record written past the check: its reader refuses it, and one at the bound reads.
    for (const bool over : {true, false}) {
        const QByteArray objects =
            KTKeyedArchive::archive({{"Scripts", KTList{KTDict{{"Name", "Long"}, {"Code String", over ? longest + "y" : longest}}}}});
        QFile file(package + "/Objects");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(objects);
        file.close();
        MyDocument reopened;
        EXPECT_EQ(reopened.readFromPath(package, "Kelto", &error), !over) << error.toStdString();
        if (over)
            EXPECT_TRUE(error.contains("“Long”")) << error.toStdString();
        else
            EXPECT_EQ(reopened.scripts().count(), 1);
        reopened.close();
    }
    doc->close();
}

// Packages holding links, FIFOs or devices, or lacking their database, are refused with a
// message; nothing is left in the working folder.
TEST(HostileDocuments, PackagesWithSpecialFilesOrNoDatabaseAreRefused)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("Good.kelto");
    {
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        QString error;
        ASSERT_TRUE(doc->saveToPath(good, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
    struct Case {
        const char* name;
        std::function<void(const QString& package)> damage;
        const char* message;
    } cases[] = {
        {"objects-to-zero", [](const QString& p) { QFile::remove(p + "/Objects"); QFile::link("/dev/zero", p + "/Objects"); }, "link"},
        {"fifo", [](const QString& p) { mkfifo(QFile::encodeName(p + "/Contents/pipe").constData(), 0600); }, "FIFO"},
        {"database-link", [](const QString& p) {
             QFile::rename(p + "/MainDatabase", p + "/Real");
             QFile::link(p + "/Real", p + "/MainDatabase");
         }, "link"},
        {"no-database", [](const QString& p) { QFile::remove(p + "/MainDatabase"); }, "missing"},
        {"empty-database", [](const QString& p) { QFile f(p + "/MainDatabase"); f.open(QIODevice::WriteOnly | QIODevice::Truncate); }, "empty"},
        {"not-a-database", [](const QString& p) { QFile f(p + "/MainDatabase"); f.open(QIODevice::WriteOnly | QIODevice::Truncate); f.write("hello, world, this is text"); }, "not a database"},
    };
    const QStringList folders = KTFileSystem::privateFolderCandidates();
    auto workingCopies = [&] {
        QStringList found;
        for (const QString& f : folders)
            for (const QString& name : QDir(f).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
                if (name.startsWith(QString::number(getpid()) + "-"))
                    found << name;
        return found;
    };
    const QStringList before = workingCopies();
    for (const Case& c : cases) {
        const QString package = dir.filePath(QString::fromLatin1(c.name) + ".kelto");
        ASSERT_TRUE(KTFileSystem::copyPath(good, package));
        c.damage(package);
        MyDocument doc;
        QString error;
        EXPECT_FALSE(doc.readFromPath(package, "Kelto", &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(workingCopies(), before) << c.name;
    }
}

TEST(HostileDocuments, WorkingCopiesArePrivateAndKilledRunsAreCleanedUp)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    std::unique_ptr<MyDocument> fresh(MyDocument::initWithType("Kelto"));
    ASSERT_TRUE(fresh);
    const QString folder = runtime.path() + "/kelto";
    EXPECT_TRUE(fresh->workingCopy().startsWith(folder + "/")) << fresh->workingCopy().toStdString();
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(QFile::encodeName(fresh->workingCopy()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    QString error;
    const QString package = runtime.filePath("Doc.kelto");
    ASSERT_TRUE(fresh->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    MyDocument opened;
    ASSERT_TRUE(opened.readFromPath(package, "Kelto", &error)) << error.toStdString();
    QDirIterator it(opened.workingCopy(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ASSERT_EQ(lstat(QFile::encodeName(it.next()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u) << it.filePath().toStdString();
    }

    // Leftovers of an ended process go; those of this one (still running) stay.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const QString gone = QString::number(child);
    QDir().mkpath(folder + "/" + gone + "-abc/Contents");
    QFile(folder + "/" + gone + "-def").open(QIODevice::WriteOnly);
    EXPECT_EQ(KTFileSystem::removeOrphans(folder), 2);
    EXPECT_TRUE(QFileInfo::exists(fresh->workingCopy()));
    EXPECT_TRUE(QFileInfo::exists(opened.workingCopy()));
    opened.close();
    fresh->close();
    EXPECT_TRUE(QDir(folder).isEmpty());
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

namespace {

// A saved package of a new document, and the working copies this process holds.
QString savedPackage(const QTemporaryDir& dir, const QString& name)
{
    const QString package = dir.filePath(name);
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    QString error;
    EXPECT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    doc->close();
    return package;
}

QStringList ownWorkingCopies()
{
    QStringList found;
    for (const QString& folder : KTFileSystem::privateFolderCandidates())
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name.startsWith(QString::number(getpid()) + "-"))
                found << name;
    return found;
}

qint64 allocated(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

}  // namespace

// Sparse files in a package (a database with a long hole after its pages, a file of terabytes
// holding a few bytes) open as working copies that are just as sparse, with their data intact.
TEST(HostileDocuments, SparseFilesOpenAsSparseCopies)
{
    QTemporaryDir dir;
    const struct Case {
        const char* file;
        qint64 size;
    } cases[] = {
        {"MainDatabase", qint64(1) << 30},
        {"Contents/huge", qint64(1) << 43},
    };
    for (const Case& c : cases) {
        const QString package = savedPackage(dir, QString::fromLatin1(c.file).section('/', -1) + ".kelto");
        const QString file = package + "/" + c.file;
        const int fd = open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const bool made = ftruncate(fd, c.size) == 0 && pwrite(fd, "tail", 4, c.size - 4) == 4;
        close(fd);
        if (!made || allocated(file) > (4 << 20))
            continue;  // this file system holds no such file
        MyDocument doc;
        QString error;
        ASSERT_TRUE(doc.readFromPath(package, "Kelto", &error)) << c.file << ": " << error.toStdString();
        const QString copy = doc.workingCopy() + "/" + c.file;
        EXPECT_EQ(QFileInfo(copy).size(), c.size) << c.file;
        EXPECT_LE(allocated(copy), allocated(file) + (1 << 20)) << c.file;
        QFile tail(copy);
        ASSERT_TRUE(tail.open(QIODevice::ReadOnly));
        tail.seek(c.size - 4);
        EXPECT_EQ(tail.read(4), "tail") << c.file;
        // The database behind its sparse tail is the one that was saved.
        doc.database()->executeQuery("SELECT count(*) FROM `DV_Tables`");
        EXPECT_TRUE(doc.database()->lastSucceeded()) << c.file << ": " << doc.database()->lastError().toStdString();
        doc.close();
    }
}

// The copy runs off the window's thread: a copy that takes long shows its progress with a
// Cancel button, and Cancel ends the opening with nothing left in the working folder.
TEST(HostileDocuments, ALongCopyShowsProgressAndCancelLeavesNothing)
{
    QTemporaryDir dir;
    const QString package = savedPackage(dir, "Slow.kelto");
    const QStringList before = ownWorkingCopies();
    // Each piece of the copy waits until Cancel was clicked.
    auto cancel = std::make_unique<KTTestProgressCancel>(KTFileCopyJob::windowName());
    KTFileSystem::setCopyChunkHook(cancel->hook());
    const int delay = KTFileCopyJob::showDelay();
    KTFileCopyJob::setShowDelay(0);
    MyDocument doc;
    QString error;
    EXPECT_FALSE(doc.readFromPath(package, "Kelto", &error));
    const QString shown = cancel->shownText();
    cancel.reset();
    KTFileSystem::setCopyChunkHook({});
    KTFileCopyJob::setShowDelay(delay);
    EXPECT_EQ(shown, "Opening “Slow”…");
    EXPECT_EQ(error, KTDocumentControllerBase::userCancelledText());
    EXPECT_EQ(ownWorkingCopies(), before);
    EXPECT_FALSE(doc.database());
}

// The archive of a document of many objects is read off the window's thread too: a long read
// shows its progress with a Cancel button, and Cancel ends the opening before anything is copied.
// Without Cancel the same document opens whole.
TEST(HostileDocuments, ALongArchiveReadShowsProgressAndCancelEndsTheOpening)
{
    QTemporaryDir dir;
    const QString package = dir.filePath("Many.kelto");
    {
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        KTList queries = doc->queries();
        for (int i = 0; i < 3000; ++i)
            queries.append(KTDict{{"Name", QStringLiteral("Query %1").arg(i)},
                                  {"Table Name", "Items"},
                                  {"Parameters", KTList{QVariant(KTDict{{"Field", "Title"}, {"Operand", QString::number(i)}})}}});
        QString error;
        ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
    const QStringList before = ownWorkingCopies();
    std::atomic_bool copied{false};
    // Each report of the read's progress waits until Cancel was clicked.
    auto cancel = std::make_unique<KTTestProgressCancel>(KTProgressJob::windowName());
    KTProgressJob::setProgressHook(cancel->hook());
    KTFileSystem::setCopyChunkHook([&copied] { copied = true; });
    const int delay = KTProgressJob::showDelay();
    KTProgressJob::setShowDelay(0);
    MyDocument doc;
    QString error;
    EXPECT_FALSE(doc.readFromPath(package, "Kelto", &error));
    const QString shown = cancel->shownText();
    cancel.reset();
    KTProgressJob::setProgressHook({});
    EXPECT_EQ(shown, "Opening “Many”…");
    EXPECT_EQ(error, KTDocumentControllerBase::userCancelledText());
    EXPECT_FALSE(copied) << "the copy started after a cancelled read";
    EXPECT_EQ(ownWorkingCopies(), before);
    EXPECT_FALSE(doc.database());

    EXPECT_TRUE(doc.readFromPath(package, "Kelto", &error)) << error.toStdString();
    KTFileSystem::setCopyChunkHook({});
    KTProgressJob::setShowDelay(delay);
    EXPECT_EQ(doc.queries().count(), 3000);
    doc.close();
}
