/*
 * Walks a formula from a table to its rows, columns and linked tables. A grid is a table name plus
 * an ordered list of row ids in the record, and a row adds one id to that. Each step copies the
 * record, changes a few keys and wraps it in the next object, so the grid it came from stays
 * usable. Grids and rows both follow fields through followField(), which decides between a value,
 * a column, a row and another grid.
 */
#include "reports/language/KTGrid.h"

#include "reports/language/DVReportData.h"
#include "reports/language/KTColumn.h"
#include "reports/language/KTTextTable.h"
#include "reports/language/KTValue.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

using namespace KTFormulaKey;

namespace {

const QStringList& mediaTypes()
{
    static const QStringList types{QStringLiteral("Image"), QStringLiteral("Audio"), QStringLiteral("Video"),
                                   QStringLiteral("Attachment")};
    return types;
}

// Orders stored values as their field type orders them; cells without a value come first.
bool nativeLess(const QVariant& a, const QVariant& b)
{
    // Two cells without a value compare as equal, neither less than the other, which
    // std::stable_sort needs from its comparison.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    const int ta = a.typeId();
    if (ta == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    if (ta == QMetaType::Double || ta == QMetaType::Bool || ta == QMetaType::Int || ta == QMetaType::LongLong)
        return a.toDouble() < b.toDouble();
    // Lists compare by their joined text, so the order of the items within a list counts.
    if (ta == QMetaType::QStringList)
        return a.toStringList().join(QStringLiteral(", ")) < b.toStringList().join(QStringLiteral(", "));
    return a.toString() < b.toString();
}

}  // namespace

// ---- Grid ------------------------------------------------------------------------------------

KTGrid::KTGrid(const KTDict& context) : KTFormulaObject(context) {}

KTFormulaRef KTGrid::initStartGrid(DVReportData* data, const QString& table)
{
    if (!data || !data->isTable(table))
        return nullptr;
    KTDict context = contextWithData(data);
    context.set(TableName, table);
    // The ids are read once here; later steps narrow or reorder this list in the record instead of
    // asking the table again.
    context.set(Rowids, data->rowids(table));
    return std::make_shared<KTGrid>(context);
}

KTFormulaRef KTGrid::parseFormulaComponent(const QString& part)
{
    if (part.isEmpty())
        return nullptr;
    if (part.startsWith(QLatin1Char(':')))
        return evaluateFormulaFunctionComponent(part);
    // A part that starts with a positive number is a row number, so "2" gives the second row. "0"
    // and "-1" are not above zero and are looked up as field names.
    const int number = leadingInteger(part);
    if (number > 0)
        return rowAtIndex(number);
    return columnNamed(part);
}

KTFormulaRef KTGrid::rowAtIndex(int number)
{
    const QStringList ids = rowids();
    // The range check also serves ":last" on an empty grid, which asks for row 0 and gets nothing.
    if (number < 1 || number > ids.size())
        return nullptr;
    KTDict context = copy();
    context.set(Rowid, ids.at(number - 1));
    return std::make_shared<KTRow>(context);
}

KTFormulaRef KTGrid::valueWithString(const QString& text)
{
    KTDict context = copy();
    context.set(StringValue, text);
    return std::make_shared<KTValue>(context);
}

KTFormulaRef KTGrid::columnNamed(const QString& field)
{
    return followField(*this, field, false);
}

KTFormulaRef KTGrid::followField(const KTFormulaObject& from, const QString& field, bool fromRow)
{
    DVReportData* data = from.data();
    const QString table = from.tableName();
    if (!data || table.isEmpty())
        return nullptr;
    // Only a grid checks the field name here. From a row the path goes on, and KTValue tests
    // isField() itself before it reads the cell.
    if (!fromRow && (!data->isTable(table) || !data->allNamesForTable(table).contains(field)))
        return nullptr;

    // The last relationship line that has this field at one of its ends.
    const QString design = data->designTable(table);
    // otherTable becomes the opposite end of the line, so a link can be followed from either side.
    // The loop has no break: when several lines touch this field, the last one decides.
    QString otherTable;
    bool linked = false;
    for (const KTDict& line : data->relationships().list(QStringLiteral("Lines")).dicts()) {
        if (line.string(QStringLiteral("Start Table")) == design && line.string(QStringLiteral("Start Field")) == field) {
            linked = true;
            otherTable = line.string(QStringLiteral("End Table"));
        } else if (line.string(QStringLiteral("End Table")) == design
                   && line.string(QStringLiteral("End Field")) == field) {
            linked = true;
            otherTable = line.string(QStringLiteral("Start Table"));
        }
    }
    const QString type = data->typeForTable(table, field);
    if (!linked) {
        // A media field has no text to show, so it ends the path for grids and rows alike.
        if (mediaTypes().contains(type))
            return nullptr;
        KTDict context = KTDict::make();
        context.addEntries(from.dict());
        context.set(ColumnName, field);
        if (fromRow)
            return std::make_shared<KTValue>(context);
        return std::make_shared<KTColumn>(context);
    }
    // A field that has a line but another type leads to nothing; it does not fall back to its
    // plain column.
    if (type != QLatin1String("Relationship") || !data->isTable(otherTable))
        return nullptr;

    // The linked ids, each row's list in the order of the rows.
    QStringList source;
    if (fromRow) {
        source << from.dict().string(Rowid);
    } else {
        // Numeric ids are read in ascending order without duplicates, then the others in the order
        // first seen: "10", "x", "2", "10" becomes "2", "10", "x". Sorting as numbers puts 2
        // before 10, which sorting as text would not.
        QList<qlonglong> numbers;
        QStringList others;
        for (const QString& id : from.rowids()) {
            bool ok = false;
            const qlonglong n = id.trimmed().toLongLong(&ok);
            if (ok) {
                if (!numbers.contains(n))
                    numbers << n;
            } else if (!others.contains(id)) {
                others << id;
            }
        }
        std::sort(numbers.begin(), numbers.end());
        for (qlonglong n : numbers)
            source << QString::number(n);
        source += others;
    }
    QStringList linkedIds;
    // A cell holds its linked ids as comma-separated text, so "3, 5," adds "3" and "5" and an
    // empty cell adds nothing. An id linked from two rows is added twice.
    for (const std::optional<QString>& value : data->cells(table, field, source)) {
        if (!value || value->isEmpty())
            continue;
        for (const QString& piece : value->split(QLatin1Char(','))) {
            if (!piece.trimmed().isEmpty())
                linkedIds << piece.trimmed();
        }
    }
    KTDict context = KTDict::make();
    context.addEntries(from.dict());
    // The column belonged to the table being left and means nothing in the linked one, so it goes
    // before the table name changes.
    context.remove(ColumnName);
    context.set(TableName, otherTable);
    // No linked id at all gives an empty grid, not nothing, so ":count" on it still answers 0.
    if (linkedIds.size() == 1) {
        context.set(Rowid, linkedIds.first());
        return std::make_shared<KTRow>(context);
    }
    context.set(Rowids, linkedIds);
    return std::make_shared<KTGrid>(context);
}

KTFormulaRef KTGrid::withRowids(const QStringList& ids)
{
    KTDict context = copy();
    context.set(Rowids, ids);
    return std::make_shared<KTGrid>(context);
}

KTFormulaRef KTGrid::callFunction(const QString& name)
{
    const QStringList ids = rowids();
    if (name == QLatin1String("count") || name == QLatin1String("rowcount") || name == QLatin1String("recordcount"))
        return valueWithString(QString::number(ids.size()));
    if (name == QLatin1String("tablename") || name == QLatin1String("table"))
        return valueWithString(tableName());
    if (name == QLatin1String("id"))
        return columnNamed(QStringLiteral("id"));
    // Without an argument "first" and "last" give a row; with one, as in ":first(1)", they go
    // through slice() and give a grid, even for a single row.
    if (name == QLatin1String("first"))
        return rowAtIndex(1);
    if (name == QLatin1String("last"))
        return rowAtIndex(int(ids.size()));
    if (name == QLatin1String("asTable"))
        return std::make_shared<KTTextTable>(copy());
    return nullptr;
}

KTFormulaRef KTGrid::slice(const QStringList& arguments, bool fromStart)
{
    if (arguments.size() != 1)
        return nullptr;
    const QStringList ids = rowids();
    // The bound keeps both mid() calls inside the list. With 5 rows, ":last(2)" starts at 5 - 2 =
    // 3 and keeps the fourth and fifth, ":first(9)" keeps all 5, and a negative or non-numeric
    // argument gives an empty grid.
    const int n = qBound(0, leadingInteger(arguments.first()), int(ids.size()));
    return withRowids(fromStart ? ids.mid(0, n) : ids.mid(ids.size() - n));
}

KTFormulaRef KTGrid::callFunction(const QString& name, const QStringList& arguments)
{
    if (name == QLatin1String("first"))
        return slice(arguments, true);
    if (name == QLatin1String("last"))
        return slice(arguments, false);
    const bool ascending = name == QLatin1String("sort") || name == QLatin1String("asc")
        || name == QLatin1String("ascending");
    const bool descending = name == QLatin1String("desc") || name == QLatin1String("descending");
    if (ascending || descending)
        return arguments.size() == 1 ? sorted(ascending, arguments.first()) : nullptr;
    if (name == QLatin1String("sql"))
        return arguments.size() == 1 ? sql(arguments.first()) : nullptr;
    return nullptr;
}

KTFormulaRef KTGrid::sorted(bool ascending, const QString& field)
{
    const QString table = tableName();
    if (!data()->isField(table, field))
        return nullptr;
    const QStringList ids = rowids();
    const auto cells = data()->cells(table, field, ids);
    struct Entry {
        QVariant value;
        QString id;
    };
    // Each cell is converted once before sorting, not again in every comparison, and carries its
    // row id along.
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        // One id without a cell text gives up the whole sort, so no row drops out of the result
        // unnoticed.
        if (!cells[i])
            return nullptr;
        entries.push_back({data()->dbToNative(*cells[i], table, field), ids.at(i)});
    }
    // Descending order swaps the operands instead of reversing the result, so rows with equal
    // values keep their present order both ways. Cells without a value come last when descending.
    std::stable_sort(entries.begin(), entries.end(), [ascending](const Entry& a, const Entry& b) {
        return ascending ? nativeLess(a.value, b.value) : nativeLess(b.value, a.value);
    });
    QStringList order;
    order.reserve(ids.size());
    for (const Entry& e : entries)
        order << e.id;
    return withRowids(order);
}

