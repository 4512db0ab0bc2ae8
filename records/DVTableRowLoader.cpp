/*
 * Runs one id query on a worker thread and hands the ids to the owner's thread in batches. start()
 * joins the previous worker, resets the shared state and launches run(), which appends to ids_
 * under mutex_ and has post() queue a single notice. The notified side calls take(), which empties
 * ids_ and reports the end of a load at most once. cancel() leaves the object idle and reusable,
 * so start() and the destructor both go through it.
 */
#include "records/DVTableRowLoader.h"

#include "core/data/DBDatabase.h"

#include <QElapsedTimer>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>

namespace {

constexpr size_t kFirstBatch = 256;    // enough for a first screen
// Checked only when a row arrives, so a long gap between two matches can hold a batch back for
// longer than this.
constexpr qint64 kBatchMilliseconds = 50;

}  // namespace

DVTableRowLoader::DVTableRowLoader(std::function<void()> notify)
    : notify_(std::move(notify))
{
}

DVTableRowLoader::~DVTableRowLoader()
{
    cancel();
}

void DVTableRowLoader::bindAll(sqlite3_stmt* stmt, const QVariantList& bindings)
{
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant& v = bindings[i];
        const int at = i + 1;
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(stmt, at);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            sqlite3_bind_int64(stmt, at, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, at, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            // The byte array dies with this block, so SQLITE_TRANSIENT makes SQLite take its own
            // copy before the call returns.
            sqlite3_bind_text(stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

void DVTableRowLoader::start(Request request)
{
    // The old worker must be gone before the reset below: it could still add its ids to the new
    // load, and assigning over a joinable std::thread terminates the program.
    cancel();
    {
        std::lock_guard lock(mutex_);
        ids_.clear();
        done_ = false;
        error_.clear();
        errorCode_ = 0;
    }
    cancelled_ = false;
    posted_ = false;
    finished_ = false;
    thread_ = std::thread([this, r = std::move(request)]() mutable { run(std::move(r)); });
}

void DVTableRowLoader::cancel()
{
    // Set before the interrupt, so that a worker which has not published its connection yet sees
    // the flag and does not prepare its query.
    cancelled_ = true;
    {
        // run() clears connection_ under this lock before it closes the database, so the interrupt
        // cannot reach a closed connection.
        std::lock_guard lock(mutex_);
        if (connection_)
            sqlite3_interrupt(connection_);
    }
    // Joined with mutex_ released, because the worker needs that lock to finish.
    if (thread_.joinable())
        thread_.join();
    finished_ = true;
    std::lock_guard lock(mutex_);
    ids_.clear();
    ids_.shrink_to_fit();
}

void DVTableRowLoader::wait()
{
    if (thread_.joinable())
        thread_.join();
}

std::vector<qint64> DVTableRowLoader::take(bool* done)
{
    std::lock_guard lock(mutex_);
    // Cleared under the lock, so ids added after this swap queue a new notice.
    posted_ = false;
    std::vector<qint64> taken;
    taken.swap(ids_);
    *done = done_ && !finished_;
    if (*done)
        finished_ = true;
    return taken;
}

QString DVTableRowLoader::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

int DVTableRowLoader::errorCode() const
{
    std::lock_guard lock(mutex_);
    return errorCode_;
}

void DVTableRowLoader::post()
{
    // One notice stands at a time; the window's thread takes whatever came until it runs.
    if (posted_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { notify_(); }, Qt::QueuedConnection);
}

void DVTableRowLoader::run(Request request)
{
    // Posts even when no row was found, so that take() gets to report the end; a cancelled load
    // stays silent.
    const auto finish = [this](const QString& error, int code) {
        std::lock_guard lock(mutex_);
        done_ = true;
        error_ = error;
        errorCode_ = error.isEmpty() ? 0 : code;
        if (!cancelled_)
            post();
    };
    sqlite3* db = nullptr;
    if (const int rc = DBDatabase::openConnection(request.databasePath, SQLITE_OPEN_READONLY, &db); rc != SQLITE_OK) {
        finish(QStringLiteral("the database could not be opened"), rc);
        return;
    }
    sqlite3_busy_timeout(db, 2000);
    {
        std::lock_guard lock(mutex_);
        connection_ = db;
    }
    // Stops between two steps of a long scan as soon as the load is cancelled.
    sqlite3_progress_handler(
        db, 1000, [](void* self) -> int { return static_cast<DVTableRowLoader*>(self)->cancelled_ ? 1 : 0; }, this);
    QString error;
    int code = 0;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = request.sql.toUtf8();
    if (!cancelled_ && sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK) {
        bindAll(stmt, request.bindings);
        std::vector<qint64> batch;
        qint64 skipped = 0;
        bool first = true;
        QElapsedTimer clock;
        clock.start();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(stmt, 0);
            // Rows in skipIds do not count towards skipRows: with skipRows 2, skipIds {7} and rows
            // 5, 7, 9, 4, only 4 is delivered.
            if (std::binary_search(request.skipIds.begin(), request.skipIds.end(), id))
                continue;
            if (skipped < request.skipRows) {
                ++skipped;
                continue;
            }
            if (first && batch.empty())
                clock.restart();  // a sort gives its first row late, the rest at once
            batch.push_back(id);
            if ((first && batch.size() >= kFirstBatch) || clock.elapsed() >= kBatchMilliseconds) {
                std::lock_guard lock(mutex_);
                ids_.insert(ids_.end(), batch.begin(), batch.end());
                batch.clear();
                post();
                first = false;
                clock.restart();
            }
        }
        if (rc != SQLITE_DONE && !cancelled_) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            code = sqlite3_extended_errcode(db);
        }
        sqlite3_finalize(stmt);
        // The last partial batch needs no post() here, since finish() sends the notice. Ids read
        // before a failure are delivered too.
        std::lock_guard lock(mutex_);
        ids_.insert(ids_.end(), batch.begin(), batch.end());
    } else if (!cancelled_) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        code = sqlite3_extended_errcode(db);
        sqlite3_finalize(stmt);
    }
    {
        std::lock_guard lock(mutex_);
        connection_ = nullptr;
    }
    sqlite3_close_v2(db);
    finish(error, code);
}
