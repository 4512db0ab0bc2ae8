// Scripts reading and writing a table through the bridge (the real runner and the real script
// host process) against plain SQLite doing the same work, and the console's reload of a large
// log. The table has five typed fields (Text, Text, Number, Date, Text).
//   BM_PlainSqliteStep/N          sqlite3_step over "SELECT Name FROM People"
//   BM_BridgeValuesArray/N        one valuesArray('Name') call from a script
//   BM_BridgeWalk/N/mode          a walk over every row, against reading every row by its id with
//                                 a prepared statement (alternated rounds, KTBenchRounds); modes:
//                                 0 valueAtIndex forwards, 1 valueAtIndex backwards,
//                                 2 IDAtIndex + valueWithID forwards, 3 the same backwards;
//                                 per_call_us: the walk's time per row (per pair of calls)
//   BM_BridgeFiveColumns/N        valuesArray() of the five fields, against the SELECT of them
//                                 reading every value in its own type
//   BM_BridgeWriteRows/N          N rows added with five values each (Data.addRow and
//                                 Data.setValue, ids counted by the script), against the same N
//                                 five-value INSERTs in one transaction
//   BM_ConsoleReload/N            filter + redraw of N sessions of three lines each
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

void ensureApplication()
{
    keltoBenchApp();
}

// A script document over a real database file, with three tables of one design. People is filled
// by the constructor and read by the reading benchmarks. Written and Plain start empty and belong
// to BM_BridgeWriteRows.
class BenchDocument : public KTScriptDocument {
public:
    explicit BenchDocument(int rows)
    {
        // The database and the document are made known to each other before open() and before a
        // table is created.
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        KTList fields = KTList::make();
        for (const auto& [name, type] : kFields)
            fields.append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Type"), type}});
        for (const QString& name : {QStringLiteral("People"), QStringLiteral("Written"), QStringLiteral("Plain")}) {
            KTDict table{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), fields}};
            db->createTableFromDesign(table);  // before the design is listed
            doc.tables().append(table);
        }
        sqlite3* h = db->handle();
        // One transaction holds all the inserts. Without it SQLite would commit each row by
        // itself, and building a fixture of 100,000 rows would take far longer.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO People (Name, City, Amount, Born, Notes) VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        // i runs from 0 and id is left to SQLite, so the first row, which plainReadsById asks for
        // as id 1, holds "Person 0".
        for (int i = 0; i < rows; ++i) {
            const QByteArray name = "Person " + QByteArray::number(i);
            const QByteArray notes = "Plain note number " + QByteArray::number(i);
            // SQLITE_TRANSIENT has SQLite take its own copy: the QByteArray ends with this turn of
            // the loop, while the statement keeps its bindings across sqlite3_reset. The literal
            // "Springfield" outlives the statement, so SQLITE_STATIC is enough for it.
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, "Springfield", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, i * 0.25);
            // Whole days in seconds, starting again after 9000 rows: row 8999 gets 86400 * 8999,
            // row 9000 gets 0.
            sqlite3_bind_double(insert, 4, 86400.0 * (i % 9000));
            sqlite3_bind_text(insert, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Pairs of field name and type, in table order. The INSERT statements name the last five and
    // leave out id, the primary key.
    static inline const QList<QPair<QString, QString>> kFields = {
        {"id", "Primary Key"}, {"Name", "Text"}, {"City", "Text"}, {"Amount", "Number"}, {"Born", "Date"}, {"Notes", "Text"}};
    KTDatabase* database() const override { return db.get(); }
    KTList scripts() const override { return KTList::make(); }
    QString filePath() const override { return {}; }
    QString displayName() const override { return QStringLiteral("Bench"); }
    QWidget* window() const override { return nullptr; }
    void setChanged(bool) override {}

    // The order of these three matters: members are destroyed from the last to the first, so the
    // database goes before the document it points to, and both go before the directory that holds
    // the file is removed.
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};

// One document for each row count, built at the first request and shared after that, also between
// benchmarks: the 1000-row one serves BM_PlainSqliteStep, BM_BridgeValuesArray and
// BM_BridgeWriteRows. A benchmark that writes must therefore leave People as it found it.
std::shared_ptr<BenchDocument> documentWithRows(int rows)
{
    // Kept to the end of the run (see removeFixtureFilesAtExit).
    static auto* made = [] {
        auto* m = new std::map<int, std::shared_ptr<BenchDocument>>;
        removeFixtureFilesAtExit(m);
        return m;
    }();
    // operator[] adds an empty pointer for a new row count, and d is a reference into the map, so
    // the assignment below fills the cache itself.
    auto& d = (*made)[rows];
    if (!d)
        d = std::make_shared<BenchDocument>(rows);
    return d;
}

