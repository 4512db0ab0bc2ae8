// The SQL dump of a table: names and values that would break out of their quotes, NULs, line
// breaks and bytes come back exactly when the script is read by its database.
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVCSVParser.h"
#include "exchange/DVSQLImporterExporter.h"
#include "exchange/tests/TableExportTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <cfloat>

namespace {

using Dialect = DVSQLImporterExporter::Dialect;

// Seconds from 1970-01-01 to 2001-01-01 UTC, which is 11323 days of 86400 seconds. The table's
// date numbers count from 2001 and the dump's from 1970, so this is the distance between them.
constexpr qint64 k2001 = 978307200;

// The target's name picks the dialect that exportTable writes.
KTDict sqlOptions(const QString& target)
{
    return KTDict{{"KT_SQL_Target", target}};
}

// A table whose name and field names hold quotes, a backquote and spaces, with values that
// try every escape.
void fillOddTable(ExportFixture& f)
{
    // The column order matters to the round trip test: with the id as column 0, Born is column 4
    // and Photo column 6, and both are compared by a rule of their own.
    f.addTable("Odd `name\" 'x'", {{"first name", "Text"},
                                   {"it's \"q\" `b`", "Text"},
                                   {"Amount", "Number"},
                                   {"Born", "Date"},
                                   {"Member", "Yes/No"},
                                   {"Photo", "Image"},
                                   {"Tags", "List"}});
    f.insert({1, "O'Brien", "back\\slash", 3.5, 0.0, 1, "aGVsbG8=", "a, b"});
    // Tags is an empty string here and NULL in the next row; the dump has to keep the two apart.
    f.insert({2, "two\nlines\r\n", "ends with \\", QVariant(), QVariant(), 0, QVariant(), ""});
    // The lengths are given because a plain literal would end at its first NUL. The date lies
    // before 2001 and has a fraction, so both the sign and the rounding are tried.
    f.insert({3, QString::fromUtf8("nul\0inside", 10), QByteArray("\x00\xff\x10", 3), -1.25e10, -86400.4, QVariant(),
              QByteArray("\x89PNG", 4), QVariant()});
    // The second value tries to close its quote and start a statement of its own; it must come
    // back as plain text. The photo is an empty string, not NULL.
    f.insert({4, "Zo\u00eb \u65e5\u672c \U0001F600", "'); DROP TABLE t; --", 42.0, 1e9, 1, "", "x"});
    // "GO" alone on a line ends a batch in SQL Server's tools, and a backslash before a line break
    // joins lines there, so neither may reach the script as a raw line.
    f.insert({5, "", "GO\n\\\nX", QVariant(), 12.6, 0, QVariant(), "\x1a\t"});
}

// One value as read from SQLite. A default Cell is NULL, and NULL differs from an empty text by
// its type although both have no bytes.
struct Cell {
    int type = SQLITE_NULL;
    QByteArray bytes;
    bool operator==(const Cell& o) const { return type == o.type && bytes == o.bytes; }
};

// GoogleTest calls this when a comparison fails; in hex, NULs and control characters can be seen
// in the message.
void PrintTo(const Cell& c, std::ostream* os)
{
    *os << "(" << c.type << ") " << c.bytes.toHex().toStdString();
}

// Every row of the table in id order; values as their storage class (numbers as text).
std::vector<std::vector<Cell>> readAll(sqlite3* db, const QString& table)
{
    std::vector<std::vector<Cell>> rows;
    sqlite3_stmt* stmt = nullptr;
    // The table's name holds quotes itself, so it has to be quoted. Sorting by the first column,
    // the id, makes equal row numbers mean the same row in both databases.
    const QByteArray sql = ("SELECT * FROM " + DBDatabase::quoteIdentifier(table) + " ORDER BY 1").toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // A statement that failed to prepare stays null; the failure is already reported, and the
    // function then returns no rows.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            Cell c;
            c.type = sqlite3_column_type(stmt, i);
            if (c.type == SQLITE_BLOB) {
                c.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
            } else if (c.type != SQLITE_NULL) {
                // The length comes from SQLite and not from a search for the final NUL, so a text
                // with a NUL inside is kept whole.
                c.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
                c.type = SQLITE_TEXT;  // '1' into a TEXT key stays text: compare the text
            }
            row.push_back(c);
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

TEST(SQLDump, ScriptsSQLiteReadsGiveBackEveryRow)
{
    ExportFixture f;
    fillOddTable(f);
    // The reference is read with the same function as the copy, so both sides are turned into
    // cells in the same way.
    const auto source = readAll(f.db->handle(), f.table);
    ASSERT_EQ(source.size(), 5u);

    // SQLite must be able to read the script of either target, so both are loaded into it.
    for (const char* target : {"SQLite", "Another System"}) {
        SCOPED_TRACE(target);
        const QByteArray script = DVSQLImporterExporter::exportTable(f.table, f.db.get(), sqlOptions(target));
        ASSERT_FALSE(script.isEmpty());
        // sqlite3_exec takes a C string, so a raw NUL in a value would end the script there and
        // lose the rest.
        EXPECT_FALSE(script.contains('\0'));
        // One line per INSERT, whatever the values hold.
        const QList<QByteArray> lines = script.split('\n');
        // Five rows must give five such lines. The check after it finds a raw line break inside a
        // value, since the rest of that value would start a line that is no statement.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("INSERT INTO"); }), 5);
        for (const QByteArray& l : lines)
            EXPECT_TRUE(l.isEmpty() || l.startsWith("INSERT INTO") || l.startsWith("CREATE TABLE")) << l.constData();

        sqlite3* copy = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &copy), SQLITE_OK);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(copy, script.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        const auto loaded = readAll(copy, f.table);
        sqlite3_close(copy);

        // The loops below use the same row index on both sides, so a differing row count has to
        // stop the test here.
        ASSERT_EQ(loaded.size(), source.size());
        for (size_t r = 0; r < source.size(); ++r) {
            for (size_t c = 0; c < source[r].size(); ++c) {
                Cell want = source[r][c];
                // For row 3, -86400.4 + 978307200 is 978220799.6 and the dump holds 978220800; for
                // row 5, 12.6 gives 978307213.
                if (c == 4 && want.type != SQLITE_NULL)  // Born: seconds since 1970, to the nearest second
                    want.bytes = QByteArray::number(std::llround(want.bytes.toDouble() + k2001));
                // The image data itself is not dumped. The empty string in row 4 comes back as
                // NULL, and a NULL stays NULL.
                if (c == 6 && want.type != SQLITE_NULL)  // Photo: the placeholder, when there is an image
                    want = want.bytes.isEmpty() ? Cell{} : Cell{SQLITE_TEXT, "<image>"};
                EXPECT_EQ(loaded[r][c], want) << "row " << r + 1 << " column " << c;
            }
        }
    }
}

// SQLite's own text of a REAL keeps 15 digits; every number must read back as the same double.
TEST(SQLDump, NumbersReadBackAsTheSameDouble)
{
    // The first value needs 17 digits to come back the same. DBL_MAX cut to 15 digits would be
    // 1.79769313486232e308, which is beyond the largest double and would be read as infinity.
    const double numbers[] = {123456789012345.67, 9007199254740993.0, DBL_MAX, -DBL_MAX, 0.1, 2.5, -2.5e-300, 1e21, 34.0};
    ExportFixture f;
    f.addTable("N", {{"Amount", "Number"}, {"When", "Date"}});
    int id = 0;
    // Dividing by a million gives the date column values of its own, many of them with a fraction.
    for (const double n : numbers)
        f.insert({++id, n, n / 1e6});

    // The SQL dump, loaded by SQLite.
    for (const char* target : {"SQLite", "Another System"}) {
        SCOPED_TRACE(target);
        const QByteArray script = DVSQLImporterExporter::exportTable("N", f.db.get(), sqlOptions(target));
        sqlite3* copy = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &copy), SQLITE_OK);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(copy, script.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(copy, "SELECT Amount FROM N ORDER BY id", -1, &stmt, nullptr), SQLITE_OK);
        for (const double n : numbers) {
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            // Compared for exact equality on purpose: a tolerance would hide the lost digits this
            // test is about.
            EXPECT_EQ(sqlite3_column_double(stmt, 0), n) << script.constData();
        }
        sqlite3_finalize(stmt);
        sqlite3_close(copy);
    }

    // The delimited text: the number column and the date's stored seconds.
    const QList<QStringList> records =
        DVCSVParser::parseAll(QString::fromUtf8(DVCSVImporterExporter::exportTable("N", f.db.get())));
    // One record per number means that the export, called without options, writes no header line.
    ASSERT_EQ(records.size(), qsizetype(std::size(numbers)));
    for (qsizetype r = 0; r < records.size(); ++r) {
        EXPECT_EQ(records[r].value(1).toDouble(), numbers[r]) << records[r].join(',').toStdString();
        // In delimited text the date is the stored number as it is, without the shift to 1970 that
        // the SQL dump makes.
        EXPECT_EQ(records[r].value(2).toDouble(), numbers[r] / 1e6) << records[r].join(',').toStdString();
    }
}

