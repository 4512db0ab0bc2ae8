#include "core/data/DBDatabase.h"

#include "core/data/KTTableGate.h"

#include "platform/KTNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>
#include <cctype>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

bool isSqlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text after any blanks, semicolons and comments at its start.
const char* skipBlanksAndComments(const char* p)
{
    for (;;) {
        if (isSqlSpace(*p) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            return p;
        }
    }
}

// Where the text goes on after a word (lower-case ASCII letters, matched in any case) that it
// begins with after blanks and comments; null when it does not begin so. A whole word must be
// followed by white space (or, for a word at the end, by nothing else: whole words end there too).
const char* sqlWordAt(const char* text, const char* word, bool whole)
{
    text = skipBlanksAndComments(text);
    for (; *word; ++word, ++text)
        if (*text == '\0' || (*text | 0x20) != *word)
            return nullptr;
    if (!whole)
        return text;
    if (*text != '\0' && !isSqlSpace(*text))
        return nullptr;
    return text;
}

// Whether the statement's text begins with the keyword (lower-case), not with a longer name.
bool beginsWithKeyword(const char* sql, const char* word)
{
    const char* after = sql ? sqlWordAt(sql, word, false) : nullptr;
    return after && !(std::isalnum(static_cast<unsigned char>(*after)) || *after == '_');
}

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

bool onlySpace(const char* from, const char* end)
{
    for (; from && from < end; ++from)
        if (!(*from == ' ' || *from == '\t' || *from == '\n' || *from == '\r' || *from == ';'))
            return false;
    return true;
}

// The last failure SQLite logged on this thread, of a kind that makes it take back a whole
// transaction (an I/O error, a full disk, too little memory, an interrupt, a damaged file, a
// rollback asked for by a conflict). SQLite logs the failure of a statement just before it takes
// the transaction back, in the same call: the rollback hook reads it there, whoever stepped the
// statement (the program's own code or a reader stepping straight on the connection).
thread_local int loggedFailure = 0;

bool takesTransactionBack(int code)
{
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CONSTRAINT: return true;
    default: return false;
    }
}

void logFailure(void*, int code, const char*)
{
    if (takesTransactionBack(code))
        loggedFailure = code;
}

// The file system under every connection of the program: the default one, except that a read
// the disk refused is told as what it is. SQLite's own layer answers a read that failed with an
// I/O error (EIO, as a failing disk, a lost network share or a pulled stick give) as a damaged
// database ("database disk image is malformed", SQLITE_CORRUPT): the program would tell a person
// that the document is damaged when only a read failed. Here such a read is answered as a failed read
// (SQLITE_IOERR_READ), which SQLite passes on unchanged: its extended result code tells a read
// that failed from damage that SQLite found in the bytes it did read.
class ReadFailureLayer {
public:
    static void install()
    {
        sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
        if (!below)
            return;
        below_ = below;
        vfs_ = *below;
        vfs_.zName = "kelto";
        vfs_.szOsFile = int(sizeof(File)) + below->szOsFile;
        vfs_.pAppData = nullptr;
        vfs_.xOpen = &open;
        vfs_.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return below_->xDelete(below_, name, sync); };
        vfs_.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return below_->xAccess(below_, name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return below_->xFullPathname(below_, name, n, out);
        };
        for (int version = 1; version <= 3; ++version)
            fillMethods(methods_[version - 1], version);
        sqlite3_vfs_register(&vfs_, 1);
    }

