#pragma once
// Makes the entries of a link index (KTLinkIndex) from the rows its table held before the index
// was made, on the window's thread in slices, one per turn of the event loop, until every index
// of the database is whole. First the rows are read, a slice at a time, their entries kept in
// memory in sorted runs; then the runs are merged into the index in the index's own order, a
// slice at a time, each in a transaction of its own, so that a slice writes a few neighbouring
// pages of the index and none grows with the table. What is written meanwhile, the triggers
// index. A slice that could not run (a transaction open, another program writing) comes again a
// little later; the last slice marks the index whole. Made by KTLinkIndex for its database and
// gone with it; an index dropped meanwhile is begun anew.

#include "core/data/KTLinkIndex.h"

#include <QString>
#include <QTimer>
#include <utility>
#include <vector>

class KTDatabase;

class KTLinkIndexBuilder {
public:
    explicit KTLinkIndexBuilder(KTDatabase* database);
    KTLinkIndexBuilder(const KTLinkIndexBuilder&) = delete;
    KTLinkIndexBuilder& operator=(const KTLinkIndexBuilder&) = delete;

    // Starts the slices on the event loop, unless they run already.
    void wake();
    bool isRunning() const { return timer_.isActive(); }
    // One slice: up to `rows` rows read, or `rows` entries written.
    KTLinkIndex::Slice step(int rows);
    // Forgets what was read (its index was dropped or made anew).
    void reset();

private:
    using Entry = std::pair<qint64, qint64>;  // (linked, holder)
    // Takes the next entries of the merged runs, in order, up to `count`.
    void takeMerged(int count);

    KTDatabase* database_;
    QTimer timer_;
    int waitMs_ = 0;  // before the next slice after one that could not run

    qint64 list_ = -1;  // the index being made, its table and field
    QString table_;
    QString field_;
    bool reading_ = true;
    qint64 readAfter_ = 0;
    std::vector<std::vector<Entry>> runs_;  // each sorted
    std::vector<size_t> next_;              // the next entry of each run
    std::vector<Entry> batch_;              // taken, not yet written
};