TEST(SQLDump, StatementsOfEachDialect)
{
    ExportFixture f;
    f.addTable("Pets", {{"Name", "Text"}, {"Photo", "Image"}, {"Kind", "Text"}});
    f.insert({1, "Rex", "aGk=", "dog"});
    f.insert({2, "Tom", "aGk=", "cat"});

    struct Case {
        // The script has to begin with create followed directly by firstInsert, so whatever a
        // dialect puts between the two statements belongs at the end of create.
        const char* target;
        const char* create;
        const char* firstInsert;
    } cases[] = {
        {"MySQL", "CREATE TABLE IF NOT EXISTS `Pets` (`id` INTEGER PRIMARY KEY auto_increment, `Name` TEXT, `Photo` TEXT, `Kind` TEXT);\n\n",
         "INSERT INTO `Pets` (`id`, `Name`, `Photo`, `Kind`) VALUES ('1', 'Rex', '<image>', 'dog');\n"},
        {"PostgreSQL", "CREATE TABLE  \"Pets\" (\"id\" SERIAL PRIMARY KEY, \"Name\" TEXT, \"Photo\" TEXT, \"Kind\" TEXT);\n\n",
         "INSERT INTO \"Pets\" (\"id\", \"Name\", \"Photo\", \"Kind\") VALUES ('1', 'Rex', '<image>', 'dog');\n"},
        {"MS SQL Server",
         "CREATE TABLE  \"Pets\" (\"id\" INTEGER PRIMARY KEY IDENTITY(1,1), \"Name\" NVARCHAR(MAX), \"Photo\" NVARCHAR(MAX), \"Kind\" NVARCHAR(MAX));\n\n"
         "\nSET IDENTITY_INSERT \"Pets\" ON;\n\n",
         "INSERT INTO \"Pets\" (\"id\", \"Name\", \"Photo\", \"Kind\") VALUES (N'1', N'Rex', N'<image>', N'dog');\n"},
        {"SQLite", "CREATE TABLE IF NOT EXISTS `Pets` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, `Photo` TEXT, `Kind` TEXT);\n\n",
         "INSERT INTO `Pets` (`id`, `Name`, `Photo`, `Kind`) VALUES ('1', 'Rex', '<image>', 'dog');\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const QByteArray script = DVSQLImporterExporter::exportTable("Pets", f.db.get(), sqlOptions(c.target));
        EXPECT_TRUE(script.startsWith(QByteArray(c.create) + c.firstInsert)) << script.constData();
        EXPECT_EQ(script.count("INSERT INTO"), 2);
        // SQL Server refuses explicit ids in an identity column until this setting is on. It is
        // needed once per table, not once per row.
        EXPECT_EQ(script.count("IDENTITY_INSERT \"Pets\" ON"), QByteArray(c.target) == "MS SQL Server" ? 1 : 0);
    }

    // PostgreSQL's key sequence continues after the largest id given.
    const QByteArray pg = DVSQLImporterExporter::exportTable("Pets", f.db.get(), sqlOptions("PostgreSQL"));
    // With ids 1 and 2 this sets the sequence to 2 as already used, and the next id is 3. In an
    // empty table MAX is NULL, so the value is 1, not yet used, and the next id is 1.
    EXPECT_TRUE(pg.endsWith("\nSELECT setval(pg_get_serial_sequence('\"Pets\"', 'id'), COALESCE(MAX(\"id\"), 1), "
                            "MAX(\"id\") IS NOT NULL) FROM \"Pets\";\n"))
        << pg.constData();

    // An empty table gives the table statement alone.
    f.exec("DELETE FROM `Pets`");
    // The whole script is compared, so an INSERT or any other trailing statement would fail.
    EXPECT_EQ(DVSQLImporterExporter::exportTable("Pets", f.db.get(), sqlOptions("SQLite")),
              QByteArray("CREATE TABLE IF NOT EXISTS `Pets` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, "
                         "`Photo` TEXT, `Kind` TEXT);\n\n"));
}

TEST(SQLDump, LiteralsOfEachDialect)
{
    // PostgreSQL gets the E prefix just where backslash escapes are used, and loses the NUL
    // because its text cannot hold one. The pieces for SQL Server start from a cast to
    // NVARCHAR(MAX), as joining shorter strings would cut the result at 4000 characters. SQLite
    // has no backslash escapes, so char() supplies the control characters.
    struct Case {
        QByteArray value;
        const char* mysql;
        const char* postgres;
        const char* mssql;
        const char* sqlite;
    } cases[] = {
        {"O'Brien", "'O''Brien'", "'O''Brien'", "N'O''Brien'", "'O''Brien'"},
        {"", "''", "''", "N''", "''"},
        // A trailing backslash must not swallow the closing quote.
        {"a\\", "'a\\\\'", "E'a\\\\'", "N'a\\'", "'a\\'"},
        {"l1\nl2\r", "'l1\\nl2\\r'", "E'l1\\nl2\\r'",
         "CAST(N'' AS NVARCHAR(MAX)) + N'l1' + NCHAR(10) + N'l2' + NCHAR(13)", "'l1'||char(10)||'l2'||char(13)"},
        // In MS SQL Server a backslash before a line break would join the two lines.
        {"x\\\n'", "'x\\\\\\n'''", "E'x\\\\\\n'''", "CAST(N'' AS NVARCHAR(MAX)) + N'x\\' + NCHAR(10) + N''''",
         "'x\\'||char(10)||''''"},
        {QByteArray("a\0b", 3), "'a\\0b'", "'ab'", "CAST(N'' AS NVARCHAR(MAX)) + N'a' + NCHAR(0) + N'b'",
         "'a'||char(0)||'b'"},
        {"\x1a", "'\\Z'", "'\x1a'", "N'\x1a'", "'\x1a'"},
        {"\xc3\xa9", "'\xc3\xa9'", "'\xc3\xa9'", "N'\xc3\xa9'", "'\xc3\xa9'"},
    };
    for (const Case& c : cases) {
        // The value is traced in hex because several of them cannot be printed.
        SCOPED_TRACE(c.value.toHex().constData());
        EXPECT_EQ(DVSQLImporterExporter::textLiteral(c.value, Dialect::MySQL), QByteArray(c.mysql));
        EXPECT_EQ(DVSQLImporterExporter::textLiteral(c.value, Dialect::PostgreSQL), QByteArray(c.postgres));
        EXPECT_EQ(DVSQLImporterExporter::textLiteral(c.value, Dialect::MSSQLServer), QByteArray(c.mssql));
        EXPECT_EQ(DVSQLImporterExporter::textLiteral(c.value, Dialect::SQLite), QByteArray(c.sqlite));
    }

    const QString name = "a`b\"c";
    // Just the quote character of the dialect is doubled: the backquote in MySQL, the double quote
    // in the other two. The other character passes unchanged.
    EXPECT_EQ(DVSQLImporterExporter::identifier(name, Dialect::MySQL), QByteArray("`a``b\"c`"));
    EXPECT_EQ(DVSQLImporterExporter::identifier(name, Dialect::PostgreSQL), QByteArray("\"a`b\"\"c\""));
    EXPECT_EQ(DVSQLImporterExporter::identifier(name, Dialect::MSSQLServer), QByteArray("\"a`b\"\"c\""));

    const QByteArray bytes("\x00\xff", 2);
    EXPECT_EQ(DVSQLImporterExporter::binaryLiteral(bytes, Dialect::MySQL), QByteArray("X'00ff'"));
    EXPECT_EQ(DVSQLImporterExporter::binaryLiteral(bytes, Dialect::PostgreSQL), QByteArray("decode('00ff', 'hex')"));
    EXPECT_EQ(DVSQLImporterExporter::binaryLiteral(bytes, Dialect::MSSQLServer), QByteArray("0x00ff"));

    // Dates before 1970 too: MS SQL Server adds whole days, then the seconds of the day.
    EXPECT_EQ(DVSQLImporterExporter::dateLiteral(k2001, Dialect::SQLite), QByteArray("'978307200'"));
    // The day is rounded down, not towards zero: -1 is day -1 plus 86399 seconds, as -86400 +
    // 86399 = -1. Splitting off the days keeps both numbers small, since DATEADD takes a 32-bit
    // integer and seconds since 1970 outgrow that in 2038.
    EXPECT_EQ(DVSQLImporterExporter::dateLiteral(-1, Dialect::MSSQLServer),
              QByteArray("DATEADD(SECOND, 86399, DATEADD(DAY, -1, CAST('1970-01-01' AS DATETIME2)))"));
    EXPECT_EQ(DVSQLImporterExporter::dateLiteral(-1, Dialect::PostgreSQL),
              QByteArray("TIMESTAMP '1970-01-01 00:00:00' + INTERVAL '-1 seconds'"));
    EXPECT_EQ(DVSQLImporterExporter::dateLiteral(-1, Dialect::MySQL),
              QByteArray("TIMESTAMPADD(SECOND, -1, '1970-01-01 00:00:00')"));
}

TEST(SQLDump, ProgressCancelAndFailures)
{
    ExportFixture f;
    f.addTable("Many", {{"Name", "Text"}});
    // The query counts from 1 to 1000 and inserts all rows in one statement, with the count as the
    // id.
    f.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
           "INSERT INTO `Many` SELECT i, 'row ' || i FROM n");

    QList<QPair<qint64, qint64>> heard;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The callback hears the rows written so far and the total; its answer true lets the export go
    // on.
    KTExportResult done = DVSQLImporterExporter::exportTable("Many", f.db.get(), sqlOptions("SQLite"), &buffer,
                                                             [&](qint64 n, qint64 total) {
                                                                 heard.append({n, total});
                                                                 return true;
                                                             });
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(done.rows, 1000);
    // At least one report must come between the first and the last. It is an ASSERT because
    // first() and last() need a list that is not empty.
    ASSERT_GE(heard.size(), 3);
    EXPECT_EQ(heard.first(), qMakePair(qint64(0), qint64(1000)));
    EXPECT_EQ(heard.last(), qMakePair(qint64(1000), qint64(1000)));
    EXPECT_EQ(bytes.count("INSERT INTO"), 1000);

    // Answering no stops the export where it is.
    QBuffer second;
    second.open(QIODevice::WriteOnly);
    int calls = 0;
    // The first call answers yes (1 < 2) and the second no, so the export starts and is then
    // stopped on the way.
    const KTExportResult cancelled = DVSQLImporterExporter::exportTable(
        "Many", f.db.get(), sqlOptions("SQLite"), &second, [&](qint64, qint64) { return ++calls < 2; });
    EXPECT_EQ(cancelled.status, KTExportResult::Cancelled);
    EXPECT_LT(cancelled.rows, 1000);

    // A device that cannot be written, a table that does not exist.
    QFile readOnly(f.dir.filePath("MainDatabase"));
    // Opening for reading needs a file that exists, so this also proves that the failure below
    // comes from writing and not from a missing file.
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_EQ(DVSQLImporterExporter::exportTable("Many", f.db.get(), sqlOptions("SQLite"), &readOnly).status,
              KTExportResult::Failed);
    QBuffer third;
    third.open(QIODevice::WriteOnly);
    // The buffer can be written, which leaves the unknown table as the cause of the failure.
    const KTExportResult missing = DVSQLImporterExporter::exportTable("Nothing", f.db.get(), sqlOptions("SQLite"), &third);
    EXPECT_EQ(missing.status, KTExportResult::Failed);
    EXPECT_FALSE(missing.error.isEmpty());
}

}  // namespace
