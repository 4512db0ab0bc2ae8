/*
 * Builds the row query of a view in two forms from the same Shape: readable SQL text, and SQL with
 * its values bound. The id list travels as one quoted string, which the list functions build,
 * extend and shorten; idsOf takes it apart again for the bound form. Both forms follow the same
 * four cases of nested or not and filtered or not, so a change to one belongs in the other too.
 */
#include "forms/data/DVFormDataQuery.h"

#include "core/data/DBDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace DVFormDataQuery {

namespace {

QString quoted(const QString& id)
{
    return QStringLiteral("'%1'").arg(DBDatabase::escapeQuotes(id));
}

}  // namespace

QString inStringFromCommaIndexes(const QString& commaIndexes)
{
    QStringList parts;
    // Splitting an empty text still gives one empty part, so the result is "''", a list with one
    // empty id, which idListIsEmpty does not count as empty. Blanks are kept: "3, 7" becomes
    // "'3',' 7'".
    for (const QString& part : commaIndexes.split(QLatin1Char(',')))
        parts << quoted(part);
    return parts.join(QLatin1Char(','));
}

bool idListIsEmpty(const QString& inString)
{
    // The two marker texts are matched with their quotes because inStringFromCommaIndexes has
    // already quoted the field's text by then.
    return inString.isEmpty() || inString == QLatin1String("'<null>'") || inString == QLatin1String("'(null)'");
}

QString appendId(const QString& inString, const QString& id)
{
    // Replaces a marker text instead of adding to it; otherwise the marker would stay in the list
    // as if it were an id.
    if (idListIsEmpty(inString))
        return quoted(id);
    return inString + QLatin1Char(',') + quoted(id);
}

QString removeId(const QString& inString, const QString& id)
{
    const QString drop = quoted(id);
    QStringList kept;
    for (const QString& entry : inString.split(QLatin1Char(',')))
        if (entry != drop)
            kept << entry;
    // Taking out the last id leaves the empty text, which counts as an empty list, so a later
    // appendId starts afresh without a leading comma.
    return kept.join(QLatin1Char(','));
}

QStringList idsOf(const QString& inString)
{
    QStringList ids;
    if (idListIsEmpty(inString))
        return ids;
    // Entries are quoted and their inner quotes doubled, so a "," inside an id lies between
    // quotes: walk the text instead of splitting it.
    QString current;
    bool inQuotes = false;
    for (int i = 0; i < inString.size(); ++i) {
        const QChar c = inString.at(i);
        if (c == QLatin1Char('\'')) {
            // Inside quotes, two quotes in a row stand for one: 'a''b' reads as a'b. The extra
            // step skips the second, which would otherwise end the entry.
            if (inQuotes && i + 1 < inString.size() && inString.at(i + 1) == QLatin1Char('\'')) {
                current += c;
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == QLatin1Char(',') && !inQuotes) {
            ids << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // No comma follows the last entry, so it is added here; for "''" this is the single empty id.
    ids << current;
    return ids;
}

QString columnList(const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("*");
    QStringList quotedNames;
    for (const QString& name : names)
        quotedNames << DBDatabase::quoteIdentifier(name);
    return quotedNames.join(QStringLiteral(", "));
}

QString selectText(const Shape& shape, const QString& where)
{
    // Both texts go into one arg() call, which fills the places in a single pass, so a "%2" inside
    // a column name is not taken for the table's place.
    QString sql = QStringLiteral("SELECT %1 FROM %2 ").arg(columnList(shape.columns), DBDatabase::quoteIdentifier(shape.table));
    // A closed filter bar counts as no condition, even when it still holds one.
    const QString bar = shape.filterOpen ? where : QString();
    if (!shape.nested && !bar.isEmpty())
        sql += QStringLiteral(" WHERE %1 ").arg(bar);
    else if (shape.nested && !bar.isEmpty())
        sql += QStringLiteral(" WHERE (%1) AND (id IN (%2)) ").arg(bar, shape.inString);
    else if (shape.nested)
        sql += QStringLiteral(" WHERE id IN (%1) ").arg(shape.inString);
    sql += QStringLiteral("ORDER BY id");
    return sql;
}

Bound boundSelect(const Shape& shape, const QString& resultColumns, const DVWhereClause& where)
{
    Bound b;
    b.sql = QStringLiteral("SELECT %1 FROM %2").arg(resultColumns, DBDatabase::quoteIdentifier(shape.table));
    const bool bar = shape.filterOpen && !where.isEmpty();
    QString in;
    if (shape.nested) {
        // One bound list, whatever its length: the ids as a JSON array.
        QJsonArray ids;
        // The ids go in as JSON strings: "'3','7'" is bound as ["3","7"]. An empty list becomes
        // [], which matches no row.
        for (const QString& id : idsOf(shape.inString))
            ids.append(id);
        in = QStringLiteral("`id` IN (SELECT value FROM json_each(?))");
        const QString json = QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
        if (bar) {
            // The brackets keep an OR in the filter from escaping the id list: a OR b AND c would
            // let through rows that match a alone.
            b.sql += QStringLiteral(" WHERE (%1) AND (%2)").arg(where.text, in);
            b.bindings = where.bindings;
        } else {
            b.sql += QStringLiteral(" WHERE ") + in;
        }
        // Added after the filter's values because its placeholder comes last in the SQL and values
        // are bound by position.
        b.bindings << json;
    } else if (bar) {
        b.sql += QStringLiteral(" WHERE ") + where.text;
        b.bindings = where.bindings;
    }
    b.sql += QStringLiteral(" ORDER BY `id`");
    return b;
}

}  // namespace DVFormDataQuery