// A SELECT of the document's data: the grid of the rows whose ids its first column gives.
KTFormulaRef KTGrid::sql(const QString& statement)
{
    // The statement must start with SELECT in capitals, and a semicolon may only stand at its end.
    // Because the arguments are split at commas and end at a bracket, a statement that contains
    // either does not arrive here whole.
    static const QRegularExpression select(QStringLiteral("^SELECT[^;]+FROM[^;]+;?$"));
    if (!select.match(statement).hasMatch() || !data()->database())
        return nullptr;
    const DBCursorRef cursor = data()->database()->executeQuery(statement);
    if (!cursor)
        return nullptr;
    QStringList ids;
    for (int i = 0; i < cursor->rowCount(); ++i)
        ids << cursor->rowAtIndex(i).stringAt(0);
    // The grid keeps its table name and takes over the order of the query's result, so an ORDER BY
    // decides the order of the rows.
    return withRowids(ids);
}

// ---- Row -------------------------------------------------------------------------------------

KTRow::KTRow(const KTDict& context) : KTFormulaObject(context) {}

KTFormulaRef KTRow::parseFormulaComponent(const QString& part)
{
    if (part.isEmpty())
        return nullptr;
    if (part.startsWith(QLatin1Char(':')))
        return evaluateFormulaFunctionComponent(part);
    // Any positive number gives the same row again. A relationship field yields a row when it
    // links to one id and a grid otherwise, so a path with "1" after the field works in both
    // cases.
    if (leadingInteger(part) > 0)
        return std::make_shared<KTRow>(dict_);
    return columnNamed(part);
}

KTFormulaRef KTRow::columnNamed(const QString& field)
{
    return KTGrid::followField(*this, field, true);
}

KTFormulaRef KTRow::valueWithString(const QString& text)
{
    KTDict context = copy();
    context.set(StringValue, text);
    return std::make_shared<KTValue>(context);
}

KTFormulaRef KTRow::callFunction(const QString& name)
{
    // rowAtIndex() leaves the grid's Rowids in the record, so taking out Rowid is enough to get
    // back from the row to its grid.
    if (name == QLatin1String("grid")) {
        KTDict context = copy();
        context.remove(Rowid);
        return std::make_shared<KTGrid>(context);
    }
    if (name == QLatin1String("tablename") || name == QLatin1String("table"))
        return valueWithString(tableName());
    if (name == QLatin1String("id"))
        return columnNamed(QStringLiteral("id"));
    return nullptr;
}
