#pragma once
// The link store of one relationship: reads and changes the lists of linked row ids that the
// rows of related tables hold in their relationship fields, applies the limits of the
// relationship's kind, and keeps the two sides of every link mirrored.
//
// A relationship is one line of the document's RelationshipDefinition. Its start side is the
// parent side (start table, start field), its end side the child side (end table, end field).
// A line that ends in its table has no end field: only its start rows hold lists.
//
// A row's list (RelationshipIdList) is the decimal ids of its linked rows joined by "," with
// nothing around them, in the order the links were made: "3,12,7". The empty text, SQL NULL,
// "<null>" and "(null)" all read as the empty list. Ids are compared as text.
//
// Every change of a link writes both sides in one transaction (a savepoint when the caller
// already holds a transaction), and either both sides change or neither does. The same id is
// never put into a list twice. Values and ids are bound, never placed in SQL text.
//
// Use: make one on the stack for an operation and drop it; it keeps nothing between calls.
//
//   DVRelationshipManager store(database, fieldLine.line);
//   const auto side = fieldLine.backwards ? DVRelationshipManager::Child : DVRelationshipManager::Parent;
//   switch (store.addRowIndex(linkedId, ownRowId, side)) { ... }

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class KTDatabase;

class DVRelationshipManager {
public:
    // The side of the relationship a row belongs to: Parent for a start-table row, Child for
    // an end-table row.
    enum Side { Parent, Child };

    enum Result {
        Linked,   // done (for an add also when the link was already there)
        Refused,  // the relationship's kind allows no further link; nothing was written
        Failed,   // a statement failed (or the line names no usable table or field); nothing changed
    };

    // Holds neither: both must outlive the store.
    DVRelationshipManager(KTDatabase* database, const KTDict& relationship);

    KTDatabase* database() const { return database_; }
    KTDict relationship() const { return rel_; }

    // YES unless the line ends in its table.
    bool hasInverse() const;
    // The kind (RelationshipDefinition::kind): 0 one-to-one, 1 one-to-many, 2 many-to-many,
    // anything else limits nothing.
    int relationshipType() const;

    // The table and field that hold the lists of a side's rows (the child side of a line that
    // ends in its table has no field: a null text).
    QString tableForSide(Side side) const;
    QString fieldForSide(Side side) const;

    // ---- Reading a row's list ------------------------------------------------------------------
    // The stored list text of the row, or a null text when it reads as empty (also when the row
    // or its side's field does not exist). A read that failed (the disk, a busy database) also
    // answers a null text, but is no empty list: *failed tells it, and lastError() why.
    QString rawRowIndexes(const QString& row, Side side, bool* failed = nullptr) const;
    QString rawRowIndexesOfRowAtParentIndex(const QString& row, bool* failed = nullptr) const
    {
        return rawRowIndexes(row, Parent, failed);
    }
    QString rawRowIndexesOfRowAtChildIndex(const QString& row, bool* failed = nullptr) const
    {
        return rawRowIndexes(row, Child, failed);
    }
    // The list split at ","; empty when it reads as empty or could not be read (*failed).
    QStringList rowIndexes(const QString& row, Side side, bool* failed = nullptr) const;
    QStringList rowIndexesOfRowAtParentIndex(const QString& row, bool* failed = nullptr) const
    {
        return rowIndexes(row, Parent, failed);
    }
    QStringList rowIndexesOfRowAtChildIndex(const QString& row, bool* failed = nullptr) const
    {
        return rowIndexes(row, Child, failed);
    }

    // Writes a list text into the row as it is (an empty list as the empty text); only one
    // side is written. NO when the statement failed.
    bool setRowIndexes(const QString& list, const QString& row, Side side);

    // ---- Changing links ------------------------------------------------------------------------
    // Links the row `id` names (a row of the other side) to the receiving row `row` of `side`:
    // the receiving row's list gains the id and, when the line has an inverse or the add comes
    // from the child side, the added row's list gains the receiving row's id. Refused (nothing
    // written) when the kind forbids it: one-to-many when the start row of the pair already holds
    // an id; one-to-one when either row of the pair does.
    Result addRowIndex(const QString& id, const QString& row, Side side);
    Result addRowIndexToRowAtParentIndex(const QString& id, const QString& row) { return addRowIndex(id, row, Parent); }
    Result addRowIndexToRowAtChildIndex(const QString& id, const QString& row) { return addRowIndex(id, row, Child); }

    // Unlinks: every occurrence of `id` leaves the receiving row's list, and (with an inverse or
    // from the child side) every occurrence of `row` leaves the list of the row `id` names. A
    // list that did not hold the id is left as it was. Linked, or Failed with nothing changed.
    Result removeRowIndex(const QString& id, const QString& row, Side side);
    Result removeRowIndexFromRowAtParentIndex(const QString& id, const QString& row) { return removeRowIndex(id, row, Parent); }
    Result removeRowIndexToRowAtChildIndex(const QString& id, const QString& row) { return removeRowIndex(id, row, Child); }

    // Whether an add of a row with an empty list to the receiving row would be refused (the kind
    // reads only the receiving row then). For checks before a new row is made. A receiving row
    // whose list could not be read refuses too (nothing is made on a list not read), with
    // *failed set and lastError() saying why.
    bool wouldRefuseNewRow(const QString& row, Side side, bool* failed = nullptr) const;

