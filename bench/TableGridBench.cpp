// The table data view's grid over 10,000, 100,000 and 1,000,000 rows of 10 columns: time to the
// first screen (40 rows), to a screen in the middle and to the last screen, beside the same
// SELECT stepped in plain SQLite to the same rows. The counter rss_kb is the growth of the
// resident memory while the grid reached its last screen (the row cache keeps ids and at most
// 4096 rows); whole_kb is what reading the whole result into one cursor costs.
//
// The BM_Widget* benchmarks drive the grid widget itself, shown offscreen as the program shows
// it, over 100,000, 1,000,000 and 2,000,000 rows of 5 columns (text, number, date): the first
// screen, a jump to the middle and to the last row, and a refresh after a jump (each tab switch
// refreshes), every one ending in one drawn screen. Beside them: drawing a screen already read,
// and plain SQLite reading one page of 64 rows by rowid (keyset) and by OFFSET.
//
// BM_WidgetSortedOrFiltered opens the grid sorted by a text field, filtered by a rare substring
// (a few dozen rows) or by a common one, over 1,000,000 and 2,000,000 rows. Its time is the
// wall time from the header click (or the filter's query) to the first screen drawn, with the
// event loop running; window_ms is the time the window's thread spent in the click itself,
// max_turn_ms the longest single pass of the event loop while the rows came in (what a
// keystroke or a scroll could wait at most), all_ms the time until every row was counted.
// BM_PlainSqliteSortedOrFiltered runs the same SELECT in plain SQLite to its first screen.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "records/DVTableEditView.h"

#include "records/DVTableDataTableView.h"
#include "records/DVTableRowCache.h"
#include "shell/bars/DVQueryFilterView.h"

#include <QElapsedTimer>
#include <QImage>

#include <QApplication>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kScreen = 40;

QApplication& app() { return keltoBenchApp(); }

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

struct Fixture {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};

// A document holding one table filled by `fill`, made once per table and size. Kept to the end
// of the process: taken down after main returns, a document would withdraw its services from a
// list gone already.
Fixture& filledFixture(const KTDict& design, const QString& fill, int rows, bool* made = nullptr)
{
    static auto* all = [] {
        auto* made = new std::map<std::pair<QString, int>, std::unique_ptr<Fixture>>;
        removeFixtureFilesAtExit(made);  // hundreds of megabytes for the large tables
        return made;
    }();
    auto& f = (*all)[{design.string(QStringLiteral("Name")), rows}];
    if (made)
        *made = !f;
    if (f)
        return *f;
    app();
    f = std::make_unique<Fixture>();
    f->db = std::make_unique<KTDatabase>(f->dir.filePath(QStringLiteral("MainDatabase")));
    f->db->setDocument(&f->doc);
    f->doc.setDatabase(f->db.get());
    f->db->open();
    f->db->createTableFromDesign(design);
    f->doc.tables().append(design);
    f->db->beginTransaction();
    f->db->executeQuery(fill);
    f->db->commit();
    return *f;
}

Fixture& fixture(int rows)
{
    KTList fields = KTList::make();
    fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    QStringList columns, values;
    for (int c = 1; c < 10; ++c) {
        const bool number = c % 3 == 0;
        fields.append(KTDict{{"Name", QStringLiteral("F%1").arg(c)}, {"Type", number ? "Number" : "Text"}});
        columns << QStringLiteral("F%1").arg(c);
        values << (number ? QStringLiteral("x * %1").arg(c) : QStringLiteral("'Value ' || x || ' of %1'").arg(c));
    }
    return filledFixture(KTDict{{"Name", "Big"}, {"Fields", fields}},
                         QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                        "INSERT INTO Big (%2) SELECT %3 FROM c")
                             .arg(rows)
                             .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                         rows);
}

int startOf(int where, int rows)
{
    return where == 0 ? 0 : where == 1 ? rows / 2 : rows - kScreen;
}

const char* whereName(int where)
{
    return where == 0 ? "first screen" : where == 1 ? "middle" : "last screen";
}

