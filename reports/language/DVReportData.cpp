/*
 * Gives reports one way to read table design and cell text, with temporary tables standing beside
 * the stored ones. A temporary table is registered with a source table: questions about columns,
 * types and formatting go to the source through designTable, while SELECT statements name the
 * temporary table itself through sqlName. Cell reading runs from cell through cells to rows, which
 * normalises the ids, queries in batches or by one scan and returns text keyed by row id. Without
 * a database, rows and the column lookups give empty results.
 */
#include "reports/language/DVReportData.h"

#include <QSet>
#include <cmath>

namespace {

DVReportData::WhereBuilder& whereBuilder()
{
    // One builder for the whole process, shared by all instances and not locked; an empty one
    // makes whereSQL fall back to KTSavedQuery.
    static DVReportData::WhereBuilder builder;
    return builder;
}

QString placeholders(int n)
{
    QString text;
    text.reserve(n * 2);
    for (int i = 0; i < n; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

}  // namespace

DVReportData::DVReportData(KTDatabase* database) : database_(database) {}

void DVReportData::setWhereBuilder(WhereBuilder builder)
{
    whereBuilder() = std::move(builder);
}

KTDict DVReportData::relationships() const
{
    KTDocumentServices* document = database_ ? database_->document() : nullptr;
    return document ? document->relationships() : KTDict();
}

KTList DVReportData::queries() const
{
    KTDocumentServices* document = database_ ? database_->document() : nullptr;
    return document ? document->queries() : KTList();
}

DVWhereClause DVReportData::whereSQL(const KTDict& query) const
{
    if (whereBuilder())
        return whereBuilder()(query);
    return KTSavedQuery::whereClause(query, database_);
}

QStringList DVReportData::tablesList() const
{
    QStringList list = database_ ? database_->tablesList() : QStringList();
    list += temporaryOrder_;
    return list;
}

bool DVReportData::isTable(const QString& table) const
{
    if (table.isEmpty())
        return false;
    return temporaries_.contains(table) || (database_ && database_->tablesList().contains(table));
}

QString DVReportData::designTable(const QString& table) const
{
    // Follows one step: a source that is itself registered as temporary is not resolved further.
    return temporaries_.value(table, table);
}

QString DVReportData::sqlName(const QString& table) const
{
    // Naming SQLite's temp schema ties the query to the temporary table even if a stored table has
    // the same name.
    if (temporaries_.contains(table))
        return QStringLiteral("temp.") + DBDatabase::quoteIdentifier(table);
    return DBDatabase::quoteIdentifier(table);
}

QStringList DVReportData::allNamesForTable(const QString& table) const
{
    return database_ ? database_->allNamesForTable(designTable(table)) : QStringList();
}

QStringList DVReportData::namesForTable(const QString& table) const
{
    return database_ ? database_->namesForTable(designTable(table)) : QStringList();
}

QString DVReportData::typeForTable(const QString& table, const QString& column) const
{
    return database_ ? database_->typeForTable(designTable(table), column) : QString();
}

bool DVReportData::isField(const QString& table, const QString& column) const
{
    return !column.isEmpty() && isTable(table) && allNamesForTable(table).contains(column);
}

QVariant DVReportData::dbToNative(const QString& text, const QString& table, const QString& column) const
{
    return database_ ? database_->dbToNative(text, designTable(table), column) : QVariant();
}

QString DVReportData::displayText(const QVariant& value, const QString& table, const QString& column) const
{
    return database_ ? database_->addFormattingToObject(value, designTable(table), column).string() : QString();
}

QStringList DVReportData::rowids(const QString& table) const
{
    QStringList ids;
    if (!database_ || !isTable(table))
        return ids;
    // There is no ORDER BY, so callers can't count on the ids being sorted.
    const DBCursorRef cursor = database_->executeQuery(QStringLiteral("SELECT `id` FROM %1").arg(sqlName(table)));
    if (!cursor)
        return ids;
    ids.reserve(cursor->rowCount());
    for (int i = 0; i < cursor->rowCount(); ++i)
        ids << cursor->rowAtIndex(i).stringAt(0);
    return ids;
}

QString DVReportData::canonicalId(const QString& rowid)
{
    bool ok = false;
    // " 007 " becomes "7", so different spellings of one id share a key. Text that is not a whole
    // 64-bit number comes back as given, spaces included.
    const qlonglong n = rowid.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : rowid;
}

QString DVReportData::storedForm(const QString& text, const QString& type)
{
    if (type != QLatin1String("Number") && type != QLatin1String("Date"))
        return text;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number))
        return KTDatabase::decimalText(number);
    // An infinity (SQLite's "Inf") is printed as the views show it.
    if (type == QLatin1String("Number") && std::isinf(KTDatabase::storedNumber(text)))
        return KTDatabase::storedNumber(text) > 0 ? QStringLiteral("\u221E") : QStringLiteral("-\u221E");
    return text;
}

