// The form data view over 1,000, 10,000 and 100,000 records, with and without a 100 KB image
// field: opening the view (record bar listed, first record shown), stepping to the next record
// 100 times, one edit written through and reloaded, and a filter change; beside the same work in
// plain SQLite (the ids and labels read once, one record read per step, one UPDATE, the filtered
// ids and labels read again). Opening is measured over 1,000,000 records as well (no image): the
// record bar counts its rows in turns after the first screen, so opening stays flat; the whole
// count, which those turns share, is measured on its own at 100,000 and 1,000,000 records.
// BM_FormDataOpenShown opens a generated form over 1,000,000 records as its tab shows it (the
// view alone, and in its container), to its first record drawn, beside a keyset read of that
// record and the same window drawn once more.
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FESourceList.h"
#include "forms/design/FDFormGenerator.h"
#include "platform/KTList.h"
#include "platform/KTSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

QApplication& app() { return keltoBenchApp(); }

struct Fixture {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};

// People(Name Text, Photo Image?, Age Number): the label field before the image.
Fixture& fixture(int rows, bool image)
{
    // Kept to the end of the run; their files (10 GB for 100,000 pictures) go then.
    static auto* all = [] {
        auto* made = new std::map<std::pair<int, bool>, std::unique_ptr<Fixture>>;
        removeFixtureFilesAtExit(made);
        return made;
    }();
    auto& f = (*all)[{rows, image}];
    if (f)
        return *f;
    app();
    KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    f = std::make_unique<Fixture>();
    f->db = std::make_unique<KTDatabase>(f->dir.filePath(QStringLiteral("MainDatabase")));
    f->db->setDocument(&f->doc);
    f->doc.setDatabase(f->db.get());
    f->db->open();
    KTList fields = KTList::make();
    fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    fields.append(KTDict{{"Name", "Name"}, {"Type", "Text"}});
    if (image)
        fields.append(KTDict{{"Name", "Photo"}, {"Type", "Image"}});
    fields.append(KTDict{{"Name", "Age"}, {"Type", "Number"}});
    const KTDict design{{"Name", "People"}, {"Fields", fields}};
    f->db->createTableFromDesign(design);
    f->doc.tables().append(design);
    f->doc.forms().append(KTDict{{"Name", "People"}, {"Content Table", "People"}, {"Controls", KTList::make()}});
    // The form a person makes for the table: one labelled control per field.
    KTDict card = FDFormGenerator::formRecord(f->db.get(), QStringLiteral("People"));
    card.set(QStringLiteral("Name"), QStringLiteral("People Card"));
    f->doc.forms().append(card);
    f->db->beginTransaction();
    f->db->executeQuery(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                       "INSERT INTO People (Name, %2Age) SELECT 'Person ' || x, %3x % 90 FROM c")
                            .arg(rows)
                            .arg(image ? QStringLiteral("Photo, ") : QString(),
                                 image ? QStringLiteral("printf('%.*c', 100000, 'x'), ") : QString()));
    f->db->commit();
    if (f->db->rowCountForTable(QStringLiteral("People")) != rows)
        qFatal("the benchmark table was not filled");
    return *f;
}

std::unique_ptr<DVFormDataController> openView(Fixture& f)
{
    auto view = std::make_unique<DVFormDataController>(QStringLiteral("People"), f.db.get(), nullptr);
    view->superviewDidChange(nullptr);
    view->superviewDidChange(nullptr, KTDict());
    view->view()->resize(800, 600);
    view->gotoFirstRow();
    // The bar draws its first screen of labels.
    for (int r = 0; r < 30 && r < view->recordBar()->count(); ++r)
        benchmark::DoNotOptimize(view->recordBar()->textAt(r));
    return view;
}

