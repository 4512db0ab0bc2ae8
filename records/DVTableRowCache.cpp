#include "records/DVTableRowCache.h"

#include "core/data/DBDatabase.h"
#include "core/util/KTPageEviction.h"
#include "records/DVTableRowLoader.h"

#include <QElapsedTimer>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <sqlite3.h>
#include <utility>


int DVTableRowCache::stepBudget_ = DVTableRowCache::kDefaultStepBudget;
bool DVTableRowCache::countHeld_ = false;

bool DVTableRowCache::setCountHeld(bool held)
{
    return std::exchange(countHeld_, held);
}

int DVTableRowCache::setStepBudget(int steps)
{
    return std::exchange(stepBudget_, steps);
}

DVTableRowCache::DVTableRowCache(DBDatabase* database)
{
    counter_.setSingleShot(true);
    counter_.setInterval(0);
    QObject::connect(&counter_, &QTimer::timeout, [this] { countTurn(); });
    setDatabase(database);
}

DVTableRowCache::~DVTableRowCache()
{
    loader_.reset();
    finalizeAll();
    sqlite3_finalize(dataVersion_);
}

void DVTableRowCache::setDatabase(DBDatabase* database)
{
    sqlite3* db = database ? database->handle() : nullptr;
    if (db != db_) {
        clear();
        sqlite3_finalize(dataVersion_);
        dataVersion_ = nullptr;
        db_ = db;
    }
    databasePath_ = database ? database->path() : QString();
    setOpenReaderDatabase(database);
}

void DVTableRowCache::releaseStatements()
{
    if (stream_ && sqlite3_stmt_busy(stream_)) {
        sqlite3_reset(stream_);
        released_ = !streamDone_;
    }
    for (sqlite3_stmt* stmt : {byId_, keyPage_, keyIds_})
        if (stmt)
            sqlite3_reset(stmt);
}

void DVTableRowCache::databaseWillWrite()
{
    if (!loading_ || restartLoader_)
        return;
    loader_->cancel();
    restartLoader_ = true;
    counter_.start(0);
}

void DVTableRowCache::finalizeAll()
{
    for (sqlite3_stmt* stmt : {stream_, byId_, keyPage_, keyIds_})
        sqlite3_finalize(stmt);
    stream_ = nullptr;
    byId_ = nullptr;
    keyPage_ = nullptr;
    keyIds_ = nullptr;
    streamDone_ = true;
    released_ = false;
}

void DVTableRowCache::clear()
{
    if (loader_)
        loader_->cancel();
    loading_ = false;
    handOff_ = false;
    restartLoader_ = false;
    stopped_ = false;
    hurried_ = false;
    finalizeAll();
    counter_.stop();
    keyed_ = false;
    counted_ = true;
    columns_ = 0;
    count_ = 0;
    streamCount_ = 0;
    stepped_ = 0;
    found_ = 0;
    rowsRead_ = 0;
    streamIds_.clear();
    anchors_.clear();
    anchors_.shrink_to_fit();
    appendedIds_.clear();
    appended_.clear();
    pages_.clear();
    stalePages_.clear();
    keyedIds_.clear();
    query_ = Query();
    missed_ = 0;
    kept_ = false;
    readFailure_ = ReadFailure();
}

