#include "forms/data/FESourceListRows.h"

#include "core/data/DBDatabase.h"

#include <QElapsedTimer>
#include <algorithm>
#include <climits>

namespace {

constexpr int kAnchorEvery = 64;
constexpr int kTurnMilliseconds = 4;
constexpr int kShownAtOnce = 64;  // rows counted before setQuery returns, when quickly found
constexpr int kFirstSlice = 128;  // table rows: a first screen, cheap even when rows are large
constexpr int kLeastSlice = 16;

}  // namespace

FESourceListRows::TurnSize FESourceListRows::turnSize_;

FESourceListRows::TurnSize FESourceListRows::setTurnSize(TurnSize size)
{
    const TurnSize old = turnSize_;
    turnSize_ = {std::max(1, size.sliceRows), std::max(1, size.slicesPerTurn)};
    return old;
}

FESourceListRows::FESourceListRows()
{
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    QObject::connect(&turn_, &QTimer::timeout, [this] { countTurn(); });
}

FESourceListRows::~FESourceListRows() = default;

void FESourceListRows::clear()
{
    turn_.stop();
    setOpenReaderDatabase(nullptr);
    keyed_ = false;
    counted_ = true;
    ids_ = {};
    quotedTable_.clear();
    condition_.clear();
    bindings_.clear();
    anchors_ = {};
    removed_.clear();
    readFailure_.clear();
    count_ = 0;
    found_ = 0;
    lastFound_ = 0;
    from_ = LLONG_MIN;
}

void FESourceListRows::setIds(std::vector<qint64> ids)
{
    clear();
    ids_ = std::move(ids);
    count_ = found_ = int(std::min<size_t>(ids_.size(), INT_MAX));
}

void FESourceListRows::setQuery(const Query& query)
{
    clear();
    if (!query.database || !DBDatabase::isValidIdentifier(query.table))
        return;
    setOpenReaderDatabase(query.database);
    keyed_ = true;
    counted_ = false;
    quotedTable_ = DBDatabase::qualifiedName(query.table);
    slice_ = std::min(kFirstSlice, turnSize_.sliceRows);
    condition_ = query.condition;
    bindings_ = query.bindings;
    // A first screen of rows now, within one turn's work; the rest in turns.
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < turnSize_.slicesPerTurn && countSlice(); ++n)
        if (found_ >= kShownAtOnce || clock.elapsed() >= kTurnMilliseconds)
            break;
    count_ = found_;
    if (!counted_)
        turn_.start();
}

bool FESourceListRows::countSlice()
{
    DBDatabase* database = openReaderDatabase();
    if (!database)
        counted_ = true;  // the database is gone: the rows counted so far stay
    if (counted_)
        return false;
    std::vector<qint64> ids;
    bool last = false;
    qint64 to = LLONG_MAX;
    const int rows = slice_;
    QElapsedTimer clock;
    clock.start();
    if (condition_.isEmpty()) {
        ids = database->integersForQuery(
            QStringLiteral("SELECT `id` FROM %1 WHERE `id` >= ? ORDER BY `id` LIMIT ?").arg(quotedTable_), {from_, rows});
        last = int(ids.size()) < rows || ids.back() == LLONG_MAX;
        if (!last)
            to = ids.back();
    } else {
        // The slice ends at the table's id `rows` rows on; the condition is tested up to there.
        const std::vector<qint64> end = database->integersForQuery(
            QStringLiteral("SELECT `id` FROM %1 WHERE `id` >= ? ORDER BY `id` LIMIT 1 OFFSET ?").arg(quotedTable_),
            {from_, rows - 1});
        if (database->lastSucceeded()) {
            last = end.empty() || end.front() == LLONG_MAX;
            if (!last)
                to = end.front();
            QVariantList bindings = bindings_;
            bindings << from_ << to;
            ids = database->integersForQuery(
                QStringLiteral("SELECT `id` FROM %1 WHERE (%2) AND `id` >= ? AND `id` <= ? ORDER BY `id`")
                    .arg(quotedTable_, condition_),
                bindings);
        }
    }
    if (!database->lastSucceeded()) {
        // A table gone or a condition SQLite refuses: the rows counted so far stay. A read that
        // failed is said: the rows past them are not known to be none.
        noteFailure(database);
        counted_ = true;
        return false;
    }
    // Slices grow while they are quick and shrink when they are not (large rows, a costly
    // condition), so that one slice stays well inside a turn.
    const qint64 took = clock.elapsed();
    if (took * 4 < kTurnMilliseconds)
        slice_ = std::min(turnSize_.sliceRows, slice_ * 2);
    else if (took > kTurnMilliseconds)
        slice_ = std::max(std::min(kLeastSlice, turnSize_.sliceRows), slice_ / 4);
    for (qint64 id : ids) {
        if (found_ == INT_MAX) {
            last = true;
            break;
        }
        if (found_ % kAnchorEvery == 0)
            anchors_.push_back({found_, id});
        ++found_;
        lastFound_ = id;
    }
    if (last) {
        counted_ = true;
        return false;
    }
    from_ = to + 1;
    // Where the next slice begins: a page read never tests the rows of more than one slice that
    // holds none of the page's rows.
    if (!condition_.isEmpty())
        anchors_.push_back({found_, from_});
    return true;
}

void FESourceListRows::noteFailure(DBDatabase* database)
{
    if (!DBDatabase::isFailedRead(database->lastFailure()))
        return;
    const bool first = readFailure_.isEmpty();
    readFailure_ = database->lastFailureText();
    if (first && failureListener_)
        failureListener_();
}

