// Showing a record on a live form: a form of 100 controls bound to the 100 fields of a table of
// 2,000 rows shows one record after another (one SELECT, each value converted by its field's
// type and put into its control, the four paths of every control), against reading the same
// rows with a plain prepared SQLite statement in the same run.
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/data/FEView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kFields = 100;
constexpr int kRows = 2000;

QApplication& application() { return keltoBenchApp(); }

KTDict field(const QString& name, const QString& type)
{
    return KTDict{{"Name", name},          {"Type", type},         {"Unique", false},
                  {"Not Null", false},     {"Default", QString()}, {"Check", QString()},
                  {"Regex", QString()},    {"Format", QString()}};
}

// Every fifth field a Number, every fifth a Yes/No, every fifth a Date, the rest Text; the
// controls match: text fields, check boxes and date pickers.
struct FormTable {
    QTemporaryDir dir;
    MyDocument doc;
    KTDatabase db{dir.filePath(QStringLiteral("form.sqlite"))};
    FormDefinition form = FormDefinition::make();
    std::unique_ptr<FEView> view;

    FormTable()
    {
        application();
        db.setDocument(&doc);
        db.open();
        KTList fields{field("id", "Primary Key")};
        QList<FormControlEntry> entries;
        QStringList columns, marks;
        for (int i = 0; i < kFields; ++i) {
            const QString name = QStringLiteral("F%1").arg(i);
            const QString type = i % 5 == 1 ? "Number" : i % 5 == 2 ? "Yes/No" : i % 5 == 3 ? "Date" : "Text";
            fields.append(field(name, type));
            columns.append(name);
            marks.append(QStringLiteral("?"));
            const QString cls = type == "Yes/No" ? "NSButton:switch" : type == "Date" ? "RNFormDatePicker" : "NSTextField";
            std::unique_ptr<QWidget> control(FDControlCoder::makeControl(cls));
            FormControlEntry e = FormControlEntry::make();
            e.setFrame(QRectF(100 + (i % 4) * 260, 10 + (i / 4) * 30, 150, 22));
            e.setSpringsStruts(36);
            e.setControlData(FDControlCoder::archiveControl(control.get()));
            ControlInfo info = ControlInfo::makeForNewControl();
            info.setText(ControlInfo::LabelText, name + QLatin1Char(':'));
            info.setText(ControlInfo::ValuePath, name);
            e.setInfo(info);
            entries.append(e);
        }
        KTDict design{{"Name", "Wide"}, {"Fields", fields}};
        db.createTableFromDesign(design);
        doc.tables().append(design);
        db.beginTransaction();
        const QString insert = QStringLiteral("INSERT INTO `Wide` (%1) VALUES (%2)").arg(columns.join(','), marks.join(','));
        for (int r = 0; r < kRows; ++r) {
            QVariantList values;
            for (int i = 0; i < kFields; ++i) {
                if (i % 5 == 1)
                    values.append(QString::number(r * 1.5));
                else if (i % 5 == 2)
                    values.append(r % 2 ? "1" : "0");
                else if (i % 5 == 3)
                    values.append(QString::number(600000000 + r * 86400));
                else
                    values.append(QStringLiteral("row %1 field %2").arg(r).arg(i));
            }
            db.executeQuery(insert, values);
        }
        db.commit();
        form.setName("Wide form");
        form.setContentTable("Wide");
        form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 1100, 800)));
        form.setControls(entries);
        view = std::make_unique<FEView>();
        view->setDatabase(&db);
        view->setDictionary(form);
    }
};

FormTable& formTable()
{
    static FormTable t;
    return t;
}

void BM_FormShowsRecord(benchmark::State& state)
{
    FormTable& t = formTable();
    int r = 0;
    for (auto _ : state) {
        t.view->setRecordNumber(QString::number(1 + (r++ * 7919) % kRows));
        benchmark::DoNotOptimize(t.view->row());
    }
    state.counters["per_record"] = benchmark::Counter(double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormShowsRecord)->Unit(benchmark::kMicrosecond);

// The reference: the same row read with a prepared statement, every column taken as text.
void BM_PlainSelectRow(benchmark::State& state)
{
    FormTable& t = formTable();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(t.db.handle(), "SELECT * FROM `Wide` WHERE id = ?", -1, &stmt, nullptr);
    int r = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, 1 + (r++ * 7919) % kRows);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.counters["per_record"] = benchmark::Counter(double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainSelectRow)->Unit(benchmark::kMicrosecond);

}  // namespace
