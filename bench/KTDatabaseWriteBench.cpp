// Validated writes: 10,000 writes into a 100,000-row table whose field is Unique (each write
// looks the value up), and the Base64 round trip of a 5 MB image value.
#include "core/data/KTDatabase.h"
#include "core/document/MyDocument.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kWrites = 10000;

struct WriteTable {
    QTemporaryDir dir;
    MyDocument doc;
    KTDatabase db{dir.filePath(QStringLiteral("writes.sqlite"))};
    int round = 0;

    WriteTable()
    {
        db.setDocument(&doc);
        db.open();
        auto field = [](const QString& name, const QString& type, bool unique) {
            return KTDict{{"Name", name}, {"Type", type}, {"Unique", unique}, {"Not Null", true}, {"Default", QString()},
                          {"Check", QString()}, {"Regex", QString()}, {"Format", QString()}};
        };
        KTDict design{{"Name", "Big"},
                      {"Fields", KTList{field("id", "Primary Key", false), field("Code", "Text", true),
                                        field("Amount", "Number", false)}}};
        db.createTableFromDesign(design);
        doc.tables().append(design);
        db.beginTransaction();
        for (int i = 0; i < kRows; ++i)
            db.executeQuery(QStringLiteral("INSERT INTO `Big` (`Code`, `Amount`) VALUES (?, ?)"),
                            {QStringLiteral("C%1").arg(i), i});
        db.commit();
    }
};

WriteTable& table()
{
    static WriteTable* t = new WriteTable;
    return *t;
}

void runWrites(benchmark::State& state, bool indexed)
{
    WriteTable& t = table();
    t.db.executeQuery(indexed ? QStringLiteral("CREATE INDEX IF NOT EXISTS `Big Code` ON `Big` (`Code`)")
                              : QStringLiteral("DROP INDEX IF EXISTS `Big Code`"));
    for (auto _ : state) {
        const int round = ++t.round;
        t.db.beginTransaction();
        for (int i = 0; i < kWrites; ++i) {
            const QString row = QString::number(1 + (i * 7919) % kRows);
            KTAlert alert = t.db.insertNativeValue(QStringLiteral("R%1-%2").arg(round).arg(i), QStringLiteral("Big"),
                                                   QStringLiteral("Code"), row);
            if (alert)
                state.SkipWithError("a write was refused");
        }
        t.db.commit();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_ValidatedUniqueWrites(benchmark::State& state) { runWrites(state, false); }
BENCHMARK(BM_ValidatedUniqueWrites)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ValidatedUniqueWritesIndexed(benchmark::State& state) { runWrites(state, true); }
BENCHMARK(BM_ValidatedUniqueWritesIndexed)->Iterations(3)->Unit(benchmark::kMillisecond);

QImage fiveMegabyteImage()
{
    // Uncompressed 32-bit TIFF of 1150 x 1150 pixels: about 5.3 MB.
    QImage image(1150, 1150, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(x & 0xff, y & 0xff, (x ^ y) & 0xff, 255);
    }
    return image;
}

void BM_ImageValueToStoredText(benchmark::State& state)
{
    WriteTable& t = table();
    const QImage image = fiveMegabyteImage();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString text = t.db.nativeToDb(image, QStringLiteral("Image"), false);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["stored_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ImageValueToStoredText)->Unit(benchmark::kMillisecond);

void BM_StoredTextToImageValue(benchmark::State& state)
{
    WriteTable& t = table();
    const QString text = t.db.nativeToDb(fiveMegabyteImage(), QStringLiteral("Image"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.db.dbToNative(text, QStringLiteral("Image")));
}
BENCHMARK(BM_StoredTextToImageValue)->Unit(benchmark::kMillisecond);

}  // namespace
