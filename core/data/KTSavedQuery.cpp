#include "core/data/KTSavedQuery.h"

#include "core/data/KTDatabase.h"
#include "platform/KTList.h"

#include <iterator>

namespace KTSavedQuery {

KTDict emptyCondition()
{
    return KTDict{{Type, Parameters}};
}

namespace {
KTDict withDefaults(const KTList& parameters)
{
    KTDict query = KTDict::make();
    query.set(Parameters, parameters);
    query.set(PageSize, -1);
    query.set(SelectedPage, 0);
    query.set(ParameterBoolean, QStringLiteral("ALL"));
    return query;
}
}  // namespace

KTDict barDefault()
{
    KTList parameters = KTList::make();
    for (int i = 0; i < 3; ++i)
        parameters.append(emptyCondition());
    return withDefaults(parameters);
}

KTDict tableDefault(const KTDatabase* database, const QString& table)
{
    KTList displays = KTList::make();
    if (database)
        for (const QString& field : database->allNamesForTable(table))
            displays.append(KTDict{{Type, Displays}, {Table, table}, {Field, field}});
    KTList parameters = KTList::make();
    parameters.append(emptyCondition());
    KTDict query = withDefaults(parameters);
    query.set(Displays, displays);
    return query;
}

}  // namespace KTSavedQuery

