// Opening and saving a document whose database is about 200 MB of long texts, against a plain
// copy of the same bytes made in the same run; and a document of ordinary rows (1,000,000 rows of
// five typed fields: Text, Text, Number, Date, Text) saved against copying and syncing its bytes
// (BM_SaveOrdinaryRows), and opened and closed against the plain tools copying its package and
// removing the copy (BM_OpenOrdinaryRows), in alternated rounds (KTBenchRounds).
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTFileSystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "KTBenchRounds.h"

namespace {

// Times whole-document opens and saves against plain copies of the same database file. Two
// fixtures each build a document in a temporary folder, save it as a package, close it and record
// the size of the MainDatabase file inside. They are reached through big() and ordinary(), so the
// cost of filling them falls before the timed loops. The benchmarks share these packages and only
// read them, writing their own results beside them in the same folder. Byte rates are all based on
// the recorded size, which lets a document operation be compared with its plain counterpart.
struct BigPackage {
    QTemporaryDir dir;
    QString package;
    qint64 databaseBytes = 0;

    BigPackage()
    {
        package = dir.filePath("Big.kelto");
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        KTDatabase* db = doc->database();
        db->createTableDesign(KTDict{{"Name", "Data"}});
        db->executeQuery("CREATE TABLE `Data` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Text` TEXT)");
        // Each row stores these 1,000 characters plus its number, so 1,001 to 1,006 characters;
        // 200,000 rows give about 201 million characters, and no two texts are equal.
        const QString text(1000, QLatin1Char('x'));
        // One transaction around the loop; otherwise SQLite would commit each of the 200,000
        // inserts separately.
        db->beginTransaction();
        for (int i = 0; i < 200000; ++i)
            db->executeQuery("INSERT INTO `Data` (`Text`) VALUES (?)", {text + QString::number(i)});
        db->commit();
        QString error;
        if (!doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error))
            qFatal("could not save the benchmark document: %s", qPrintable(error));
        doc->close();
        // Taken from the saved package after the document is closed, so it is the size of the very
        // file the plain copies read.
        databaseBytes = QFileInfo(package + "/MainDatabase").size();
    }
};

// 1,000,000 ordinary rows of five typed fields.
struct OrdinaryPackage {
    QTemporaryDir dir;
    QString package;
    qint64 databaseBytes = 0;

    OrdinaryPackage()
    {
        package = dir.filePath("Ordinary.kelto");
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        KTDatabase* db = doc->database();
        KTList fields = KTList::make();
        for (const auto& [name, type] : QList<QPair<QString, QString>>{
                 {"id", "Primary Key"}, {"Name", "Text"}, {"City", "Text"}, {"Amount", "Number"}, {"Born", "Date"}, {"Notes", "Text"}})
            fields.append(KTDict{{"Name", name}, {"Type", type}});
        const KTDict design{{"Name", "People"}, {"Fields", fields}};
        db->createTableFromDesign(design);
        db->createTableDesign(design);
        // The rows go in through the raw SQLite handle, with one statement compiled once and run a
        // million times, which keeps the setup short.
        sqlite3* h = db->handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // Names the five typed fields and leaves out id, the primary key.
        sqlite3_prepare_v2(h, "INSERT INTO People (Name, City, Amount, Born, Notes) VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < 1000000; ++i) {
            const QByteArray name = "Person " + QByteArray::number(i);
            const QByteArray notes = "Plain note number " + QByteArray::number(i);
            // SQLITE_TRANSIENT makes SQLite take its own copy, because name and notes die at the
            // end of each pass while bindings outlive sqlite3_reset. The literals bound below last
            // for the whole run, so SQLITE_STATIC is enough there.
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, i % 7 ? "Springfield" : "Paris, Texas", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, i * 0.25);
            // Steps by 86,400 per row and repeats after 30,000 rows: row 0 gets -1577923200, row 1
            // gets -1577836800, row 29,999 gets 1013990400, and row 30,000 is back at -1577923200.
            sqlite3_bind_double(insert, 4, 86400.0 * (i % 30000) - 1577923200.0);
            sqlite3_bind_text(insert, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before it can be bound and run
            // again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        QString error;
        if (!doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error))
            qFatal("could not save the benchmark document: %s", qPrintable(error));
        doc->close();
        databaseBytes = QFileInfo(package + "/MainDatabase").size();
    }
};

OrdinaryPackage& ordinary()
{
    // Built on the first call and kept until the program exits, when its temporary folder is
    // deleted. A run that selects neither ordinary-rows benchmark never pays for the million rows.
    static OrdinaryPackage package;
    return package;
}