private:
    // Ours, with the file of the layer below right after it.
    struct File {
        sqlite3_file base;
        sqlite3_file* below;
    };
    static sqlite3_file* below(sqlite3_file* f) { return reinterpret_cast<File*>(f)->below; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* own = reinterpret_cast<File*>(file);
        own->below = reinterpret_cast<sqlite3_file*>(own + 1);
        own->below->pMethods = nullptr;
        const int rc = below_->xOpen(below_, name, own->below, flags, outFlags);
        const sqlite3_io_methods* methods = own->below->pMethods;
        // The same version of the methods as the file below offers, so SQLite asks ours for no
        // more than it has.
        own->base.pMethods = methods ? &methods_[std::clamp(methods->iVersion, 1, 3) - 1] : nullptr;
        return rc;
    }

    static void fillMethods(sqlite3_io_methods& m, int version)
    {
        m.iVersion = version;
        m.xClose = [](sqlite3_file* f) { return below(f)->pMethods->xClose(below(f)); };
        m.xRead = [](sqlite3_file* f, void* buffer, int n, sqlite3_int64 at) {
            const int rc = below(f)->pMethods->xRead(below(f), buffer, n, at);
            return rc == SQLITE_IOERR_CORRUPTFS ? SQLITE_IOERR_READ : rc;
        };
        m.xWrite = [](sqlite3_file* f, const void* buffer, int n, sqlite3_int64 at) {
            return below(f)->pMethods->xWrite(below(f), buffer, n, at);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return below(f)->pMethods->xTruncate(below(f), size); };
        m.xSync = [](sqlite3_file* f, int flags) { return below(f)->pMethods->xSync(below(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return below(f)->pMethods->xFileSize(below(f), size); };
        m.xLock = [](sqlite3_file* f, int lock) { return below(f)->pMethods->xLock(below(f), lock); };
        m.xUnlock = [](sqlite3_file* f, int lock) { return below(f)->pMethods->xUnlock(below(f), lock); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return below(f)->pMethods->xCheckReservedLock(below(f), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return below(f)->pMethods->xFileControl(below(f), op, arg); };
        m.xSectorSize = [](sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return below(f)->pMethods->xDeviceCharacteristics(below(f)); };
        if (version < 2)
            return;
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return below(f)->pMethods->xShmMap(below(f), page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { below(f)->pMethods->xShmBarrier(below(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return below(f)->pMethods->xShmUnmap(below(f), deleteFlag); };
        if (version < 3)
            return;
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return below(f)->pMethods->xFetch(below(f), at, n, out);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* page) {
            return below(f)->pMethods->xUnfetch(below(f), at, page);
        };
    }

    static inline sqlite3_vfs vfs_{};
    static inline sqlite3_vfs* below_ = nullptr;
    static inline sqlite3_io_methods methods_[3]{};
};

// Full scans read a table in row order even where an index holds every column a query asks
// for: the indexes kept for lookups must not change the order in which unsorted rows come.
// Both settings must come before SQLite is first used; the file system layer comes after them
// (registering it starts SQLite).
const bool coveringScansOff = [] {
    sqlite3_config(SQLITE_CONFIG_COVERING_INDEX_SCAN, 0);
    sqlite3_config(SQLITE_CONFIG_LOG, &logFailure, nullptr);
    ReadFailureLayer::install();
    return true;
}();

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
    for (DBOpenReader* reader : readers_)
        reader->openReaderDatabase_ = nullptr;
}

bool DBDatabase::open()
{
    if (db_)
        return true;
    sqlite3* db = nullptr;
    const int rc = openConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db);
    if (rc != SQLITE_OK) {
        setError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    db_ = db;
    sqlite3_busy_handler(db_, &DBDatabase::waitForLock, this);
    // Every end of a transaction that takes it back passes here, whoever ran the statement that
    // ended it: an explicit rollback, or a failure that made SQLite take it back whole.
    sqlite3_rollback_hook(
        db_, [](void* self) { static_cast<DBDatabase*>(self)->noteHeldTakenBack(); }, this);
    sqlite3_update_hook(
        db_,
        [](void* self, int, const char* database, const char* table, sqlite3_int64) {
            if (database && table && std::strcmp(database, "main") == 0)
                static_cast<DBDatabase*>(self)->noteRowChange(table);
        },
        this);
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
    commitHeldTransaction();
    finalizeCachedStatements();
    sqlite3_finalize(dataVersionStmt_);
    dataVersionStmt_ = nullptr;
    forgetEverything();
    dataVersion_ = -1;
    // A statement still open elsewhere keeps the connection until it is finalized, and its end
    // may come after this object: it hears of nothing then.
    sqlite3_rollback_hook(db_, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    held_ = long_ = false;
}

DBCursorRef DBDatabase::executeQuery(const QString& sql)
{
    return executeQuery(sql, QVariantList());
}

DBCursorRef DBDatabase::executeQuery(const QString& sql, const QVariantList& bindings)
{
    // Every row of the first statement, each value as text (NULL kept apart).
    struct CursorSink : RowSink {
        DBCursorRef cursor;
        int columns = 0;
        void begin(sqlite3_stmt* stmt, int count) override
        {
            columns = count;
            cursor = std::make_shared<DBCursor>();
            QStringList names;
            for (int i = 0; i < count; ++i)
                names.append(columnName(stmt, i));
            cursor->setColumns(names);
        }
        void row(sqlite3_stmt* stmt) override
        {
            // No text is NULL (an empty text is ""); one call less a value than asking the type.
            for (int i = 0; i < columns; ++i) {
                const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                if (chars)
                    cursor->appendText(chars, sqlite3_column_bytes(stmt, i));
                else if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    cursor->appendNull();
                else
                    cursor->appendText("", 0);  // a zero-length blob
            }
            cursor->endRow();
        }
    };
    const bool wantsRows =
        beginsWithWord(sql, QLatin1StringView("select")) || beginsWithWord(sql, QLatin1StringView("pragma"));
    CursorSink sink;
    if (!runStatements(sql, bindings, wantsRows ? &sink : nullptr))
        return nullptr;
    if (wantsRows && !sink.cursor)
        sink.cursor = std::make_shared<DBCursor>();
    return wantsRows ? sink.cursor : nullptr;
}

std::vector<qint64> DBDatabase::integersForQuery(const QString& sql, const QVariantList& bindings)
{
    struct IntegerSink : RowSink {
        std::vector<qint64> values;
        void begin(sqlite3_stmt*, int) override {}
        void row(sqlite3_stmt* stmt) override { values.push_back(sqlite3_column_int64(stmt, 0)); }
    };
    IntegerSink sink;
    if (!beginsWithWord(sql, QLatin1StringView("select"))) {
        setError(SQLITE_MISUSE, QStringLiteral("not a query"));
        return {};
    }
    if (!runStatements(sql, bindings, &sink))
        return {};
    return std::move(sink.values);
}

bool DBDatabase::runStatements(const QString& sql, const QVariantList& bindings, RowSink* rows)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("database is not open"));
        return false;
    }
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = text.constData() + text.size();
    int nextBinding = 0;
    clearError();
    // A failure of a statement here that takes the held transaction back is told in its words.
    const quint64 held = held_ ? heldNumber_ : 0;
    auto failed = [this, held] {
        if (const auto lost = lostHeld_.find(held); held != 0 && !held_ && lost != lostHeld_.end())
            lost->second = lastFailureText();
        return false;
    };

    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        // A text of exactly one statement is prepared once and kept for the next call.
        bool keep = false;
        if (tail == text.constData() && (stmt = takeCachedStatement(text))) {
            tail = end;
            keep = true;
        } else {
            const char* rest = nullptr;
            const bool first = tail == text.constData();
            int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &stmt, &rest);
            if (rc != SQLITE_OK) {
                setError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
                noteReadFailure(lastErrorCode_, lastError_);
                sqlite3_finalize(stmt);
                return failed();
            }
            // The loop always advances or stops: SQLite reads no further than a NUL byte, so
            // text after one is never run.
            if (!rest || rest <= tail) {
                sqlite3_finalize(stmt);
                break;
            }
            tail = rest;
            if (tail < end && *tail == '\0')
                end = tail;
            if (!stmt)  // only white space or a comment was left
                continue;
            keep = first && onlySpace(rest, text.constData() + text.size());
        }
        if (!makeRoomFor(stmt)) {
            sqlite3_finalize(stmt);
            return false;
        }
        if (!readers_.empty() && needsReadersReleased(sqlite3_sql(stmt)))
            releaseOpenReaders();
        if (!readers_.empty() && !sqlite3_stmt_readonly(stmt))
            tellOpenReadersOfWrite();
        const int params = sqlite3_bind_parameter_count(stmt);
        for (int p = 1; p <= params; ++p)
            bindValue(stmt, p, nextBinding < bindings.size() ? bindings[nextBinding++] : QVariant());

        // Columns are read after the first step: a kept statement is prepared again there
        // when the schema changed since it was made.
        rowsSeen_ = 0;
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && mustLetReadersGo()) {
            sqlite3_reset(stmt);
            rc = sqlite3_step(stmt);
        }
        if (rows)
            rows->begin(stmt, sqlite3_column_count(stmt));
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt))
            if (rows)
                rows->row(stmt);
        noteStatementRun(stmt);
        if (rc != SQLITE_DONE) {
            setError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
            noteReadFailure(lastErrorCode_, lastError_);
            sqlite3_finalize(stmt);
            // A full disk or an I/O error may have made SQLite take back the whole transaction
            // the statement ran in, not the statement alone.
            return failed();
        }
        if (keep) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            keepStatement(text, stmt);
        } else {
            sqlite3_finalize(stmt);
        }
        if (rows)
            break;  // a query gives the rows of its first statement
    }
    return true;
}

