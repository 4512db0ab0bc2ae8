/*
 * Keeps the links of one relationship as comma-separated id lists in the rows of its two tables,
 * and changes both ends together. Adding, removing, creating and deleting linked rows go through
 * atomically, which checks write rights, opens a transaction or savepoint and keeps the work only
 * when it ends as Linked. Inside it lists are read with readText, edited as text and stored with
 * writeText. When a row or table goes, forgetRow and forgetTable walk the document's lines through
 * forEachListNaming and clean the lists on the opposite side; they open no transaction themselves.
 */
#include "core/data/DVRelationshipManager.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/KTLinkIndex.h"
#include "core/data/KTTableName.h"
#include "core/data/RelationshipDefinition.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace RD = RelationshipDefinition;

namespace {

DVRelationshipManager::Side opposite(DVRelationshipManager::Side side)
{
    return side == DVRelationshipManager::Parent ? DVRelationshipManager::Child : DVRelationshipManager::Parent;
}

// The name of the savepoint a change takes inside a transaction its caller holds.
const QString kSavepoint = QStringLiteral("kt_relationship_link");

}  // namespace

DVRelationshipManager::DVRelationshipManager(KTDatabase* database, const KTDict& relationship)
    : database_(database), rel_(relationship)
{
}

// True when the end side keeps lists that mirror the start side's. fieldForSide and the link
// changes use this to decide whether there is a second list to maintain.
bool DVRelationshipManager::hasInverse() const
{
    return !RD::endsInTable(rel_);
}

int DVRelationshipManager::relationshipType() const
{
    return RD::kind(rel_);
}

QString DVRelationshipManager::tableForSide(Side side) const
{
    return rel_.string(side == Parent ? RD::kStartTable : RD::kEndTable);
}

QString DVRelationshipManager::fieldForSide(Side side) const
{
    if (side == Parent)
        return rel_.string(RD::kStartField);
    // A line that ends in its table keeps no lists on its end side, whatever else it holds.
    return hasInverse() ? rel_.string(RD::kEndField) : QString();
}

// ---- List texts ------------------------------------------------------------------------------

bool DVRelationshipManager::isEmptyList(const QString& text)
{
    // "<null>" is what DBRow::stringAt gives for SQL NULL, so a list that was stored from such a
    // text also counts as empty.
    return text.isEmpty() || text == QLatin1String("<null>") || text == QLatin1String("(null)");
}

// Pieces are neither trimmed nor dropped: "3, 5" gives "3" and " 5", and the second does not equal
// the id "5".
QStringList DVRelationshipManager::splitList(const QString& text)
{
    return isEmptyList(text) ? QStringList() : text.split(QLatin1Char(','));
}

// Has a single placeholder however many ids there are; idListBinding makes the value for it.
QString DVRelationshipManager::idListCondition(const QString& idColumn)
{
    return QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(DBDatabase::quoteIdentifier(idColumn));
}