namespace {

using namespace KTSavedQuery;


// Where the operand goes in a LIKE pattern.
enum class Wrap { None, Both, After, Before };

struct Comparison {
    const char16_t* label;
    const char* op;
    Wrap wrap;
};

const Comparison kTextOps[] = {
    {u"is equal to", "=", Wrap::None},
    {u"is not equal to", "<>", Wrap::None},
    {u"is case insensitive equal to", "LIKE", Wrap::None},
    {u"contains", "LIKE", Wrap::Both},
    {u"starts with", "LIKE", Wrap::After},
    {u"ends with", "LIKE", Wrap::Before},
};
const Comparison kNumberOps[] = {
    {u"= equal to", "=", Wrap::None},
    {u"\u2260 not equal to", "<>", Wrap::None},
    {u"< less than", "<", Wrap::None},
    {u"> greater than", ">", Wrap::None},
    {u"\u2264 less than or equal to", "<=", Wrap::None},
    {u"\u2265 greater than or equal to", ">=", Wrap::None},
};
const Comparison kDateOps[] = {
    {u"is equal to", "=", Wrap::None},
    {u"is not equal to", "<>", Wrap::None},
    {u"is before", "<", Wrap::None},
    {u"is after", ">", Wrap::None},
    {u"is before or equal to", "<=", Wrap::None},
    {u"is after or equal to", ">=", Wrap::None},
};
const Comparison kListOps[] = {
    {u"is equal to", "=", Wrap::None},
    {u"is not equal to", "<>", Wrap::None},
    {u"is case insensitive equal to", "LIKE", Wrap::None},
};

// One comparison: either an operator with an operand value, a fixed text (no operand), or a
// Yes/No state.
struct Fragment {
    QString op;       // "=", "LIKE" ...; empty for a fixed text or a Yes/No state
    QString value;    // the operand as compared
    QString fixed;    // the whole fragment when op is empty
    enum class YesNo { None, Yes, No } yesNo = YesNo::None;
};

// The comparisons of a datatype; none for a type without operators or Yes/No (whose two states
// are no comparisons).
std::pair<const Comparison*, size_t> comparisonsOf(const QString& datatype)
{
    if (datatype == QLatin1String("Text") || datatype == QLatin1String("Options") || datatype == QLatin1String("File Path"))
        return {kTextOps, std::size(kTextOps)};
    if (datatype == QLatin1String("Number") || datatype == QLatin1String("Primary Key"))
        return {kNumberOps, std::size(kNumberOps)};
    if (datatype == QLatin1String("Date"))
        return {kDateOps, std::size(kDateOps)};
    if (datatype == QLatin1String("List"))
        return {kListOps, std::size(kListOps)};
    return {nullptr, 0};
}

// The comparison of a datatype that a label names, if any.
const Comparison* comparisonFor(const QString& label, const QString& datatype)
{
    const auto [ops, n] = comparisonsOf(datatype);
    for (size_t i = 0; i < n; ++i)
        if (label == QString::fromUtf16(ops[i].label))
            return &ops[i];
    return nullptr;
}

// The operand as the text the column is compared with: a date in its stored form, a list of
// tokens joined as a "List" value is stored.
QString operandText(const QVariant& operand, const QString& datatype)
{
    if (!operand.isValid())
        return QString();
    if (operand.typeId() == QMetaType::QDateTime) {
        // The moment the filter bar shows: a part of a second (kept by a query saved before the
        // bar showed whole seconds) does not move the condition to the next second.
        QDateTime shown = operand.toDateTime();
        const QTime t = shown.time();
        shown.setTime(QTime(t.hour(), t.minute(), t.second()));
        return KTDatabase::stringFromDate(shown);
    }
    if (operand.typeId() == QMetaType::QDate)
        return KTDatabase::stringFromDate(operand.toDate().startOfDay(Qt::UTC));
    if (operand.typeId() == qMetaTypeId<KTList>())
        return KTDatabase::listFromArray(operand.value<KTList>().toStringList());
    if (operand.typeId() == QMetaType::QStringList || operand.typeId() == QMetaType::QVariantList)
        return KTDatabase::listFromArray(operand.toStringList());
    Q_UNUSED(datatype);
    return operand.toString();
}

Fragment fragmentFor(const QString& label, const QVariant& operand, const QString& datatype)
{
    if (datatype == QLatin1String("Yes/No")) {
        if (label == QLatin1String("is yes"))
            return {QString(), QString(), QString(), Fragment::YesNo::Yes};
        if (label == QLatin1String("is no"))
            return {QString(), QString(), QString(), Fragment::YesNo::No};
    }
    const Comparison* c = comparisonFor(label, datatype);
    if (!c && datatype == QLatin1String("Date"))
        return {QString(), QString(), QString()};
    if (!c)
        return {QString(), QString(), QStringLiteral("=''")};
    QString value = operandText(operand, datatype);
    const QString percent = QStringLiteral("%");
    switch (c->wrap) {
    case Wrap::Both: value = percent + value + percent; break;
    case Wrap::After: value = value + percent; break;
    case Wrap::Before: value = percent + value; break;
    case Wrap::None: break;
    }
    return {QString::fromLatin1(c->op), value, QString()};
}

// An empty cell holds either the empty text (the DEFAULT '' of a designed table, a cleared value)
// or no value at all (NULL, as an import stores an empty Number, Date or Yes/No). A condition
// treats both alike: it takes an empty cell exactly when it takes the empty text compared as text
// ("is equal to" nothing, "is not equal to" something, a pattern of "%" alone, the "=''" of a
// label that does not fit), and never by an order comparison.
enum class Empty { AsItComes, Taken, Left };

Empty emptyCell(const Fragment& f, const QString& datatype)
{
    if (datatype == QLatin1String("Primary Key"))
        return Empty::AsItComes;  // never empty; its comparisons go by the rowid
    if (f.yesNo != Fragment::YesNo::None)
        return Empty::AsItComes;  // the state takes an empty cell as the box shows it: unchecked
    if (f.op.isEmpty())
        return f.fixed == QLatin1String("=''") ? Empty::Taken : Empty::AsItComes;
    if (f.op == QLatin1String("="))
        return f.value.isEmpty() ? Empty::Taken : Empty::AsItComes;
    if (f.op == QLatin1String("<>"))
        return f.value.isEmpty() ? Empty::AsItComes : Empty::Taken;
    if (f.op == QLatin1String("LIKE")) {
        for (const QChar c : f.value)
            if (c != QLatin1Char('%'))
                return Empty::AsItComes;
        return Empty::Taken;
    }
    // An order comparison: SQLite ranks the empty text above every number, so "greater" would
    // take it, and "less" only against an operand that is no number.
    if (f.op.startsWith(QLatin1Char('<'))) {
        bool number = false;
        f.value.toDouble(&number);
        return number ? Empty::AsItComes : Empty::Left;
    }
    return Empty::Left;
}

QString withEmpties(const QString& comparison, const QString& column, Empty empty)
{
    switch (empty) {
    case Empty::Taken: return QStringLiteral("(%1 OR %2 IS NULL)").arg(comparison, column);
    case Empty::Left: return QStringLiteral("(%1 AND %2 <>'')").arg(comparison, column);
    case Empty::AsItComes: break;
    }
    return comparison;
}

bool isComplete(const KTDict& condition)
{
    for (const QString& key : {Table, Field, CompareOp, Datatype})
        if (!condition.contains(key))
            return false;
    return condition.contains(Operand) || condition.string(Datatype) == QLatin1String("Yes/No");
}

bool namesAccepted(const QString& table, const QString& field, const KTDatabase* database)
{
    if (!DBDatabase::isValidIdentifier(table) || !DBDatabase::isValidIdentifier(field))
        return false;
    if (!database)
        return true;
    return database->tablesList().contains(table) && database->allNamesForTable(table).contains(field);
}

// Both builders: literal operands (text form) or "?" parameters (bound form).
DVWhereClause build(const KTDict& savedQuery, const KTDatabase* database, bool bound, bool skipEmptyNumbers)
{
    const QString joiner = savedQuery.string(ParameterBoolean) == QLatin1String("any") ? QStringLiteral(" OR ")
                                                                                       : QStringLiteral(" AND ");
    DVWhereClause clause;
    QStringList terms;
    const KTList conditions = savedQuery.list(Parameters);
    const int n = conditions.count();
    if (n > maxConditions) {
        clause.text = QStringLiteral("0");
        return clause;
    }
    for (int i = 0; i < n; ++i) {
        const KTDict condition = conditions.dictAt(i);
        const QString table = condition.string(Table);
        const QString field = condition.string(Field);
        const QString datatype = condition.string(Datatype);
        // A condition that names a field is used as stored or matches no row: a field or table
        // that is not there (or whose name could not be one), like an operator not known, takes
        // none, as the filter bar shows it.
        const bool accepted = namesAccepted(table, field, database);
        if (!field.isEmpty() && (!accepted || hasUnknownOperator(condition, database))) {
            terms << QStringLiteral("0");
            continue;
        }
        bool use = isComplete(condition) && accepted;
        if (use && skipEmptyNumbers
            && (datatype == QLatin1String("Number") || datatype == QLatin1String("Primary Key"))
            && operandText(condition.value(Operand), datatype).isEmpty())
            use = false;
        if (use) {
            const Fragment f = fragmentFor(condition.string(CompareOp), condition.value(Operand), datatype);
            const QString column = DBDatabase::quoteIdentifier(table) + QLatin1Char('.') + DBDatabase::quoteIdentifier(field);
            QString text = column + QLatin1Char(' ');
            if (f.yesNo != Fragment::YesNo::None)
                text = yesNoCondition(column, f.yesNo == Fragment::YesNo::Yes);
            else if (f.op.isEmpty())
                text += f.fixed;
            else if (bound) {
                text += f.op + QStringLiteral(" ?");
                clause.bindings.append(f.value);
            } else
                text += f.op + QLatin1Char('\'') + sqlEscape(f.value) + QLatin1Char('\'');
            terms << withEmpties(text, column, emptyCell(f, datatype));
        }
    }
    // SQLite takes them all, nested in groups (its parser's depth is bounded).
    clause.text = DBDatabase::joinConditions(terms, joiner);
    return clause;
}

}  // namespace