sqlite3_stmt* DBDatabase::takeCachedStatement(const QByteArray& sql)
{
    for (auto it = statements_.begin(); it != statements_.end(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt* stmt = it->stmt;
            statements_.erase(it);  // out of the cache while in use, so a nested call prepares its own
            return stmt;
        }
    }
    return nullptr;
}

void DBDatabase::keepStatement(const QByteArray& sql, sqlite3_stmt* stmt)
{
    constexpr size_t kMaxStatements = 32;
    if (statements_.size() >= kMaxStatements) {
        sqlite3_finalize(statements_.front().stmt);
        statements_.erase(statements_.begin());
    }
    statements_.push_back(CachedStatement{sql, stmt});
}

void DBDatabase::finalizeCachedStatements()
{
    for (const CachedStatement& cached : statements_)
        sqlite3_finalize(cached.stmt);
    statements_.clear();
}

void DBDatabase::noteStatementRun(sqlite3_stmt* stmt)
{
    // Read on the statement's own text, without a copy: this runs after every statement.
    const char* sql = sqlite3_sql(stmt);
    if (!sql)
        sql = "";
    if (sqlite3_stmt_readonly(stmt)) {
        // A rollback may take back rows counted inside its transaction.
        if (sqlWordAt(sql, "rollback", false))
            forgetEverything();
        return;
    }
    // A plain UPDATE (not UPDATE OR ...) changes values, never the number of rows.
    const char* afterUpdate = sqlWordAt(sql, "update", true);
    if (!afterUpdate || sqlWordAt(afterUpdate, "or", true))
        forgetRowCounts();
    // The tables whose rows a statement changed are stamped row by row as it runs; what cannot
    // be told that way (a change of the schema, a table emptied at once, a table without row
    // ids) may have changed any table.
    const bool rowsByRow = beginsWithKeyword(sql, "insert") || beginsWithKeyword(sql, "replace")
        || beginsWithKeyword(sql, "delete") || beginsWithKeyword(sql, "update");
    if (!rowsByRow || sqlite3_changes64(db_) > rowsSeen_)
        epoch_ = ++clock_;
}