// Opening the grid (query and count) and reading one screen of every column.
void BM_GridScreen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int where = int(state.range(1));
    Fixture& f = fixture(rows);
    long grown = 0;
    for (auto _ : state) {
        const long before = rssKb();
        DVTableEditView view(QStringLiteral("Big"), f.db.get(), nullptr);
        view.resetColumns();
        view.requery();
        const int start = startOf(where, rows);
        for (int r = start; r < start + kScreen; ++r)
            for (int c = 0; c < view.columnCount(); ++c)
                benchmark::DoNotOptimize(view.rowCache().value(r, c));
        grown = qMax(grown, rssKb() - before);
    }
    state.counters["rss_kb"] = double(grown);
    state.SetLabel(whereName(where));
}

// The same SELECT prepared and stepped to the same screen in plain SQLite.
void BM_PlainSqliteScreen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int where = int(state.range(1));
    Fixture& f = fixture(rows);
    DVTableEditView view(QStringLiteral("Big"), f.db.get(), nullptr);
    const QByteArray sql = view.boundQuery().select.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(f.db->handle(), sql.constData(), -1, &stmt, nullptr);
        const int start = startOf(where, rows);
        for (int r = 0; r < start + kScreen && sqlite3_step(stmt) == SQLITE_ROW; ++r)
            if (r >= start)
                for (int c = 0; c < 10; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        sqlite3_finalize(stmt);
    }
    state.SetLabel(whereName(where));
}

// Reading the whole result into one cursor, as a grid without lazy reading would.
void BM_WholeResult(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    DVTableEditView view(QStringLiteral("Big"), f.db.get(), nullptr);
    const QString sql = view.boundQuery().select;
    long grown = 0;
    for (auto _ : state) {
        const long before = rssKb();
        DBCursorRef cursor = f.db->executeQuery(sql);
        benchmark::DoNotOptimize(cursor->rowCount());
        grown = qMax(grown, rssKb() - before);
    }
    state.counters["whole_kb"] = double(grown);
}

// ---- The grid widget ---------------------------------------------------------------------------

Fixture& widgetFixture(int rows)
{
    KTList fields = KTList::make();
    fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    fields.append(KTDict{{"Name", "Name"}, {"Type", "Text"}});
    fields.append(KTDict{{"Name", "Amount"}, {"Type", "Number"}});
    fields.append(KTDict{{"Name", "Born"}, {"Type", "Date"}});
    fields.append(KTDict{{"Name", "City"}, {"Type", "Text"}});
    bool made = false;
    Fixture& f = filledFixture(KTDict{{"Name", "Wide"}, {"Fields", fields}},
                               QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                              "INSERT INTO Wide (Name, Amount, Born, City) SELECT 'Person ' || x, x * 1.5, "
                                              "600000000 + (x % 20000) * 86400, 'City ' || (x % 977) FROM c")
                                   .arg(rows),
                               rows, &made);
    if (made) {
        // The new file written out and read once, so that no timing meets its write-back.
        ::sync();
        f.db->executeQuery(QStringLiteral("SELECT COUNT(*), MAX(Name) FROM Wide"));
    }
    return f;
}

// Paints a widget as a shown window repaints it: into one image kept from paint to paint, as a
// window's backing store is. (A fresh image per paint would measure the process's heap: after a
// large fixture, its pages fault in anew on every paint.)
void paint(QWidget* widget)
{
    static QImage* image = new QImage(1200, 900, QImage::Format_ARGB32_Premultiplied);
    widget->render(image);
    benchmark::DoNotOptimize(image->constBits());
}

// The grid as a tab shows it: the view's widget in a window of its own, laid out and shown;
// queried and settled unless `query` is false.
struct ShownGrid {
    explicit ShownGrid(KTDatabase* db, bool query = true)
        : view(QStringLiteral("Wide"), db, nullptr)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view.view());
        window.resize(900, 700);
        window.show();
        if (!query)
            return;
        view.refresh();
        settle();
    }
    ~ShownGrid() { view.view()->setParent(nullptr); }
    // Lets the grid finish what it does after a turn of the event loop (widths, the count).
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            app().processEvents();
        while (!counted())
            app().processEvents();
    }
    bool counted() { return view.rowCache().isCounted(); }
    void draw() { paint(view.view()); }
    QWidget window;
    DVTableEditView view;
};

