#include "records/DVTableRowCache.h"

#include "core/data/DBDatabase.h"

#include <QVariant>
#include <algorithm>
#include <climits>
#include <sqlite3.h>

namespace {

void bindAll(sqlite3_stmt* stmt, const QVariantList& bindings)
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
            sqlite3_bind_text(stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

}  // namespace

DVTableRowCache::DVTableRowCache(DBDatabase* database)
{
    setDatabase(database);
}

DVTableRowCache::~DVTableRowCache()
{
    finalizeAll();
}

void DVTableRowCache::setDatabase(DBDatabase* database)
{
    sqlite3* db = database ? database->handle() : nullptr;
    if (db != db_) {
        clear();
        db_ = db;
    }
    setOpenReaderDatabase(database);
}

void DVTableRowCache::releaseStatements()
{
    if (stream_ && sqlite3_stmt_busy(stream_)) {
        sqlite3_reset(stream_);
        released_ = !streamDone_;
    }
    if (byId_)
        sqlite3_reset(byId_);
}

void DVTableRowCache::finalizeAll()
{
    sqlite3_finalize(stream_);
    sqlite3_finalize(byId_);
    stream_ = nullptr;
    byId_ = nullptr;
    streamDone_ = true;
    released_ = false;
}

void DVTableRowCache::clear()
{
    finalizeAll();
    columns_ = 0;
    count_ = 0;
    streamCount_ = 0;
    stepped_ = 0;
    rowsRead_ = 0;
    streamIds_.clear();
    streamIds_.shrink_to_fit();
    appendedIds_.clear();
    appended_.clear();
    pages_.clear();
}

bool DVTableRowCache::prepare(const QString& sql, const QVariantList& bindings, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), stmt, nullptr) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    bindAll(*stmt, bindings);
    return true;
}

bool DVTableRowCache::setQuery(const Query& query)
{
    clear();
    lastError_.clear();
    if (!db_) {
        lastError_ = QStringLiteral("no database");
        return false;
    }
    sqlite3_stmt* counter = nullptr;
    if (!prepare(query.count, query.countBindings, &counter))
        return false;
    int counted = 0;
    if (sqlite3_step(counter) == SQLITE_ROW)
        counted = int(qMin<qint64>(sqlite3_column_int64(counter, 0), INT_MAX - 1));
    else
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(counter);
    if (!lastError_.isEmpty())
        return false;

    if (!prepare(query.select, query.bindings, &stream_) || !prepare(query.byId, {}, &byId_)) {
        finalizeAll();
        return false;
    }
    columns_ = sqlite3_column_count(stream_);
    idColumn_ = query.idColumn;
    streamCount_ = counted;
    count_ = counted;
    streamDone_ = false;
    streamIds_.reserve(size_t(qMin(counted, 1 << 16)));
    return true;
}

DVTableRowCache::Row DVTableRowCache::readCurrent() const
{
    Row row(static_cast<size_t>(columns_));
    for (int c = 0; c < columns_; ++c) {
        if (sqlite3_column_type(stream_, c) == SQLITE_NULL)
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stream_, c));
        row[size_t(c)] = QString::fromUtf8(text, sqlite3_column_bytes(stream_, c));
    }
    return row;
}

DVTableRowCache::Row DVTableRowCache::readById(qint64 id)
{
    Row row(static_cast<size_t>(columns_));
    if (!byId_)
        return row;
    sqlite3_reset(byId_);
    sqlite3_bind_int64(byId_, 1, id);
    if (sqlite3_step(byId_) == SQLITE_ROW) {
        ++rowsRead_;
        const int n = qMin(columns_, sqlite3_column_count(byId_));
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(byId_, c) == SQLITE_NULL)
                continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(byId_, c));
            row[size_t(c)] = QString::fromUtf8(text, sqlite3_column_bytes(byId_, c));
        }
    }
    sqlite3_reset(byId_);
    return row;
}

bool DVTableRowCache::resume()
{
    released_ = false;
    // The rows the statement gave before, appended rows aside, are passed again unread.
    int passed = 0;
    while (passed < stepped_) {
        if (sqlite3_step(stream_) != SQLITE_ROW) {
            streamDone_ = true;
            sqlite3_reset(stream_);
            return false;
        }
        if (!appended_.contains(sqlite3_column_int64(stream_, idColumn_)))
            ++passed;
    }
    return true;
}

