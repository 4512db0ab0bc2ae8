#pragma once
// Which rows' relationship lists name which ids, for the lists whose named rows keep no list
// back (the start field of a line that ends in its table): when such a row is deleted, the rows
// that name it are found in the index instead of by reading every row of the other table.
//
// The index lives in the document's database, beside the lists it indexes:
//   DV_LinkLists  (id, tableName, fieldName, pending)   one row per indexed list field; `pending`
//                                                       is NULL once the rows stored before it
//                                                       was made are all in it
//   DV_LinkIndex  (list, linked, holder)                the row `holder` of that field's table
//                                                       may name the id `linked`; '?' stands for
//                                                       every id (a list that does not read as
//                                                       JSON values)
// and is kept by four triggers on the field's table ("DV_LinkIndex_<list>_insert", "_append",
// "_update", "_delete"), so that every writer of the lists keeps it alike: the link store, the
// grid, forms, scripts, imports, the SQL console and any other program. It may name more than
// the lists hold (a link taken out stays listed until its id goes), never less. A list field is
// indexed only while its four triggers stand exactly as made; else, the next time it is asked
// for, its index is made anew: the triggers at once, inside the asking transaction, and the rows
// already stored read in afterwards, a slice at a time on the window's thread (KTLinkIndexBuilder);
// until that is done, every row of the table is looked at one by one.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class KTDatabase;

class KTLinkIndex {
public:
    static const QString kListsTable;    // "DV_LinkLists"
    static const QString kEntriesTable;  // "DV_LinkIndex"

    // The rows of `table` whose list in `field` may name the row `id` (every one that does),
    // and the index's entries for the id, which the caller is about to take out of those lists,
    // are dropped. Inside the caller's transaction (the index is made there when missing); false,
    // with why in *error, when the index or the table could not be read or written.
    static bool takeRowsNaming(KTDatabase* database, const QString& table, const QString& field, const QString& id,
                               QStringList* rows, QString* error);

    // The index of the lists of `table` (of its field `field` only, when given) goes, with its
    // triggers: before the table goes, or once those lists are emptied. Inside the caller's
    // transaction; false when a statement failed.
    static bool forgetLists(KTDatabase* database, const QString& table, const QString& field = QString());

    // Whether a trigger of that name is one of the index's own (made by the program only).
    static bool isOwnTrigger(const QString& name);

    // One slice of the making of an index whose stored rows are not all in it yet
    // (KTLinkIndexBuilder::step): `rows` rows read, or `rows` entries written in a transaction
    // of its own. Runs only while the connection's last statement succeeded, and leaves it so.
    enum Slice {
        Done,   // every index is whole
        More,   // a slice was done; there may be more
        Later,  // nothing could be done now (a transaction open, the database busy or failing)
    };
    static Slice buildSlice(KTDatabase* database, int rows = 20000);
    // Starts the slices on the event loop, unless they run; they stop by themselves once every
    // index is whole, or with the database (stopBuilding).
    static void wakeBuilder(KTDatabase* database);
    static void stopBuilding(KTDatabase* database);
    // Whether the slices of the database are running.
    static bool isBuilding(KTDatabase* database);

    // For KTLinkIndexBuilder. The first index being made that stands: More, and it in *building.
    struct Building {
        qint64 list = -1;
        QString table;
        QString field;
    };
    static Slice nextToBuild(KTDatabase* database, Building* building);
    // The entries (linked, holder) of the rows of ids above `after`, up to `rows` of them; the
    // id of the last goes to *last when there may be more.
    static bool readRows(KTDatabase* database, const QString& table, const QString& field, qint64 after, int rows,
                         std::vector<std::pair<qint64, qint64>>* entries, std::optional<qint64>* last);
    // Writes entries in a transaction of its own, and with `whole` marks the index whole.
    static bool writeEntries(KTDatabase* database, qint64 list, const std::vector<std::pair<qint64, qint64>>& entries,
                             bool whole);

private:
    // The number of the index of the field, made (its triggers, its row pending) when missing,
    // and in *pending the id above which its rows are still to be read in; -1 on failure, with
    // why in *error.
    static qint64 ensure(KTDatabase* database, const QString& table, const QString& field, std::optional<qint64>* pending,
                         QString* error);
    // Whether the four triggers of the index stand as made (*ok false when they could not be read).
    static bool standing(KTDatabase* database, qint64 list, const QString& table, const QString& field, bool* ok);
    // The trigger names and the statements that make them, as they stand in the schema.
    static QStringList triggerNames(qint64 list);
    static QStringList triggerStatements(qint64 list, const QString& table, const QString& field);
    // Drops the triggers and the entries of one index, and its row.
    static bool drop(KTDatabase* database, qint64 list);
    // Whether the tables of the index exist.
    static bool exists(KTDatabase* database, bool* failed);
};