int jumpRow(int where, int rows)
{
    return where == 1 ? rows / 2 : rows - 1;
}

// Opening the grid: the query, the first screen drawn.
void BM_WidgetFirstScreen(benchmark::State& state)
{
    Fixture& f = widgetFixture(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<ShownGrid>(f.db.get(), false);
        app().processEvents();
        state.ResumeTiming();
        grid->view.refresh();
        grid->view.redisplayTable();  // the widths, measured after the first cells were asked for
        paint(&grid->window);
        state.PauseTiming();  // taking the window down is no part of the first screen
        grid.reset();
        state.ResumeTiming();
    }
}

// A jump to the middle (where 1) or to the last row (where 2), from a grid freshly queried.
void BM_WidgetJump(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int where = int(state.range(1));
    ShownGrid grid(widgetFixture(rows).db.get());
    for (auto _ : state) {
        state.PauseTiming();
        grid.view.gotoFirstRow();  // the jump starts from the first screen, nothing read below it
        grid.settle();
        grid.view.requery();
        grid.settle();
        grid.draw();
        state.ResumeTiming();
        if (where == 2)
            grid.view.gotoLastRow();
        else
            grid.view.gotoSheetFinished(jumpRow(where, rows));
        grid.draw();
    }
    state.SetLabel(where == 1 ? "middle" : "last row");
}

// Refreshing after a jump to the last row: the query again, the widths and one screen drawn.
void BM_WidgetRefreshAfterJump(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ShownGrid grid(widgetFixture(rows).db.get());
    for (auto _ : state) {
        state.PauseTiming();
        grid.view.gotoLastRow();
        grid.draw();
        state.ResumeTiming();
        grid.view.refresh();
        grid.view.redisplayTable();
        grid.draw();
        state.PauseTiming();
        grid.settle();
        state.ResumeTiming();
    }
}

// A refresh (each tab switch refreshes) of a grid whose rows were all counted, scrolled to its
// last row: refresh(), the viewport repainted and the events settled (whatever the refresh left
// to a later turn done), against the same grid repainting its viewport with nothing changed
// and the events settled, in alternated rounds. last_row_shown is 1 when the last row was still
// on screen after every refresh.
void BM_WidgetRefreshCounted(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ShownGrid grid(widgetFixture(rows).db.get());
    DVTableDataTableView* table = grid.view.tableView();
    QWidget* viewport = table->viewport();
    grid.view.gotoLastRow();
    grid.settle();
    viewport->repaint();
    bool lastShown = true;
    for (auto _ : state) {
        const KTBenchRounds r = KTBenchRounds::run(
            state, 15,
            [&] {
                grid.view.refresh();
                viewport->repaint();
                grid.settle();
            },
            [&] {
                viewport->repaint();
                grid.settle();
            });
        lastShown = lastShown && grid.view.rowCount() == rows
                    && table->rowAt(viewport->height() - 2) >= rows - 2;
        state.SetIterationTime(r.oursMs / 1e3);
    }
    state.counters["last_row_shown"] = lastShown ? 1 : 0;
}

// Drawing one screen whose rows are read already: the floor of every step above.
void BM_WidgetDrawScreen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ShownGrid grid(widgetFixture(rows).db.get());
    grid.view.gotoLastRow();
    grid.draw();
    for (auto _ : state)
        grid.draw();
}

// Opening the grid in the table's own order and letting the count finish: max_turn_ms is the
// longest single pass of the event loop while the rows were counted and came into the grid
// (the shown window repaints itself within the pass that added rows), all_ms the time until
// every row was counted. Its floor is BM_WidgetDrawScreen.
void BM_WidgetCounting(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Fixture& f = widgetFixture(rows);
    double maxTurn = 0, all = 0;
    for (auto _ : state) {
        ShownGrid grid(f.db.get(), false);
        app().processEvents();
        QElapsedTimer clock;
        clock.start();
        grid.view.refresh();
        const double longest = longestTurnUntil([&grid] { return grid.counted(); });
        all += clock.nsecsElapsed() / 1e6;
        maxTurn += longest;
        state.SetIterationTime(longest / 1e3);
    }
    state.counters["max_turn_ms"] = maxTurn / double(state.iterations());
    state.counters["all_ms"] = all / double(state.iterations());
}

