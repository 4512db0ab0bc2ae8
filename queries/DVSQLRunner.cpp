#include "queries/DVSQLRunner.h"

#include "core/data/DBDatabase.h"

#include <QByteArray>
#include <sqlite3.h>

namespace {

bool startsWithNoCase(const char* text, const char* prefix)
{
    return text && qstrnicmp(text, prefix, qstrlen(prefix)) == 0;
}

bool isInternal(const char* table)
{
    return startsWithNoCase(table, "DV_") || startsWithNoCase(table, "sqlite_");
}

// SQLite guards its schema tables itself (and more so in defensive mode); it writes them on
// every CREATE and DROP, which the console allows.
bool isSchemaTable(const char* table)
{
    if (!table)
        return false;
    for (const char* name : {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"})
        if (qstricmp(table, name) == 0)
            return true;
    return false;
}

QString columnName(sqlite3_stmt* stmt, int i)
{
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    if (table && origin)
        return QString::fromUtf8(table) + QLatin1Char('.') + QString::fromUtf8(origin);
    return QString::fromUtf8(sqlite3_column_name(stmt, i));
}

// Defensive mode and the fence, for the length of one run.
class Fence {
public:
    explicit Fence(sqlite3* db) : db_(db)
    {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, -1, &wasDefensive_);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_set_authorizer(db_, &DVSQLRunner::authorize, nullptr);
    }
    ~Fence()
    {
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, wasDefensive_, nullptr);
    }

private:
    sqlite3* db_;
    int wasDefensive_ = 0;
};

}  // namespace

int DVSQLRunner::authorize(void*, int action, const char* a, const char* b, const char*, const char*)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return b && qstricmp(b, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return isInternal(a) && !isSchemaTable(a) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        return isInternal(a) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        return isInternal(b) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
        return a && qstricmp(a, "writable_schema") == 0 ? SQLITE_DENY : SQLITE_OK;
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

DVSQLRunner::DVSQLRunner(DBDatabase* database)
{
    setDatabase(database);
}

DVSQLRunner::~DVSQLRunner()
{
    clear();
}

void DVSQLRunner::setDatabase(DBDatabase* database)
{
    clear();
    db_ = database ? database->handle() : nullptr;
    setOpenReaderDatabase(database);
}

void DVSQLRunner::finish()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void DVSQLRunner::clear()
{
    finish();
    hasResult_ = false;
    changedData_ = false;
    columns_.clear();
    rows_.clear();
}

void DVSQLRunner::setError(int code, const QString& message)
{
    lastErrorCode_ = code;
    lastError_ = message;
}

bool DVSQLRunner::run(const QString& sql)
{
    clear();
    setError(0, QString());
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return false;
    }
    const Fence fence(db_);
    const QByteArray text = sql.toUtf8();
    const char* start = text.constData();
    const char* tail = start;
    while (tail && *tail) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, int(text.size() - (tail - start)), &stmt, &tail);
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(stmt);
            return false;
        }
        if (!stmt)
            continue;  // blanks or a comment
        if (openReaderDatabase() && DBDatabase::needsReadersReleased(sqlite3_sql(stmt)))
            openReaderDatabase()->releaseOpenReaders();
        const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
        const int columns = sqlite3_column_count(stmt);
        const bool last = !hasMoreStatements(text, int(tail - start));
        if (columns > 0 && last) {
            // The last statement with result columns: its rows are the result, read lazily.
            hasResult_ = true;
            for (int i = 0; i < columns; ++i)
                columns_ << columnName(stmt, i);
            stmt_ = stmt;
            const bool ok = step(kBatch);
            if (!readOnly && ok)
                changedData_ = true;
            return ok;
        }
        int rc2 = SQLITE_ROW;
        while (rc2 == SQLITE_ROW)
            rc2 = sqlite3_step(stmt);
        if (rc2 != SQLITE_DONE) {
            setError(sqlite3_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(stmt);
            return false;
        }
        if (!readOnly)
            changedData_ = true;
        sqlite3_finalize(stmt);
    }
    return true;
}

int DVSQLRunner::fetchMore(int n)
{
    const int before = rowCount();
    step(n);
    return rowCount() - before;
}

bool DVSQLRunner::step(int n)
{
    if (!stmt_)
        return true;
    const int columns = int(columns_.size());
    for (int i = 0; i < n; ++i) {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            QStringList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                const unsigned char* value = sqlite3_column_text(stmt_, c);
                row << (value ? QString::fromUtf8(reinterpret_cast<const char*>(value), sqlite3_column_bytes(stmt_, c))
                              : QString());
            }
            rows_ << row;
            continue;
        }
        if (rc != SQLITE_DONE)
            setError(sqlite3_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
        finish();
        return rc == SQLITE_DONE;
    }
    return true;
}

QString DVSQLRunner::value(int row, int column) const
{
    if (row < 0 || row >= rows_.size())
        return QString();
    return rows_[row].value(column);
}