void DVTableRowCache::noteReadFailure()
{
    if (db_)
        noteReadFailure(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
}

void DVTableRowCache::noteReadFailure(int code, const QString& text)
{
    ++failedReads_;
    if (readFailure_.code != 0)
        return;  // the first one is told
    readFailure_ = ReadFailure{code != 0 ? code : SQLITE_ERROR, text};
    if (failureListener_)
        failureListener_();
}

DVTableRowCache::Shown DVTableRowCache::takeShown()
{
    Shown shown;
    shown.columns = columns_;
    shown.idColumn = idColumn_;
    shown.count = count_;
    shown.streamCount = streamCount_;
    shown.stepped = stepped_;
    shown.found = found_;
    shown.pages = std::move(pages_);
    for (auto it = stalePages_.begin(); it != stalePages_.end(); ++it)
        if (!shown.pages.contains(it.key()))
            shown.pages.insert(it.key(), std::move(it.value()));
    stalePages_.clear();
    shown.ids = std::move(streamIds_);
    shown.appendedIds = std::move(appendedIds_);
    shown.appended = std::move(appended_);
    pages_.clear();
    streamIds_.clear();
    appendedIds_.clear();
    appended_.clear();
    return shown;
}

void DVTableRowCache::keepShown(Shown&& shown)
{
    // Nothing of them is read again (no statement is left): a page not held shows blank.
    finalizeAll();
    kept_ = true;
    keyed_ = false;
    counted_ = true;
    columns_ = shown.columns;
    idColumn_ = shown.idColumn;
    count_ = shown.count;
    streamCount_ = shown.streamCount;
    stepped_ = shown.stepped;
    found_ = shown.found;
    pages_ = std::move(shown.pages);
    streamIds_ = std::move(shown.ids);
    appendedIds_ = std::move(shown.appendedIds);
    appended_ = std::move(shown.appended);
}

bool DVTableRowCache::prepare(const QString& sql, const QVariantList& bindings, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), stmt, nullptr) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        lastErrorCode_ = sqlite3_extended_errcode(db_);
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    DVTableRowLoader::bindAll(*stmt, bindings);
    return true;
}

quint64 DVTableRowCache::changeStamp(const Query& query) const
{
    DBDatabase* database = openReaderDatabase();
    if (!database)
        return 0;
    return query.keysetPage.isEmpty() || query.table.isEmpty() ? database->changeStampOfDatabase()
                                                               : database->changeStampOfTable(query.table);
}

qint64 DVTableRowCache::otherConnectionsVersion()
{
    if (!db_)
        return -1;
    if (!dataVersion_ && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(dataVersion_);
        dataVersion_ = nullptr;
        return -1;
    }
    const qint64 version = sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
    sqlite3_reset(dataVersion_);
    return version;
}

bool DVTableRowCache::keepRowsFor(const Query& query)
{
    // Rows a read failed for are read again.
    if (!db_ || !openReaderDatabase() || !counted_ || stopped_ || loading_ || restartLoader_ || !lastError_.isEmpty()
        || kept_ || readFailure_.code != 0 || (!keyed_ && !stream_) || !(query == query_) || changeStamp(query) != stamp_)
        return false;
    // Read again when shown; a page that cannot be read then shows as it was.
    stalePages_ = std::move(pages_);
    pages_.clear();
    return true;
}

bool DVTableRowCache::setQuery(const Query& query)
{
    // What the grid shows now stays, should the new rows not be read (a failing disk).
    Shown before = takeShown();
    clear();
    lastError_.clear();
    lastErrorCode_ = 0;
    if (!db_) {
        lastError_ = QStringLiteral("no database");
        return false;
    }
    // A read that failed says nothing of the rows: those shown before stay. A query SQLite
    // refuses (the login may not read the table, a column is gone) shows no rows.
    const auto failed = [this, &before] {
        if (before.columns == 0 || !DBDatabase::isFailedRead(DBDatabase::failureOf(lastErrorCode_, lastError_)))
            return false;
        keepShown(std::move(before));
        noteReadFailure(lastErrorCode_, lastError_);
        return true;
    };
    query_ = query;
    stamp_ = changeStamp(query);
    countedVersion_ = otherConnectionsVersion();
    keyed_ = !query.keysetPage.isEmpty() && !query.keysetIds.isEmpty();
    if (keyed_ && !(prepare(query.keysetPage, {}, &keyPage_) && prepare(query.keysetIds, {}, &keyIds_))) {
        // A table without rowid: its rows are stepped.
        finalizeAll();
        keyed_ = false;
        lastError_.clear();
    }
    const bool prepared = keyed_ || prepare(query.select, query.bindings, &stream_);
    if (!prepared || !prepare(query.byId, {}, &byId_)) {
        finalizeAll();
        keyed_ = false;
        return failed();
    }
    columns_ = sqlite3_column_count(keyed_ ? keyPage_ : stream_);
    idColumn_ = query.idColumn;
    descending_ = query.descending;
    nextId_ = descending_ ? LLONG_MAX : LLONG_MIN;
    streamDone_ = keyed_;
    counted_ = false;
    idsSql_ = query.ids;
    bindings_ = query.bindings;
    // The first rows are counted at once: a small table is whole when the query returns.
    limitSteps(stepBudget_);
    countOn(kCountedAtOnce, -1);
    unlimitSteps();
    if (!lastError_.isEmpty()) {
        clear();
        return failed();
    }
    streamCount_ = found_;
    count_ = found_;
    if (handOff_)
        startLoader();
    else if (!counted_)
        scheduleCount();
    return true;
}

