#pragma once
// The links between the records of a form data view and the record of the view above it, all
// written through the link store of the relationship. Every use of the link store by the form
// views is here. Each change answers whether it was made; one that failed (a list the disk
// would not give, a write refused) changed nothing, and *error says why in a person's words.

#include "platform/KTDict.h"

#include <QString>

class KTDatabase;

namespace DVFormDataLinks {

enum class Result { Linked, Refused, Failed };

// Links the record `id` to the record `row` of the view above (backwards: `row` lies on the
// line's end side).
Result add(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row,
           QString* error = nullptr);
Result remove(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id, const QString& row,
              QString* error = nullptr);
// A new record of the nested table linked to `row`, in one step: a refused link leaves no row.
Result addNewRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row,
                    QString* newId, QString* error = nullptr);
// Deletes the record `id` and takes its id out of every list that links it, in one step.
Result deleteRecord(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& id,
                    const QString& row, QString* error = nullptr);
// Whether `row` takes one more link: Refused when the kind of the relationship allows no more
// (a one-to-one whose record above already has one), Failed when its list could not be read.
Result roomForMore(KTDatabase* database, const KTDict& relationship, bool backwards, const QString& row,
                   QString* error = nullptr);

}  // namespace DVFormDataLinks