void FESourceListRows::countOn(int slices, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < slices && countSlice(); ++n)
        if (milliseconds >= 0 && clock.elapsed() >= milliseconds)
            break;
}

void FESourceListRows::countTurn()
{
    countOn(turnSize_.slicesPerTurn, kTurnMilliseconds);
    grow();
    if (!counted_)
        turn_.start();
}

void FESourceListRows::countAll()
{
    turn_.stop();
    countOn(INT_MAX, -1);
    grow();
}

void FESourceListRows::grow()
{
    if (found_ <= count_)
        return;
    const auto apply = [this] { count_ = found_; };
    if (listener_)
        listener_(count_, found_ - 1, apply);
    else
        apply();
}

size_t FESourceListRows::anchorAt(int position) const
{
    const auto after = std::upper_bound(anchors_.begin(), anchors_.end(), position,
                                        [](int p, const Anchor& a) { return p < a.position; });
    return after == anchors_.begin() ? anchors_.size() : size_t(after - anchors_.begin()) - 1;
}

int FESourceListRows::stretchRows(size_t k) const
{
    const int end = k + 1 < anchors_.size() ? anchors_[k + 1].position : found_;
    return end - anchors_[k].position;
}

std::vector<qint64> FESourceListRows::stretch(size_t k)
{
    const int rows = stretchRows(k);
    DBDatabase* database = openReaderDatabase();
    if (rows <= 0 || !database)
        return {};
    const qint64 to = k + 1 < anchors_.size() ? anchors_[k + 1].id - 1 : lastFound_;
    QVariantList bindings = bindings_;
    bindings << anchors_[k].id << to << qint64(rows) + removed_.size();
    const QString where = condition_.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(condition_);
    std::vector<qint64> ids = database->integersForQuery(
        QStringLiteral("SELECT `id` FROM %1 WHERE %2`id` >= ? AND `id` <= ? ORDER BY `id` LIMIT ?").arg(quotedTable_, where),
        bindings);
    if (!database->lastSucceeded()) {
        noteFailure(database);
        return {};
    }
    if (!removed_.isEmpty())
        ids.erase(std::remove_if(ids.begin(), ids.end(), [this](qint64 id) { return removed_.contains(id); }), ids.end());
    if (ids.size() > size_t(rows))
        ids.resize(size_t(rows));
    return ids;
}

std::vector<qint64> FESourceListRows::idsAt(int first, int n)
{
    std::vector<qint64> out;
    if (first < 0 || n <= 0 || first >= count_)
        return out;
    const int end = std::min(count_, first + std::min(n, count_ - first));
    out.assign(size_t(end - first), -1);
    if (!keyed_) {
        std::copy(ids_.begin() + first, ids_.begin() + end, out.begin());
        return out;
    }
    // From the last anchor at or before the first row on, stretch by stretch; a stretch that
    // holds no row is passed without a read.
    for (size_t k = anchorAt(first); k < anchors_.size() && anchors_[k].position < end; ++k) {
        if (anchors_[k].position + stretchRows(k) <= first)
            continue;
        const std::vector<qint64> ids = stretch(k);
        for (size_t i = 0; i < ids.size(); ++i) {
            const int position = anchors_[k].position + int(i);
            if (position >= first && position < end)
                out[size_t(position - first)] = ids[i];
        }
    }
    return out;
}

qint64 FESourceListRows::idAt(int row)
{
    const std::vector<qint64> ids = idsAt(row, 1);
    return ids.empty() ? -1 : ids.front();
}

int FESourceListRows::rowOf(qint64 id)
{
    if (!keyed_) {
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        return it == ids_.end() ? -1 : int(it - ids_.begin());
    }
    if (removed_.contains(id))
        return -1;
    if (!counted_ && from_ <= id) {
        // Past the rows counted: counted up to it now, so that the answer is exact.
        while (from_ <= id && countSlice()) {
        }
        grow();
        if (counted_)
            turn_.stop();
    }
    // The last anchor at or below the id opens the only stretch that can hold it.
    auto k = size_t(std::upper_bound(anchors_.begin(), anchors_.end(), id,
                                     [](qint64 wanted, const Anchor& a) { return wanted < a.id; })
                    - anchors_.begin());
    if (k == 0)
        return -1;
    --k;
    const std::vector<qint64> ids = stretch(k);
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end())
        return -1;
    const int row = anchors_[k].position + int(it - ids.begin());
    return row < count_ ? row : -1;
}

void FESourceListRows::removeAt(int row)
{
    if (row < 0 || row >= count_)
        return;
    if (!keyed_) {
        ids_.erase(ids_.begin() + row);
    } else {
        // Usually the record was deleted already: its stretch then reads one row short, and only
        // the positions move. A record still stored is left out of every read from now on.
        if (const size_t k = anchorAt(row); k < anchors_.size()) {
            const std::vector<qint64> ids = stretch(k);
            if (int(ids.size()) == stretchRows(k) && size_t(row - anchors_[k].position) < ids.size())
                removed_.insert(ids[size_t(row - anchors_[k].position)]);
        }
        // The rows after it move up one; an anchor at its own position now opens on the next row.
        for (auto a = anchors_.rbegin(); a != anchors_.rend() && a->position > row; ++a)
            --a->position;
    }
    --found_;
    --count_;
}
