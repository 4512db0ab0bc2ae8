#include "queries/DVSQLRunner.h"

#include "core/data/KTLinkIndex.h"
#include "core/data/KTTableGate.h"

#include "core/data/DBDatabase.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <sqlite3.h>

namespace {

// What befell the file (a read the disk refused, damage, a full or read-only disk, too little
// memory) in the words the whole program tells it with; what is wrong with the statement, or a
// lock another writer holds, in SQLite's own.
QString failureWords(int code, const QString& said)
{
    switch (DBDatabase::failureOf(code, said)) {
    case DBDatabase::Failure::ReadFailed:
    case DBDatabase::Failure::Damaged:
    case DBDatabase::Failure::DiskError:
    case DBDatabase::Failure::DiskFull:
    case DBDatabase::Failure::ReadOnly:
    case DBDatabase::Failure::NoMemory:
        return DBDatabase::failureText(code, said);
    default:
        return said;
    }
}

bool startsWithNoCase(const char* text, const char* prefix)
{
    return text && qstrnicmp(text, prefix, qstrlen(prefix)) == 0;
}

bool isInternal(const char* name)
{
    return startsWithNoCase(name, "DV_") || startsWithNoCase(name, "DBL_") || startsWithNoCase(name, "sqlite_");
}

bool sameName(const char* name, const char* other)
{
    return name && other && sqlite3_stricmp(name, other) == 0;
}

// SQLite guards its schema tables itself (and more so in defensive mode); it writes them on
// every CREATE and DROP, which the console allows.
bool isSchemaTable(const char* table)
{
    for (const char* name : {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"})
        if (sameName(table, name))
            return true;
    return false;
}

QString text(const char* name)
{
    return QString::fromUtf8(name ? name : "");
}

QString internalTable(const char* name)
{
    return QStringLiteral("“%1” is one of the document's own tables: the SQL console reads it but does not change it.")
        .arg(text(name));
}

QString reservedName(const char* name)
{
    return QStringLiteral("“%1”: names beginning with DV_, DBL_ or sqlite_ are kept for the document's own tables.")
        .arg(text(name));
}

QString columnName(sqlite3_stmt* stmt, int i)
{
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    if (table && origin)
        return QString::fromUtf8(table) + QLatin1Char('.') + QString::fromUtf8(origin);
    return QString::fromUtf8(sqlite3_column_name(stmt, i));
}

// A value as the grid shows it, never longer than the cell limit.
QString cellText(sqlite3_stmt* stmt, int column, qint64* bytes)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL)
        return QString();
    // The length first: a zero-filled blob is not made real to be measured.
    const int length = sqlite3_column_bytes(stmt, column);
    if (type == SQLITE_BLOB && length > DVSQLRunner::kMaxCellBytes) {
        *bytes += 64;
        return QStringLiteral("(%1 bytes of data)").arg(length);
    }
    const auto* chars = reinterpret_cast<const char*>(type == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                                                         : sqlite3_column_text(stmt, column));
    if (!chars)
        return QStringLiteral("");
    int keep = length;
    if (keep > DVSQLRunner::kMaxCellBytes) {
        keep = DVSQLRunner::kMaxCellBytes;
        while (keep > 0 && (static_cast<unsigned char>(chars[keep]) & 0xC0) == 0x80)
            --keep;  // not in the middle of a character
    }
    *bytes += keep;
    QString value = QString::fromUtf8(chars, keep);
    if (keep < length)
        value += QStringLiteral("…");
    return value;
}

}  // namespace

