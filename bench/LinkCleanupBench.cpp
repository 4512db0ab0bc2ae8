// Deleting a record whose id the relationship lists of another table name, where its own table
// keeps no list back (the line Orders.Items ends in Products): Orders holds 1,000,000 rows, each
// naming two of the 100,000 products (about 20 orders name each product). Beside each, in
// alternated rounds (KTBenchRounds), the plain SQLite delete: DELETE FROM Products WHERE id = ?.
//   BM_GridDeleteRecord          Delete Record in the grid of Products (the row selected, the
//                                toolbar's Delete, no question)
//   BM_ScriptDeleteRecord        a script's delete (the runner's knRemoveRowWithID, as the
//                                script host asks for it)
//   BM_FirstDeleteMakesIndex     the first such delete in a document made before the link index:
//                                the index's triggers made, the orders looked at one by one
//   BM_IndexReadIn               then the orders read into the index, a slice at a time
//                                between events (the longest slice, their number, all together)
//   BM_DeleteTable               deleting the table Products (its lists in Orders emptied in the
//                                same transaction), against DROP TABLE Products
//   BM_LinkChangeOnIndexedList/N a link added to and taken from an order whose list holds N ids,
//                                through the link store (the index kept by its triggers),
//                                against reading and writing the list text in plain SQLite
// Run: kelto_bench --benchmark_filter='Delete|IndexedList'
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "core/data/DVRelationshipManager.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTLinkIndex.h"
#include "core/data/RelationshipDefinition.h"
#include "document/MyDocument.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "platform/KTSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

namespace RD = RelationshipDefinition;

constexpr int kOrders = 1000000;
constexpr int kProducts = 100000;

KTDict design(const QString& name, const QList<QPair<QString, QString>>& fields)
{
    KTList list = KTList::make();
    list.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    for (const auto& [field, type] : fields)
        list.append(KTDict{{"Name", field}, {"Type", type}});
    return KTDict{{"Name", name}, {"Fields", list}};
}

// The database file with both tables filled, made once; each document opens it or a copy.
const QString& templateFile()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        keltoBenchAtExit([d] { delete d; });
        return d;
    }();
    static const QString path = [] {
        const QString file = dir->filePath(QStringLiteral("Template"));
        KTDatabase db(file);
        db.open();
        db.executeQuery(QStringLiteral("PRAGMA synchronous = OFF"));
        db.createTableFromDesign(design(QStringLiteral("Products"), {{"Name", "Text"}}));
        db.createTableFromDesign(design(QStringLiteral("Orders"), {{"Customer", "Text"}, {"Amount", "Number"}, {"Items", "Relationship"}}));
        db.beginTransaction();
        db.executeQuery(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                       "INSERT INTO Products (Name) SELECT 'Product ' || x FROM n")
                            .arg(kProducts));
        db.executeQuery(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                       "INSERT INTO Orders (Customer, Amount, Items) SELECT 'Customer ' || (x % 5000), x * 1.5, "
                                       "((x % %2) + 1) || ',' || (((x * 7919) % %2) + 1) FROM n")
                            .arg(kOrders)
                            .arg(kProducts));
        db.commit();
        db.close();
        return file;
    }();
    return path;
}

struct Document {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    sqlite3_stmt* plainDelete = nullptr;
    qint64 nextProduct = 1;

    // A copy of the filled file (no link index yet), open as a document with the line.
    Document()
    {
        const QString file = dir.filePath(QStringLiteral("MainDatabase"));
        QFile::copy(templateFile(), file);
        db = std::make_unique<KTDatabase>(file);
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        db->executeQuery(QStringLiteral("PRAGMA synchronous = OFF"));
        doc.tables().append(design(QStringLiteral("Products"), {{"Name", "Text"}}));
        doc.tables().append(design(QStringLiteral("Orders"), {{"Customer", "Text"}, {"Amount", "Number"}, {"Items", "Relationship"}}));
        KTList lines = KTList::make();
        lines.append(RD::makeLine(QStringLiteral("Orders"), QStringLiteral("Items"), QStringLiteral("Products"), QString(),
                                  RD::ManyToMany));
        doc.setRelationships(KTDict{{RD::kLines, lines}});
        sqlite3_prepare_v2(db->handle(), "DELETE FROM Products WHERE id = ?", -1, &plainDelete, nullptr);
    }
    ~Document()
    {
        sqlite3_finalize(plainDelete);
        db->close();
    }
    // The next product not deleted yet: each round deletes another one.
    qint64 take() { return nextProduct++; }
    void deletePlainly(qint64 id)
    {
        sqlite3_bind_int64(plainDelete, 1, id);
        sqlite3_step(plainDelete);
        sqlite3_reset(plainDelete);
    }
    // How many orders still name the product (0 once its delete cleaned up).
    int naming(qint64 id)
    {
        DBCursorRef c = db->executeQuery(QStringLiteral("SELECT count(*) FROM Orders WHERE instr(',' || Items || ',', ?) > 0"),
                                         {QStringLiteral(",%1,").arg(id)});
        return c ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    }
};