// The end asked for as soon as the grid shows its first screen, while its rows are still
// counted: Ctrl+End (kind 0), the scroll bar taken to its end (1), the last row's number typed
// into the row field (2). The time runs until the table's true last row is on screen (selected,
// or at the bottom for the scroll bar) and drawn. Its floor: every id of the table read in
// plain SQLite (BM_PlainSqliteEveryId) and one screen drawn (BM_WidgetDrawScreen).
void BM_WidgetEndWhileCounting(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int kind = int(state.range(1));
    Fixture& f = widgetFixture(rows);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<ShownGrid>(f.db.get(), false);
        app().processEvents();
        grid->view.refresh();
        grid->view.redisplayTable();
        grid->draw();
        DVTableDataTableView* table = grid->view.tableView();
        QScrollBar* bar = table->verticalScrollBar();
        if (grid->counted())
            state.SkipWithError("the rows were counted at once");
        state.ResumeTiming();
        if (kind == 0) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(table, &press);
        } else if (kind == 1) {
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
        } else {
            grid->view.rowTextField()->setText(QString::number(rows));
            grid->view.gotoRowTextField();
        }
        longestTurnUntil([&] {
            if (!grid->counted())
                return false;
            return kind == 1 ? bar->value() == bar->maximum() && bar->maximum() > 0
                             : grid->view.selectedRow() == rows - 1;
        });
        grid->draw();
        state.PauseTiming();
        if (table->rowAt(table->viewport()->height() - 2) != rows - 1 && table->rowAt(table->viewport()->height() / 2) != rows - 1
            && !table->viewport()->rect().intersects(table->visualRect(grid->view.index(rows - 1, 0))))
            state.SkipWithError("the last row is not on screen");
        grid.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kind == 0 ? "Ctrl+End" : kind == 1 ? "scroll bar to its end" : "last row typed");
}

// Every id of the table in its order, by plain SQLite.
void BM_PlainSqliteEveryId(benchmark::State& state)
{
    Fixture& f = widgetFixture(int(state.range(0)));
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(f.db->handle(), "SELECT rowid FROM Wide ORDER BY rowid", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
    }
}

// One page of 64 rows by plain SQLite: by rowid (where 0: the first page, 1: the middle, 2:
// the last) with a keyset condition, and with OFFSET (range 2 == 1).
void BM_PlainSqlitePage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int where = int(state.range(1));
    const bool offset = state.range(2) == 1;
    Fixture& f = widgetFixture(rows);
    const qint64 start = where == 0 ? 0 : where == 1 ? rows / 2 : rows - 64;
    const char* sql = offset ? "SELECT id, Name, Amount, Born, City FROM Wide LIMIT 64 OFFSET ?"
                             : "SELECT id, Name, Amount, Born, City FROM Wide WHERE rowid > ? ORDER BY rowid LIMIT 64";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(f.db->handle(), sql, -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, start);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        sqlite3_finalize(stmt);
    }
    state.SetLabel(std::string(offset ? "OFFSET " : "keyset ") + (where == 0 ? "first" : where == 1 ? "middle" : "last"));
}

const char* orderName(int kind)
{
    return kind == 0 ? "sorted by Name" : kind == 1 ? "Name contains 12345" : "City contains 77";
}

// The grid's query for a kind: sorted by Name (0), or filtered by a substring of Name (1, rare)
// or of City (2, common), as the filter bar words it.
void chooseOrder(DVTableEditView& view, int kind)
{
    if (kind == 0) {
        view.tableViewDidClickTableColumn(1);
        return;
    }
    KTList list = KTList::make();
    list.append(KTDict{{"Type", "Parameters"}, {"Field", kind == 1 ? "Name" : "City"}, {"Compare Op", "contains"},
                       {"Operand", kind == 1 ? "12345" : "77"}});
    view.superviewDidChange(nullptr, KTDict{{"Parameters", list}, {"Parameter Boolean", "all"}});
    view.queryView()->setOpen(true);
    view.requery();
}

