/*
 * Forwards each link operation to a DVRelationshipManager that is built for that one call, so no
 * state is kept between calls. Each function first checks that it has a database and a
 * relationship, then turns the direction flag into a side of the line and asks the store. The four
 * functions that change links pass the answer through one converter, which also fetches the error
 * text; the question whether there is room reads its two answers itself.
 */
#include "forms/data/DVFormDataLinks.h"

#include "core/data/DVRelationshipManager.h"

namespace DVFormDataLinks {

namespace {

// The record above is the receiving row: on the line's start side unless the view walks the
// line backwards.
DVRelationshipManager::Side sideOf(bool backwards)
{
    return backwards ? DVRelationshipManager::Child : DVRelationshipManager::Parent;
}

Result from(DVRelationshipManager::Result r, const DVRelationshipManager& store, QString* error)
{
    // The text is overwritten on every call and left empty for a refusal, so callers must tell
    // Refused from Linked by the result and not by an empty error.
    if (error)
        *error = r == DVRelationshipManager::Failed ? store.lastError() : QString();
    switch (r) {
    case DVRelationshipManager::Linked:
        return Result::Linked;
    case DVRelationshipManager::Refused:
        return Result::Refused;
    // Leaves the switch for the shared return below, so a value outside the three named ones also
    // counts as a failure and not as a link made.
    case DVRelationshipManager::Failed:
        break;
    }
    return Result::Failed;
}

Result noStore(QString* error)
{
    if (error)
        *error = QStringLiteral("The relationship names no usable table or field.");
    return Result::Failed;
}

}  // namespace

Result add(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row,
           QString* error)
{
    if (!database || relationship.isNull())
        return noStore(error);
    DVRelationshipManager store(database, relationship);
    // The store call finishes before the body of from() runs, so lastError() is read after the
    // change and from the same store object.
    return from(store.addRowIndex(id, row, sideOf(backwards)), store, error);
}

Result remove(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row,
              QString* error)
{
    if (!database || relationship.isNull())
        return noStore(error);
    DVRelationshipManager store(database, relationship);
    return from(store.removeRowIndex(id, row, sideOf(backwards)), store, error);
}

Result addNewRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row, QString* newId,
                    QString* error)
{
    if (!database || relationship.isNull())
        return noStore(error);
    DVRelationshipManager store(database, relationship);
    return from(store.addNewRow(row, sideOf(backwards), newId), store, error);
}

Result deleteRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id,
                    const QString& row, QString* error)
{
    if (!database || relationship.isNull())
        return noStore(error);
    DVRelationshipManager store(database, relationship);
    return from(store.deleteLinkedRow(id, row, sideOf(backwards)), store, error);
}

Result roomForMore(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row, QString* error)
{
    if (error)
        error->clear();
    // Linked means "there is room" here. With nothing to ask, the answer is yes, whereas the
    // functions that change links report a failure in the same case.
    if (!database || relationship.isNull())
        return Result::Linked;
    DVRelationshipManager store(database, relationship);
    bool failed = false;
    const bool refused = store.wouldRefuseNewRow(row, sideOf(backwards), &failed);
    // Must be tested before `refused`, which says nothing reliable when the list could not be
    // read.
    if (failed) {
        if (error)
            *error = store.lastError();
        return Result::Failed;
    }
    return refused ? Result::Refused : Result::Linked;
}

}  // namespace DVFormDataLinks
