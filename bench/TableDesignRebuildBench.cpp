// Applying a changed design to a stored table: the designer's rebuild (rename aside, create,
// copy every row back, drop, all in one savepoint) of a 100,000-row table with an image column,
// against plain SQLite copying the same table with CREATE TABLE ... AS SELECT.
//
// The image column holds a 1 MB image in 100 of the rows (100 MB of image data; a 1 MB image in
// every row would make a 100 GB file); the other rows hold a title and a number.
//
// Also the count the designer makes before it retypes a column to Number (the values that are
// no numbers), which runs on the window's thread, against a plain COUNT(*) of the same table; and
// a Number column retyped to Text, whose values become the text the grid shows.
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "design/DVTableDesignView.h"
#include "design/FieldDesign.h"
#include "platform/KTSettings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kImageRows = 100;
constexpr int kImageBytes = 1 << 20;

struct BigTable {
    QTemporaryDir dir;
    MyDocument doc;
    KTDatabase db{dir.filePath(QStringLiteral("rebuild.sqlite"))};
    int round = 0;

    BigTable()
    {
        KTSettings::standard().setValue("Animations", false);
        db.setDocument(&doc);
        db.open();
        KTList fields = KTList::make();
        fields.append(FieldDesign::idField());
        for (const auto& [name, type] : {std::pair{"Title", "Text"}, {"Amount", "Number"}, {"Picture", "Image"}}) {
            KTDict f = FieldDesign::newField();
            f.set("Name", QString::fromLatin1(name));
            f.set("Type", QString::fromLatin1(type));
            fields.append(f);
        }
        KTDict design{{"Name", "Big"}, {"Fields", fields}};
        db.createTableFromDesign(design);
        doc.tables().append(design);
        // A stored image is text (Base64 of the image data): 1 MB of it.
        const QString image(kImageBytes, QLatin1Char('A'));
        db.beginTransaction();
        for (int i = 0; i < kRows; ++i) {
            const bool withImage = i % (kRows / kImageRows) == 0;
            // A quarter of the amounts have a fraction.
            db.executeQuery(QStringLiteral("INSERT INTO `Big` (`Title`, `Amount`, `Picture`) VALUES (?, ?, ?)"),
                            {QStringLiteral("Title %1").arg(i), i % 4 ? QVariant(i) : QVariant(i + 0.25),
                             withImage ? QVariant(image) : QVariant(QString())});
        }
        db.commit();
    }
};

BigTable& table()
{
    // The designer is a view controller: it needs an application.
    keltoBenchApp();
    static BigTable* t = new BigTable;
    return *t;
}

void BM_DesignerRebuild(benchmark::State& state)
{
    BigTable& t = table();
    for (auto _ : state) {
        // Renaming a field changes the design, so the commit rebuilds the table.
        DVTableDesignView designer(QStringLiteral("Big"), &t.db, nullptr, nullptr);
        const QString next = (++t.round % 2) ? QStringLiteral("Heading") : QStringLiteral("Title");
        designer.setObjectValue(next, QStringLiteral("Name"), 1);
        if (!designer.commitTable())
            state.SkipWithError("the rebuild failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DesignerRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

// A Number field retyped to Text: every value becomes the text the grid shows for it (whole
// numbers written by SQLite, others through the field's formatting); then back to Number, not timed.
void BM_DesignerRetypeNumberToText(benchmark::State& state)
{
    BigTable& t = table();
    for (auto _ : state) {
        for (const char* type : {"Text", "Number"}) {
            if (QLatin1String(type) == QLatin1String("Number"))
                state.PauseTiming();
            DVTableDesignView designer(QStringLiteral("Big"), &t.db, nullptr, nullptr);
            designer.setObjectValue(FieldDesign::typeToNumber(QString::fromLatin1(type)), QStringLiteral("Type"), 2);
            if (!designer.commitTable())
                state.SkipWithError("the rebuild failed");
            if (QLatin1String(type) == QLatin1String("Number"))
                state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DesignerRetypeNumberToText)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlainCreateTableAsSelect(benchmark::State& state)
{
    BigTable& t = table();
    for (auto _ : state) {
        t.db.executeQuery(QStringLiteral("CREATE TABLE `Copy` AS SELECT * FROM `Big`"));
        if (!t.db.lastSucceeded())
            state.SkipWithError("CREATE TABLE AS failed");
        // The copy is dropped again, as the rebuild drops the old table.
        t.db.executeQuery(QStringLiteral("DROP TABLE `Copy`"));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainCreateTableAsSelect)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CountValuesNotNumbers(benchmark::State& state)
{
    BigTable& t = table();
    for (auto _ : state) {
        // Every title is text, every amount a number: each value is tested.
        const qint64 titles = t.db.valuesNotConvertingToNumber(QStringLiteral("Big"), QStringLiteral("Title"));
        const qint64 amounts = t.db.valuesNotConvertingToNumber(QStringLiteral("Big"), QStringLiteral("Amount"));
        if (titles != kRows || amounts != 0)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
}
BENCHMARK(BM_CountValuesNotNumbers)->Unit(benchmark::kMillisecond);

void BM_PlainCount(benchmark::State& state)
{
    BigTable& t = table();
    for (auto _ : state) {
        t.db.executeQuery(QStringLiteral("SELECT COUNT(*) FROM `Big` WHERE `Title` IS NOT NULL"));
        t.db.executeQuery(QStringLiteral("SELECT COUNT(*) FROM `Big` WHERE `Amount` IS NOT NULL"));
    }
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
}
BENCHMARK(BM_PlainCount)->Unit(benchmark::kMillisecond);

}  // namespace