void setFilter(DVFormDataController& view, int age)
{
    KTDict query = view.queryView()->dictionary().deepCopy();
    query.list(QStringLiteral("Parameters"))
        .dictAt(0)
        .addEntries(KTDict{{"Table", "People"}, {"Field", "Age"}, {"Datatype", "Number"}, {"Compare Op", "> greater than"},
                           {"Operand", QString::number(age)}});
    view.queryView()->setDictionary(query);
    if (!view.queryView()->isOpen())
        view.queryView()->setOpen(true);
    view.queryFilterDidChange(view.queryView());
}

enum Step { Open, Next100, Edit, Filter, CountAll };

const char* stepName(int step)
{
    static const char* names[] = {"open", "next x100", "one edit", "filter change", "count the rest at once"};
    return names[step];
}

void BM_FormDataView(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool image = state.range(1) != 0;
    const int step = int(state.range(2));
    Fixture& f = fixture(rows, image);
    for (auto _ : state) {
        if (step == Open) {
            benchmark::DoNotOptimize(openView(f));
            continue;
        }
        state.PauseTiming();
        auto view = openView(f);
        state.ResumeTiming();
        if (step == CountAll) {
            view->recordBar()->countAll();
            benchmark::DoNotOptimize(view->recordBar()->count());
        } else if (step == Next100) {
            for (int i = 0; i < 100; ++i)
                view->gotoNextRow();
        } else if (step == Edit) {
            f.db->insertNativeValue(QStringLiteral("Edited"), QStringLiteral("People"), QStringLiteral("Name"), view->shownRecord());
            view->reloadData();
            benchmark::DoNotOptimize(view->recordBar()->textAt(0));
        } else {
            setFilter(*view, 45);
            for (int r = 0; r < 30 && r < view->recordBar()->count(); ++r)
                benchmark::DoNotOptimize(view->recordBar()->textAt(r));
        }
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(stepName(step)) + (image ? ", 100 KB image" : ""));
}

// The view shown in a window while the record bar counts the rest in turns: max_turn_ms is the
// longest pass of the event loop (what a keystroke could wait), all_ms the time to the last row.
void BM_FormDataCounting(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Fixture& f = fixture(rows, false);
    double longestSum = 0, all = 0;
    for (auto _ : state) {
        auto view = std::make_unique<DVFormDataController>(QStringLiteral("People"), f.db.get(), nullptr);
        view->superviewDidChange(nullptr);
        view->superviewDidChange(nullptr, KTDict());
        QWidget* shown = view->view();
        shown->resize(800, 600);
        shown->show();
        QElapsedTimer clock;
        clock.start();
        const double longest = longestTurnUntil([&view] { return view->recordBar()->isCounted(); });
        all += clock.nsecsElapsed() / 1e6;
        longestSum += longest;
        state.SetIterationTime(longest / 1e3);
        shown->hide();
    }
    state.counters["max_turn_ms"] = longestSum / double(state.iterations());
    state.counters["all_ms"] = all / double(state.iterations());
}

// Paints a widget as a shown window repaints it: into one image kept from paint to paint.
void paint(QWidget* widget)
{
    static QImage* image = new QImage(1200, 900, QImage::Format_ARGB32_Premultiplied);
    widget->render(image);
    benchmark::DoNotOptimize(image->constBits());
}

// The form data view of a generated form over 1,000,000 records as its tab shows it: made,
// placed in a shown window, its first record shown and the window drawn once. Beside it, the
// floor: the first record read by keyset in plain SQLite (BM_PlainSqliteFirstRecord) and the
// same window drawn once more (BM_FormDataDrawOnce).
struct ShownForm {
    explicit ShownForm(Fixture& f)
        : view(std::make_unique<DVFormDataController>(QStringLiteral("People Card"), f.db.get(), &window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view->view());
        window.resize(900, 700);
        view->superviewDidChange(nullptr);
        view->superviewDidChange(nullptr, KTDict());
        window.show();
        view->gotoFirstRow();
    }
    ~ShownForm()
    {
        view->view()->setParent(nullptr);
        view.reset();
    }
    QWidget window;
    std::unique_ptr<DVFormDataController> view;
};