    // Adds a new row to the other side's table and links it to the receiving row, all in one
    // transaction: a refused or failed link leaves no new row behind. `insertRow` inserts the
    // row (default: "INSERT INTO `table` DEFAULT VALUES") and answers its id text, or a null
    // text when it failed; it runs inside the transaction. The new row's id goes to *newId.
    Result addNewRow(const QString& row, Side side, QString* newId = nullptr,
                     const std::function<QString(KTDatabase*, const QString& table)>& insertRow = {});

    // Deletes the row `id` names (a row of the other side) from its table, and takes its id out
    // of the receiving row's list and out of every list that names it (forgetRow), in one
    // transaction.
    Result deleteLinkedRow(const QString& id, const QString& row, Side side);

    // ---- Rows and tables going ---------------------------------------------------------------
    // Before a row of `table` is deleted: its id leaves every list that names it, along every
    // line of the document's relationships with `table` on one side and lists on the other (on
    // both sides of a line between rows of one table). The rows that hold it are those the row's
    // own list on that line names (the other halves of its links); where its side keeps no list
    // (a line that ends in its table), those the link index (KTLinkIndex) of the other side's
    // lists names, without reading the other table's rows. Inside
    // the caller's transaction; false, with why in *error, when a list could not be read or
    // written (the caller then deletes nothing).
    static bool forgetRow(KTDatabase* database, const QString& table, const QString& id, QString* error = nullptr);
    // Before a table goes (and its lines with it): the lists of the other tables' rows that name
    // its rows are emptied, one statement per line, and the link index of its own lists and of
    // the emptied ones goes. Inside the caller's transaction.
    static bool forgetTable(KTDatabase* database, const QString& table, QString* error = nullptr);

    // Why the last change answered Failed, or why the last read failed, in a person's words;
    // empty otherwise. A list that could not be read is never taken for an empty one: a change
    // that needs it writes nothing and answers Failed.
    QString lastError() const { return lastError_; }

    // ---- Selecting the linked rows -------------------------------------------------------------
    // A condition that holds for the rows whose id is in a list, with one "?" that takes
    // idListBinding(list): "`id` IN (SELECT value FROM json_each(?))". The statement stays the
    // same length whatever the list holds (no SQL text grows with the list), and it selects the
    // same rows as "id IN ('3','12',...)" would.
    static QString idListCondition(const QString& idColumn = QStringLiteral("id"));
    // The value bound to that "?": the ids as a JSON array of texts.
    static QVariant idListBinding(const QStringList& ids);

    // An SQL expression that reads a list column as the list of the ids whose rows `relatedTable`
    // still holds, in their order: a row another program deleted is not named. A list that does
    // not read as decimal ids (and an empty one) is read as it is stored. `column` is a quoted
    // column name.
    static QString existingIdsExpression(const QString& column, const QString& relatedTable);

    // ---- List texts ----------------------------------------------------------------------------
    // Whether a stored text reads as the empty list: null, "", "<null>" or "(null)".
    static bool isEmptyList(const QString& text);
    // The ids of a list text ("3,12,7" gives 3, 12, 7); empty for an empty list.
    static QStringList splitList(const QString& text);
    static QString joinList(const QStringList& ids) { return ids.join(QLatin1Char(',')); }

private:
    // Runs the work in a transaction (a savepoint inside the caller's transaction); rolls it
    // all back when the work answers anything but Linked or the commit fails.
    Result atomically(const std::function<Result()>& work);
    // Reads a row's list; NO when the statement failed. A missing row gives an empty list and
    // *exists NO. The text form gives the stored text, or an empty text for an empty list.
    bool readText(const QString& row, Side side, QString* text, bool* exists = nullptr) const;
    bool readList(const QString& row, Side side, QStringList* ids, bool* exists = nullptr) const;
    bool writeText(const QString& text, const QString& row, Side side);
    // The changes of an add and a removal, inside the caller's transaction.
    Result addLink(const QString& id, const QString& row, Side side);
    Result removeLink(const QString& id, const QString& row, Side side);
    // The kind rule for a pair whose start row does (not) hold ids, and whose end row does (not).
    bool kindRefuses(bool startHolds, bool endHolds) const;
    // Whether a list text holds an id; the text without any occurrence of an id (*changed
    // tells whether there was one), as splitList, removing and joinList would give it.
    static bool listHolds(QStringView text, QStringView id);
    static QString listWithout(QStringView text, QStringView id, bool* changed);
    // Whether the line names tables and fields that may go into SQL.
    bool sideIsUsable(Side side) const;
    // The id leaves the lists of the rows of `side` that hold it (`holders`).
    bool removeFromLists(const QString& id, const QStringList& holders, Side side);
    // The lines of the document's relationships (none without a document).
    static KTList linesOf(KTDatabase* database);
    // Runs the work for each line with `table` on a side (the side given) whose other side keeps
    // lists, until one answers false; then false, with why in *error.
    static bool forEachListNaming(KTDatabase* database, const QString& table, QString* error,
                                  const std::function<bool(DVRelationshipManager&, Side)>& work);

    KTDatabase* database_;
    KTDict rel_;
    mutable QString lastError_;
};
