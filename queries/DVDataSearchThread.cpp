#include "queries/DVDataSearchThread.h"

#include "core/data/DBDatabase.h"

#include <algorithm>
#include <sqlite3.h>

DVDataSearchThread::DVDataSearchThread(QObject* parent)
    : QObject(parent)
{
    thread_ = std::thread([this] { run(); });
}

DVDataSearchThread::~DVDataSearchThread()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_.reset();
    }
    cancel();
    wake_.notify_all();
    thread_.join();
}

void DVDataSearchThread::start(const QString& databasePath, const QString& text, const QList<Table>& tables)
{
    cancel();
    {
        std::lock_guard lock(mutex_);
        pending_ = Request{generation_.load(), databasePath, text, tables};
    }
    busy_ = true;
    wake_.notify_all();
}

void DVDataSearchThread::cancel()
{
    ++generation_;
    busy_ = false;
    std::lock_guard lock(connectionMutex_);
    if (connection_)
        sqlite3_interrupt(connection_);
}

QString DVDataSearchThread::Table::holdingText(const QString& text) const
{
    // The empty text is like a pattern only when it is made of "%" alone; NULL is like none.
    // Only then is the empty text passed over, so that every other search scans as it is.
    bool onlyPercent = true;
    for (const QChar c : text)
        onlyPercent = onlyPercent && c == QLatin1Char('%');
    QStringList conditions;
    for (const QString& column : columns) {
        const QString quoted = DBDatabase::quoteIdentifier(column);
        conditions << (onlyPercent ? QStringLiteral("(%1 LIKE ?1 AND %1 <>'')").arg(quoted) : quoted + QStringLiteral(" LIKE ?1"));
    }
    if (conditions.isEmpty())
        return QString();
    // A table of more than a thousand fields is searched by the same one statement: the
    // conditions are grouped so that SQLite takes them.
    return QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
        .arg(DBDatabase::quoteIdentifier(name), DBDatabase::joinConditions(conditions, QStringLiteral(" OR ")));
}

std::optional<DVDataSearchThread::Outcome> DVDataSearchThread::tablesHoldingText(sqlite3* db, const QString& text,
                                                                                 const QList<Table>& tables,
                                                                                 const std::function<bool()>& shouldStop)
{
    Outcome outcome;
    const auto fail = [&](const Table& table) {
        if (outcome.failed.isEmpty()) {
            outcome.error = QString::fromUtf8(sqlite3_errmsg(db));
            outcome.code = sqlite3_extended_errcode(db);
        }
        outcome.failed << table.name;
    };
    // The text is bound; "%" and "_" in it keep their meaning as LIKE wildcards.
    const QByteArray pattern = (QLatin1Char('%') + text + QLatin1Char('%')).toUtf8();
    for (const Table& table : tables) {
        if (shouldStop())
            return std::nullopt;
        const QByteArray sql = table.holdingText(text).toUtf8();
        if (sql.isEmpty())
            continue;  // no field holds typed text: nothing to search
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            if (sqlite3_errcode(db) == SQLITE_INTERRUPT)
                return std::nullopt;
            fail(table);
            continue;
        }
        sqlite3_bind_text64(stmt, 1, pattern.constData(), sqlite3_uint64(pattern.size()), SQLITE_STATIC, SQLITE_UTF8);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            outcome.tables << table.name;
        else if (rc == SQLITE_INTERRUPT) {
            sqlite3_finalize(stmt);
            return std::nullopt;
        } else if (rc != SQLITE_DONE)
            fail(table);
        sqlite3_finalize(stmt);
    }
    return outcome;
}

std::optional<DVDataSearchThread::Outcome> DVDataSearchThread::quickSearch(sqlite3* db, const QString& text,
                                                                           const QList<Table>& tables, int stepBudget)
{
    if (!db)
        return std::nullopt;
    constexpr int kStepsPerCall = 1000;
    struct Budget {
        int callsLeft;
    } budget{std::max(1, stepBudget / kStepsPerCall)};
    sqlite3_progress_handler(
        db, kStepsPerCall, [](void* b) -> int { return --static_cast<Budget*>(b)->callsLeft < 0 ? 1 : 0; }, &budget);
    std::optional<Outcome> hits = tablesHoldingText(db, text, tables, [&] { return budget.callsLeft < 0; });
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return hits;
}

void DVDataSearchThread::run()
{
    QString openPath;
    // The connection is kept only while searches follow one another: with none waiting it goes
    // (before an answer is delivered), so that nothing holds the database's files between
    // searches: a revert or a close of the document leaves nothing of its old working copy open.
    const auto closeWhenIdle = [this] {
        {
            std::lock_guard lock(mutex_);
            if (pending_.has_value())
                return;
        }
        std::lock_guard guard(connectionMutex_);
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    };
    for (;;) {
        closeWhenIdle();
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_)
                break;
            request = std::move(*pending_);
            pending_.reset();
        }
        const auto stale = [this, generation = request.generation] { return generation_.load() != generation; };
        if (stale())
            continue;
        if (!connection_ || openPath != request.path) {
            std::lock_guard lock(connectionMutex_);
            sqlite3_close_v2(connection_);
            connection_ = nullptr;
            sqlite3* db = nullptr;
            if (const int rc = DBDatabase::openConnection(request.path, SQLITE_OPEN_READONLY, &db); rc != SQLITE_OK) {
                // Nothing could be searched: every table is told as such, never as one without the text.
                Outcome outcome;
                for (const Table& table : std::as_const(request.tables))
                    if (!table.columns.isEmpty())
                        outcome.failed << table.name;
                outcome.error = QString::fromUtf8(sqlite3_errstr(rc));
                outcome.code = rc;
                QMetaObject::invokeMethod(
                    this, [this, g = request.generation, t = request.text, outcome] { deliver(g, t, outcome); },
                    Qt::QueuedConnection);
                continue;
            }
            sqlite3_busy_timeout(db, 2000);
            connection_ = db;
            openPath = request.path;
        }
        // A newer keystroke also stops a long scan between two of its steps.
        sqlite3_progress_handler(
            connection_, 1000, [](void* self) -> int { return static_cast<DVDataSearchThread*>(self)->busyStale(); }, this);
        currentGeneration_ = request.generation;
        const std::optional<Outcome> hits = tablesHoldingText(connection_, request.text, request.tables, stale);
        sqlite3_progress_handler(connection_, 0, nullptr, nullptr);
        closeWhenIdle();
        if (!hits || stale())
            continue;
        QMetaObject::invokeMethod(
            this, [this, g = request.generation, t = request.text, h = *hits] { deliver(g, t, h); }, Qt::QueuedConnection);
    }
    std::lock_guard lock(connectionMutex_);
    sqlite3_close_v2(connection_);
    connection_ = nullptr;
}

void DVDataSearchThread::deliver(quint64 generation, const QString& text, const Outcome& outcome)
{
    if (generation != generation_.load())
        return;  // a newer search was started or this one was cancelled
    busy_ = false;
    emit finished(text, outcome);
}
