#pragma once
// The links between the records of a form data view and the record of the view above it, all
// written through the link store of the relationship. Every use of the link store by the form
// views is here.

#include "platform/KTDict.h"

#include <QString>

class KTDatabase;

namespace DVFormDataLinks {

enum class Result { Linked, Refused, Failed };

// Links the record `id` to the record `row` of the view above (backwards: `row` lies on the
// line's end side).
Result add(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row);
void remove(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row);
// A new record of the nested table linked to `row`, in one step: a refused link leaves no row.
Result addNewRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row,
                    QString* newId);
// Deletes the record `id` and takes its id out of every list that links it, in one step.
Result deleteRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id,
                    const QString& row);
// Whether the kind of the relationship refuses one more link to `row` (a one-to-one whose
// record above already has one).
bool refusesMore(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row);

}  // namespace DVFormDataLinks