void BM_SaveOrdinaryRows(benchmark::State& state)
{
    OrdinaryPackage& p = ordinary();
    // Opened once, ahead of the loop, so that only saving is timed.
    MyDocument doc;
    QString error;
    doc.readFromPath(p.package, "Kelto", &error);
    const QString target = p.dir.filePath("Saved.kelto");
    const QString copy = p.dir.filePath("copy.db");
    for (auto _ : state)
        KTBenchRounds::run(
            state, 5,
            [&] {
                if (!doc.saveToPath(target, "Kelto", KTDocumentBase::SaveTo, &error))
                    state.SkipWithError("save failed");
            },
            [&] {
                // QFile::copy refuses to overwrite an existing file, so the previous round's copy
                // has to go first.
                QFile::remove(copy);
                QFile::copy(p.package + "/MainDatabase", copy);
                KTFileSystem::syncPath(copy);
            });
    doc.close();
    state.SetBytesProcessed(state.iterations() * p.databaseBytes);
}

// File ▸ Open's reading of the package (its copy to the working folder and the working copy made
// ready) and the document's close, against `cp -r` of the package and `rm -r` of the copy.
void BM_OpenOrdinaryRows(benchmark::State& state)
{
    OrdinaryPackage& p = ordinary();
    const QString copy = p.dir.filePath("Copied.kelto");
    auto tool = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        // The -1 lifts the default 30-second limit on waiting. A program that cannot start also
        // lands here, since the wait then returns false.
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("the plain tool failed");
    };
    for (auto _ : state)
        KTBenchRounds::run(
            state, 5,
            [&] {
                // Declared inside the lambda, so constructing and destroying the document count
                // towards the open as well.
                MyDocument doc;
                QString error;
                if (!doc.readFromPath(p.package, "Kelto", &error))
                    state.SkipWithError("open failed");
                doc.close();
            },
            [&] {
                tool("cp", {"-r", p.package, copy});
                // The removal is also what keeps rounds alike: with Copied.kelto still there, cp
                // -r would put the package inside it instead of creating it afresh.
                tool("rm", {"-r", copy});
            });
    state.SetBytesProcessed(state.iterations() * p.databaseBytes);
}

BigPackage& big()
{
    static BigPackage package;
    return package;
}

void BM_OpenDocument(benchmark::State& state)
{
    BigPackage& b = big();
    for (auto _ : state) {
        MyDocument doc;
        QString error;
        if (!doc.readFromPath(b.package, "Kelto", &error))
            state.SkipWithError("open failed");
        doc.close();
    }
    state.SetBytesProcessed(state.iterations() * b.databaseBytes);
}

void BM_SaveDocument(benchmark::State& state)
{
    BigPackage& b = big();
    MyDocument doc;
    QString error;
    doc.readFromPath(b.package, "Kelto", &error);
    const QString target = b.dir.filePath("Saved.kelto");
    for (auto _ : state) {
        if (!doc.saveToPath(target, "Kelto", KTDocumentBase::SaveTo, &error))
            state.SkipWithError("save failed");
    }
    doc.close();
    state.SetBytesProcessed(state.iterations() * b.databaseBytes);
}

// The floor: copying the database bytes, flushed to disk as a save does.
void BM_PlainFileCopy(benchmark::State& state)
{
    BigPackage& b = big();
    // The unsynced copy benchmark uses this same path; both remove the file before copying, so
    // neither depends on which ran first.
    const QString target = b.dir.filePath("copy.db");
    for (auto _ : state) {
        QFile::remove(target);
        QFile::copy(b.package + "/MainDatabase", target);
        KTFileSystem::syncPath(target);
    }
    state.SetBytesProcessed(state.iterations() * b.databaseBytes);
}

// Copying the bytes without flushing them, as an open does.
void BM_PlainFileCopyNoSync(benchmark::State& state)
{
    BigPackage& b = big();
    const QString target = b.dir.filePath("copy.db");
    for (auto _ : state) {
        QFile::remove(target);
        QFile::copy(b.package + "/MainDatabase", target);
    }
    state.SetBytesProcessed(state.iterations() * b.databaseBytes);
}

}  // namespace

BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
// A single iteration, because the loop body hands both pieces of work to KTBenchRounds::run, which
// does the repeating.
BENCHMARK(BM_SaveOrdinaryRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenOrdinaryRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainFileCopyNoSync)->Unit(benchmark::kMillisecond)->Iterations(5);
