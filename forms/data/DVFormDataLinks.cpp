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

Result from(DVRelationshipManager::Result r)
{
    switch (r) {
    case DVRelationshipManager::Linked:
        return Result::Linked;
    case DVRelationshipManager::Refused:
        return Result::Refused;
    case DVRelationshipManager::Failed:
        break;
    }
    return Result::Failed;
}

}  // namespace

Result add(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row)
{
    if (!database || relationship.isNull())
        return Result::Failed;
    DVRelationshipManager store(database, relationship);
    return from(store.addRowIndex(id, row, sideOf(backwards)));
}

void remove(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row)
{
    if (!database || relationship.isNull())
        return;
    DVRelationshipManager store(database, relationship);
    store.removeRowIndex(id, row, sideOf(backwards));
}

Result addNewRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row, QString* newId)
{
    if (!database || relationship.isNull())
        return Result::Failed;
    DVRelationshipManager store(database, relationship);
    return from(store.addNewRow(row, sideOf(backwards), newId));
}

Result deleteRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id,
                    const QString& row)
{
    if (!database || relationship.isNull())
        return Result::Failed;
    DVRelationshipManager store(database, relationship);
    return from(store.deleteLinkedRow(id, row, sideOf(backwards)));
}

bool refusesMore(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row)
{
    if (!database || relationship.isNull())
        return false;
    DVRelationshipManager store(database, relationship);
    return store.wouldRefuseNewRow(row, sideOf(backwards));
}

}  // namespace DVFormDataLinks
