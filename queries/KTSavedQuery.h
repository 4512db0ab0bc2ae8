#pragma once
// The saved-query record: a filter over one user table, a list of conditions joined by all or
// any. Records are KTDicts; these are their keys and the defaults that owners start from.
//
//   SavedQuery:          "Name", "Table Name", "Parameters" (QueryCondition list),
//                        "Displays" (QueryDisplayColumn list), "Parameter Boolean",
//                        "Page Size", "Selected Page", "Meta: ..." keys.
//   QueryCondition:      "Type" = "Parameters", "Table", "Field", "Datatype", "Compare Op",
//                        "Operand" (text, date or list of texts; absent for Yes/No).
//   QueryDisplayColumn:  "Type" = "Displays", "Table", "Field".

#include "platform/KTDict.h"

#include <QString>

class KTDatabase;

namespace KTSavedQuery {

inline const QString Name = QStringLiteral("Name");
inline const QString TableName = QStringLiteral("Table Name");
inline const QString Parameters = QStringLiteral("Parameters");
inline const QString Displays = QStringLiteral("Displays");
inline const QString ParameterBoolean = QStringLiteral("Parameter Boolean");
inline const QString PageSize = QStringLiteral("Page Size");
inline const QString SelectedPage = QStringLiteral("Selected Page");
inline const QString Type = QStringLiteral("Type");
inline const QString Table = QStringLiteral("Table");
inline const QString Field = QStringLiteral("Field");
inline const QString Datatype = QStringLiteral("Datatype");
inline const QString CompareOp = QStringLiteral("Compare Op");
inline const QString Operand = QStringLiteral("Operand");

// A condition that holds only "Type" = "Parameters".
KTDict emptyCondition();
// The filter bar's own default: three empty conditions, joined by "ALL".
KTDict barDefault();
// A data view's default over a table: one empty condition and one display column per field of
// the table's design (relationship fields included), joined by "ALL". No "Name".
KTDict tableDefault(const KTDatabase* database, const QString& table);

}  // namespace KTSavedQuery