// Packs the ids into one JSON array text, so 3 and 5 become ["3","5"], which json_each unpacks
// again in idListCondition.
QVariant DVRelationshipManager::idListBinding(const QStringList& ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// Builds an SQL expression that drops ids without a row in relatedTable: "3,9" becomes "[3,9]" for
// json_each and comes out as "3" when row 9 does not exist. NULL, the empty markers and texts that
// are not valid JSON in brackets pass through unchanged. group_concat gives NULL when no id is
// left, which coalesce turns into ''. The column goes into the SQL as it stands, so the caller
// must have quoted it.
QString DVRelationshipManager::existingIdsExpression(const QString& column, const QString& relatedTable)
{
    const QString array = QStringLiteral("('[' || %1 || ']')").arg(column);
    return QStringLiteral("(CASE WHEN %1 IS NULL OR %1 IN ('', '<null>', '(null)') OR NOT json_valid(%2) THEN %1 "
                          "ELSE coalesce((SELECT group_concat(j.value, ',') FROM json_each(%2) AS j "
                          "WHERE EXISTS (SELECT 1 FROM %3 WHERE `id` = j.value)), '') END)")
        .arg(column, array, DBDatabase::qualifiedName(relatedTable));
}

// ---- Reading and writing one row's list -------------------------------------------------------

bool DVRelationshipManager::sideIsUsable(Side side) const
{
    if (!database_ || !database_->isOpen() || tableForSide(side).isEmpty())
        return false;
    // The end side of a line that ends in its table has no list to read or write.
    return side == Child && !hasInverse() ? true : !fieldForSide(side).isEmpty();
}

// Returns true with an empty text both for an empty list and for a row that does not exist; only
// `exists` tells them apart. False means the side is unusable or the query failed, and then the
// text must not be taken for an empty list, or a later write would replace ids that were never
// seen.
bool DVRelationshipManager::readText(const QString& row, Side side, QString* text, bool* exists) const
{
    text->clear();
    if (exists)
        *exists = false;
    if (!sideIsUsable(side))
        return false;
    const QString table = DBDatabase::qualifiedName(tableForSide(side));
    const QString field = fieldForSide(side);
    // Without a field the row's existence is all there is to know.
    const QString column = field.isEmpty() ? QStringLiteral("NULL") : DBDatabase::quoteIdentifier(field);
    DBCursorRef cursor =
        database_->executeQuery(QStringLiteral("SELECT %1 FROM %2 WHERE `id` = ?").arg(column, table), {row});
    if (!cursor) {
        // Not read: no empty list. Whatever would be written on it is not.
        lastError_ = database_->lastFailureText();
        return false;
    }
    if (cursor->rowCount() == 0)
        return true;
    if (exists)
        *exists = true;
    const DBRow first = cursor->rowAtIndex(0);
    // NULL and its text forms are folded into an empty text here, so callers can test a list with
    // isEmpty() alone.
    if (!first.isNullAt(0) && !isEmptyList(first.stringAt(0)))
        *text = first.stringAt(0);
    return true;
}

// After a failed read the ids are empty too, so the return value has to be checked before acting
// on them.
bool DVRelationshipManager::readList(const QString& row, Side side, QStringList* ids, bool* exists) const
{
    QString text;
    const bool ok = readText(row, side, &text, exists);
    *ids = splitList(text);
    return ok;
}

// Replaces the whole list of one row. A side without a list counts as success, which lets callers
// treat both ends alike. An id that matches no row is no error to the UPDATE, so addLink checks
// for existence beforehand.
bool DVRelationshipManager::writeText(const QString& text, const QString& row, Side side)
{
    if (!sideIsUsable(side))
        return false;
    if (fieldForSide(side).isEmpty())
        return true;  // no list on this side: nothing to write
    database_->executeQuery(QStringLiteral("UPDATE %1 SET %2 = ? WHERE `id` = ?")
                                .arg(DBDatabase::qualifiedName(tableForSide(side)),
                                     DBDatabase::quoteIdentifier(fieldForSide(side))),
                            {text.isEmpty() ? QStringLiteral("") : text, row});
    return database_->lastSucceeded();
}

// Compares whole pieces, because a substring search would find "1" in "12,31".
bool DVRelationshipManager::listHolds(QStringView text, QStringView id)
{
    if (text.isEmpty())
        return false;
    for (QStringView piece : text.tokenize(QLatin1Char(',')))
        if (piece == id)
            return true;
    return false;
}

// Drops every occurrence of the id and keeps the order of the rest: "3,7,12,7" without "7" gives
// "3,12". `changed` lets the caller skip the write when the id was not there.
QString DVRelationshipManager::listWithout(QStringView text, QStringView id, bool* changed)
{
    *changed = false;
    QString out;
    if (text.isEmpty())
        return out;
    out.reserve(text.size());
    bool first = true;
    for (QStringView piece : text.tokenize(QLatin1Char(','))) {
        if (piece == id) {
            *changed = true;
            continue;
        }
        // A flag is used rather than out.isEmpty() so that a leading empty piece survives: ",3,7"
        // without "7" stays ",3".
        if (!first)
            out += QLatin1Char(',');
        out += piece;
        first = false;
    }
    return out;
}

QString DVRelationshipManager::rawRowIndexes(const QString& row, Side side, bool* failed) const
{
    lastError_.clear();
    QString text;
    const bool read = readText(row, side, &text);
    // Only a usable side can fail. A closed database, or a line naming no table or field, gives an
    // empty text with `failed` false.
    if (failed)
        *failed = !read && sideIsUsable(side);
    if (!read || text.isEmpty())
        return QString();
    return text;
}

// Gives the ids as separate texts and reports failure by the same rule as rawRowIndexes.
QStringList DVRelationshipManager::rowIndexes(const QString& row, Side side, bool* failed) const
{
    lastError_.clear();
    QStringList ids;
    const bool read = readList(row, side, &ids);
    if (failed)
        *failed = !read && sideIsUsable(side);
    return ids;
}

// Writes this one list only: the other side's lists are not adjusted, the kind rules are not
// checked and no transaction is opened. Empty markers are stored as an empty text.
bool DVRelationshipManager::setRowIndexes(const QString& list, const QString& row, Side side)
{
    return writeText(isEmptyList(list) ? QString() : list, row, side);
}

// ---- Transactions ------------------------------------------------------------------------------

DVRelationshipManager::Result DVRelationshipManager::atomically(const std::function<Result()>& work)
{
    lastError_.clear();
    if (!database_ || !database_->isOpen()) {
        lastError_ = QStringLiteral("The database is not open.");
        return Failed;
    }
    // A link changes the rows of both tables: the current login must be allowed to write both.
    for (const Side side : {Parent, Child}) {
        const QString table = tableForSide(side);
        if (!table.isEmpty() && !KTDocumentRights::mayWriteTable(database_, table, true)) {
            lastError_ = QStringLiteral("You are not allowed to change the data of the table \u201c%1\u201d.").arg(table);
            return Failed;
        }
    }
    // SQLite does not allow BEGIN inside a transaction. A savepoint is taken there instead, so
    // that a failure undoes only this change and leaves the caller's earlier work in place.
    const bool nested = database_->inTransaction();
    if (nested)
        database_->executeQuery(QStringLiteral("SAVEPOINT ") + DBDatabase::quoteIdentifier(kSavepoint));
    else
        database_->beginTransaction();
    if (!database_->lastSucceeded()) {
        lastError_ = database_->lastFailureText();
        return Failed;
    }

    // The work may return Failed or Refused half-way through its writes without cleaning up, since
    // anything but Linked is rolled back below.
    Result result = work();
    // A failure without a text of its own takes the database's error; if there is none either, no
    // statement went wrong and the line itself was unusable.
    if (result == Failed && lastError_.isEmpty())
        lastError_ = database_->lastError().isEmpty() ? QStringLiteral("The relationship names no usable table or field.")
                                                      : database_->lastFailureText();
    if (result == Linked) {
        if (nested)
            database_->executeQuery(QStringLiteral("RELEASE ") + DBDatabase::quoteIdentifier(kSavepoint));
        else
            database_->commit();
        if (database_->lastSucceeded())
            return Linked;
        // Taken before the rollback, whose own statements could replace the database's error. The
        // failed commit then goes on to be undone like any other failure.
        lastError_ = database_->lastFailureText();
        result = Failed;
    }
    if (nested) {
        const QString savepoint = DBDatabase::quoteIdentifier(kSavepoint);
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it needs the RELEASE
        // after it.
        database_->executeQuery(QStringLiteral("ROLLBACK TO ") + savepoint);
        database_->executeQuery(QStringLiteral("RELEASE ") + savepoint);
    } else {
        database_->rollback();
    }
    return result;
}

// ---- Kind rules --------------------------------------------------------------------------------

bool DVRelationshipManager::kindRefuses(bool startHolds, bool endHolds) const
{
    // The arguments tell whether the start and end rows already hold a link. For OneToMany a start
    // row holds at most one id while an end row may hold many; for OneToOne neither may hold one
    // yet. Other kinds refuse nothing.
    switch (relationshipType()) {
    case RD::OneToMany:
        return startHolds;
    case RD::OneToOne:
        return startHolds || endHolds;
    default:
        return false;
    }
}

// Asks ahead, without changing anything, whether addNewRow would be refused by the kind rules. A
// new row has no links yet, so only the receiving row's list counts. A failed read answers true
// and sets `failed`, while an unusable side counts as an empty list.
bool DVRelationshipManager::wouldRefuseNewRow(const QString& row, Side side, bool* failed) const
{
    lastError_.clear();
    QString own;
    const bool read = readText(row, side, &own) || !sideIsUsable(side);
    if (failed)
        *failed = !read;
    if (!read)
        return true;
    return side == Parent ? kindRefuses(!own.isEmpty(), false) : kindRefuses(false, !own.isEmpty());
}

// ---- Changing links ----------------------------------------------------------------------------

DVRelationshipManager::Result DVRelationshipManager::addLink(const QString& id, const QString& row, Side side)
{
    // `row` lies on `side` and receives the link; `id` is the row on the other side. Both lists
    // are read, and both rows must exist, before either is written.
    const Side other = opposite(side);
    // The lists are worked on as texts: a row may hold thousands of ids.
    QString own;
    QString theirs;
    bool ownExists = false;
    bool theirExists = false;
    if (!readText(row, side, &own, &ownExists) || !readText(id, other, &theirs, &theirExists))
        return Failed;
    if (!ownExists || !theirExists) {
        lastError_ = QStringLiteral("There is no row %1 to link.").arg(ownExists ? id : row);
        return Failed;
    }
    const bool ownFull = !own.isEmpty();
    const bool theirsFull = !theirs.isEmpty();
    // kindRefuses takes the start row first, so the two swap places when the receiving row is on
    // the end side. Any existing link counts, even one between these same two rows.
    if (side == Parent ? kindRefuses(ownFull, theirsFull) : kindRefuses(theirsFull, ownFull))
        return Refused;

    // Each list is extended only if it lacks the id, so a link recorded on one side alone is
    // completed without doubling: "3,5" gains 7 as "3,5,7", and a list that already has 7 is left
    // as it is.
    if (!listHolds(own, id) && !writeText(own.isEmpty() ? id : own + QLatin1Char(',') + id, row, side))
        return Failed;
    // The added row's list mirrors the link (a line ending in its table has none on its end
    // side: writeText writes nothing there).
    if ((hasInverse() || side == Child) && !listHolds(theirs, row)
        && !writeText(theirs.isEmpty() ? row : theirs + QLatin1Char(',') + row, id, other))
        return Failed;
    return Linked;
}

DVRelationshipManager::Result DVRelationshipManager::addRowIndex(const QString& id, const QString& row, Side side)
{
    return atomically([&] { return addLink(id, row, side); });
}

DVRelationshipManager::Result DVRelationshipManager::removeLink(const QString& id, const QString& row, Side side)
{
    // Linked here means that the link is gone. An id that is not listed, or a row that does not
    // exist, leaves nothing to remove and is no failure.
    if (!removeFromLists(id, {row}, side))
        return Failed;
    if ((hasInverse() || side == Child) && !removeFromLists(row, {id}, opposite(side)))
        return Failed;
    return Linked;
}

DVRelationshipManager::Result DVRelationshipManager::removeRowIndex(const QString& id, const QString& row, Side side)
{
    return atomically([&] { return removeLink(id, row, side); });
}

DVRelationshipManager::Result DVRelationshipManager::addNewRow(
    const QString& row, Side side, QString* newId,
    const std::function<QString(KTDatabase*, const QString& table)>& insertRow)
{
    // Cleared first, so the caller finds an empty id after any result but Linked.
    if (newId)
        newId->clear();
    const QString table = tableForSide(opposite(side));
    QString made;
    const Result result = atomically([&]() -> Result {
        // Refused before anything is inserted: only the receiving row's list counts for a new row.
        bool exists = false;
        QString own;
        if (!readText(row, side, &own, &exists))
            return Failed;
        if (!exists) {
            lastError_ = QStringLiteral("There is no row %1 to link.").arg(row);
            return Failed;
        }
        if (side == Parent ? kindRefuses(!own.isEmpty(), false) : kindRefuses(false, !own.isEmpty()))
            return Refused;
        // Runs inside the transaction, so a row it inserts through this database is undone if
        // linking then fails. An empty return counts as failure.
        if (insertRow) {
            made = insertRow(database_, table);
        } else {
            database_->executeQuery(
                QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(DBDatabase::qualifiedName(table)));
            // The SQLite row id is used as the new row's `id`, which relies on the two being the
            // same in this table.
            if (database_->lastSucceeded())
                made = QString::number(database_->lastInsertRowId());
        }
        if (made.isEmpty())
            return Failed;
        return addLink(made, row, side);
    });
    // Handed out only after atomically has succeeded, so no id of a rolled-back row gets out.
    if (result == Linked && newId)
        *newId = made;
    return result;
}

DVRelationshipManager::Result DVRelationshipManager::deleteLinkedRow(const QString& id, const QString& row, Side side)
{
    const Side other = opposite(side);
    return atomically([&]() -> Result {
        // Every row that holds the deleted row's id on this line: the receiving row and, where
        // the lists mirror each other, every row the deleted row's own list names; then the
        // lists of every line of the document that name it.
        QStringList holders{row};
        // Skipped when the deleted row is on the end side of a line without inverse, as it then
        // keeps no list to name its holders; forgetRow finds the remaining ones through the link
        // index.
        if (hasInverse() || other == Parent) {
            QStringList linked;
            if (!readList(id, other, &linked))
                return Failed;
            for (const QString& holder : linked)
                if (!holders.contains(holder))
                    holders << holder;
        }
        // Must come before the DELETE: forgetRow reads the row's own lists to find its holders,
        // and they go with the row.
        if (!removeFromLists(id, holders, side) || !forgetRow(database_, tableForSide(other), id, &lastError_))
            return Failed;
        database_->executeQuery(QStringLiteral("DELETE FROM %1 WHERE `id` = ?")
                                    .arg(DBDatabase::qualifiedName(tableForSide(other))),
                                {id});
        return database_->lastSucceeded() ? Linked : Failed;
    });
}

// ---- Rows and tables going ---------------------------------------------------------------------

KTList DVRelationshipManager::linesOf(KTDatabase* database)
{
    // Without a database or document there are no lines, so the cleaning functions simply find
    // nothing to do.
    KTDocumentServices* document = database ? database->document() : nullptr;
    return document ? document->relationships().list(RD::kLines) : KTList();
}

bool DVRelationshipManager::removeFromLists(const QString& id, const QStringList& holders, Side side)
{
    // Stops at the first failure with earlier holders already rewritten, so a caller that needs
    // all or nothing must hold a transaction. A holder that does not exist reads as an empty list
    // and is passed over.
    for (const QString& holder : holders) {
        QString list;
        bool changed = false;
        if (!readText(holder, side, &list))
            return false;
        const QString after = listWithout(list, id, &changed);
        if (changed && !writeText(after, holder, side))
            return false;
    }
    return true;
}

// Calls the work for each line end that lies in the table. The side passed is the table's own; the
// lists naming its rows are on the opposite one. A line from a table to itself matches at both
// ends, so the work can run twice for it. Ends whose opposite side keeps no list are skipped, and
// the first failure stops the walk.
bool DVRelationshipManager::forEachListNaming(KTDatabase* database, const QString& table, QString* error,
                                              const std::function<bool(DVRelationshipManager&, Side)>& work)
{
    if (!database)
        return true;
    for (const KTDict& line : linesOf(database).dicts()) {
        DVRelationshipManager store(database, line);
        for (const Side side : {Parent, Child}) {
            // Table names compare as SQLite compares them.
            if (store.tableForSide(side).compare(table, Qt::CaseInsensitive) != 0 || !store.sideIsUsable(opposite(side))
                || store.fieldForSide(opposite(side)).isEmpty())
                continue;
            if (!work(store, side)) {
                if (error)
                    *error = store.lastError_.isEmpty() ? database->lastFailureText() : store.lastError_;
                return false;
            }
        }
    }
    return true;
}

// Removes the id from the lists of every line that may name the row, while the row still exists.
// deleteLinkedRow calls it within its transaction; a caller without one can be left with some
// lists changed after a failure.
bool DVRelationshipManager::forgetRow(KTDatabase* database, const QString& table, const QString& id, QString* error)
{
    if (isEmptyList(id))
        return true;
    return forEachListNaming(database, table, error, [&id](DVRelationshipManager& store, Side side) {
        const Side other = opposite(side);
        QStringList holders;
        // The row's own list names the rows that hold it; where its side keeps none, the link
        // index of the other side's lists does.
        const bool read = store.sideIsUsable(side) && !store.fieldForSide(side).isEmpty()
                              ? store.readList(id, side, &holders)
                              : KTLinkIndex::takeRowsNaming(store.database_, store.tableForSide(other),
                                                            store.fieldForSide(other), id, &holders, &store.lastError_);
        return read && store.removeFromLists(id, holders, other);
    });
}

// Empties whole lists instead of removing single ids, because every id in a list facing the table
// names one of its rows. If start rows list rows of the table on the end side, the start field is
// set to '' throughout.
bool DVRelationshipManager::forgetTable(KTDatabase* database, const QString& table, QString* error)
{
    // The index of the table's own lists goes with them.
    if (database && !KTLinkIndex::forgetLists(database, table)) {
        if (error)
            *error = database->lastFailureText();
        return false;
    }
    return forEachListNaming(database, table, error, [&table, database](DVRelationshipManager& store, Side side) {
        const Side other = opposite(side);
        if (KTTableName::same(store.tableForSide(other), table))
            return true;  // the table's own lists go with it
        // Emptied lists need no index (its triggers would be run for every row).
        if (!KTLinkIndex::forgetLists(database, store.tableForSide(other), store.fieldForSide(other)))
            return false;
        const QString field = DBDatabase::quoteIdentifier(store.fieldForSide(other));
        // The condition leaves rows alone whose list is already NULL or empty, so only rows that
        // held links are written.
        database->executeQuery(QStringLiteral("UPDATE %1 SET %2 = '' WHERE %2 IS NOT NULL AND %2 <> ''")
                                   .arg(DBDatabase::qualifiedName(store.tableForSide(other)), field));
        return database->lastSucceeded();
    });
}
