// The SQL dump read by real databases: the sqlite3 program, a PostgreSQL server and a MariaDB
// server, each started in a temporary folder on a private port of 127.0.0.1 and stopped at the
// end. Every row comes back: texts byte for byte, numbers as the same double, dates to the second.
// A test skips, saying why, only where its server cannot be started on this machine.
#include "exchange/DVSQLImporterExporter.h"
#include "exchange/tests/RealReaderSupport.h"
#include "exchange/tests/TableExportTestSupport.h"
#include "platform/testing/KTTestWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <cfloat>
#include <cmath>

namespace {

constexpr qint64 k2001 = 978307200;

// One table with a value of each kind, its corners included.
void fillPeople(ExportFixture& f)
{
    f.addTable("People", {{"Name", "Text"},
                          {"Amount", "Number"},
                          {"Born", "Date"},
                          {"Member", "Yes/No"},
                          {"Tags", "List"},
                          {"Photo", "Image"}});
    f.insert({1, "O'Brien \\ \"q\" `b` ;", 123456789012345.67, -1e9 - 0.4, 1, "a, b", "aGk="});
    f.insert({2, "two\nlines\r\n\ttab\\", DBL_MAX, 0.0, 0, "", QVariant()});
    f.insert({3, QString::fromUtf8("Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"), 0.1, 1e9 + 0.5, QVariant(),
              QVariant(), QVariant()});
    f.insert({4, QVariant(), -2.5e-300, QVariant(), 1, "x", ""});
    f.insert({5, "", 9007199254740993.0, 4102444800.0, 0, "GO\n", QVariant()});
    f.insert({6, "'); DROP TABLE People; --", -DBL_MAX, -86400.0, 1, QVariant(), "aGk="});
}

// What a database must hold after the dump, one line per row: id, the name's UTF-8 in hex, the
// amount, the birth date as seconds since 1970, yes/no as 1 or 0, the tags in hex, the photo
// placeholder; NULL for no value. Numbers are compared as doubles (see sameRows).
QStringList expectedRows(ExportFixture& f)
{
    QStringList rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(f.db->handle(), "SELECT id, Name, Amount, Born, Member, Tags, Photo FROM People ORDER BY id", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        auto isNull = [&](int i) { return sqlite3_column_type(stmt, i) == SQLITE_NULL; };
        auto hex = [&](int i) {
            return isNull(i) ? QStringLiteral("NULL")
                             : QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                              sqlite3_column_bytes(stmt, i))
                                                       .toHex());
        };
        cells << QString::number(sqlite3_column_int64(stmt, 0)) << hex(1);
        cells << (isNull(2) ? QStringLiteral("NULL") : QString::number(sqlite3_column_double(stmt, 2), 'g', 17));
        cells << (isNull(3) ? QStringLiteral("NULL")
                            : QString::number(std::llround(sqlite3_column_double(stmt, 3) + double(k2001))));
        cells << (isNull(4) ? QStringLiteral("NULL") : QString::number(sqlite3_column_int64(stmt, 4)));
        cells << hex(5);
        const bool photo = !isNull(6) && sqlite3_column_bytes(stmt, 6) > 0;
        cells << (photo ? QStringLiteral("<image>") : QStringLiteral("NULL"));
        rows << cells.join('|');
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Rows as a database printed them ("|" between cells) against the expected ones: the amount
// column is read as a double, hex in either letter case.
void expectSameRows(const QByteArray& printed, const QStringList& expected)
{
    const QStringList lines = QString::fromUtf8(printed).trimmed().split('\n');
    ASSERT_EQ(lines.size(), expected.size()) << printed.toStdString();
    for (int r = 0; r < expected.size(); ++r) {
        const QStringList got = lines[r].trimmed().split('|');
        const QStringList want = expected[r].split('|');
        ASSERT_EQ(got.size(), want.size()) << lines[r].toStdString();
        for (int c = 0; c < want.size(); ++c) {
            if (c == 2 && want[c] != QLatin1String("NULL")) {
                EXPECT_EQ(got[c].toDouble(), want[c].toDouble()) << "row " << r + 1 << ": " << got[c].toStdString();
                continue;
            }
            EXPECT_EQ(got[c].toLower(), want[c].toLower()) << "row " << r + 1 << " column " << c;
        }
    }
}

QByteArray dump(ExportFixture& f, const char* target)
{
    return DVSQLImporterExporter::exportTable("People", f.db.get(), KTDict{{"KT_SQL_Target", QString::fromLatin1(target)}});
}

TEST(SQLServers, TheSqlite3ProgramLoadsTheDump)
{
    const QString program = findProgram("sqlite3");
    if (program.isEmpty())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    ExportFixture f;
    fillPeople(f);
    const QStringList expected = expectedRows(f);
    const QString database = f.dir.filePath("copy.sqlite");
    const ProgramRun load = runProgram(program, {"-bail", database}, dump(f, "SQLite"));
    ASSERT_TRUE(load.ok()) << load.message();
    // Read back through the library: the program prints a REAL with fewer digits than it holds.
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.toUtf8().constData(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(copy,
                                 "SELECT id, CASE WHEN Name IS NULL THEN 'NULL' ELSE hex(Name) END, Amount, "
                                 "ifnull(Born, 'NULL'), ifnull(Member, 'NULL'), "
                                 "CASE WHEN Tags IS NULL THEN 'NULL' ELSE hex(Tags) END, ifnull(Photo, 'NULL') "
                                 "FROM People ORDER BY id",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    QByteArray printed;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < 7; ++i) {
            if (i == 2)
                cells << (sqlite3_column_type(stmt, i) == SQLITE_NULL ? QStringLiteral("NULL")
                                                                       : QString::number(sqlite3_column_double(stmt, i), 'g', 17));
            else
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        }
        printed += cells.join('|').toUtf8() + '\n';
    }
    sqlite3_finalize(stmt);
    sqlite3_close(copy);
    expectSameRows(printed, expected);
}

// A PostgreSQL server of its own, in a temporary folder, for the length of one test.
class PostgresServer {
public:
    PostgresServer()
    {
        const QStringList folders = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        QStringList bins;
        for (const QString& version : folders)
            bins << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        initdb_ = findProgram("initdb", bins);
        pgctl_ = findProgram("pg_ctl", bins);
        psql_ = findProgram("psql", bins);
        if (initdb_.isEmpty() || pgctl_.isEmpty() || psql_.isEmpty()) {
            why_ = "PostgreSQL (initdb, pg_ctl, psql) is not installed";
            return;
        }
        if (!dir_.isValid() || !giveToServiceUser(dir_.path())) {
            why_ = "no folder for the server";
            return;
        }
        data_ = dir_.filePath("data");
        const ProgramRun init = runAsServiceUser(initdb_, {"-D", data_, "-A", "trust", "-U", "kelto", "-E", "UTF8",
                                                           "--locale=C", "--no-sync"});
        if (!init.ok()) {
            why_ = "initdb failed: " + init.message();
            return;
        }
        port_ = freeLocalPort();
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(dir_.path());
        const ProgramRun start = runAsServiceUser(pgctl_, {"-D", data_, "-l", dir_.filePath("log"), "-o", options, "-w", "-t",
                                                           waitSeconds(), "start"});
        if (!start.ok()) {
            QFile log(dir_.filePath("log"));
            log.open(QIODevice::ReadOnly);
            why_ = "the server did not start: " + start.message() + log.readAll().toStdString();
            return;
        }
        running_ = true;
    }
    ~PostgresServer()
    {
        if (running_)
            runAsServiceUser(pgctl_, {"-D", data_, "-m", "immediate", "-w", "-t", waitSeconds(), "stop"});
    }