void DBDatabase::forgetRowCounts()
{
    rowCounts_.clear();
    ++rowSetVersion_;
}

void DBDatabase::forgetEverything()
{
    forgetRowCounts();
    epoch_ = ++clock_;
}

void DBDatabase::noteRowChange(const char* table)
{
    ++rowsSeen_;
    const quint64 now = ++clock_;
    if (lastTable_.isNull() || qstricmp(table, lastTable_.constData()) != 0) {
        if (!lastTable_.isNull())
            stamps_.insert(lastTable_, lastStamp_);
        lastTable_ = QByteArray(table).toLower();
    }
    lastStamp_ = now;
}

quint64 DBDatabase::changeStampOfDatabase()
{
    if (db_)
        checkOtherConnections();
    return clock_;
}

quint64 DBDatabase::changeStampOfTable(const QString& table)
{
    if (db_)
        checkOtherConnections();
    const QByteArray key = table.toUtf8().toLower();
    quint64 stamp = std::max(epoch_, stamps_.value(key));
    if (key == lastTable_)
        stamp = std::max(stamp, lastStamp_);
    return stamp;
}

void DBDatabase::checkOtherConnections()
{
    // "data_version" changes when another connection commits to the file. Asked before each
    // count and page: its statement is prepared once.
    if (!dataVersionStmt_ && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersionStmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(dataVersionStmt_);
        dataVersionStmt_ = nullptr;
        forgetEverything();
        return;
    }
    const qint64 version = sqlite3_step(dataVersionStmt_) == SQLITE_ROW ? sqlite3_column_int64(dataVersionStmt_, 0) : -1;
    sqlite3_reset(dataVersionStmt_);
    if (version != dataVersion_ || version < 0) {
        dataVersion_ = version;
        forgetEverything();
    }
}

quint64 DBDatabase::rowSetVersion()
{
    if (db_)
        checkOtherConnections();
    return rowSetVersion_;
}

void DBDatabase::addOpenReader(DBOpenReader* reader)
{
    if (!reader || std::find(readers_.begin(), readers_.end(), reader) != readers_.end())
        return;
    if (reader->openReaderDatabase_ && reader->openReaderDatabase_ != this)
        reader->openReaderDatabase_->removeOpenReader(reader);
    readers_.push_back(reader);
    reader->openReaderDatabase_ = this;
}

void DBDatabase::removeOpenReader(DBOpenReader* reader)
{
    const auto it = std::find(readers_.begin(), readers_.end(), reader);
    if (it == readers_.end())
        return;
    readers_.erase(it);
    reader->openReaderDatabase_ = nullptr;
}

void DBDatabase::releaseOpenReaders()
{
    // A copy: a reader may leave while it lets go.
    const std::vector<DBOpenReader*> readers = readers_;
    for (DBOpenReader* reader : readers)
        if (std::find(readers_.begin(), readers_.end(), reader) != readers_.end())
            reader->releaseStatements();
}

void DBDatabase::tellOpenReadersOfWrite()
{
    const std::vector<DBOpenReader*> readers = readers_;
    for (DBOpenReader* reader : readers)
        if (std::find(readers_.begin(), readers_.end(), reader) != readers_.end())
            reader->databaseWillWrite();
}

bool DBDatabase::mustLetReadersGo()
{
    // With the write-ahead log, a reader of this connection stepped part-way keeps the snapshot
    // it began with; once another connection has committed, a write cannot start from it. The
    // readers let go (each reads on later as it sees fit) and the write is tried again.
    if (readers_.empty() || sqlite3_extended_errcode(db_) != SQLITE_BUSY_SNAPSHOT)
        return false;
    releaseOpenReaders();
    return true;
}

bool DBDatabase::needsReadersReleased(const char* sql)
{
    return beginsWithKeyword(sql, "drop") || beginsWithKeyword(sql, "alter") || beginsWithKeyword(sql, "vacuum")
        || beginsWithKeyword(sql, "rollback");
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
    const quint64 held = held_ ? heldNumber_ : 0;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && mustLetReadersGo()) {
        sqlite3_free(message);
        message = nullptr;
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    }
    if (rc != SQLITE_OK) {
        setError(rc, message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_free(message);
        // A commit that failed on a full disk took the held transaction back: told in its words.
        if (const auto lost = lostHeld_.find(held); held != 0 && !held_ && lost != lostHeld_.end())
            lost->second = lastFailureText();
        return false;
    }
    clearError();
    return true;
}

namespace {

// Statements that begin, end or nest a transaction (read-only to SQLite, but they decide what
// becomes of the writes around them).
bool isTransactionControl(const char* sql)
{
    for (const char* word : {"begin", "commit", "end", "rollback", "savepoint", "release"})
        if (beginsWithKeyword(sql, word))
            return true;
    return false;
}

}  // namespace

QString DBDatabase::busyWithLongTransactionText()
{
    return QStringLiteral("The document is busy storing an import. Try again when the import has ended.");
}