QString sqlEscape(const QString& operand)
{
    return DBDatabase::escapeQuotes(operand);
}

QString sqlCondition(const QString& column, const QString& compareOp, const QVariant& operand, const QString& datatype)
{
    const Fragment f = fragmentFor(compareOp, operand, datatype);
    if (f.yesNo != Fragment::YesNo::None)
        return yesNoCondition(column, f.yesNo == Fragment::YesNo::Yes);
    if (f.op.isEmpty())
        return column + QLatin1Char(' ') + f.fixed;
    return column + QLatin1Char(' ') + f.op + QLatin1Char('\'') + sqlEscape(f.value) + QLatin1Char('\'');
}

QString yesNoCondition(const QString& column, bool yes)
{
    // The stored value as the box reads it: as text, without the blanks around it, in lower case
    // (NULL stays NULL, and so is no yes).
    const QString shown = QStringLiteral("LOWER(TRIM(%1,char(32,9,10,11,12,13)))").arg(column);
    const QString yesTexts = QStringLiteral("('1','yes','true')");
    if (yes)
        return shown + QStringLiteral(" IN ") + yesTexts;
    return QStringLiteral("IFNULL(%1,'') NOT IN %2").arg(shown, yesTexts);
}

namespace KTSavedQuery {

bool knowsOperator(const QString& label, const QString& datatype)
{
    if (datatype == QLatin1String("Yes/No"))
        return label == QLatin1String("is yes") || label == QLatin1String("is no");
    return comparisonFor(label, datatype) != nullptr;
}

bool typeHasOperators(const QString& datatype)
{
    return datatype == QLatin1String("Yes/No") || comparisonsOf(datatype).second > 0;
}

bool hasUnknownOperator(const KTDict& condition, const KTDatabase* database)
{
    const QString field = condition.string(Field);
    if (field.isEmpty())
        return false;  // a condition not filled in yet
    QString datatype = condition.string(Datatype);
    if (datatype.isEmpty() && database)
        datatype = database->typeForTable(condition.string(Table), field);
    const QString label = condition.string(CompareOp);
    if (label.isEmpty())
        return typeHasOperators(datatype);
    if (!datatype.isEmpty())
        return !knowsOperator(label, datatype);
    // A type not known: a label that no type has.
    for (const char* type : {"Text", "Number", "Date", "Yes/No", "List"})
        if (knowsOperator(label, QString::fromLatin1(type)))
            return false;
    return true;
}

QString sortKey(const QString& field, const QString& datatype)
{
    const QString column = DBDatabase::quoteIdentifier(field);
    const bool numeric = datatype == QLatin1String("Number") || datatype == QLatin1String("Date")
        || datatype == QLatin1String("Yes/No");
    return numeric ? QStringLiteral("NULLIF(%1,'')").arg(column) : column;
}

QString whereText(const KTDict& savedQuery, const KTDatabase* database, bool skipEmptyNumbers)
{
    return build(savedQuery, database, false, skipEmptyNumbers).text;
}

DVWhereClause whereClause(const KTDict& savedQuery, const KTDatabase* database, bool skipEmptyNumbers)
{
    return build(savedQuery, database, true, skipEmptyNumbers);
}

}  // namespace KTSavedQuery
