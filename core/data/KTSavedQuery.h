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
#include <QVariant>
#include <QVariantList>

class KTDatabase;

struct DVWhereClause {
    QString text;           // no keyword WHERE; empty when no condition is complete
    QVariantList bindings;  // one value per "?" of the text, in order
    bool isEmpty() const { return text.isEmpty(); }
};

// The text with every "'" doubled; a null text stays null.
QString sqlEscape(const QString& operand);
// The comparison of one condition on the column as text, e.g. "`Name` LIKE'%O''Neil%'" for
// "contains" O'Neil on a Text field; the column and "=''" (or, for Date, the column alone) for a
// label that does not fit the datatype; "is yes" and "is no" as yesNoCondition() writes them.
QString sqlCondition(const QString& column, const QString& compareOp, const QVariant& operand, const QString& datatype);
// Where a Yes/No field's check box shows checked (yes) or unchecked (no). The box reads the
// stored value as text (KTDatabase::boolFromYesNo): checked for "1", "yes" and "true" in any case
// with blanks around them (a stored 1 reads "1"); unchecked for everything else, 0, the empty
// text and NULL among them. The two conditions are exact complements: every row takes one.
QString yesNoCondition(const QString& column, bool yes);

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

// The most conditions a saved query may hold: more than a person can use, few enough that the
// filter bar shows a row for each at once. A stored query that brings more is cut to these by
// the filter bar (which says so); a reader that does not cut it takes no row at all.
constexpr int maxConditions = 100;

// A condition that holds only "Type" = "Parameters".
KTDict emptyCondition();
// The filter bar's own default: three empty conditions, joined by "ALL".
KTDict barDefault();
// A data view's default over a table: one empty condition and one display column per field of
// the table's design (relationship fields included), joined by "ALL". No "Name".
KTDict tableDefault(const KTDatabase* database, const QString& table);

// Whether the WHERE text knows the operator label for the datatype (the labels of the filter
// bar's menus, "is yes" and "is no" for Yes/No, and a few more it keeps reading).
bool knowsOperator(const QString& label, const QString& datatype);
// Whether a datatype has operators at all (media and relationship fields have none).
bool typeHasOperators(const QString& datatype);
// Whether a condition names its field but no operator this program knows for the field's type
// (its "Datatype", else, with a database, the type in the table's design): a "Compare Op" the
// type does not have, or none while the type has some (a query stored by another program under
// other keys, for instance). Such a condition is kept as it is and matches no row: the query
// never shows rows it does not name.
bool hasUnknownOperator(const KTDict& condition, const KTDatabase* database = nullptr);

// The WHERE text of a saved query's conditions, in list order, joined by " AND " (" OR " when
// "Parameter Boolean" is exactly "any"); incomplete conditions add nothing, a condition of an
// unknown operator (hasUnknownOperator) adds one that no row meets. The text form writes
// each operand as a quoted literal, the bound form as "?" with its value in the binding list.
// Names go into SQL only through DBDatabase::quoteIdentifier, after DBDatabase::isValidIdentifier
// and, with a database, a look in its table designs; a condition that names a field whose names
// fail adds one that no row meets, as one of an unknown operator does.
// With skipEmptyNumbers a Number or Primary Key condition whose operand is empty is left out.
// A query of more than maxConditions conditions is refused: its text ("0") takes no row.
//
// An empty cell is the same to a condition whether it holds the empty text or NULL: "is equal
// to" nothing, "is not equal to" a value and a pattern of "%" alone take both, every other
// comparison neither (an order comparison never takes an empty cell). On a Yes/No field an empty
// cell shows an unchecked box: "is no" takes it, "is yes" does not.
QString whereText(const KTDict& savedQuery, const KTDatabase* database = nullptr, bool skipEmptyNumbers = false);
DVWhereClause whereClause(const KTDict& savedQuery, const KTDatabase* database = nullptr, bool skipEmptyNumbers = false);

// What a grid sorts a field by: the column itself where the empty text and NULL already sort
// together at the start (text columns, NULL first, then the empty text, whose index keeps
// serving the sort), the column with the empty text read as NULL for Number, Date and Yes/No,
// where SQLite would rank the empty text after every number ("NULLIF(`Price`,'')").
QString sortKey(const QString& field, const QString& datatype);

}  // namespace KTSavedQuery