bool DBDatabase::makeRoomFor(sqlite3_stmt* stmt)
{
    if (ownWriters_ > 0 || !(held_ || long_) || !inTransaction())
        return true;
    const char* sql = sqlite3_sql(stmt);
    if (sqlite3_stmt_readonly(stmt) && !isTransactionControl(sql ? sql : ""))
        return true;  // a read joins any transaction
    return mayControlTransaction();
}

bool DBDatabase::mayControlTransaction()
{
    if (ownWriters_ > 0)
        return true;
    // A long transaction is taken back whole when its work fails: nothing of anyone else may
    // go into it, nor end it.
    if (holdsLongTransaction()) {
        setError(SQLITE_BUSY, busyWithLongTransactionText());
        return false;
    }
    // The run's writes are committed before anyone else's; when that fails, the other's work
    // waits rather than joining them.
    if (holdsTransaction() && !commitHeldTransaction()) {
        setError(lastErrorCode_, QStringLiteral("The changes of a running script could not be committed first: %1").arg(lastError_));
        return false;
    }
    return true;
}

bool DBDatabase::beginHeldTransaction()
{
    if (holdsTransaction())
        return true;
    held_ = false;
    if (inTransaction() || !runTransactionStatement("BEGIN DEFERRED TRANSACTION"))
        return false;
    held_ = true;
    ++heldNumber_;
    return true;
}

bool DBDatabase::commitHeldTransaction()
{
    if (!holdsTransaction()) {
        held_ = false;
        return true;
    }
    return commit();
}

void DBDatabase::noteHeldTakenBack()
{
    // SQLite's rollback hook: every transaction taken back passes here, whoever stepped the
    // statement that ended it (this object, or a reader stepping straight on the connection: a
    // grid's rows, a script's table read, a report, an export). It runs inside SQLite, in that
    // statement: nothing may run on the connection here. What was counted or stamped inside the
    // transaction is gone with it.
    forgetEverything();
    const int logged = std::exchange(loggedFailure, 0);
    // An import's transaction taken back by a failure of someone's statement: it is no longer
    // open, and whatever begins next is not taken for it (the import finds it gone).
    long_ = false;
    if (!held_)
        return;
    // Nobody rolls a held transaction back on purpose (a rollback asked for while it is open
    // commits it): SQLite took it back after a failure, and every write of it is lost. It is
    // no longer open: whatever begins next is a transaction of its own, never taken for it.
    // The failure is told in its words (refined by the statement of this object that met it).
    held_ = false;
    heldLost_ = true;
    lostHeld_[heldNumber_] = logged ? failureText(logged, QString::fromUtf8(sqlite3_errstr(logged)))
                                    : QStringLiteral("The database took back the changes after a failure.");
}

DBDatabase::HeldOutcome DBDatabase::heldOutcome(quint64 number, QString* why)
{
    if (const auto lost = lostHeld_.find(number); lost != lostHeld_.end()) {
        if (why)
            *why = lost->second;
        return HeldOutcome::Lost;
    }
    if (number == heldNumber_ && holdsTransaction())
        return HeldOutcome::Open;
    return HeldOutcome::Committed;
}

bool DBDatabase::beginLongTransaction()
{
    if (!mayControlTransaction())
        return false;
    if (inTransaction()) {
        setError(SQLITE_BUSY, QStringLiteral("Another transaction is open."));
        return false;
    }
    tellOpenReadersOfWrite();
    if (!runTransactionStatement("BEGIN EXCLUSIVE TRANSACTION"))
        return false;
    long_ = true;
    return true;
}

DBDatabase::OwnWrites::OwnWrites(DBDatabase* db)
    : db_(db)
{
    if (db_)
        ++db_->ownWriters_;
}

DBDatabase::OwnWrites::~OwnWrites()
{
    if (db_)
        --db_->ownWriters_;
}

bool DBDatabase::beginTransaction()
{
    if (!mayControlTransaction())
        return false;
    if (inTransaction())
        return true;
    return runTransactionStatement("BEGIN DEFERRED TRANSACTION");
}

bool DBDatabase::beginExclusiveTransaction()
{
    if (!mayControlTransaction())
        return false;
    if (inTransaction())
        return true;
    tellOpenReadersOfWrite();
    return runTransactionStatement("BEGIN EXCLUSIVE TRANSACTION");
}

bool DBDatabase::commit()
{
    if (!inTransaction()) {
        held_ = long_ = false;
        return true;
    }
    if (long_ && ownWriters_ == 0) {
        setError(SQLITE_BUSY, busyWithLongTransactionText());
        return false;
    }
    if (!runTransactionStatement("COMMIT TRANSACTION")) {
        // A busy database leaves the transaction open as it was (a held one held), to be
        // committed again; a failure that ended it (an I/O error, a full disk) took it back (the
        // failed statement has noted a held one lost).
        if (!inTransaction()) {
            held_ = long_ = false;
            forgetEverything();
        }
        return false;
    }
    if (held_)
        heldLost_ = false;
    held_ = long_ = false;
    announceCommit();
    return true;
}