    bool running() const { return running_; }
    std::string why() const { return why_; }
    ProgramRun psql(const QStringList& arguments, const QByteArray& input = {})
    {
        return runProgram(psql_, QStringList{"-h", "127.0.0.1", "-p", QString::number(port_), "-U", "kelto", "-d",
                                             "postgres", "-X", "-q", "-v", "ON_ERROR_STOP=1"} + arguments,
                          input);
    }

private:
    // pg_ctl waits for the server for as long as the tests' waits do (its own default is a minute).
    static QString waitSeconds() { return QString::number(KTTestWait::guardMs() / 1000); }

    QTemporaryDir dir_;
    QString initdb_, pgctl_, psql_, data_;
    quint16 port_ = 0;
    bool running_ = false;
    std::string why_;
};

TEST(SQLServers, PostgreSQLLoadsTheDump)
{
    PostgresServer server;
    if (!server.running())
        GTEST_SKIP() << "PostgreSQL cannot start here: " << server.why();
    ExportFixture f;
    fillPeople(f);
    const ProgramRun load = server.psql({"-f", "-"}, dump(f, "PostgreSQL"));
    ASSERT_TRUE(load.ok()) << load.message();
    const ProgramRun rows = server.psql(
        {"-A", "-t", "-F", "|", "-c",
         "SELECT id, coalesce(encode(convert_to(\"Name\", 'UTF8'), 'hex'), 'NULL'), coalesce(\"Amount\"::text, 'NULL'), "
         "coalesce(extract(epoch FROM \"Born\")::bigint::text, 'NULL'), coalesce(\"Member\"::int::text, 'NULL'), "
         "coalesce(encode(convert_to(\"Tags\", 'UTF8'), 'hex'), 'NULL'), coalesce(\"Photo\", 'NULL') "
         "FROM \"People\" ORDER BY id"});
    ASSERT_TRUE(rows.ok()) << rows.message();
    expectSameRows(rows.out, expectedRows(f));
    // The key's sequence goes on after the rows' ids.
    const ProgramRun next = server.psql({"-A", "-t", "-c", "INSERT INTO \"People\" (\"Name\") VALUES ('new') RETURNING id"});
    ASSERT_TRUE(next.ok()) << next.message();
    EXPECT_EQ(next.out.trimmed(), "7");

    // Why the dump does not write the plainer forms: a date as its quoted seconds is refused
    // as a TIMESTAMP, and REAL keeps six digits.
    EXPECT_FALSE(server.psql({"-c", "SELECT '978307200'::timestamp"}).ok());
    const ProgramRun real = server.psql({"-A", "-t", "-c", "SELECT '123456789012345.67'::real = '123456789012345.67'::float8"});
    EXPECT_EQ(real.out.trimmed(), "f") << real.message();
}

// A MariaDB server of its own, in a temporary folder, on a private port and socket.
class MariaDBServer {
public:
    MariaDBServer()
    {
        const QString install = findProgram("mariadb-install-db");
        const QString server = findProgram("mariadbd", {"/usr/sbin"});
        client_ = findProgram("mariadb");
        admin_ = findProgram("mariadb-admin");
        if (install.isEmpty() || server.isEmpty() || client_.isEmpty() || admin_.isEmpty()) {
            why_ = "MariaDB (mariadb-install-db, mariadbd, mariadb, mariadb-admin) is not installed";
            return;
        }
        if (!dir_.isValid() || !giveToServiceUser(dir_.path())) {
            why_ = "no folder for the server";
            return;
        }
        socket_ = dir_.filePath("sock");
        const QString data = dir_.filePath("data");
        const ProgramRun init = runAsServiceUser(install, {"--no-defaults", "--datadir=" + data, "--skip-test-db",
                                                           "--auth-root-authentication-method=normal"});
        if (!init.ok()) {
            why_ = "mariadb-install-db failed: " + init.message();
            return;
        }
        const QStringList command = asServiceUser(
            server, {"--no-defaults", "--datadir=" + data, "--socket=" + socket_, "--port=" + QString::number(freeLocalPort()),
                     "--bind-address=127.0.0.1", "--pid-file=" + dir_.filePath("pid"), "--log-error=" + dir_.filePath("err"),
                     "--skip-grant-tables", "--skip-log-bin", "--innodb-buffer-pool-size=16M", "--innodb-log-file-size=8M",
                     "--character-set-server=utf8mb4"});
        process_.start(command.first(), command.mid(1));
        if (!process_.waitForStarted(-1)) {
            why_ = "mariadbd did not start";
            return;
        }
        // Asked until it answers, for as long as it runs (within the far guard of the tests' waits).
        QElapsedTimer waited;
        waited.start();
        while (process_.state() == QProcess::Running && waited.elapsed() < KTTestWait::guardMs()) {
            if (runProgram(admin_, {"--no-defaults", "--socket=" + socket_, "-u", "root", "ping"}).ok()) {
                running_ = true;
                return;
            }
            process_.waitForFinished(100);  // a pause between two questions, cut short if it ends
        }
        QFile log(dir_.filePath("err"));
        log.open(QIODevice::ReadOnly);
        why_ = "mariadbd did not answer: " + log.readAll().right(2000).toStdString();
        stop();
    }
    ~MariaDBServer() { stop(); }