// The document the delete benchmarks share, its index made by a first delete and read in whole.
Document& shared()
{
    static Document* d = [] {
        keltoBenchApp();
        auto* made = new Document;
        keltoBenchAtExit([made] { delete made; });
        made->db->deleteFromTable(QStringLiteral("Products"), QString::number(kProducts));
        while (KTLinkIndex::buildSlice(made->db.get()) == KTLinkIndex::More) {
        }
        return made;
    }();
    return *d;
}

void checkCleaned(benchmark::State& state, Document& d, qint64 id)
{
    if (d.naming(id) != 0)
        state.SkipWithError("a list still names the deleted record");
}

void BM_GridDeleteRecord(benchmark::State& state)
{
    Document& d = shared();
    KTSettings::standard().setValue(QStringLiteral("DVPromptWhenDelete"), false);
    QWidget window;
    DVTableEditView view(QStringLiteral("Products"), d.db.get(), nullptr);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view.view());
    window.resize(900, 700);
    window.show();
    view.refresh();
    while (!view.rowCache().isCounted())
        QApplication::processEvents();
    for (auto _ : state) {
        qint64 ours = 0;
        KTBenchRounds::run(
            state, 15,
            [&] {
                // The first row shown is the product deleted.
                ours = view.rowidAt(0);
                view.tableView()->selectRow(0);
                view.removeButton(nullptr);
            },
            [&] { d.deletePlainly(d.take() + kProducts / 2); });
        checkCleaned(state, d, ours);
    }
    view.view()->setParent(nullptr);
    KTSettings::standard().remove(QStringLiteral("DVPromptWhenDelete"));
}
BENCHMARK(BM_GridDeleteRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScriptDeleteRecord(benchmark::State& state)
{
    Document& d = shared();
    struct ScriptDocument : KTScriptDocument {
        Document* d = nullptr;
        KTDatabase* database() const override { return d->db.get(); }
        KTList scripts() const override { return KTList::make(); }
        QString filePath() const override { return {}; }
        QString displayName() const override { return QStringLiteral("Bench"); }
        QWidget* window() const override { return nullptr; }
        void setChanged(bool) override {}
    };
    auto document = std::make_shared<ScriptDocument>();
    document->d = &d;
    std::unique_ptr<KTJavascriptRunController> runner(
        KTJavascriptRunController::initWithScript(QString(), QString(), document));
    for (auto _ : state) {
        qint64 ours = 0;
        KTBenchRounds::run(
            state, 15,
            [&] {
                ours = d.take() + kProducts / 4;
                runner->knRemoveRowWithID(QStringLiteral("Products"), QString::number(ours));
            },
            [&] { d.deletePlainly(d.take() + kProducts / 2); });
        checkCleaned(state, d, ours);
    }
}
BENCHMARK(BM_ScriptDeleteRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rounds of a destructive piece of work on fresh copies of the document (made untimed), ours
// then plain; the counters as KTBenchRounds sets them.
void freshRounds(benchmark::State& state, int rounds, const std::function<void(Document&)>& prepare,
                 const std::function<bool(Document&)>& ours, const std::function<void(Document&)>& plain,
                 const std::function<bool(Document&)>& check)
{
    std::vector<double> a, b, r;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        auto mine = std::make_unique<Document>();
        auto theirs = std::make_unique<Document>();
        if (prepare)
            prepare(*mine);
        t.start();
        const bool done = ours(*mine);
        a.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        plain(*theirs);
        b.push_back(t.nsecsElapsed() / 1e6);
        r.push_back(a.back() / b.back());
        if (!done || !check(*mine))
            state.SkipWithError("the work failed or left a list naming what went");
    }
    state.counters["ours_ms"] = KTBenchRounds::median(a);
    state.counters["plain_ms"] = KTBenchRounds::median(b);
    state.counters["ratio"] = KTBenchRounds::median(r);
}

void BM_FirstDeleteMakesIndex(benchmark::State& state)
{
    keltoBenchApp();
    for (auto _ : state)
        freshRounds(
            state, 3, {},
            [](Document& d) { return d.db->deleteFromTable(QStringLiteral("Products"), QStringLiteral("7")); },
            [](Document& d) { d.deletePlainly(7); }, [](Document& d) { return d.naming(7) == 0; });
}
BENCHMARK(BM_FirstDeleteMakesIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

// The rows stored before the index read in after its first delete, a slice at a time between
// events: max_slice_ms is the longest the window waited for one, slices their number, total_ms
// all of them together.
void BM_IndexReadIn(benchmark::State& state)
{
    keltoBenchApp();
    for (auto _ : state) {
        state.PauseTiming();
        Document d;
        d.db->deleteFromTable(QStringLiteral("Products"), QStringLiteral("7"));
        state.ResumeTiming();
        double longest = 0, total = 0;
        int slices = 0;
        QElapsedTimer t;
        for (KTLinkIndex::Slice slice = KTLinkIndex::More; slice == KTLinkIndex::More; ++slices) {
            t.start();
            slice = KTLinkIndex::buildSlice(d.db.get());
            const double ms = t.nsecsElapsed() / 1e6;
            longest = std::max(longest, ms);
            total += ms;
        }
        state.counters["max_slice_ms"] = longest;
        state.counters["slices"] = slices;
        state.counters["total_ms"] = total;
    }
}
BENCHMARK(BM_IndexReadIn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteTable(benchmark::State& state)
{
    keltoBenchApp();
    for (auto _ : state)
        freshRounds(
            state, 3,
            // The index made, as by a delete before.
            [](Document& d) { d.db->deleteFromTable(QStringLiteral("Products"), QStringLiteral("1")); },
            [](Document& d) { return d.db->dropTable(QStringLiteral("Products")); },
            [](Document& d) { sqlite3_exec(d.db->handle(), "DROP TABLE Products", nullptr, nullptr, nullptr); },
            [](Document& d) {
                DBCursorRef left = d.db->executeQuery(QStringLiteral("SELECT count(*) FROM Orders WHERE Items <> ''"));
                return left && left->rowAtIndex(0).stringAt(0) == QStringLiteral("0");
            });
}
BENCHMARK(BM_DeleteTable)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LinkChangeOnIndexedList(benchmark::State& state)
{
    Document& d = shared();
    const int ids = int(state.range(0));
    // Order 1 names products 1..ids (some deleted meanwhile: their ids stand as written).
    QStringList list;
    for (int i = 1; i <= ids; ++i)
        list << QString::number(kProducts - i);
    const QString text = list.join(QLatin1Char(','));
    d.db->executeQuery(QStringLiteral("UPDATE Orders SET Items = ? WHERE id = 1"), {text});
    d.db->deleteFromTable(QStringLiteral("Products"), QString::number(d.take() + kProducts / 3));  // the index stands
    const KTDict line = d.doc.relationships().list(RD::kLines).dictAt(0);
    const QString added = QString::number(kProducts - ids - 1);
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(d.db->handle(), "SELECT Items FROM Orders WHERE id = 1", -1, &read, nullptr);
    sqlite3_prepare_v2(d.db->handle(), "UPDATE Orders SET Items = ? WHERE id = 1", -1, &write, nullptr);
    auto plainWrite = [&](auto change) {
        sqlite3_exec(d.db->handle(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_step(read);
        std::string now(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
        sqlite3_reset(read);
        const std::string after = change(now);
        sqlite3_bind_text(write, 1, after.c_str(), int(after.size()), SQLITE_TRANSIENT);
        sqlite3_step(write);
        sqlite3_reset(write);
        sqlite3_exec(d.db->handle(), "COMMIT", nullptr, nullptr, nullptr);
    };
    const std::string suffix = "," + added.toStdString();
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 31,
            [&] {
                DVRelationshipManager store(d.db.get(), line);
                store.addRowIndex(added, QStringLiteral("1"), DVRelationshipManager::Parent);
                store.removeRowIndex(added, QStringLiteral("1"), DVRelationshipManager::Parent);
            },
            [&] {
                plainWrite([&](const std::string& s) { return s + suffix; });
                plainWrite([&](const std::string& s) { return s.substr(0, s.size() - suffix.size()); });
            });
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
}
BENCHMARK(BM_LinkChangeOnIndexedList)->Arg(10)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