bool DBDatabase::rollback()
{
    if (!inTransaction()) {
        held_ = long_ = false;
        return true;
    }
    // A run's writes are never taken back, also not by a rollback meant for other work.
    if (held_)
        return commitHeldTransaction();
    if (long_ && ownWriters_ == 0) {
        setError(SQLITE_BUSY, busyWithLongTransactionText());
        return false;
    }
    held_ = long_ = false;
    releaseOpenReaders();
    forgetEverything();
    return runTransactionStatement("ROLLBACK TRANSACTION");
}

bool DBDatabase::inTransaction() const
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool DBDatabase::holdsWrites() const
{
    return db_ && sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
}

bool DBDatabase::save()
{
    // Every statement commits as it runs: there is nothing more to store, unless the
    // connection is gone.
    return db_ != nullptr;
}

namespace {

// What a copy that found no room says.
QString diskFullText()
{
    return QStringLiteral("the disk is full. Make room on it, then save again.");
}

// Whether the disk of a folder has (next to) no room left: a write that failed there with an
// error of its own (SQLite's "disk I/O error") failed for want of room.
bool noRoomLeft(const QString& folder)
{
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.bytesAvailable() < 64 * 1024;
}

// Copies the bytes of a connection's database file into a new file, read through the
// connection's own handle of it: the program never opens a file of an open database beside
// SQLite, since closing any descriptor of a file drops every lock the process holds on it (and
// another program would then take the working copy for unused, checkpoint it and delete its log
// under the open connections). `plain` turns the copy of a logged database into a plain single
// file, as other tools expect to open it: its header says so (nothing is logged in the copy).
bool copyDatabaseBytes(sqlite3* db, const QString& target, bool plain, QString* why, bool* full)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods) {
        *why = QStringLiteral("the database file is not open");
        return false;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0) {
        *why = QStringLiteral("the size of the database file is unknown");
        return false;
    }
    const QByteArray targetName = QFile::encodeName(target);
    const int out = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        *why = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Small enough to stay in the processor's cache between its read and its write: a larger
    // chunk makes the copy through this process half as fast again.
    constexpr sqlite3_int64 kChunk = 256 << 10;
    std::vector<char> buffer(size_t(std::min(size, kChunk)));
    bool ok = true;
    for (sqlite3_int64 at = 0; ok && at < size;) {
        const int want = int(std::min(size - at, kChunk));
        const int rc = file->pMethods->xRead(file, buffer.data(), want, at);
        if (rc != SQLITE_OK) {
            ok = false;
            *why = rc == SQLITE_IOERR_SHORT_READ ? QStringLiteral("the file ended early") : QString::fromUtf8(sqlite3_errstr(rc));
            break;
        }
        // Bytes 18 and 19 of the header: 2 for a database with a write-ahead log, 1 without.
        if (at == 0 && plain && want >= 20 && buffer[18] == 2 && buffer[19] == 2)
            buffer[18] = buffer[19] = 1;
        for (int done = 0; done < want;) {
            const ssize_t n = ::write(out, buffer.data() + done, size_t(want - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                *full = n < 0 && (errno == ENOSPC || errno == EDQUOT);
                *why = *full ? diskFullText() : QString::fromLocal8Bit(strerror(n < 0 ? errno : EIO));
                break;
            }
            done += int(n);
        }
        at += want;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        *full = errno == ENOSPC || errno == EDQUOT;
        *why = *full ? diskFullText() : QString::fromLocal8Bit(strerror(errno));
    }
    if (!ok)
        ::unlink(targetName.constData());
    return ok;
}

}  // namespace

