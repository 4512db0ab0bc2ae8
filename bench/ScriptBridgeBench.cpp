// Scripts reading a table through the bridge against plain SQLite stepping over the same
// rows, and the console's reload of a large log.
//   BM_PlainSqliteStep/N          sqlite3_step over "SELECT Name FROM People"
//   BM_BridgeValuesArray/N        one valuesArray('Name') call from a script
//   BM_BridgeWalkByIndex/N        valueAtIndex('Name', i) for every row (two calls per row)
//   BM_ConsoleReload/N            filter + redraw of N sessions of three lines each
#include "KTBenchApp.h"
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

class BenchDocument : public KTScriptDocument {
public:
    explicit BenchDocument(int rows)
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        KTList fields = KTList::make();
        fields.append(KTDict{{QStringLiteral("Name"), QStringLiteral("id")}, {QStringLiteral("Type"), QStringLiteral("Primary Key")}});
        fields.append(KTDict{{QStringLiteral("Name"), QStringLiteral("Name")}, {QStringLiteral("Type"), QStringLiteral("Text")}});
        KTDict table{{QStringLiteral("Name"), QStringLiteral("People")}, {QStringLiteral("Fields"), fields}};
        db->createTableFromDesign(table);  // before the design is listed
        doc.tables().append(table);
        db->beginTransaction();
        for (int i = 0; i < rows; ++i)
            db->executeQuery(QStringLiteral("INSERT INTO People (Name) VALUES (?)"), {QStringLiteral("Person %1").arg(i)});
        db->commit();
    }
    KTDatabase* database() const override { return db.get(); }
    KTList scripts() const override { return KTList::make(); }
    QString filePath() const override { return {}; }
    QString displayName() const override { return QStringLiteral("Bench"); }
    QWidget* window() const override { return nullptr; }
    void setChanged(bool) override {}

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};

std::shared_ptr<BenchDocument> documentWithRows(int rows)
{
    static std::map<int, std::shared_ptr<BenchDocument>> made;
    auto& d = made[rows];
    if (!d)
        d = std::make_shared<BenchDocument>(rows);
    return d;
}

struct NullLog : KTScriptLogTarget {
    void logToConsole(const QString&) override {}
    void printToConsole(const QString&) override {}
    void printErrorToConsole(const QString&) override {}
    void clearCurrentConsole() override {}
    void clearAllConsole() override {}
    QStringList getLogStatements() override { return {}; }
};

void runScript(const std::shared_ptr<BenchDocument>& doc, const QString& script)
{
    NullLog log;
    auto* r = KTJavascriptRunController::initWithScript(script, QString(), doc);
    r->setLogView(&log);
    r->setDeletesWhenFinished(false);
    QEventLoop loop;
    QObject::connect(r, &KTJavascriptRunController::finished, &loop, &QEventLoop::quit);
    r->run();
    loop.exec();
    delete r;
}

void BM_PlainSqliteStep(benchmark::State& state)
{
    ensureApplication();
    auto doc = documentWithRows(int(state.range(0)));
    sqlite3* h = doc->db->handle();
    for (auto _ : state) {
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
        runScript(doc, QStringLiteral("var v = window.KeltoController.knJSTableNamed_('People').valuesArray('Name'); var n = v.length;"));
}

void BM_BridgeWalkByIndex(benchmark::State& state)
{
    ensureApplication();
    auto doc = documentWithRows(int(state.range(0)));
    for (auto _ : state)
        runScript(doc, QStringLiteral("var t = window.KeltoController.knJSTableNamed_('People'); var n = t.numRows, s = 0;"
                                      "for (var i = 0; i < n; ++i) s += t.valueAtIndex('Name', i).length;"));
}

void BM_ConsoleReload(benchmark::State& state)
{
    ensureApplication();
    KTConsoleSet set;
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
        r.searchQuery = QStringLiteral("line");
        auto result = KTGlobalScriptConsoleController::filter(r, KTConsoleNow());
        result.calls.prepend(KTConsoleCall{KTConsoleCall::ClearAllSessions, {}});
        page.perform(result.calls);
    }
}

}  // namespace

BENCHMARK(BM_PlainSqliteStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeValuesArray)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeWalkByIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConsoleReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