bool DVSQLRunner::addsColumn(const QString& statement)
{
    // ALTER TABLE (after blanks and comments), the name (plain, quoted, or with its schema), then
    // ADD. Anything else (a comment inside, RENAME, DROP COLUMN) does not count as adding.
    static const QString name = QStringLiteral(R"((?:"(?:[^"]|"")*"|`(?:[^`]|``)*`|\[[^\]]*\]|[\w$]+))");
    static const QRegularExpression form(QStringLiteral(R"(^(?:\s|--[^\n]*\n|/\*.*?\*/)*ALTER\s+TABLE\s+%1(?:\s*\.\s*%1)?\s+ADD\b)").arg(name),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    return form.match(statement).hasMatch();
}

QString DVSQLRunner::Result::value(int row, int column) const
{
    if (row < 0 || row >= rows.size())
        return QString();
    return rows[row].value(column);
}

int DVSQLRunner::authorize(void* context, int action, const char* a, const char* b, const char* dbName,
                           const char* trigger)
{
    auto* self = static_cast<DVSQLRunner*>(context);
    auto deny = [self](const QString& why) {
        if (self && self->denial_.isEmpty())
            self->denial_ = why;
        return SQLITE_DENY;
    };
    // The rights of the login come first: this authorizer takes the place of the gate that
    // every connection on the document's database has.
    if (self && self->gate_) {
        KTTableGate::clearLastRefusal();
        if (KTTableGate::authorize(self->gate_, action, a, b, dbName, trigger) != SQLITE_OK) {
            const std::optional<KTTableGate::Refusal> refusal = KTTableGate::lastRefusal();
            return deny(refusal && !refusal->table.isEmpty()
                            ? QStringLiteral("Not allowed: your login may not %1 the table \u201c%2\u201d.")
                                  .arg(KTTableGate::verb(refusal->right), refusal->table)
                            : QStringLiteral("Not allowed: only an administrator of the document may do this."));
        }
    }
    if (self && self->ownStatement_)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return deny(QStringLiteral("The SQL console works on the document's database only: it does not attach or "
                                   "detach other databases."));
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return deny(QStringLiteral("The SQL console does not make triggers."));
    case SQLITE_FUNCTION:
        // fts3_tokenizer() with two arguments takes a blob as the address of code to run.
        if (sameName(b, "load_extension") || sameName(b, "fts3_tokenizer"))
            return deny(QStringLiteral("%1() is not available in the SQL console.").arg(text(b)));
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (!isInternal(a) || isSchemaTable(a))
            return SQLITE_OK;
        // The link index kept by its own triggers as the console changes the lists.
        if (trigger && KTLinkIndex::isOwnTrigger(text(trigger)) && sameName(a, KTLinkIndex::kEntriesTable.toUtf8().constData()))
            return SQLITE_OK;
        // Dropping a table empties it, and SQLite forgets its AUTOINCREMENT counter; dropping
        // a view (even one named like ours) is allowed too.
        if (action == SQLITE_DELETE && self && !self->dropping_.isEmpty()
            && (sameName(a, "sqlite_sequence") || sameName(a, self->dropping_.toUtf8().constData())))
            return SQLITE_OK;
        // A rename moves the counter; whether the ALTER TABLE may run is decided once prepared.
        if (action == SQLITE_UPDATE && self && !self->altering_.isEmpty() && sameName(a, "sqlite_sequence"))
            return SQLITE_OK;
        return deny(internalTable(a));
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
        return isInternal(a) ? deny(reservedName(a)) : SQLITE_OK;
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_VTABLE:
        if (isInternal(a))
            return deny(reservedName(a));
        if (self && (action != SQLITE_CREATE_VTABLE || sameName(dbName, "temp")))
            self->temporary_ = text(a);
        return SQLITE_OK;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VTABLE:
        if (isInternal(a))
            return deny(internalTable(a));
        [[fallthrough]];
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        if (self)
            self->dropping_ = text(a);
        return SQLITE_OK;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
        if (isInternal(a))
            return deny(reservedName(a));
        return isInternal(b) ? deny(internalTable(b)) : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        // (A temporary table renamed could take a name of the document.)
        if (sameName(a, "temp"))
            return deny(QStringLiteral("The SQL console does not alter temporary tables."));
        if (isInternal(b))
            return deny(internalTable(b));
        if (self)
            self->altering_ = text(b);
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        if (sameName(a, "writable_schema"))
            return deny(QStringLiteral("The SQL console does not write the schema directly."));
        // An exclusive lock kept by the console would shut the document out of its own file.
        if (sameName(a, "locking_mode"))
            return deny(QStringLiteral("The SQL console does not change how the database file is locked."));
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

bool DVSQLRunner::hasMoreStatements(const QByteArray& text, int at)
{
    const int n = int(text.size());
    int i = at;
    while (i < n) {
        const char c = text[i];
        if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int end = int(text.indexOf("*/", i + 2));
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            return true;
        }
    }
    return false;
}

DVSQLRunner::DVSQLRunner(const QString& databasePath) : path_(databasePath) {}

DVSQLRunner::~DVSQLRunner()
{
    sqlite3_close_v2(db_);
}

int DVSQLRunner::progress(void* context)
{
    auto* self = static_cast<DVSQLRunner*>(context);
    // The runner's own statements (the table list, the rollback of a transaction left open) run
    // to their end even after a stop: what they answer decides what the document is told.
    if (self->ownStatement_)
        return 0;
    if (self->stop_.load()) {
        self->stoppedByUser_ = true;
        return 1;
    }
    if (sqlite3_memory_used() - self->memoryAtStart_ > kMaxStatementMemory) {
        self->outOfMemory_ = true;
        return 1;
    }
    return 0;
}

int DVSQLRunner::busy(void* context, int tries)
{
    // The document's own connection may be writing: wait for it, but not past a stop.
    constexpr int kWaitMs = 10;
    constexpr int kMaxWaitMs = 5000;
    auto* self = static_cast<DVSQLRunner*>(context);
    if (self->stop_.load() || tries * kWaitMs >= kMaxWaitMs)
        return 0;
    QThread::msleep(kWaitMs);
    return 1;
}

bool DVSQLRunner::open(Result* result)
{
    if (db_)
        return true;
    sqlite3* db = nullptr;
    const int rc = DBDatabase::openConnection(path_, SQLITE_OPEN_READWRITE, &db);
    if (rc != SQLITE_OK) {
        result->errorCode = rc;
        result->error = failureWords(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    db_ = db;
    gate_ = KTTableGate::find(path_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_set_authorizer(db_, &DVSQLRunner::authorize, this);
    sqlite3_progress_handler(db_, kProgressOps, &DVSQLRunner::progress, this);
    sqlite3_busy_handler(db_, &DVSQLRunner::busy, this);
    sqlite3_commit_hook(db_, &DVSQLRunner::committing, this);
    return true;
}

int DVSQLRunner::committing(void* self)
{
    // Only a commit that writes the document's own database changes the document: one of
    // temporary tables alone (the connection's own) leaves it as it was.
    auto* runner = static_cast<DVSQLRunner*>(self);
    if (sqlite3_txn_state(runner->db_, "main") == SQLITE_TXN_WRITE)
        runner->committing_ = true;
    return 0;
}

void DVSQLRunner::fail(Result* result)
{
    if (stoppedByUser_) {
        result->stopped = true;
        result->errorCode = SQLITE_INTERRUPT;
        result->error = QStringLiteral("The statement was stopped.");
    } else if (outOfMemory_) {
        result->errorCode = SQLITE_NOMEM;
        result->error = QStringLiteral("The statement was stopped: it needed more than %1 MB of memory.")
                            .arg(kMaxStatementMemory / (1024 * 1024));
    } else {
        result->errorCode = sqlite3_extended_errcode(db_);
        result->error = failureWords(result->errorCode, QString::fromUtf8(sqlite3_errmsg(db_)));
    }
}

sqlite3_stmt* DVSQLRunner::prepare(const char* from, int bytes, const char** tail, Result* result)
{
    denial_.clear();
    dropping_.clear();
    temporary_.clear();
    altering_.clear();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, from, bytes, &stmt, tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(result);
        if (!denial_.isEmpty())
            result->error = denial_;  // SQLite's own words are "not authorized"
        if (result->errorCode == 0)
            result->errorCode = rc;
        return nullptr;
    }
    if (stmt && !altering_.isEmpty() && !addsColumn(QString::fromUtf8(sqlite3_sql(stmt)))) {
        // A design names the table and its fields: renamed or removed here, it would lose them.
        sqlite3_finalize(stmt);
        result->errorCode = SQLITE_AUTH;
        result->error = QStringLiteral("The SQL console only adds columns with ALTER TABLE: rename tables and rename "
                                       "or remove fields in the table designer, where the table's design follows.");
        return nullptr;
    }
    if (stmt && !temporary_.isEmpty() && isDocumentName(temporary_)) {
        // The name would stand for the temporary object in every statement of this connection.
        sqlite3_finalize(stmt);
        result->errorCode = SQLITE_AUTH;
        result->error = QStringLiteral("“%1” is the name of a table or view of the document: a temporary object may "
                                       "not take it.")
                            .arg(temporary_);
        return nullptr;
    }
    return stmt;
}

bool DVSQLRunner::isDocumentName(const QString& name)
{
    ownStatement_ = true;
    const auto fenceBack = qScopeGuard([this] { ownStatement_ = false; });
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM main.sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 "
                                "COLLATE NOCASE",
                           -1, &stmt, nullptr)
        == SQLITE_OK) {
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return found;
}

std::optional<QStringList> DVSQLRunner::tableNames()
{
    ownStatement_ = true;
    const auto fenceBack = qScopeGuard([this] { ownStatement_ = false; });
    QStringList names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM main.sqlite_schema WHERE type = 'table'", -1, &stmt, nullptr)
        != SQLITE_OK)
        return std::nullopt;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    // A list read only in part would make every table it missed look dropped.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return names;
}

void DVSQLRunner::readRows(sqlite3_stmt* stmt, Result* result)
{
    const int columns = int(result->columns.size());
    qint64 kept = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW) {
            fail(result);
            return;
        }
        if (result->rows.size() >= kMaxRows || kept >= kMaxKeptBytes) {
            result->moreRows = true;
            result->note = QStringLiteral("Only the first %1 rows of the result are shown.").arg(result->rows.size());
            return;
        }
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << cellText(stmt, c, &kept);
        result->rows << row;
    }
}

DVSQLRunner::Result DVSQLRunner::run(const QString& sql, bool confirmed)
{
    Result result;
    if (!open(&result))
        return result;
    stoppedByUser_ = false;
    outOfMemory_ = false;
    memoryAtStart_ = sqlite3_memory_used();
    const QByteArray utf8 = sql.toUtf8();

    if (!confirmed && writesData(utf8)) {
        result.needsConfirmation = true;
        return result;
    }
    const std::optional<QStringList> before = tableNames();
    runStatements(utf8, &result);
    if (!sqlite3_get_autocommit(db_)) {
        ownStatement_ = true;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        ownStatement_ = false;
        result.note += QStringLiteral(" The text left a transaction open: it was rolled back.");
        result.note = result.note.trimmed();
    }
    const std::optional<QStringList> after = tableNames();
    if (before && after)
        for (const QString& name : *before)
            if (!after->contains(name, Qt::CaseInsensitive))
                result.droppedTables << name;
    return result;
}

bool DVSQLRunner::writesData(const QByteArray& utf8)
{
    // Every statement before the first that writes is read-only: the schema they are prepared
    // against is the one they would run against.
    const char* start = utf8.constData();
    for (const char* tail = start; tail && *tail;) {
        Result probe;
        const char* from = tail;
        sqlite3_stmt* stmt = prepare(from, int(utf8.size() - (from - start)), &tail, &probe);
        if (probe.errorCode != 0)
            return false;  // the failure shows when the text runs
        if (tail <= from) {
            sqlite3_finalize(stmt);
            return false;
        }
        if (!stmt)
            continue;  // blanks or a comment
        const bool writes = !sqlite3_stmt_readonly(stmt);
        sqlite3_finalize(stmt);
        if (writes)
            return true;
    }
    return false;
}

void DVSQLRunner::runStatements(const QByteArray& utf8, Result* result)
{
    const char* start = utf8.constData();
    for (const char* tail = start; tail && *tail;) {
        if (stop_.load()) {
            stoppedByUser_ = true;
            fail(result);
            return;
        }
        const char* from = tail;
        sqlite3_stmt* stmt = prepare(from, int(utf8.size() - (from - start)), &tail, result);
        if (result->errorCode != 0)
            return;
        if (tail <= from) {
            sqlite3_finalize(stmt);
            return;
        }
        if (!stmt)
            continue;  // blanks or a comment
        committing_ = false;
        const int columns = sqlite3_column_count(stmt);
        if (columns > 0 && !hasMoreStatements(utf8, int(tail - start))) {
            // The last statement with result columns: its rows are the result.
            result->hasResult = true;
            for (int i = 0; i < columns; ++i)
                result->columns << columnName(stmt, i);
            readRows(stmt, result);
        } else {
            int rc = SQLITE_ROW;
            while (rc == SQLITE_ROW)
                rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE)
                fail(result);
        }
        // What the statement wrote landed when a commit began in it (by itself, or its COMMIT)
        // and the statement ended without an error: a transaction left open is rolled back at
        // the run's end, and a commit that fails takes its writes back.
        const int ended = sqlite3_finalize(stmt);
        if (committing_ && result->errorCode == 0 && ended == SQLITE_OK)
            result->changedData = true;
        committing_ = false;
        if (result->errorCode != 0)
            return;
    }
}
