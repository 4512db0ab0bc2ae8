// A 50 MB image value (3,700 x 3,500 pixels, stored as 52 MB of TIFF in base64 text): time and
// peak memory of copying the cell to the clipboard, saving it as a TIFF file and showing it in
// the data panel's image well, beside plain SQLite reading the same stored value. The counter
// peak_mb is the growth of the peak resident memory over the operation (the peak is reset
// before each run through /proc/self/clear_refs).
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "shell/datapanel/DVDataPanel.h"
#include "toolkit/controls/RNImageWell.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QApplication& app() { return keltoBenchApp(); }

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// Resets the peak to the present resident size and answers it.
long resetPeakKb()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return statusKb("VmRSS:");
}

struct Fixture {
    Fixture()
    {
        app();
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        KTList fields = KTList::make();
        fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
        fields.append(KTDict{{"Name", "Photo"}, {"Type", "Image"}});
        const KTDict design{{"Name", "Pictures"}, {"Fields", fields}};
        db->createTableFromDesign(design);
        doc.tables().append(design);
        db->executeQuery(QStringLiteral("INSERT INTO Pictures DEFAULT VALUES"));
        QImage image(3700, 3500, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgba(x & 255, y & 255, (x ^ y) & 255, 255);
        }
        db->insertNativeValue(image, QStringLiteral("Pictures"), QStringLiteral("Photo"), QStringLiteral("1"));
        view = std::make_unique<DVTableEditView>(QStringLiteral("Pictures"), db.get(), nullptr);
        view->refresh();
        view->view()->show();  // the Data window is pointed from a grid that shows
        grid = view->tableView();
        grid->setCursor(0, 1);
    }
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    std::unique_ptr<DVTableEditView> view;
    DVTableDataTableView* grid = nullptr;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

template <typename Work>
void measure(benchmark::State& state, Work work)
{
    long peak = 0;
    for (auto _ : state) {
        const long base = resetPeakKb();
        work();
        peak = std::max(peak, statusKb("VmHWM:") - base);
    }
    state.counters["peak_mb"] = double(peak) / 1024;
}

void BM_ImageCell_PlainSqliteRead(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.dir.filePath(QStringLiteral("MainDatabase")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    measure(state, [&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT Photo FROM Pictures WHERE id = ?", -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, 1);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string copy(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), size_t(sqlite3_column_bytes(stmt, 0)));
            benchmark::DoNotOptimize(copy.data());
        }
        sqlite3_finalize(stmt);
    });
    sqlite3_close(db);
}

void BM_ImageCell_Copy(benchmark::State& state)
{
    Fixture& f = fixture();
    measure(state, [&] {
        f.grid->copy();
        QApplication::clipboard()->clear();
    });
}

void BM_ImageCell_SaveAsTiff(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("saved.tif"));
    // Save as File never replaces a file: each round writes a new one.
    measure(state, [&] {
        QFile::remove(path);
        f.grid->exportCellToPath(path);
    });
}

void BM_ImageCell_PanelDisplay(benchmark::State& state)
{
    Fixture& f = fixture();
    DVDataPanel* panel = DVDataPanel::sharedManager();
    panel->panel()->show();
    measure(state, [&] {
        panel->startEditingForDatasource(f.view.get(), QStringLiteral("Photo"), -1);
        panel->startEditingForDatasource(f.view.get(), QStringLiteral("Photo"), 0);
        benchmark::DoNotOptimize(panel->imageCtrl()->grab());
    });
}

}  // namespace

BENCHMARK(BM_ImageCell_PlainSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImageCell_Copy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageCell_SaveAsTiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageCell_PanelDisplay)->Unit(benchmark::kMillisecond)->Iterations(3);