bool DVTableRowCache::canLoadAside() const
{
    return !keyed_ && !idsSql_.isEmpty() && !databasePath_.isEmpty() && db_ && sqlite3_get_autocommit(db_);
}

void DVTableRowCache::limitSteps(int steps)
{
    if (steps <= 0 || !canLoadAside())
        return;
    stepsLeft_ = qMax(1, steps / 1000);
    sqlite3_progress_handler(
        db_, 1000,
        [](void* self) -> int {
            auto* cache = static_cast<DVTableRowCache*>(self);
            if (--cache->stepsLeft_ > 0)
                return 0;
            cache->handOff_ = true;
            return 1;
        },
        this);
}

void DVTableRowCache::unlimitSteps()
{
    if (db_)
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void DVTableRowCache::startLoader()
{
    handOff_ = false;
    restartLoader_ = false;
    counter_.setInterval(0);
    counter_.stop();
    if (!loader_)
        loader_ = std::make_unique<DVTableRowLoader>([this] { takeLoaded(); });
    DVTableRowLoader::Request request;
    request.databasePath = databasePath_;
    request.sql = idsSql_;
    request.bindings = bindings_;
    for (auto it = appended_.cbegin(); it != appended_.cend(); ++it)
        request.skipIds.push_back(it.key());
    std::sort(request.skipIds.begin(), request.skipIds.end());
    request.skipRows = stepped_;
    loading_ = true;
    loader_->start(std::move(request));
}

void DVTableRowCache::takeLoaded()
{
    if (!loading_ || !loader_)
        return;
    bool done = false;
    std::vector<qint64> ids = loader_->take(&done);
    if (!appended_.isEmpty())
        ids.erase(std::remove_if(ids.begin(), ids.end(), [this](qint64 id) { return appended_.contains(id); }), ids.end());
    if (done) {
        loading_ = false;
        counted_ = true;
        if (found_ == 0 && ids.empty()) {
            lastError_ = loader_->error();
            lastErrorCode_ = loader_->errorCode();
        }
        // The count ends with the rows read so far: the failure is told, never taken for the end.
        if (!loader_->error().isEmpty())
            noteReadFailure(loader_->errorCode(), loader_->error());
    }
    if (ids.empty())
        return;
    const int n = int(qMin<size_t>(ids.size(), size_t(INT_MAX - found_)));
    ids.resize(size_t(n));
    streamIds_.append(std::move(ids));
    stepped_ += n;
    found_ += n;
    const int first = streamCount_;
    const auto apply = [this, first, n] {
        count_ += n;
        streamCount_ += n;
        // The pages from the old end on held appended rows, or none: they are read afresh.
        dropPagesFrom(first / kPageSize);
    };
    if (listener_)
        listener_(first, first + n - 1, apply);
    else
        apply();
}

void DVTableRowCache::scheduleCount()
{
    if (!counted_ && !counter_.isActive())
        counter_.start(0);
}

void DVTableRowCache::countTurn()
{
    if (restartLoader_) {
        // Not inside a transaction: the loader's connection would not see its rows.
        if (db_ && !sqlite3_get_autocommit(db_))
            counter_.start(20);
        else
            startLoader();
        return;
    }
    if (counted_ || loading_)
        return;
    if (countHeld_) {
        counter_.start(5);
        return;
    }
    limitSteps(stepBudget_);
    const bool all = countOn(INT_MAX, hurried_ ? kHurriedTurnMilliseconds : kTurnMilliseconds);
    unlimitSteps();
    if (handOff_) {
        startLoader();
    } else if (all) {
        finishCount();
    } else {
        // The rows counted in this turn come into the grid now, a turn's worth at a time: kept
        // back to the end, every row of a large table would come in at once in one long pass.
        showCounted();
        scheduleCount();
    }
}

void DVTableRowCache::countAll()
{
    if (counted_)
        return;
    if (restartLoader_)
        startLoader();
    if (loading_) {
        loader_->wait();
        takeLoaded();
        return;
    }
    counter_.stop();
    countOn(INT_MAX, -1);
    finishCount();
}

void DVTableRowCache::stopCounting()
{
    if (counted_)
        return;
    if (loading_ && loader_) {
        takeLoaded();  // what arrived already is kept
        if (loading_) {
            loader_->cancel();
            loading_ = false;
        }
    }
    restartLoader_ = false;
    handOff_ = false;
    if (!streamDone_ && stream_) {
        streamDone_ = true;
        sqlite3_reset(stream_);  // the rows passed are read again by id
    }
    stopped_ = true;
    finishCount();
}

void DVTableRowCache::finishCount()
{
    counted_ = true;
    counter_.stop();
    showCounted();
}

void DVTableRowCache::showCounted()
{
    if (found_ <= streamCount_)
        return;
    const int first = streamCount_;
    const int last = found_ - 1;
    const auto apply = [this, first] {
        count_ += found_ - streamCount_;
        streamCount_ = found_;
        // The pages from the old end on held appended rows, or none: they are read afresh.
        dropPagesFrom(first / kPageSize);
    };
    if (listener_)
        listener_(first, last, apply);
    else
        apply();
}

bool DVTableRowCache::countOn(int rows, int milliseconds)
{
    if (counted_)
        return true;
    if (keyed_)
        return indexOn(rows, milliseconds);
    QElapsedTimer clock;
    clock.start();
    // A filter passes many rows between two it keeps: the clock is read often.
    for (int n = 0; n < rows; ++n) {
        if ((n & 15) == 15 && milliseconds >= 0 && clock.elapsed() >= milliseconds)
            return false;
        if (!stepOne(nullptr)) {
            if (handOff_)
                return false;
            counted_ = true;
            return true;
        }
    }
    return false;
}

bool DVTableRowCache::indexOn(int rows, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3_reset(keyIds_);
    sqlite3_bind_int64(keyIds_, 1, nextId_);
    bool more = true;
    for (int n = 0; n < rows; ++n) {
        if ((n & 255) == 255 && milliseconds >= 0 && clock.elapsed() >= milliseconds)
            break;
        const int rc = sqlite3_step(keyIds_);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE && found_ == 0) {
                lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
                lastErrorCode_ = sqlite3_extended_errcode(db_);
            }
            if (rc != SQLITE_DONE)
                noteReadFailure();  // the rows counted so far are the result
            more = false;
            break;
        }
        const qint64 id = sqlite3_column_int64(keyIds_, 0);
        if (id == (descending_ ? LLONG_MIN : LLONG_MAX))
            more = false;
        else
            nextId_ = descending_ ? id - 1 : id + 1;
        if (!appended_.isEmpty() && appended_.contains(id))
            continue;  // added by the grid after the query ran; it is shown last already
        if (found_ % kPageSize == 0 || anchors_.empty())
            anchors_.push_back({found_, id});
        ++found_;
        if (!more)
            break;
    }
    sqlite3_reset(keyIds_);  // nothing stands between turns
    if (!more)
        counted_ = true;
    return counted_;
}