bool DVTableRowCache::stepOne(Row* full)
{
    if (released_ && !streamDone_ && !resume())
        return false;
    while (!streamDone_ && stepped_ < streamCount_) {
        const int rc = sqlite3_step(stream_);
        if (rc != SQLITE_ROW) {
            // The end, or the table went away under the statement: the rest stays empty.
            streamDone_ = true;
            sqlite3_reset(stream_);
            return false;
        }
        const qint64 id = sqlite3_column_int64(stream_, idColumn_);
        if (appended_.contains(id))
            continue;  // added by the grid after the query ran; it is shown last already
        ++rowsRead_;
        streamIds_.push_back(id);
        ++stepped_;
        if (full)
            *full = readCurrent();
        if (stepped_ >= streamCount_) {
            streamDone_ = true;
            sqlite3_reset(stream_);  // lets go of the read lock
        }
        return true;
    }
    return false;
}

bool DVTableRowCache::stepTo(int position)
{
    while (stepped_ < position)
        if (!stepOne(nullptr))
            return false;
    return true;
}

void DVTableRowCache::loadPage(int page, Page& into)
{
    const int start = page * kPageSize;
    const int end = qMin(start + kPageSize, count_);
    into.rows.assign(size_t(qMax(0, end - start)), Row(size_t(columns_)));
    for (int i = start; i < end; ++i) {
        Row& row = into.rows[size_t(i - start)];
        if (i >= streamCount_) {
            const size_t k = size_t(i - streamCount_);
            if (k < appendedIds_.size())
                row = readById(appendedIds_[k]);
        } else if (i < stepped_) {
            row = readById(streamIds_[size_t(i)]);
        } else if (stepTo(i)) {
            Row read;
            if (stepOne(&read))
                row = std::move(read);
        }
    }
}

DVTableRowCache::Page* DVTableRowCache::pageFor(int page)
{
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        if (pages_.size() >= kMaxPages) {
            auto oldest = pages_.begin();
            for (auto p = pages_.begin(); p != pages_.end(); ++p)
                if (p->used < oldest->used)
                    oldest = p;
            pages_.erase(oldest);
        }
        it = pages_.insert(page, Page());
        loadPage(page, *it);
    }
    it->used = ++clock_;
    return &*it;
}

const DVTableRowCache::Row* DVTableRowCache::rowAt(int position)
{
    if (position < 0 || position >= count_)
        return nullptr;
    Page* page = pageFor(position / kPageSize);
    const size_t index = size_t(position % kPageSize);
    return index < page->rows.size() ? &page->rows[index] : nullptr;
}

DVTableRowCache::Value DVTableRowCache::value(int position, int column)
{
    const Row* row = rowAt(position);
    if (!row || column < 0 || size_t(column) >= row->size())
        return std::nullopt;
    return (*row)[size_t(column)];
}

qint64 DVTableRowCache::idAt(int position)
{
    if (position < 0 || position >= count_)
        return -1;
    if (position >= streamCount_) {
        const size_t k = size_t(position - streamCount_);
        return k < appendedIds_.size() ? appendedIds_[k] : -1;
    }
    if (position >= stepped_)
        rowAt(position);
    return position < stepped_ ? streamIds_[size_t(position)] : -1;
}

std::vector<int> DVTableRowCache::heldPositions() const
{
    std::vector<int> held;
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        for (size_t i = 0; i < it->rows.size(); ++i)
            held.push_back(it.key() * kPageSize + int(i));
    std::sort(held.begin(), held.end());
    return held;
}

void DVTableRowCache::refreshRow(int position)
{
    const qint64 id = idAt(position);
    if (id < 0)
        return;
    auto it = pages_.find(position / kPageSize);
    if (it == pages_.end())
        return;  // read afresh when next shown
    const size_t index = size_t(position % kPageSize);
    if (index < it->rows.size())
        it->rows[index] = readById(id);
}

void DVTableRowCache::appendRow(qint64 id)
{
    if (!stream_ && count_ == 0 && columns_ == 0)
        return;
    appended_.insert(id, true);
    appendedIds_.push_back(id);
    ++count_;
    pages_.remove((count_ - 1) / kPageSize);
}

void DVTableRowCache::removeRow(int position)
{
    const qint64 id = idAt(position);
    if (id < 0)
        return;
    if (position >= streamCount_) {
        appendedIds_.erase(appendedIds_.begin() + (position - streamCount_));
        appended_.remove(id);
    } else {
        // The statement has passed the row already (its id is known), so it will not meet it
        // again: the positions behind it shift, the ones ahead keep coming from the statement.
        streamIds_.erase(streamIds_.begin() + position);
        --stepped_;
        --streamCount_;
        if (stepped_ >= streamCount_ && !streamDone_) {
            streamDone_ = true;
            sqlite3_reset(stream_);
        }
    }
    --count_;
    for (auto it = pages_.begin(); it != pages_.end();)
        it = it.key() >= position / kPageSize ? pages_.erase(it) : std::next(it);
}