// Drops whatever a script logs, so that showing log lines adds nothing to the measured time.
struct NullLog : KTScriptLogTarget {
    void logToConsole(const QString&) override {}
    void printToConsole(const QString&) override {}
    void printErrorToConsole(const QString&) override {}
    void clearCurrentConsole() override {}
    void clearAllConsole() override {}
    QStringList getLogStatements() override { return {}; }
};

// A script's own error or a failed run stops the benchmark: a figure of a script that did not
// do its work means nothing.
struct ErrorDelegate : KTScriptRunDelegate {
    // Once ok is false it stays false: a script that reported an error and then finished normally
    // still counts as failed.
    void scriptFinished(bool loaded) override { ok = ok && loaded; }
    void scriptError(const QVariantMap& error) override
    {
        ok = false;
        message = error.value(QStringLiteral("message")).toString();
    }
    bool ok = true;
    QString message;
};

// Runs one script to its end and returns only then. Callers time the whole of it, so their figures
// include making the runner, starting the script and deleting the runner, not just the table
// calls. A failure is reported through state.
void runScript(benchmark::State& state, const std::shared_ptr<BenchDocument>& doc, const QString& script)
{
    NullLog log;
    ErrorDelegate errors;
    auto* r = KTJavascriptRunController::initWithScript(script, QString(), doc);
    r->setLogView(&log);
    r->setDelegate(&errors);
    // The runner is deleted by hand below, so it must not delete itself as well. That delete also
    // comes before log and errors, which it points to, go out of scope.
    r->setDeletesWhenFinished(false);
    QEventLoop loop;
    // Connected before run(), since a signal sent while nothing is connected is lost and the loop
    // would then have nothing to end it.
    QObject::connect(r, &KTJavascriptRunController::finished, &loop, &QEventLoop::quit);
    r->run();
    loop.exec();
    delete r;
    if (!errors.ok)
        state.SkipWithError(("the script failed: " + errors.message).toStdString().c_str());
}