bool DBDatabase::copyTo(const QString& target, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = QStringLiteral("The database could not be copied: %1").arg(text);
        return false;
    };
    if (!db_)
        return fail(QStringLiteral("database is not open"));
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return fail(QStringLiteral("“%1” already exists").arg(target));
    // The writes of a run that holds a transaction belong to the copy: a copy without them
    // would lose them for good once the working copy goes.
    if (!commitHeldTransaction())
        return fail(QStringLiteral("the changes of a running script could not be committed first: %1").arg(lastFailureText()));

    // With a write pending here, the committed database is read through a connection of its
    // own (the backup API refuses a source in the middle of a write).
    sqlite3* source = db_;
    if (inTransaction()) {
        source = nullptr;
        if (const int rc = openConnection(path_, SQLITE_OPEN_READONLY, &source); rc != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_busy_timeout(source, kBusyTimeoutMs);
    }
    const auto closeSource = qScopeGuard([&] {
        if (source != db_)
            sqlite3_close(source);
    });

    // The file alone holds every committed page unless the log is kept beside it (WAL).
    bool fileHoldsAll = false;
    bool logged = false;
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(source, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        logged = text && sqlite3_stricmp(text, "wal") == 0;
        fileHoldsAll = text && !logged && sqlite3_stricmp(text, "memory") != 0;
    }
    sqlite3_finalize(mode);
    // A log that every reader lets go of is moved into the file first (without waiting for
    // anyone); then the file alone holds everything for as long as the log stays empty.
    const QString log = path_ + QStringLiteral("-wal");
    auto logIsEmpty = [&log] { return QFileInfo(log).size() == 0; };
    if (logged && source == db_ && !inTransaction()) {
        const LockWait noWait(this, 0);
        fileHoldsAll = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK
            && logIsEmpty();
    }
    if (fileHoldsAll && QFileInfo(path_).isFile()) {
        // A read transaction holds the shared lock: no writer changes the file meanwhile. With
        // the log, a read begun on an empty log reads the file alone, and no checkpoint writes
        // into the file while it lasts: the log must still be empty once it has begun.
        if (sqlite3_exec(source, "BEGIN DEFERRED; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
            QString why;
            bool full = false;
            const bool copied = (!logged || logIsEmpty()) && copyDatabaseBytes(source, target, logged, &why, &full);
            sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);  // ends the read; nothing to announce
            if (copied)
                return true;
            QFile::remove(target);
            if (full)
                return fail(why);  // the backup below would find no room either
        } else if (sqlite3_get_autocommit(source) == 0) {
            sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    // The backup API, every page in one step. The new file needs no journal nor flush of its
    // own: it is not in use until the caller has flushed it.
    sqlite3* destination = nullptr;
    int rc = openConnection(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &destination);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(destination, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
        if (backup) {
            for (int tries = 0; tries < 100; ++tries) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(20);
            }
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(destination);
    }
    // The copy of a logged database becomes a plain single file.
    if ((rc == SQLITE_OK || rc == SQLITE_DONE) && logged)
        rc = sqlite3_exec(destination, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    QString message = QString::fromUtf8(destination ? sqlite3_errmsg(destination) : sqlite3_errstr(rc));
    // A full disk may answer "disk I/O error": told by the room left, before the copy goes.
    if ((rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && noRoomLeft(QFileInfo(target).absolutePath())))
        message = diskFullText();
    sqlite3_close(destination);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        QFile::remove(target);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(suffix));
        return fail(message);
    }
    return true;
}

bool DBDatabase::useWriteAheadLog()
{
    if (!db_ || inTransaction())
        return false;
    auto pragmaAnswer = [this](const char* sql) {
        QByteArray answer;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            answer = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return answer;
    };
    // The working copy is not kept past a crash (the saved package is what is flushed, and the
    // next start removes a killed run's copies), so nothing written to it waits for the disk: not
    // a commit, not a checkpoint, and not the switch to the log, which rewrites the header in a
    // transaction of its own and would otherwise flush the whole freshly copied file first.
    const QByteArray synchronous = pragmaAnswer("PRAGMA synchronous");
    sqlite3_exec(db_, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    const bool logged = pragmaAnswer("PRAGMA journal_mode = WAL").compare("wal", Qt::CaseInsensitive) == 0;
    if (!logged && !synchronous.isEmpty())
        sqlite3_exec(db_, ("PRAGMA synchronous = " + QByteArray::number(synchronous.toInt())).constData(), nullptr, nullptr,
                     nullptr);
    return logged;
}

QString DBDatabase::escapeQuotes(const QString& text)
{
    if (text.isNull())
        return QString();
    QString copy = text;
    copy.replace(QLatin1Char('\''), QLatin1String("''"));
    return copy;
}

QString DBDatabase::joinConditions(const QStringList& conditions, const QString& op)
{
    constexpr qsizetype kGroup = 100;
    if (conditions.size() <= kGroup)
        return conditions.join(op);
    QStringList groups;
    groups.reserve(conditions.size() / kGroup + 1);
    for (qsizetype at = 0; at < conditions.size(); at += kGroup)
        groups << QLatin1Char('(') + conditions.mid(at, kGroup).join(op) + QLatin1Char(')');
    return joinConditions(groups, op);
}

bool DBDatabase::isValidIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = name.at(i);
        if (c.unicode() == 0)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !name.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool DBDatabase::followsNameRule(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('-')))
            return false;
    }
    return true;
}

namespace {
// Appends the name in backquotes, every backquote in it doubled.
void appendQuoted(QString& out, const QString& name)
{
    out += QLatin1Char('`');
    if (name.contains(QLatin1Char('`'))) {
        QString doubled = name;
        out += doubled.replace(QLatin1Char('`'), QLatin1String("``"));
    } else {
        out += name;
    }
    out += QLatin1Char('`');
}
}  // namespace

QString DBDatabase::quoteIdentifier(const QString& name)
{
    QString quoted;
    quoted.reserve(name.size() + 2);
    appendQuoted(quoted, name);
    return quoted;
}

QString DBDatabase::qualifiedName(const QString& name)
{
    QString qualified;
    qualified.reserve(name.size() + 7);
    qualified += QLatin1String("main.");
    appendQuoted(qualified, name);
    return qualified;
}

int DBDatabase::openConnection(const QString& path, int flags, sqlite3** db)
{
    *db = nullptr;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The extended code: a read the disk refused is told as one.
        const int code = handle ? sqlite3_extended_errcode(handle) : rc;
        sqlite3_close(handle);
        return code != SQLITE_OK ? code : rc;
    }
    harden(handle);
    // The rights of the document's login, whichever part of the program opened the connection.
    KTTableGate::install(handle, path);
    *db = handle;
    return SQLITE_OK;
}

