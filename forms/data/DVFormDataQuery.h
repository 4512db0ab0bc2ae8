#pragma once
// The row query of a form data view, as plain text functions that need no window.
//
// A top-level view lists every record of its content table; a nested view only the records one
// record of the view above links to, held as an id list: each id in single quotes (quotes inside
// doubled), joined by "," without blanks. The empty text, "'<null>'" and "'(null)'" count as an
// empty list; "''" (a relationship field holding empty text) lists no record and is not empty.
//
// The SELECT text is what the view shows and logs; the bound form is what runs: the filter bar's
// operands and the ids are bound values, names go through the one quoting helper. Rows come in id
// order so that the record bar lists them the same way on every run.

#include "core/data/KTSavedQuery.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace DVFormDataQuery {

// "3,7,12" -> "'3','7','12'" (quotes inside each id doubled).
QString inStringFromCommaIndexes(const QString& commaIndexes);
bool idListIsEmpty(const QString& inString);
// The list with one more id: "'id'" when it counted as empty, else "list,'id'".
QString appendId(const QString& inString, const QString& id);
// The list without every entry equal to the quoted id.
QString removeId(const QString& inString, const QString& id);
// The ids of a list, unquoted, in order ("''" gives one empty id).
QStringList idsOf(const QString& inString);

// The names in backquotes joined by ", "; "*" for none.
QString columnList(const QStringList& names);

struct Shape {
    QString table;
    QStringList columns;  // the content table's fields, `id` included
    bool nested = false;
    bool filterOpen = false;
    QString inString;
};

// "SELECT <columns> FROM `table` " with, by the view's kind and its filter bar:
//   top-level, no filter:   nothing more
//   top-level, filter:      " WHERE <where> "
//   nested, no filter:      " WHERE id IN (<inString>) "
//   nested, filter:         " WHERE (<where>) AND (id IN (<inString>)) "
// An open bar whose condition text is empty adds nothing. "ORDER BY id" ends every form.
QString selectText(const Shape& shape, const QString& where);

struct Bound {
    QString sql;
    QVariantList bindings;
};
// The same SELECT with bound operands and ids, naming the given result columns (quoted by the
// caller with columnList). An empty nested list selects no row without running a search.
Bound boundSelect(const Shape& shape, const QString& resultColumns, const DVWhereClause& where);

}  // namespace DVFormDataQuery
