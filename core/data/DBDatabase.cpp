#include "core/data/DBDatabase.h"

#include "platform/KTNotificationCenter.h"

#include <QDir>
#include <sqlite3.h>

namespace {

bool beginsWithWord(const QString& text, QLatin1StringView word)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return QStringView(text).mid(i).startsWith(word, Qt::CaseInsensitive);
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    }
}

QString columnName(sqlite3_stmt* stmt, int i)
{
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    if (table && origin)
        return QString::fromUtf8(table) + QLatin1Char('.') + QString::fromUtf8(origin);
    return QString::fromUtf8(sqlite3_column_name(stmt, i));
}

}  // namespace

const QStringList& DBDatabase::datatypes()
{
    static const QStringList names{QStringLiteral("TEXT"),    QStringLiteral("INTEGER"),
                                   QStringLiteral("REAL"),    QStringLiteral("NUMERIC"),
                                   QStringLiteral("BLOB"),    QStringLiteral("DATETIME")};
    return names;
}

DBDatabase::DBDatabase(const QString& path)
{
    if (path == QLatin1String("~"))
        path_ = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path_ = QDir::homePath() + path.mid(1);
    else
        path_ = path;
}

DBDatabase::~DBDatabase()
{
    close();
}

bool DBDatabase::open()
{
    if (db_)
        return true;
    const QByteArray file = path_.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"));
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, 2000);
    clearError();

    DBCursorRef tables = executeQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"));
    if (tables && tables->rowAtIndex(0).stringAt(0) == QLatin1String("0")) {
        executeQuery(QStringLiteral("CREATE TABLE DBL_SchemaTable (DBL_TableIdentifier TEXT, "
                                    "DBL_ColumnIdentifier TEXT, DBL_DatatypeIdentifier TEXT)"));
    }
    return lastSucceeded();
}

void DBDatabase::close()
{
    if (!db_)
        return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

DBCursorRef DBDatabase::executeQuery(const QString& sql)
{
    return executeQuery(sql, QVariantList());
}

DBCursorRef DBDatabase::executeQuery(const QString& sql, const QVariantList& bindings)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("database is not open"));
        return nullptr;
    }
    const bool wantsRows =
        beginsWithWord(sql, QLatin1StringView("select")) || beginsWithWord(sql, QLatin1StringView("pragma"));
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = text.constData() + text.size();
    int nextBinding = 0;
    DBCursorRef cursor;
    clearError();

    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* rest = nullptr;
        int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &stmt, &rest);
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(stmt);
            return nullptr;
        }
        // The loop always advances or stops: SQLite reads no further than a NUL byte, so text
        // after one is never run.
        if (!rest || rest <= tail) {
            sqlite3_finalize(stmt);
            break;
        }
        tail = rest;
        if (tail < end && *tail == '\0')
            end = tail;
        if (!stmt)  // only white space or a comment was left
            continue;
        const int params = sqlite3_bind_parameter_count(stmt);
        for (int p = 1; p <= params; ++p)
            bindValue(stmt, p, nextBinding < bindings.size() ? bindings[nextBinding++] : QVariant());

        const int columns = sqlite3_column_count(stmt);
        if (wantsRows && !cursor) {
            cursor = std::make_shared<DBCursor>();
            QStringList names;
            for (int i = 0; i < columns; ++i)
                names.append(columnName(stmt, i));
            cursor->setColumns(names);
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!wantsRows || !cursor || cursor->orderedColumnNames().size() != columns)
                continue;
            std::vector<std::optional<QString>> values(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    continue;
                const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                const int bytes = sqlite3_column_bytes(stmt, i);
                values[size_t(i)] = chars ? QString::fromUtf8(chars, bytes) : QStringLiteral("");
            }
            cursor->appendRow(std::move(values));
        }
        if (rc != SQLITE_DONE) {
            setError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(stmt);
            return nullptr;
        }
        sqlite3_finalize(stmt);
        if (wantsRows)
            break;  // a query gives the rows of its first statement
    }
    if (wantsRows && !cursor)
        cursor = std::make_shared<DBCursor>();
    return wantsRows ? cursor : nullptr;
}

qint64 DBDatabase::lastInsertRowId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int DBDatabase::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

bool DBDatabase::runTransactionStatement(const char* sql)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("database is not open"));
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(rc, message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_free(message);
        return false;
    }
    clearError();
    return true;
}

bool DBDatabase::beginTransaction()
{
    if (inTransaction())
        return true;
    return runTransactionStatement("BEGIN DEFERRED TRANSACTION");
}

bool DBDatabase::beginExclusiveTransaction()
{
    if (inTransaction())
        return true;
    return runTransactionStatement("BEGIN EXCLUSIVE TRANSACTION");
}

bool DBDatabase::commit()
{
    if (!inTransaction())
        return true;
    if (!runTransactionStatement("COMMIT TRANSACTION"))
        return false;
    announceCommit();
    return true;
}

bool DBDatabase::rollback()
{
    if (!inTransaction())
        return true;
    return runTransactionStatement("ROLLBACK TRANSACTION");
}

bool DBDatabase::inTransaction() const
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool DBDatabase::save()
{
    return true;
}

QString DBDatabase::escapeQuotes(const QString& text)
{
    if (text.isNull())
        return QString();
    QString copy = text;
    copy.replace(QLatin1Char('\''), QLatin1String("''"));
    return copy;
}

bool DBDatabase::isValidIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('-')))
            return false;
    }
    return true;
}

QString DBDatabase::quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

qint64 DBDatabase::rowCountForTable(const QString& table)
{
    if (!isValidIdentifier(table)) {
        setError(SQLITE_ERROR, QStringLiteral("invalid table name"));
        return 0;
    }
    DBCursorRef cursor = executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table)));
    if (!cursor || cursor->rowCount() == 0)
        return 0;
    return cursor->rowAtIndex(0).stringAt(0).toLongLong();
}

QStringList DBDatabase::columnsForTable(const QString& table)
{
    QStringList names;
    if (!isValidIdentifier(table))
        return names;
    DBCursorRef cursor = executeQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    if (!cursor)
        return names;
    const int nameColumn = int(cursor->orderedColumnNames().indexOf(QStringLiteral("name")));
    for (int r = 0; r < cursor->rowCount(); ++r)
        names.append(cursor->rowAtIndex(r).stringAt(nameColumn));
    return names;
}

bool DBDatabase::createTable(const QString& table, const QStringList& columns, const QStringList& types)
{
    if (!isValidIdentifier(table) || columns.isEmpty() || columns.size() != types.size())
        return false;
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        if (!isValidIdentifier(columns[i]) || !datatypes().contains(types[i]))
            return false;
        parts.append(quoteIdentifier(columns[i]) + QLatin1Char(' ') + types[i]);
    }
    executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), parts.join(QLatin1Char(','))));
    return lastSucceeded();
}

void DBDatabase::setError(int code, const QString& text)
{
    lastErrorCode_ = code == 0 ? SQLITE_ERROR : code;
    lastError_ = text;
}

void DBDatabase::clearError()
{
    lastErrorCode_ = 0;
    lastError_.clear();
}

void DBDatabase::announceCommit()
{
    KTNotificationCenter::defaultCenter().post(QStringLiteral("DBDatabaseDidCommit"), nullptr,
                                               KTDict{{QStringLiteral("Path"), path_}});
}