void BM_PlainSqliteStep(benchmark::State& state)
{
    ensureApplication();
    auto doc = documentWithRows(int(state.range(0)));
    sqlite3* h = doc->db->handle();
    for (auto _ : state) {
        // The statement is prepared and finalized in each iteration, so the figure is that of a
        // whole query, compiling included. The sum of the byte counts goes to DoNotOptimize so
        // that the reads cannot be dropped as unused.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT Name FROM People", -1, &st, nullptr);
        qint64 bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(st, 0);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_BridgeValuesArray(benchmark::State& state)
{
    ensureApplication();
    auto doc = documentWithRows(int(state.range(0)));
    for (auto _ : state)
        runScript(state, doc, QStringLiteral("var v = window.KeltoController.knJSTableNamed_('People').valuesArray('Name'); var n = v.length;"));
}

// Reads every row's Name by its id with one prepared statement: the plain read of a walk.
void plainReadsById(sqlite3* h, int rows)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT Name FROM People WHERE id = ?", -1, &st, nullptr);
    qint64 bytes = 0;
    // Relies on the fixture's ids running from 1 to rows without gaps. An id that is not found
    // adds nothing to the sum and is not reported.
    for (int i = 1; i <= rows; ++i) {
        sqlite3_bind_int64(st, 1, i);
        if (sqlite3_step(st) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(st, 0);
        // A statement that has been stepped must be reset before a new value can be bound to it;
        // without this the next sqlite3_bind_int64 would be refused.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
}

void BM_BridgeWalk(benchmark::State& state)
{
    ensureApplication();
    const int rows = int(state.range(0));
    auto doc = documentWithRows(rows);
    // Indexed by the benchmark's second argument, so the order must match the modes listed at the
    // top. The backward walks start at n - 1 and end at 0, reading the same rows as the forward
    // ones.
    static const char* const walks[] = {
        "for (var i = 0; i < n; ++i) s += t.valueAtIndex('Name', i).length;",
        "for (var i = n - 1; i >= 0; --i) s += t.valueAtIndex('Name', i).length;",
        "for (var i = 0; i < n; ++i) s += t.valueWithID('Name', t.IDAtIndex(i)).length;",
        "for (var i = n - 1; i >= 0; --i) s += t.valueWithID('Name', t.IDAtIndex(i)).length;",
    };
    // The row count is read once, outside the walk. A walk that read only empty names ends with s
    // at 0 and throws, which reaches ErrorDelegate and fails the benchmark instead of giving a
    // quick but empty figure.
    const QString script = QStringLiteral("var t = window.KeltoController.knJSTableNamed_('People'); var n = t.numRows, s = 0;")
        + QString::fromLatin1(walks[state.range(1)]) + QStringLiteral("if (s === 0) throw new Error('nothing read');");
    for (auto _ : state) {
        const KTBenchRounds r = KTBenchRounds::run(
            state, 3, [&] { runScript(state, doc, script); }, [&] { plainReadsById(doc->db->handle(), rows); });
        // Milliseconds for the whole script, spread over the rows: 250 ms over 10,000 rows gives
        // 25 us. Modes 2 and 3 make two calls for a row but are still divided by rows, hence the
        // time per pair.
        state.counters["per_call_us"] = r.oursMs * 1000.0 / rows;
    }
}

void BM_BridgeFiveColumns(benchmark::State& state)
{
    ensureApplication();
    auto doc = documentWithRows(int(state.range(0)));
    for (auto _ : state)
        KTBenchRounds::run(
            state, 3,
            [&] {
                runScript(state, doc, QStringLiteral("var t = window.KeltoController.knJSTableNamed_('People'); var n = 0;"
                                              "['Name', 'City', 'Amount', 'Born', 'Notes'].forEach(function (f) {"
                                              " n += t.valuesArray(f).length; });"));
            },
            [&] {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(doc->db->handle(), "SELECT Name, City, Amount, Born, Notes FROM People", -1, &st, nullptr);
                qint64 bytes = 0;
                double sum = 0;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // Column numbers follow the SELECT list: 0, 1 and 4 are Name, City and Notes,
                    // read as text; 2 and 3 are Amount and Born, read as doubles below.
                    for (int i : {0, 1, 4}) {
                        benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                        bytes += sqlite3_column_bytes(st, i);
                    }
                    sum += sqlite3_column_double(st, 2) + sqlite3_column_double(st, 3);
                }
                sqlite3_finalize(st);
                benchmark::DoNotOptimize(bytes);
                benchmark::DoNotOptimize(sum);
            });
}

void BM_BridgeWriteRows(benchmark::State& state)
{
    ensureApplication();
    const int rows = int(state.range(0));
    // The fixture's 1000 rows are in People, which is not used here. The number of rows written
    // comes from the argument and goes to Written and Plain.
    auto doc = documentWithRows(1000);
    KTDatabase& db = *doc->db;
    // Each side starts from an empty table whose ids begin at 1. The rows the script wrote are
    // kept until the plain side has written its own: then every value is compared.
    const QString wrong = QStringLiteral(
        "SELECT COUNT(*) FROM Written w JOIN Plain p ON p.id = w.id WHERE w.Name IS NOT p.Name OR w.City IS NOT p.City"
        " OR w.Amount IS NOT p.Amount OR w.Born IS NOT p.Born OR w.Notes IS NOT p.Notes");
    // -1 stands for a query that gave no result. It equals no row count, so compare() treats it as
    // a failure.
    auto count = [&](const char* table) {
        const std::vector<qint64> n = db.integersForQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return n.empty() ? -1 : n.front();
    };
    // The counts are checked first because the join passes over an id that is in only one table.
    // IS NOT in the query also finds a NULL against a value, where a plain <> would give NULL and
    // miss it.
    auto compare = [&] {
        if (count("Written") != rows || count("Plain") != rows || db.integersForQuery(wrong) != std::vector<qint64>{0})
            state.SkipWithError("a row the script wrote is missing or differs from the plain one");
    };
    auto emptyTable = [&](const char* table) {
        db.executeQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Deleting rows does not set back SQLite's AUTOINCREMENT counter. Removing the table's
        // entry here does, so the next row gets id 1 again, as the script expects when it
        // addresses rows by its own count.
        db.executeQuery(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {QLatin1String(table)});
    };
    int turn = 0;
    // Must be called once before each side, the script's first, as only the parity of turn tells
    // the sides apart. Call 1 empties both tables; call 2 empties Plain alone and keeps the
    // script's rows; call 3 compares the first round, then empties both.
    auto prepare = [&] {
        if (turn++ % 2 == 0) {  // before the script: the last round's rows are compared
            if (turn > 1)
                compare();
            emptyTable("Written");
        }
        emptyTable("Plain");
    };
    // Has to write the same values as the plain INSERTs below, or compare() fails. For i = 2 both
    // give "Person 2", "Springfield", 0.5 and "Plain note number 2"; only Born is passed in
    // another form.
    const QString script = QStringLiteral(
        "for (var i = 1; i <= %1; ++i) { Data.addRow('Written');"
        " Data.setValue('Written', 'Name', i, 'Person ' + i);"
        " Data.setValue('Written', 'City', i, 'Springfield');"
        " Data.setValue('Written', 'Amount', i, i / 4);"
        " Data.setValue('Written', 'Born', i, 86400000 * i);"
        " Data.setValue('Written', 'Notes', i, 'Plain note number ' + i); }").arg(rows);
    for (auto _ : state)
        KTBenchRounds::run(
            state, 3,
            [&] {
                runScript(state, doc, script);
            },
            [&] {
                sqlite3* h = db.handle();
                sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
                sqlite3_stmt* add = nullptr;
                sqlite3_prepare_v2(h, "INSERT INTO Plain (Name, City, Amount, Born, Notes) VALUES (?, ?, ?, ?, ?)", -1, &add, nullptr);
                for (int i = 1; i <= rows; ++i) {
                    const QByteArray name = "Person " + QByteArray::number(i);
                    const QByteArray notes = "Plain note number " + QByteArray::number(i);
                    sqlite3_bind_text(add, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(add, 2, "Springfield", -1, SQLITE_STATIC);
                    sqlite3_bind_double(add, 3, i / 4.0);
                    // What the script's Born value must read as once stored: milliseconds become
                    // seconds, less a fixed offset. For i = 1 the script passes 86400000 and this
                    // side binds 86400 - 978307200 = -978220800.
                    sqlite3_bind_double(add, 4, 86400.0 * i - 978307200.0);
                    sqlite3_bind_text(add, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
                    sqlite3_step(add);
                    sqlite3_reset(add);
                }
                sqlite3_finalize(add);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            },
            prepare);
    // prepare compares a round only when the next one begins, so the last round is compared here.
    compare();
}

void BM_ConsoleReload(benchmark::State& state)
{
    ensureApplication();
    KTConsoleSet set;
    // Built once, outside the timed loop. The remainders spread the sessions over 40 script names,
    // 25 documents and two locations: session 65 is "Script 25" in "Form" of D15.
    for (int i = 0; i < state.range(0); ++i) {
        auto s = std::make_shared<KTConsoleSession>();
        s->setUid(QStringLiteral("S%1").arg(i));
        s->setScriptName(QStringLiteral("Script %1").arg(i % 40));
        s->setLocation(i % 2 ? QStringLiteral("Form") : QStringLiteral("Other"));
        s->setDocumentPath(QStringLiteral("/docs/D%1.kelto").arg(i % 25));
        for (int j = 0; j < 3; ++j) {
            KTConsoleMessage m;
            m.setMessage(QStringLiteral("line %1 of run %2").arg(j).arg(i));
            s->appendMessage(m);
        }
        set.sessions().append(s);
    }
    KTConsolePage page;
    for (auto _ : state) {
        KTGlobalScriptConsoleController::ReloadRequest r;
        r.destSet = set.copy();
        // Every message made above contains this word, so the search has a match in each session.
        r.searchQuery = QStringLiteral("line");
        auto result = KTGlobalScriptConsoleController::filter(r, KTConsoleNow());
        // The page is kept between iterations, so it is cleared first; otherwise each reload would
        // add to the sessions drawn by the one before.
        result.calls.prepend(KTConsoleCall{KTConsoleCall::ClearAllSessions, {}});
        page.perform(result.calls);
    }
}

}  // namespace

BENCHMARK(BM_PlainSqliteStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeValuesArray)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Two row counts times four modes make eight runs. A single iteration is enough because each one
// already runs three rounds of both sides.
BENCHMARK(BM_BridgeWalk)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_BridgeFiveColumns)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BridgeWriteRows)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConsoleReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
