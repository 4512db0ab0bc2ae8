// Dumping a table of 100,000 rows as an SQL script (and as an HTML page), against the plain
// tool in the same run: the sqlite3 shell's own ".dump" of the same table, and a bare
// sqlite3_step loop that writes the same INSERT text with only its quotes doubled.
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "exchange/DVHTMLImporterExporter.h"
#include "exchange/DVSQLImporterExporter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Builds one People table on first use and times four ways of writing it out: the SQL exporter, a
// hand-written SQLite loop, the sqlite3 shell and the HTML exporter. Each benchmark fetches the
// shared fixture before its timed loop, so filling the table is not timed. They all overwrite the
// same output file, and each pass starts it empty. Each reports kRows items per pass, which makes
// the rows-per-second figures comparable.
constexpr int kRows = 100000;

// Members are destroyed in reverse order, so the database goes before the document it points to
// and before the directory that holds its file.
struct DumpTable {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QString out;
};

DumpTable& dumpTable()
{
    static std::unique_ptr<DumpTable> t;
    if (!t) {
        t = std::make_unique<DumpTable>();
        t->out = t->dir.filePath(QStringLiteral("dump.out"));
        t->db = std::make_unique<KTDatabase>(t->dir.filePath(QStringLiteral("MainDatabase")));
        t->db->setDocument(&t->doc);
        t->doc.setDatabase(t->db.get());
        t->db->open();
        KTList fields = KTList::make();
        const QList<QPair<QString, QString>> names = {{"id", "Primary Key"}, {"Name", "Text"},  {"Amount", "Number"},
                                                      {"Born", "Date"},      {"Member", "Yes/No"}, {"Notes", "Text"}};
        for (const auto& n : names)
            fields.append(KTDict{{"Name", n.first}, {"Type", n.second}});
        // The design describes Born as Date and Member as Yes/No, while the CREATE TABLE below
        // stores them as REAL and INTEGER. Both must list the same columns.
        t->doc.tables().append(KTDict{{"Name", "People"}, {"Fields", fields}});
        KTDatabase& d = *t->db;
        d.executeQuery(QStringLiteral("CREATE TABLE `People` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, "
                                      "`Amount` REAL, `Born` REAL, `Member` INTEGER, `Notes` TEXT)"));
        // One transaction around all the inserts spares SQLite a commit per row. The commit also
        // has to come before the shell benchmark, whose separate process sees only committed rows.
        d.beginTransaction();
        // Every tenth row carries quotes, a line break and a backslash, so the writers meet text
        // that needs care. For i = 10 the row is Person 10, 2.5, 864000.0, 0 and the O'Neil note;
        // Born starts again at 0 when i reaches 9000.
        for (int i = 0; i < kRows; ++i)
            d.executeQuery(QStringLiteral("INSERT INTO `People` (`Name`, `Amount`, `Born`, `Member`, `Notes`) VALUES (?, ?, ?, ?, ?)"),
                           {QStringLiteral("Person %1").arg(i), i * 0.25, 86400.0 * (i % 9000), i % 2,
                            i % 10 ? QStringLiteral("Plain note number %1 for this row").arg(i)
                                   : QStringLiteral("O'Neil said \"hi\"\nand left \\ again")});
        d.commit();
    }
    return *t;
}

void BM_SQLDumpWriter(benchmark::State& state)
{
    DumpTable& t = dumpTable();
    const KTDict options{{"KT_SQL_Target", state.range(0) == 0 ? "SQLite" : "MySQL"}};
    for (auto _ : state) {
        // The file is opened and, by its destructor, closed within each pass, so flushing the last
        // buffered bytes is part of the time.
        QFile file(t.out);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const KTExportResult r = DVSQLImporterExporter::exportTable("People", t.db.get(), options, &file);
        // A row count other than kRows turns the result into an error, so a partial dump never
        // passes for a fast one.
        if (r.rows != kRows)
            state.SkipWithError("dump incomplete");
    }
    state.SetLabel(state.range(0) == 0 ? "SQLite" : "MySQL");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference: a bare step loop writing the same statements through stdio.
void BM_PlainStepLoop(benchmark::State& state)
{
    DumpTable& t = dumpTable();
    // Kept in a variable of its own because constData() points into it on every pass.
    const QByteArray out = t.out.toUtf8();
    for (auto _ : state) {
        FILE* f = std::fopen(out.constData(), "wb");
        std::fputs("CREATE TABLE IF NOT EXISTS `People` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, "
                   "`Amount` REAL, `Born` TIMESTAMP, `Member` BOOLEAN, `Notes` TEXT);\n\n", f);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(t.db->handle(), "SELECT `id`, `Name`, `Amount`, `Born`, `Member`, `Notes` FROM `People`", -1,
                           &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::fputs("INSERT INTO `People` (`id`, `Name`, `Amount`, `Born`, `Member`, `Notes`) VALUES (", f);
            for (int i = 0; i < 6; ++i) {
                if (i)
                    std::fputs(", ", f);
                // SQLite converts numbers to text here, so every value is written in quotes, the
                // id 1 as '1'. The pointer holds only until the next step, hence the copy straight
                // into the file.
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                std::fputc('\'', f);
                // A NULL column gives a null pointer, which skips the loop and leaves ''. O'Neil
                // comes out as O''Neil; line breaks and backslashes pass unchanged.
                for (const char* c = text; c && *c; ++c) {
                    if (*c == '\'')
                        std::fputc('\'', f);
                    std::fputc(*c, f);
                }
                std::fputc('\'', f);
            }
            std::fputs(");\n", f);
        }
        sqlite3_finalize(stmt);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The plain tool: the sqlite3 shell's ".dump" of the table, written to a file.
void BM_SqliteShellDump(benchmark::State& state)
{
    DumpTable& t = dumpTable();
    for (auto _ : state) {
        QProcess shell;
        // The child writes straight to the file, without its output passing through this process.
        // This must be set before start().
        shell.setStandardOutputFile(t.out, QIODevice::Truncate);
        shell.start(QStringLiteral("sqlite3"), {t.db->path(), QStringLiteral(".dump People")});
        // The wait ends after two minutes at the latest. The time includes starting the process
        // and opening the database.
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
            state.SkipWithError("sqlite3 shell failed (is the sqlite3 package installed?)");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_HTMLTableWriter(benchmark::State& state)
{
    DumpTable& t = dumpTable();
    // Argument 1 switches KT_HTML_FormatData on and 0 leaves it off; the label set after the loop
    // follows the same test.
    const KTDict options{{"KT_HTML_Doctype", "XHTML 1.0 Strict"}, {"KT_HTML_FormatData", state.range(0) == 1}};
    for (auto _ : state) {
        QFile file(t.out);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        DVHTMLImporterExporter::exportTable("People", t.db.get(), options, &file);
    }
    state.SetLabel(state.range(0) == 1 ? "formatted" : "stored values");
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Each Arg registers a separate run and arrives as state.range(0): 0 selects SQLite, 1 MySQL.
BENCHMARK(BM_SQLDumpWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStepLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteShellDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HTMLTableWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