DVTableRowCache::Row DVTableRowCache::readCurrent(sqlite3_stmt* stmt) const
{
    Row row(static_cast<size_t>(columns_));
    const int n = qMin(columns_, sqlite3_column_count(stmt));
    for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row[size_t(c)] = QString::fromUtf8(text, sqlite3_column_bytes(stmt, c));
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
    const int rc = sqlite3_step(byId_);
    if (rc == SQLITE_ROW) {
        ++rowsRead_;
        row = readCurrent(byId_);
    } else if (rc == SQLITE_DONE) {
        ++missed_;  // deleted behind the result's back
    } else {
        noteReadFailure();  // says nothing of the row: it is not taken for deleted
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
        const int rc = sqlite3_step(stream_);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                noteReadFailure();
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
    while (!streamDone_ && (!counted_ || stepped_ < streamCount_)) {
        const int rc = sqlite3_step(stream_);
        if (rc != SQLITE_ROW) {
            // The end, or the table went away under the statement: the rest stays empty. Or
            // the step limit stopped it: the loader reads on from here.
            if (rc != SQLITE_DONE && stepped_ == 0 && !handOff_) {
                lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
                lastErrorCode_ = sqlite3_extended_errcode(db_);
            }
            if (rc != SQLITE_DONE && !handOff_)
                noteReadFailure();
            streamDone_ = true;
            sqlite3_reset(stream_);
            return false;
        }
        const qint64 id = sqlite3_column_int64(stream_, idColumn_);
        if (!appended_.isEmpty() && appended_.contains(id))
            continue;  // added by the grid after the query ran; it is shown last already
        streamIds_.push_back(id);
        ++stepped_;
        if (!counted_)
            found_ = stepped_;
        if (full) {
            ++rowsRead_;
            *full = readCurrent(stream_);
        }
        if (counted_ && stepped_ >= streamCount_) {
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

void DVTableRowCache::loadKeyedPage(int start, int end, Page& into)
{
    // From the nearest counted id at or before the page on; the rows between are passed unread.
    auto after = std::upper_bound(anchors_.begin(), anchors_.end(), start,
                                  [](int position, const Anchor& a) { return position < a.position; });
    if (after == anchors_.begin())
        return;
    const Anchor& from = *std::prev(after);
    sqlite3_reset(keyPage_);
    sqlite3_bind_int64(keyPage_, 1, from.id);
    int position = from.position;
    int rc = SQLITE_DONE;
    while (position < end && (rc = sqlite3_step(keyPage_)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(keyPage_, idColumn_);
        if (!appended_.isEmpty() && appended_.contains(id))
            continue;
        if (position >= start) {
            const size_t i = size_t(position - start);
            into.ids[i] = id;
            into.rows[i] = readCurrent(keyPage_);
            ++rowsRead_;
        }
        ++position;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The rows not read show blank; they are not taken for deleted.
        noteReadFailure();
        sqlite3_reset(keyPage_);
        return;
    }
    sqlite3_reset(keyPage_);
    // Fewer rows than were counted: some went since. Another program's commit since the count
    // may have moved the rows (the page is read from a counted id on): they are counted again.
    if (position < end)
        missed_ += end - qMax(position, start);
    else if (changedByOthers())
        ++missed_;
}

bool DVTableRowCache::changedByOthers()
{
    return countedVersion_ >= 0 && otherConnectionsVersion() != countedVersion_;
}

void DVTableRowCache::loadPage(int page, Page& into)
{
    const int start = page * kPageSize;
    const int end = qMin(start + kPageSize, count_);
    const size_t n = size_t(qMax(0, end - start));
    into.rows.assign(n, Row(size_t(columns_)));
    into.ids.assign(n, -1);
    if (kept_) {
        // Rows of a result kept after a failed read: nothing is read, what is known is given.
        for (int i = start; i < end; ++i) {
            const size_t at = size_t(i - start);
            if (i >= streamCount_) {
                const size_t k = size_t(i - streamCount_);
                into.ids[at] = k < appendedIds_.size() ? appendedIds_[k] : -1;
            } else if (i < stepped_) {
                into.ids[at] = streamIds_[size_t(i)];
            }
        }
        return;
    }
    if (keyed_ && start < streamCount_) {
        const int keyedEnd = qMin(end, streamCount_);
        if (const auto known = keyedIds_.constFind(page); known != keyedIds_.cend()) {
            // Read before: the same records again, by their ids, at the positions they had. A
            // record deleted since shows blank (and the rows are counted again); one added
            // since is not among them until then.
            for (int i = start; i < keyedEnd; ++i) {
                const size_t at = size_t(i - start);
                const qint64 id = at < known->size() ? (*known)[at] : -1;
                if (id < 0)
                    continue;
                into.ids[at] = id;
                into.rows[at] = readById(id);
            }
        } else {
            loadKeyedPage(start, keyedEnd, into);
            keyedIds_.insert(page, std::vector<qint64>(into.ids.begin(), into.ids.begin() + (keyedEnd - start)));
        }
    }
    for (int i = start; i < end; ++i) {
        const size_t at = size_t(i - start);
        Row& row = into.rows[at];
        if (i >= streamCount_) {
            const size_t k = size_t(i - streamCount_);
            if (k < appendedIds_.size()) {
                into.ids[at] = appendedIds_[k];
                row = readById(appendedIds_[k]);
            }
        } else if (keyed_) {
            continue;
        } else if (i < stepped_) {
            into.ids[at] = streamIds_[size_t(i)];
            row = readById(streamIds_[size_t(i)]);
        } else if (stepTo(i)) {
            Row read;
            if (stepOne(&read)) {
                into.ids[at] = streamIds_[size_t(i)];
                row = std::move(read);
            }
        }
    }
}

DVTableRowCache::Page* DVTableRowCache::pageFor(int page)
{
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        dropLeastRecentlyUsedPage(pages_, kMaxPages);
        it = pages_.insert(page, Page());
        const quint64 failures = failedReads_;
        loadPage(page, *it);
        // A page held before a refresh whose read fails now shows as it was read then.
        if (const auto stale = stalePages_.find(page); stale != stalePages_.end()) {
            if (failedReads_ != failures)
                *it = std::move(*stale);
            stalePages_.erase(stale);
        }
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
    if (!keyed_ && position < stepped_)
        return streamIds_[size_t(position)];
    const Page* page = pageFor(position / kPageSize);
    const size_t index = size_t(position % kPageSize);
    return index < page->ids.size() ? page->ids[index] : -1;
}

int DVTableRowCache::positionOfId(qint64 id, int near)
{
    if (id < 0 || count_ <= 0)
        return -1;
    // Rows appended after the query ran stand last, few of them.
    for (size_t k = 0; k < appendedIds_.size(); ++k)
        if (appendedIds_[k] == id)
            return streamCount_ + int(k);
    if (appended_.contains(id))
        return -1;
    // The rows held (those shown, among them): found as the grid shows them, also when the
    // table changed since they were read.
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
        for (size_t i = 0; i < it->ids.size(); ++i)
            if (it->ids[i] == id)
                return it.key() * kPageSize + int(i);
    if (keyed_) {
        // Then the pages read before: read again, they show their records where they were.
        for (auto it = keyedIds_.cbegin(); it != keyedIds_.cend(); ++it) {
            if (pages_.contains(it.key()))
                continue;
            for (size_t i = 0; i < it->size(); ++i)
                if ((*it)[i] == id)
                    return it.key() * kPageSize + int(i);
        }
        if (!keyIds_ || anchors_.empty())
            return -1;
        // The counted id at or before it in the order of the rows, then at most a page on.
        const auto before = [this](const Anchor& a, qint64 target) { return descending_ ? a.id > target : a.id < target; };
        auto at = std::lower_bound(anchors_.begin(), anchors_.end(), id, before);
        if (at == anchors_.end() || at->id != id) {
            if (at == anchors_.begin())
                return -1;
            --at;
        }
        sqlite3_reset(keyIds_);
        sqlite3_bind_int64(keyIds_, 1, at->id);
        int position = at->position;
        int found = -1;
        while (position < streamCount_ && sqlite3_step(keyIds_) == SQLITE_ROW) {
            const qint64 rid = sqlite3_column_int64(keyIds_, 0);
            if (!appended_.isEmpty() && appended_.contains(rid))
                continue;
            if (rid == id) {
                found = position;
                break;
            }
            if (descending_ ? rid < id : rid > id)
                break;
            ++position;
        }
        sqlite3_reset(keyIds_);
        return found;
    }
    const int n = qMin(stepped_, streamCount_);
    if (n <= 0)
        return -1;
    // Nearest first: rows read again move by as many rows as went or came before them.
    const int from = qBound(0, near, n - 1);
    constexpr int kNear = 4 * kPageSize;
    for (int d = 0; d <= kNear; ++d) {
        if (from - d >= 0 && streamIds_[size_t(from - d)] == id)
            return from - d;
        if (d > 0 && from + d < n && streamIds_[size_t(from + d)] == id)
            return from + d;
        if (from - d < 0 && from + d >= n)
            return -1;
    }
    return streamIds_.find(id, size_t(n));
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
    if (!stream_ && !keyed_ && count_ == 0 && columns_ == 0)
        return;
    appended_.insert(id, true);
    appendedIds_.push_back(id);
    ++count_;
    pages_.remove((count_ - 1) / kPageSize);
    keyedIds_.remove((count_ - 1) / kPageSize);
}

void DVTableRowCache::removeRow(int position)
{
    const qint64 id = idAt(position);
    if (id < 0)
        return;
    if (position >= streamCount_) {
        appendedIds_.erase(appendedIds_.begin() + (position - streamCount_));
        appended_.remove(id);
    } else if (keyed_) {
        // The rows counted after it move up one; its own mark stays, and the next row, now at its
        // position, is the first one found from it on.
        for (auto a = anchors_.rbegin(); a != anchors_.rend() && a->position > position; ++a)
            --a->position;
        --found_;
        --streamCount_;
    } else {
        // The statement has passed the row already (its id is known), so it will not meet it
        // again: the positions behind it shift, the ones ahead keep coming from the statement.
        streamIds_.erase(size_t(position));
        --stepped_;
        --streamCount_;
        if (!counted_)
            found_ = stepped_;
        if (counted_ && stepped_ >= streamCount_ && !streamDone_) {
            streamDone_ = true;
            sqlite3_reset(stream_);
        }
    }
    --count_;
    dropPagesFrom(position / kPageSize);
}

void DVTableRowCache::dropPagesFrom(int page)
{
    for (auto it = pages_.begin(); it != pages_.end();)
        it = it.key() >= page ? pages_.erase(it) : std::next(it);
    for (auto it = keyedIds_.begin(); it != keyedIds_.end();)
        it = it.key() >= page ? keyedIds_.erase(it) : std::next(it);
}

void DVTableRowCache::IdBlocks::push_back(qint64 id)
{
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
        starts_.push_back(size_);
        blocks_.emplace_back().reserve(kBlock);
    }
    blocks_.back().push_back(id);
    ++size_;
}

void DVTableRowCache::IdBlocks::append(std::vector<qint64>&& block)
{
    if (block.empty())
        return;
    const size_t n = block.size();
    starts_.push_back(size_);
    blocks_.push_back(std::move(block));
    size_ += n;
}

void DVTableRowCache::IdBlocks::erase(size_t position)
{
    if (position >= size_)
        return;
    const size_t b = size_t(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    std::vector<qint64>& block = blocks_[b];
    block.erase(block.begin() + std::ptrdiff_t(position - starts_[b]));
    for (size_t k = b + 1; k < starts_.size(); ++k)
        --starts_[k];
    if (block.empty()) {
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
        starts_.erase(starts_.begin() + std::ptrdiff_t(b));
    }
    --size_;
}

void DVTableRowCache::IdBlocks::clear()
{
    blocks_ = {};
    starts_ = {};
    size_ = 0;
}

int DVTableRowCache::IdBlocks::find(qint64 id, size_t limit) const
{
    for (size_t b = 0; b < blocks_.size() && starts_[b] < limit; ++b) {
        const std::vector<qint64>& block = blocks_[b];
        const size_t end = qMin(block.size(), limit - starts_[b]);
        const auto it = std::find(block.begin(), block.begin() + std::ptrdiff_t(end), id);
        if (it != block.begin() + std::ptrdiff_t(end))
            return int(starts_[b] + size_t(it - block.begin()));
    }
    return -1;
}

qint64 DVTableRowCache::IdBlocks::operator[](size_t position) const
{
    if (position >= size_)
        return -1;
    const size_t b = size_t(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    return blocks_[b][position - starts_[b]];
}