    bool running() const { return running_; }
    std::string why() const { return why_; }
    ProgramRun client(const QStringList& arguments, const QByteArray& input = {})
    {
        return runProgram(client_, QStringList{"--no-defaults", "--socket=" + socket_, "-u", "root",
                                               "--default-character-set=utf8mb4"} + arguments,
                          input);
    }

private:
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // A server that answered is asked to end, and ends; any other is killed.
        if (!running_ || !runProgram(admin_, {"--no-defaults", "--socket=" + socket_, "-u", "root", "shutdown"}).ok())
            process_.kill();
        process_.waitForFinished(-1);
        running_ = false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    QString client_, admin_, socket_;
    bool running_ = false;
    std::string why_;
};

TEST(SQLServers, MariaDBLoadsTheDump)
{
    MariaDBServer server;
    if (!server.running())
        GTEST_SKIP() << "MariaDB cannot start here: " << server.why();
    ExportFixture f;
    fillPeople(f);
    ASSERT_TRUE(server.client({"-e", "CREATE DATABASE kelto CHARACTER SET utf8mb4"}).ok());
    const ProgramRun load = server.client({"kelto"}, dump(f, "MySQL"));
    ASSERT_TRUE(load.ok()) << load.message();
    const ProgramRun rows = server.client(
        {"kelto", "-N", "-B", "-e",
         "SELECT CONCAT_WS('|', id, IFNULL(HEX(`Name`), 'NULL'), IFNULL(`Amount`, 'NULL'), "
         "IFNULL(TIMESTAMPDIFF(SECOND, '1970-01-01 00:00:00', `Born`), 'NULL'), IFNULL(`Member`, 'NULL'), "
         "IFNULL(HEX(`Tags`), 'NULL'), IFNULL(`Photo`, 'NULL')) FROM `People` ORDER BY id"});
    ASSERT_TRUE(rows.ok()) << rows.message();
    expectSameRows(rows.out, expectedRows(f));

    // Why the dump does not write the plainer forms: a date as its quoted seconds is refused,
    // and a TIMESTAMP column holds nothing before 1970.
    EXPECT_FALSE(server.client({"kelto", "-e", "CREATE TABLE d1 (d TIMESTAMP NULL); INSERT INTO d1 VALUES ('978307200')"}).ok());
    EXPECT_FALSE(server.client({"kelto", "-e", "CREATE TABLE d2 (d TIMESTAMP NULL); "
                                               "INSERT INTO d2 VALUES (TIMESTAMPADD(SECOND, -86400, '1970-01-01 00:00:00'))"})
                     .ok());
}

}  // namespace
