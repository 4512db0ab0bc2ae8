// Validated writes: 10,000 writes into a table of 100,000 and of 1,000,000 rows whose field is
// Unique (each write looks the value up), against plain bound UPDATEs of the same rows in the
// same run; and the Base64 round trip of a 5 MB image value.
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int kWrites = 10000;

// A table made from its design as the program makes one: its Unique field "Code" is indexed.
struct WriteTable {
    QTemporaryDir dir;
    MyDocument doc;
    KTDatabase db{dir.filePath(QStringLiteral("writes.sqlite"))};
    int rows = 0;
    int round = 0;

    explicit WriteTable(int rowCount)
        : rows(rowCount)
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
        for (int i = 0; i < rows; ++i)
            db.executeQuery(QStringLiteral("INSERT INTO `Big` (`Code`, `Amount`) VALUES (?, ?)"),
                            {QStringLiteral("C%1").arg(i), i});
        db.commit();
    }
};

WriteTable& table(int rows)
{
    static std::map<int, std::unique_ptr<WriteTable>> tables;
    auto& slot = tables[rows];
    if (!slot)
        slot = std::make_unique<WriteTable>(rows);
    return *slot;
}

// The validated write of a Unique field (looks the value up, then writes it).
void BM_ValidatedUniqueWrite(benchmark::State& state)
{
    WriteTable& t = table(int(state.range(0)));
    for (auto _ : state) {
        const int round = ++t.round;
        t.db.beginTransaction();
        for (int i = 0; i < kWrites; ++i) {
            const QString row = QString::number(1 + (i * 7919) % t.rows);
            KTAlert alert = t.db.insertNativeValue(QStringLiteral("R%1-%2").arg(round).arg(i), QStringLiteral("Big"),
                                                   QStringLiteral("Code"), row);
            if (alert)
                state.SkipWithError("a write was refused");
        }
        t.db.commit();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.counters["per_write"] =
        benchmark::Counter(double(state.iterations() * kWrites), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ValidatedUniqueWrite)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: plain SQLite, one prepared and bound UPDATE per write, same rows and values.
void BM_PlainBoundUpdate(benchmark::State& state)
{
    WriteTable& t = table(int(state.range(0)));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(t.db.handle(), "UPDATE `Big` SET `Code` = ? WHERE `id` = ?", -1, &stmt, nullptr);
    for (auto _ : state) {
        const int round = ++t.round;
        t.db.beginTransaction();
        for (int i = 0; i < kWrites; ++i) {
            const QByteArray value = QStringLiteral("P%1-%2").arg(round).arg(i).toUtf8();
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 2, 1 + (i * 7919) % t.rows);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        t.db.commit();
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.counters["per_write"] =
        benchmark::Counter(double(state.iterations() * kWrites), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainBoundUpdate)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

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
    WriteTable& t = table(100000);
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
    WriteTable& t = table(100000);
    const QString text = t.db.nativeToDb(fiveMegabyteImage(), QStringLiteral("Image"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.db.dbToNative(text, QStringLiteral("Image")));
}
BENCHMARK(BM_StoredTextToImageValue)->Unit(benchmark::kMillisecond);

}  // namespace