// The same in the form data container a tab holds (path bar, inner tabs, the view placed and
// refreshed as the document shows a tab).
struct ShownContainer {
    explicit ShownContainer(Fixture& f)
        : container(std::make_unique<DVFormDataContainer>(QStringLiteral("People Card"), f.db.get(), &window, &f.doc))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container->view());
        window.resize(900, 700);
        container->superviewDidChange(nullptr);
        window.show();
        container->refresh();
    }
    ~ShownContainer()
    {
        container->view()->setParent(nullptr);
        container.reset();
    }
    QWidget window;
    std::unique_ptr<DVFormDataContainer> container;
};

void BM_FormDataOpenShown(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)), false);
    const bool inContainer = state.range(1) != 0;
    for (auto _ : state) {
        std::unique_ptr<ShownForm> shown;
        std::unique_ptr<ShownContainer> held;
        QWidget* window = nullptr;
        DVFormDataController* view = nullptr;
        if (inContainer) {
            held = std::make_unique<ShownContainer>(f);
            window = &held->window;
            view = held->container->activeEditor();
        } else {
            shown = std::make_unique<ShownForm>(f);
            window = &shown->window;
            view = shown->view.get();
        }
        if (!view || view->shownRecord() != QLatin1String("1"))
            state.SkipWithError("the first record is not shown");
        paint(window);
        state.PauseTiming();
        shown.reset();
        held.reset();
        app().processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(inContainer ? "in its container" : "the view");
}

void BM_FormDataDrawOnce(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)), false);
    if (state.range(1) != 0) {
        ShownContainer shown(f);
        paint(&shown.window);
        for (auto _ : state)
            paint(&shown.window);
        state.SetLabel("in its container");
        return;
    }
    ShownForm shown(f);
    paint(&shown.window);
    for (auto _ : state)
        paint(&shown.window);
    state.SetLabel("the view");
}

void BM_PlainSqliteFirstRecord(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)), false);
    sqlite3* db = f.db->handle();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM People WHERE id >= ? ORDER BY id LIMIT 1", -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, 0);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        sqlite3_finalize(stmt);
    }
}

void stepAll(sqlite3* db, const char* sql, int bindInt = -1)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (bindInt >= 0)
        sqlite3_bind_int(stmt, 1, bindInt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    sqlite3_finalize(stmt);
}

void BM_PlainSqlite(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool image = state.range(1) != 0;
    const int step = int(state.range(2));
    Fixture& f = fixture(rows, image);
    sqlite3* db = f.db->handle();
    for (auto _ : state) {
        if (step == Open) {
            stepAll(db, "SELECT id, Name FROM People ORDER BY id");
            stepAll(db, "SELECT * FROM People WHERE id = ?", 1);
        } else if (step == Next100) {
            for (int i = 2; i < 102; ++i)
                stepAll(db, "SELECT * FROM People WHERE id = ?", i);
        } else if (step == CountAll) {
            stepAll(db, "SELECT id FROM People ORDER BY id");
        } else if (step == Edit) {
            stepAll(db, "UPDATE People SET Name = 'Edited' WHERE id = ?", 1);
        } else {
            stepAll(db, "SELECT id, Name FROM People WHERE Age > ? ORDER BY id", 45);
        }
    }
    state.SetLabel(std::string(stepName(step)) + (image ? ", 100 KB image" : ""));
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int rows : {1000, 10000, 100000})
        for (int image : {0, 1})
            for (int step : {Open, Next100, Edit, Filter})
                b->Args({rows, image, step});
    b->Args({1000000, 0, Open});
    // The work the record bar spreads over turns of the event loop after opening, done at once.
    for (int rows : {100000, 1000000})
        b->Args({rows, 0, CountAll});
}

}  // namespace

BENCHMARK(BM_FormDataCounting)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormDataView)->Apply(cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite)->Apply(cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormDataOpenShown)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FormDataDrawOnce)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainSqliteFirstRecord)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