QHash<QString, QStringList> DVReportData::rows(const QString& table, const QStringList& columns,
                                               const QStringList& rowids) const
{
    QHash<QString, QStringList> found;
    if (!database_ || !isTable(table))
        return found;
    QStringList types;
    for (const QString& column : columns) {
        // One unknown column empties the whole result. The check also means that the column names
        // built into the SQL below are known to the table.
        if (!isField(table, column))
            return found;
        types << typeForTable(table, column);
    }
    QString select = QStringLiteral("SELECT `id`");
    for (const QString& column : columns)
        select += QLatin1Char(',') + DBDatabase::quoteIdentifier(column);
    select += QStringLiteral(" FROM ") + sqlName(table) + QStringLiteral(" WHERE `id` IN (");

    QStringList wanted;
    // Ids are normalised and listed once, in order of first appearance: "7", "007" and "9" ask for
    // 7 and 9.
    QSet<QString> seen;
    for (const QString& id : rowids) {
        const QString key = canonicalId(id);
        if (!seen.contains(key)) {
            seen.insert(key);
            wanted << key;
        }
    }
    if (wanted.size() > 4 * kBatch) {
        // Most of a table: one pass over it is cheaper than many lookups.
        QString scan = select;
        // Cuts off the WHERE part appended to select above; the two texts must keep the same
        // length, so change them together.
        scan.chop(QStringLiteral(" WHERE `id` IN (").size());
        const DBCursorRef cursor = database_->executeQuery(scan);
        for (int r = 0; cursor && r < cursor->rowCount(); ++r) {
            const DBRow row = cursor->rowAtIndex(r);
            const QString id = row.stringAt(0);
            if (!seen.contains(id))
                continue;
            QStringList values;
            values.reserve(columns.size());
            // Column 0 is the id, so requested column c sits at c + 1. NULL becomes an empty but
            // non-null string, while a row that does not exist has no entry at all.
            for (int c = 0; c < columns.size(); ++c)
                values << (row.isNullAt(c + 1) ? QString(QLatin1String("")) : storedForm(row.stringAt(c + 1), types.at(c)));
            found.insert(id, values);
        }
        return found;
    }
    for (int from = 0; from < wanted.size(); from += kBatch) {
        // The last batch may be short: kBatch + 1 ids make one full query and a second with a
        // single placeholder.
        const int n = int(qMin<qsizetype>(kBatch, wanted.size() - from));
        QVariantList bindings;
        bindings.reserve(n);
        for (int i = 0; i < n; ++i)
            bindings << wanted.at(from + i);
        const DBCursorRef cursor =
            database_->executeQuery(select + placeholders(n) + QLatin1Char(')'), bindings);
        // A failed batch is passed over; its ids are then missing from the result, just like ids
        // without a row.
        if (!cursor)
            continue;
        for (int r = 0; r < cursor->rowCount(); ++r) {
            const DBRow row = cursor->rowAtIndex(r);
            QStringList values;
            values.reserve(columns.size());
            // Must treat NULL and stored numbers as the scan above does, or a cell's text would
            // depend on how many ids were asked for.
            for (int c = 0; c < columns.size(); ++c)
                values << (row.isNullAt(c + 1) ? QString(QLatin1String("")) : storedForm(row.stringAt(c + 1), types.at(c)));
            found.insert(row.stringAt(0), values);
        }
    }
    return found;
}

std::vector<std::optional<QString>> DVReportData::cells(const QString& table, const QString& column,
                                                        const QStringList& rowids) const
{
    // One slot per requested id, in the caller's order and with duplicates kept: for "7", "007"
    // and "9" with row 9 absent, the first two hold the same text and the third stays nullopt.
    std::vector<std::optional<QString>> out(rowids.size());
    const QHash<QString, QStringList> found = rows(table, {column}, rowids);
    for (int i = 0; i < rowids.size(); ++i) {
        const auto it = found.constFind(canonicalId(rowids.at(i)));
        if (it != found.constEnd())
            out[i] = it->value(0);
    }
    return out;
}

std::optional<QString> DVReportData::cell(const QString& table, const QString& column, const QString& rowid) const
{
    return cells(table, column, {rowid}).front();
}

void DVReportData::addTemporary(const QString& name, const QString& sourceTable)
{
    // Adding a known name again replaces its source but keeps its place, so the order list holds
    // the name once.
    if (!temporaries_.contains(name))
        temporaryOrder_ << name;
    temporaries_.insert(name, sourceTable);
}

void DVReportData::removeTemporary(const QString& name)
{
    // Both records go together, or tablesList would go on listing a name that is no longer
    // registered. No SQL runs here, so the table itself is left alone.
    temporaries_.remove(name);
    temporaryOrder_.removeAll(name);
}
