#pragma once
// The ids of a record bar's rows, by position, for a bar that may list a million records.
//
// Rows are either a list of ids kept as given (a nested view's few linked records), or the
// records of one table in the order of their ids: all of them, or those a condition keeps.
// The latter are never read whole on one call. Setting them counts a first slice at once; the
// rest is counted in short turns of the event loop (a few milliseconds each, ids only), and the
// count listener hears of each turn's rows. Every 64th id counted is noted with its position,
// so the ids of any counted row are read from the noted id at or before it up to the next one
// ("id >= ? AND id <= ? ORDER BY id"), and the row of an id is found the same way.
//
// A condition is tested on a slice of the table at a time (the rows up to the table's nth id
// ahead, n growing from 128 to 4096 while slices are quick and shrinking when they are slow), so
// neither a condition that keeps few rows nor rows of large values hold a turn up for long; the
// end of each slice is noted too, so that a page read never tests more than one stretch between
// two notes.
//
// Each read runs to its end on the database's own connection: nothing is left standing between
// turns, and a write between two turns is neither held up nor missed (rows it adds past the
// counted part are counted when reached). The rows join the database's readers only to learn
// of its end: a database closed and gone stops the count where it stands.
//
// A read that fails (the disk, a busy database) is never taken for the end of the rows: the
// count stops where it stands, the ids it could not read are -1, and readFailure() says why,
// until the rows are set again.

#include "core/data/DBOpenReader.h"

#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <vector>

class FESourceListRows : public DBOpenReader {
public:
    // The records of `table` that `condition` keeps (SQL without WHERE, one binding per "?";
    // empty for every record), in id order.
    struct Query {
        DBDatabase* database = nullptr;
        QString table;
        QString condition;
        QVariantList bindings;
    };

    // Told when the count grew: rows first..last (positions) are about to come in; apply() makes
    // them part of the rows, between the two calls of a model's row insertion.
    using CountListener = std::function<void(int first, int last, const std::function<void()>& apply)>;

    FESourceListRows();
    ~FESourceListRows() override;
    FESourceListRows(const FESourceListRows&) = delete;
    FESourceListRows& operator=(const FESourceListRows&) = delete;

    void setCountListener(CountListener listener) { listener_ = std::move(listener); }
    // Told when a read of the rows failed (readFailure() was empty before).
    void setFailureListener(std::function<void()> listener) { failureListener_ = std::move(listener); }

    // The rows as given, counted.
    void setIds(std::vector<qint64> ids);
    // The rows of a query: its first slice is counted now, the rest in turns. An invalid table
    // name or a failing read lists nothing more (a read that failed says so: readFailure()).
    void setQuery(const Query& query);
    void clear();

    // The rows counted so far.
    int count() const { return count_; }
    bool isCounted() const { return counted_; }
    // Why a read of the rows failed since they were set, in a person's words; empty when none
    // did. The count ended early then, or some ids read as -1.
    QString readFailure() const { return readFailure_; }
    // Counts the rest now (the listener hears of the new rows).
    void countAll();

    // The ids of rows first.. (at most n, fewer past the end); -1 for a row whose id could not
    // be read.
    std::vector<qint64> idsAt(int first, int n);
    qint64 idAt(int row);
    // The row of an id, -1 when it is not listed. An id past the counted part is counted up to
    // first (on this call, so the answer is exact).
    int rowOf(qint64 id);
    // Takes a row out; the rows after it move up one.
    void removeAt(int row);

    bool isKeyed() const { return keyed_; }
    // No statement is left standing between calls: nothing to let go of.
    void releaseStatements() override {}

    // How many table rows one slice holds at most, and how many slices a turn takes at most;
    // returns the old values (tests make turns small to watch the count arrive).
    struct TurnSize {
        int sliceRows = 4096;
        int slicesPerTurn = 64;
    };
    static TurnSize setTurnSize(TurnSize size);

private:
    // Position p with id: every listed row whose id is below `id` lies before p, and the row at
    // p (if any) is the first listed one from `id` on.
    struct Anchor {
        int position;
        qint64 id;
    };
    bool countSlice();  // false once every row is counted
    // After a read: notes a failure of a read that says nothing of the rows (isFailedRead).
    void noteFailure(DBDatabase* database);
    void countTurn();
    void countOn(int slices, int milliseconds);
    void grow();  // hands the rows counted to the listener
    // The listed ids of the stretch from anchor k to the next one, ascending (removed ones left
    // out, no more than the stretch counted).
    std::vector<qint64> stretch(size_t k);
    int stretchRows(size_t k) const;
    // The last anchor at or before a position (whose stretch holds it); size() for none.
    size_t anchorAt(int position) const;

    static TurnSize turnSize_;

    bool keyed_ = false;
    bool counted_ = true;
    std::vector<qint64> ids_;  // rows as given
    QString quotedTable_;
    QString condition_;
    QVariantList bindings_;
    std::vector<Anchor> anchors_;
    QSet<qint64> removed_;  // taken out after they were counted
    int count_ = 0;  // rows shown
    int found_ = 0;  // rows counted
    qint64 lastFound_ = 0;  // the id of the last row counted
    qint64 from_ = 0;       // counting goes on with the ids from this one on
    int slice_ = 0;         // table rows the next slice holds
    CountListener listener_;
    std::function<void()> failureListener_;
    QString readFailure_;
    QTimer turn_;
};