void DBDatabase::harden(sqlite3* db)
{
    if (!db)
        return;
    // With this on (as distributions build SQLite), fts3_tokenizer('name', x'...') takes any
    // blob as the address of a tokenizer's functions, and the next FTS table calls it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

qint64 DBDatabase::rowCountForTable(const QString& table, quint64* version)
{
    if (!isValidIdentifier(table)) {
        setError(SQLITE_ERROR, QStringLiteral("invalid table name"));
        return 0;
    }
    if (db_)
        checkOtherConnections();
    if (version)
        *version = rowSetVersion_;
    const auto kept = rowCounts_.constFind(table);
    if (kept != rowCounts_.constEnd()) {
        clearError();
        return kept.value();
    }
    DBCursorRef cursor = executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(qualifiedName(table)));
    if (!cursor || cursor->rowCount() == 0)
        return 0;
    const qint64 count = cursor->rowAtIndex(0).stringAt(0).toLongLong();
    rowCounts_.insert(table, count);
    return count;
}

QStringList DBDatabase::columnsForTable(const QString& table)
{
    QStringList names;
    if (!isValidIdentifier(table))
        return names;
    DBCursorRef cursor = executeQuery(QStringLiteral("PRAGMA main.table_info(%1)").arg(quoteIdentifier(table)));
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
    executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(qualifiedName(table), parts.join(QLatin1Char(','))));
    return lastSucceeded();
}

void DBDatabase::setLockWait(int ms)
{
    lockWait_ = std::max(0, ms);
}

int DBDatabase::waitForLock(void* self, int tries)
{
    auto* db = static_cast<DBDatabase*>(self);
    if (tries == 0)
        db->waitedMs_ = 0;
    if (db->waitedMs_ >= db->lockWait_)
        return 0;  // busy: whoever asked hears of it
    if (tries == 0)
        ++db->lockWaits_;
    // Short steps first (a lock is mostly held for a moment), then longer ones.
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = std::min<qint64>(kSteps[std::min<size_t>(size_t(tries), std::size(kSteps) - 1)], db->lockWait_ - db->waitedMs_);
    sqlite3_sleep(step);
    db->waitedMs_ += step;
    return 1;
}

DBDatabase::LockWait::LockWait(DBDatabase* db, int ms)
    : db_(db), before_(db ? db->lockWait_ : 0)
{
    if (db_)
        db_->setLockWait(ms);
}

DBDatabase::LockWait::~LockWait()
{
    if (db_)
        db_->setLockWait(before_);
}

static_assert(DBDatabase::kNotAllowedCode == SQLITE_AUTH);

DBDatabase::Failure DBDatabase::failureOf(int code, const QString& text)
{
    if (code == 0)
        return Failure::None;
    if (code == SQLITE_BUSY && text == busyWithLongTransactionText())
        return Failure::Import;
    switch (code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
    case SQLITE_IOERR_CORRUPTFS: return Failure::ReadFailed;
    case SQLITE_IOERR_NOMEM: return Failure::NoMemory;
    default: break;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY: return Failure::Busy;
    case SQLITE_FULL: return Failure::DiskFull;
    case SQLITE_READONLY: return Failure::ReadOnly;
    case SQLITE_AUTH: return Failure::NotAllowed;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Failure::Damaged;
    case SQLITE_NOMEM: return Failure::NoMemory;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return Failure::DiskError;
    default: return Failure::Other;
    }
}

QString DBDatabase::failureText(int code, const QString& text)
{
    switch (failureOf(code, text)) {
    case Failure::None: return QString();
    case Failure::Busy:
        return QStringLiteral("The document\u2019s database is busy: another program, or the SQL editor, is writing to "
                              "it. Try again in a moment.");
    case Failure::Import: return busyWithLongTransactionText();
    case Failure::DiskFull:
        return QStringLiteral("The disk is full: there is no room to write the change. Make room on the disk and try "
                              "again.");
    case Failure::ReadOnly:
        return QStringLiteral("The document\u2019s database cannot be written to: it is read-only.");
    case Failure::NotAllowed: return QStringLiteral("You are not allowed to make this change.");
    case Failure::Damaged:
        return QStringLiteral("The document\u2019s database is damaged (the database answered: %1). Please report.").arg(text);
    case Failure::ReadFailed:
        return QStringLiteral("The document\u2019s database could not be read: the disk answered with an error (the "
                              "database answered: %1). Try again in a moment; if it goes on, the disk or the "
                              "connection to it is failing.").arg(text);
    case Failure::DiskError:
        return QStringLiteral("The disk could not be written to or read (the database answered: %1).").arg(text);
    case Failure::NoMemory:
        return QStringLiteral("There was not enough memory to read or write the document\u2019s database. Close "
                              "other documents or programs and try again.");
    case Failure::Other: break;
    }
    return QStringLiteral("The database answered: %1").arg(text);
}

void DBDatabase::noteReadFailure(int code, const QString& text)
{
    if (!isFailedRead(failureOf(code, text)))
        return;
    ++readFailures_;
    lastReadFailure_ = failureText(code, text);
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