void BM_WidgetSortedOrFiltered(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int kind = int(state.range(1));
    Fixture& f = widgetFixture(rows);
    double window = 0, maxTurn = 0, all = 0;
    for (auto _ : state) {
        auto grid = std::make_unique<ShownGrid>(f.db.get());
        grid->draw();
        QElapsedTimer clock;
        clock.start();
        chooseOrder(grid->view, kind);
        window += clock.nsecsElapsed() / 1e6;
        double first = -1;
        maxTurn = std::max(maxTurn, longestTurnUntil([&] {
            DVTableRowCache& cache = grid->view.rowCache();
            if (first < 0 && (cache.rowCount() >= kScreen || cache.isCounted())) {
                grid->draw();
                first = clock.nsecsElapsed() / 1e6;
            }
            return cache.isCounted();
        }));
        all += clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(first / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["window_ms"] = window / n;
    state.counters["max_turn_ms"] = maxTurn;
    state.counters["all_ms"] = all / n;
    state.SetLabel(orderName(kind));
}

// The same SELECT in plain SQLite, stepped to its first screen.
void BM_PlainSqliteSortedOrFiltered(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int kind = int(state.range(1));
    Fixture& f = widgetFixture(rows);
    const char* sql = kind == 0   ? "SELECT Name, Amount, Born, City, id FROM Wide ORDER BY Name ASC, id"
                      : kind == 1 ? "SELECT Name, Amount, Born, City, id FROM Wide WHERE Name LIKE '%12345%'"
                                  : "SELECT Name, Amount, Born, City, id FROM Wide WHERE City LIKE '%77%'";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(f.db->handle(), sql, -1, &stmt, nullptr);
        for (int r = 0; r < kScreen && sqlite3_step(stmt) == SQLITE_ROW; ++r)
            for (int c = 0; c < 5; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        sqlite3_finalize(stmt);
    }
    state.SetLabel(orderName(kind));
}

void sortedOrFiltered(benchmark::internal::Benchmark* b)
{
    for (int rows : {1000000, 2000000})
        for (int kind : {0, 1, 2})
            b->Args({rows, kind});
}

void widgetSizes(benchmark::internal::Benchmark* b)
{
    for (int rows : {100000, 1000000, 2000000})
        b->Arg(rows);
}

void widgetJumps(benchmark::internal::Benchmark* b)
{
    for (int rows : {100000, 1000000, 2000000})
        for (int where : {1, 2})
            b->Args({rows, where});
}

void endWhileCounting(benchmark::internal::Benchmark* b)
{
    for (int rows : {1000000, 2000000})
        for (int kind : {0, 1, 2})
            b->Args({rows, kind});
}

void plainPages(benchmark::internal::Benchmark* b)
{
    for (int rows : {100000, 1000000, 2000000})
        for (int where : {0, 1, 2})
            for (int offset : {0, 1})
                b->Args({rows, where, offset});
}

void screens(benchmark::internal::Benchmark* b)
{
    for (int rows : {10000, 100000, 1000000})
        for (int where : {0, 1, 2})
            b->Args({rows, where});
}

}  // namespace

BENCHMARK(BM_GridScreen)->Apply(screens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqliteScreen)->Apply(screens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeResult)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WidgetFirstScreen)->Apply(widgetSizes)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WidgetJump)->Apply(widgetJumps)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WidgetRefreshAfterJump)->Apply(widgetSizes)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WidgetCounting)->Apply(widgetSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_WidgetRefreshCounted)->Arg(1000000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WidgetDrawScreen)->Apply(widgetSizes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WidgetEndWhileCounting)->Apply(endWhileCounting)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainSqliteEveryId)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainSqlitePage)->Apply(plainPages)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WidgetSortedOrFiltered)->Apply(sortedOrFiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainSqliteSortedOrFiltered)->Apply(sortedOrFiltered)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
