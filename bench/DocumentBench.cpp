// Opening and saving a document whose database is about 200 MB, against a plain copy of the
// same bytes made in the same run.
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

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
        const QString text(1000, QLatin1Char('x'));
        db->beginTransaction();
        for (int i = 0; i < 200000; ++i)
            db->executeQuery("INSERT INTO `Data` (`Text`) VALUES (?)", {text + QString::number(i)});
        db->commit();
        QString error;
        if (!doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error))
            qFatal("could not save the benchmark document: %s", qPrintable(error));
        doc->close();
        databaseBytes = QFileInfo(package + "/MainDatabase").size();
    }
};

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
BENCHMARK(BM_PlainFileCopyNoSync)->Unit(benchmark::kMillisecond)->Iterations(5);
