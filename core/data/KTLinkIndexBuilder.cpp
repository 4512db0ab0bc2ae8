/*
 * A single-shot timer runs KTLinkIndex::buildSlice, and the result decides whether and when it
 * fires again. The work of one slice is in step(): it asks which index is unfinished, reads that
 * index's rows into sorted runs, and once reading has ended merges the runs into batches and
 * writes them. Progress stands in the members alone, so a slice that fails is simply tried again.
 */
#include "core/data/KTLinkIndexBuilder.h"

#include "core/data/KTDatabase.h"

#include <algorithm>
#include <limits>

KTLinkIndexBuilder::KTLinkIndexBuilder(KTDatabase* database) : database_(database)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        switch (KTLinkIndex::buildSlice(database_)) {
        case KTLinkIndex::Done:
            return;
        case KTLinkIndex::More:
            waitMs_ = 0;
            timer_.start(0);
            return;
        case KTLinkIndex::Later:
            // From 0 the wait becomes 100 ms, then 200, 400 and so on to 3200, and then stays at
            // 5000.
            waitMs_ = std::clamp(waitMs_ * 2, 100, 5000);
            timer_.start(waitMs_);
            return;
        }
    });
}

void KTLinkIndexBuilder::wake()
{
    if (!timer_.isActive()) {
        waitMs_ = 0;
        timer_.start(0);
    }
}

void KTLinkIndexBuilder::reset()
{
    list_ = -1;
    table_.clear();
    field_.clear();
    reading_ = true;
    // Rows are read above this id, so starting at 0 would miss rows with negative ids.
    readAfter_ = std::numeric_limits<qint64>::min();
    runs_.clear();
    next_.clear();
    batch_.clear();
}

// Entries left in batch_ by a failed write count towards `count`, so a retry with the same count
// takes nothing new. Runs (1,5),(3,2) and (1,7) come out as (1,5),(1,7),(3,2).
void KTLinkIndexBuilder::takeMerged(int count)
{
    // The runs are few (one per slice read): the smallest next entry is looked for among them.
    while (int(batch_.size()) < count) {
        size_t best = runs_.size();
        for (size_t r = 0; r < runs_.size(); ++r)
            if (next_[r] < runs_[r].size() && (best == runs_.size() || runs_[r][next_[r]] < runs_[best][next_[best]]))
                best = r;
        if (best == runs_.size())
            return;
        batch_.push_back(runs_[best][next_[best]++]);
    }
}

KTLinkIndex::Slice KTLinkIndexBuilder::step(int rows)
{
    KTLinkIndex::Building building;
    const KTLinkIndex::Slice found = KTLinkIndex::nextToBuild(database_, &building);
    if (found != KTLinkIndex::More) {
        if (found == KTLinkIndex::Done)
            reset();
        return found;
    }
    if (building.list != list_ || building.table != table_ || building.field != field_) {
        reset();
        list_ = building.list;
        table_ = building.table;
        field_ = building.field;
    }
    if (reading_) {
        std::vector<Entry> entries;
        std::optional<qint64> last;
        if (!KTLinkIndex::readRows(database_, table_, field_, readAfter_, rows, &entries, &last))
            return KTLinkIndex::Later;
        std::sort(entries.begin(), entries.end());
        if (!entries.empty()) {
            runs_.push_back(std::move(entries));
            next_.push_back(0);
        }
        if (last)
            readAfter_ = *last;
        else
            reading_ = false;  // the last rows were read
        return KTLinkIndex::More;
    }
    // A table without entries still gets here with an empty batch, since the write also marks the
    // index whole.
    takeMerged(rows);
    bool rest = false;
    for (size_t r = 0; r < runs_.size() && !rest; ++r)
        rest = next_[r] < runs_[r].size();
    if (!KTLinkIndex::writeEntries(database_, list_, batch_, !rest))
        return KTLinkIndex::Later;  // the batch is written again next time
    batch_.clear();
    if (!rest)
        reset();
    // More even after the last batch, because another index may be waiting; the next call finds
    // out.
    return KTLinkIndex::More;
}
