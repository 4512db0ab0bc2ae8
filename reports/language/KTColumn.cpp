/*
 * Evaluates formula parts on one column of a table. A part starting with a colon goes through the
 * base class to callFunction(), and a number picks a cell by its place in the row ids. Results are
 * new formula objects, mostly built on a copy of this column's context with a few keys changed, so
 * the column itself stays as it was and functions can be chained. Sorting, lists and statistics
 * start from stringValues(), while filters ask the database. A null result means the part has no
 * answer here.
 */
#include "reports/language/KTColumn.h"

#include "core/data/KTSavedQuery.h"
#include "reports/language/DVReportData.h"
#include "reports/language/KTGrid.h"
#include "reports/language/KTValue.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace KTFormulaKey;

namespace {

// A style or kind name against a pattern where "*" stands for any run of characters, any case.
bool matchesWildcard(const QString& text, const QString& pattern)
{
    // The anchors make the pattern cover the whole name: "bul*" takes "Bullets" but not "my
    // bullets".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::UnanchoredWildcardConversion)
                                    .prepend(QLatin1Char('^')).append(QLatin1Char('$')),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

}  // namespace

KTColumn::KTColumn(const KTDict& context) : KTFormulaObject(context) {}

QString KTColumn::type() const
{
    return data()->typeForTable(tableName(), columnName());
}

KTFormulaRef KTColumn::parseFormulaComponent(const QString& part)
{
    if (part.isEmpty())
        return nullptr;
    if (part.startsWith(QLatin1Char(':')))
        return evaluateFormulaFunctionComponent(part);
    // Row numbers start at 1, so zero or less cannot name a row and falls through to null.
    const int number = leadingInteger(part);
    if (number > 0)
        return rowAtIndex(number);
    return nullptr;  // a column has no sub-columns
}

// Counts along the current order of row ids, so after an ascending sort number 1 is the smallest
// cell. Outside 1 to the row count the result is null, which also covers the first and last cell
// of an empty column.
KTFormulaRef KTColumn::rowAtIndex(int number)
{
    const QStringList ids = rowids();
    if (number < 1 || number > ids.size())
        return nullptr;
    KTDict context = copy();
    context.set(Rowid, ids.at(number - 1));
    return std::make_shared<KTValue>(context);
}

// The value keeps the table and column of this context and carries a computed text, which is how
// counts, lists and statistics are returned.
KTFormulaRef KTColumn::valueWithString(const QString& text)
{
    KTDict context = copy();
    context.set(StringValue, text);
    return std::make_shared<KTValue>(context);
}

// Same table and column with other rows or another order. The ids are taken as given, so callers
// must pass them in the order they want later functions to see.
KTFormulaRef KTColumn::withRowids(const QStringList& ids)
{
    KTDict context = copy();
    context.set(Rowids, ids);
    return std::make_shared<KTColumn>(context);
}

// Text i belongs to row id i, and sorted() relies on that pairing. One missing cell voids the
// whole result, so a list or a statistic is not made from only part of the rows. A column without
// rows gives an empty list, which is different from nothing.
std::optional<QStringList> KTColumn::stringValues() const
{
    const QStringList ids = rowids();
    if (!data()->isField(tableName(), columnName()))
        return std::nullopt;
    const auto cells = data()->cells(tableName(), columnName(), ids);
    QStringList texts;
    texts.reserve(ids.size());
    for (const auto& cell : cells) {
        if (!cell)
            return std::nullopt;
        texts << *cell;
    }
    return texts;
}

std::optional<std::vector<double>> KTColumn::sortedNumValues() const
{
    const auto texts = stringValues();
    if (!texts)
        return std::nullopt;
    std::vector<double> numbers;
    numbers.reserve(texts->size());
    for (const QString& text : *texts)
        numbers.push_back(KTDatabase::storedNumber(text));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Sixteen digits hide the usual noise of doubles: 0.1 + 0.2 prints as 0.3. From 1e16 upwards the
// format changes to an exponent, as in 1e+16.
QString KTColumn::printNumber(double number)
{
    return QString::asprintf("%.16g", number);
}

QString KTColumn::createNumeral(int n)
{
    // The tables below are indexed by digit and the one for thousands ends at 3, so this check
    // also keeps the indexes in range. For 1994 the digits 1, 9, 9 and 4 give M, CM, XC and IV,
    // together MCMXCIV.
    if (n < 1 || n > 3999)
        return QString::number(n);
    static const char* thousands[] = {"", "M", "MM", "MMM"};
    static const char* hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* ones[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    return QString::fromLatin1(thousands[n / 1000]) + QString::fromLatin1(hundreds[(n % 1000) / 100])
        + QString::fromLatin1(tens[(n % 100) / 10]) + QString::fromLatin1(ones[n % 10]);
}

// The styles are tried from top to bottom in any case, and a name that matches none is treated as
// the comma style.
QString KTColumn::listInStyle(const QStringList& items, const QString& style)
{
    // Lines are numbered from 1 and the line break goes only between items, so the text does not
    // end with an empty line.
    auto numbered = [&items](auto label) {
        QString text;
        for (int i = 0; i < items.size(); ++i) {
            text += label(i + 1) + QStringLiteral(". ") + items.at(i);
            if (i + 1 < items.size())
                text += QLatin1Char('\n');
        }
        return text;
    };
    if (matchesWildcard(style, QStringLiteral("comma")))
        return items.join(QStringLiteral(", "));
    if (matchesWildcard(style, QStringLiteral("semicolon")))
        return items.join(QStringLiteral(";\n"));
    if (matchesWildcard(style, QStringLiteral("plain")) || matchesWildcard(style, QStringLiteral("newline")))
        return items.join(QLatin1Char('\n'));
    // join() puts marks only between items, so the first one is added in front: a and b become two
    // lines, each with its bullet. The asterisk style works the same way.
    if (matchesWildcard(style, QStringLiteral("bul*")))
        return QString(QChar(0x2022)) + QLatin1Char(' ') + items.join(QStringLiteral("\n") + QChar(0x2022) + QLatin1Char(' '));
    if (matchesWildcard(style, QStringLiteral("ast*")))
        return QStringLiteral("* ") + items.join(QStringLiteral("\n* "));
    if (matchesWildcard(style, QStringLiteral("num*")))
        return numbered([](int i) { return QString::number(i); });
    if (matchesWildcard(style, QStringLiteral("roman*")))
        return numbered([](int i) { return createNumeral(i); });
    if (matchesWildcard(style, QStringLiteral("overkill")))
        return QStringLiteral("Indeed, this is complete overkill.");
    return items.join(QStringLiteral(", "));
}

// Sorts by native values instead of the stored texts, so that numbers order as numbers (9 before
// 10). Only the row ids are kept from the result; later functions read the cells again.
KTFormulaRef KTColumn::sorted(bool ascending)
{
    const QString table = tableName();
    const QString column = columnName();
    const auto texts = stringValues();
    if (!texts)
        return nullptr;
    const QStringList ids = rowids();
    struct Entry {
        QVariant value;
        QString id;
    };
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i)
        entries.push_back({data()->dbToNative(texts->at(i), table, column), ids.at(i)});
    // Must be a strict order, false for equal values, as std::stable_sort requires. When both
    // values are valid, the type of the left one chooses the comparison, which expects the cells
    // of one column to convert to the same type.
    auto less = [](const QVariant& a, const QVariant& b) {
        if (!a.isValid() || !b.isValid())
            return !a.isValid() && b.isValid();  // cells without a value first
        if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
            return a.toDateTime() < b.toDateTime();
        const int t = a.typeId();
        if (t == QMetaType::Double || t == QMetaType::Bool || t == QMetaType::Int || t == QMetaType::LongLong)
            return a.toDouble() < b.toDouble();
        if (t == QMetaType::QStringList)
            return a.toStringList().join(QStringLiteral(", ")) < b.toStringList().join(QStringLiteral(", "));
        // Plain QString comparison goes by character code, so "Zebra" comes before "apple".
        return a.toString() < b.toString();
    };
    // Descending swaps the two sides instead of negating the answer, which would call equal values
    // less than each other. Equal cells therefore keep their earlier order in both directions, and
    // cells without a value come last when descending.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return ascending ? less(a.value, b.value) : less(b.value, a.value);
    });
    QStringList order;
    order.reserve(ids.size());
    for (const Entry& e : entries)
        order << e.id;
    return withRowids(order);
}

// Function names are compared exactly, including case. Names not handled here go on to
// statistic(), which answers null for those it does not know.
KTFormulaRef KTColumn::callFunction(const QString& name)
{
    const QStringList ids = rowids();
    // Counts row ids without reading cells, so rows with an empty cell count too.
    if (name == QLatin1String("count") || name == QLatin1String("rowcount") || name == QLatin1String("recordcount"))
        return valueWithString(QString::number(ids.size()));
    if (name == QLatin1String("tablename") || name == QLatin1String("table"))
        return valueWithString(tableName());
    // Without a column name the context stands for the same rows across the table.
    if (name == QLatin1String("grid")) {
        KTDict context = copy();
        context.remove(ColumnName);
        return std::make_shared<KTGrid>(context);
    }
    // Compares row ids, not cell texts: 4, 7, 4 becomes 4, 7, while two different rows with the
    // same text both stay. The first occurrence keeps its place.
    if (name == QLatin1String("distinct")) {
        QStringList unique;
        QSet<QString> seen;
        for (const QString& id : ids) {
            if (!seen.contains(id)) {
                seen.insert(id);
                unique << id;
            }
        }
        return withRowids(unique);
    }
    if (name == QLatin1String("first"))
        return rowAtIndex(1);
    if (name == QLatin1String("last"))
        return rowAtIndex(int(ids.size()));
    if (name == QLatin1String("list"))
        return callFunction(QStringLiteral("list"), {QStringLiteral("Comma")});
    if (name == QLatin1String("sort") || name == QLatin1String("asc") || name == QLatin1String("ascending"))
        return sorted(true);
    if (name == QLatin1String("desc") || name == QLatin1String("descending"))
        return sorted(false);
    if (name == QLatin1String("isYes") || name == QLatin1String("isNo"))
        return filter(name, QString());
    return statistic(name);
}

KTFormulaRef KTColumn::callFunction(const QString& name, const QStringList& arguments)
{
    static const QStringList filters{
        QStringLiteral("equalTo"),  QStringLiteral("isNotEqualTo"),         QStringLiteral("lessThan"),
        QStringLiteral("greaterThan"), QStringLiteral("lessThanOrEqualTo"), QStringLiteral("greaterThanOrEqualTo"),
        QStringLiteral("startsWith"), QStringLiteral("endsWith"),           QStringLiteral("contains"),
        QStringLiteral("caseInsensitiveEqualTo")};
    // Must come before the check for a single argument, since a filter value containing commas
    // arrives here in several pieces.
    if (filters.contains(name))
        return filter(name, arguments.join(QString()));  // several pieces lose their commas
    if (arguments.size() != 1)
        return nullptr;
    const QString argument = arguments.first();
    if (name == QLatin1String("first") || name == QLatin1String("last")) {
        const QStringList ids = rowids();
        // The bounds keep both slices inside the list: first(10) of four rows gives all four, and
        // a count of zero or less gives no rows. The result is again a column, even for one row,
        // whereas the functions without an argument give a single value.
        const int n = qBound(0, leadingInteger(argument), int(ids.size()));
        return withRowids(name == QLatin1String("first") ? ids.mid(0, n) : ids.mid(ids.size() - n));
    }
    if (name == QLatin1String("list")) {
        const auto texts = stringValues();
        if (!texts)
            return nullptr;
        return valueWithString(listInStyle(*texts, argument));
    }
    // Converts the argument itself; the cells of the column play no part.
    if (name == QLatin1String("romanNumeral"))
        return KTFormulaText::make(createNumeral(leadingInteger(argument)));
    if (name == QLatin1String("average") || name == QLatin1String("avg"))
        return average(argument);
    return nullptr;
}

// Translates a kind written in any case, such as "Geometric Mean", into one of the exact names
// statistic() looks up. The first matching pattern wins and an unknown kind gives null.
KTFormulaRef KTColumn::average(const QString& kind)
{
    static const QList<QPair<QString, QString>> kinds{
        {QStringLiteral("mean"), QStringLiteral("mean")},
        {QStringLiteral("median"), QStringLiteral("median")},
        {QStringLiteral("mode"), QStringLiteral("mode")},
        {QStringLiteral("geomean"), QStringLiteral("geomean")},
        {QStringLiteral("geometric*"), QStringLiteral("geomean")},
        {QStringLiteral("harmonic*"), QStringLiteral("harmonicMean")},
        {QStringLiteral("quadratic*"), QStringLiteral("quadraticMean")},
        {QStringLiteral("midrange"), QStringLiteral("midRange")}};
    for (const auto& [pattern, function] : kinds) {
        if (matchesWildcard(kind, pattern))
            return statistic(function);
    }
    return nullptr;
}

// Several names may share one kind, so an alias needs only a line in the table. The work then runs
// in stages: the mode on texts, the kinds that have an answer for no rows, those that need at
// least one row, and last those that need sorted numbers.
KTFormulaRef KTColumn::statistic(const QString& name)
{
    enum Kind { Max, Min, Total, Mean, Geo, Harmonic, Quadratic, MidRange, Range, Median, Mode, StdPop, StdSamp, Product };
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("max"), Max},
        {QStringLiteral("min"), Min},
        {QStringLiteral("total"), Total},
        {QStringLiteral("sum"), Total},
        {QStringLiteral("average"), Mean},
        {QStringLiteral("avg"), Mean},
        {QStringLiteral("mean"), Mean},
        {QStringLiteral("geomean"), Geo},
        {QStringLiteral("geometricMean"), Geo},
        {QStringLiteral("harmonicMean"), Harmonic},
        {QStringLiteral("quadraticMean"), Quadratic},
        {QStringLiteral("rms"), Quadratic},
        {QStringLiteral("rootMeanSquare"), Quadratic},
        {QStringLiteral("midRange"), MidRange},
        {QStringLiteral("range"), Range},
        {QStringLiteral("median"), Median},
        {QStringLiteral("mode"), Mode},
        {QStringLiteral("populationStandardDeviation"), StdPop},
        {QStringLiteral("stdDevPop"), StdPop},
        {QStringLiteral("sampleStandardDeviation"), StdSamp},
        {QStringLiteral("stdDevSamp"), StdSamp},
        {QStringLiteral("product"), Product}};
    const auto found = kinds.constFind(name);
    if (found == kinds.constEnd())
        return nullptr;
    const Kind kind = *found;
    const QString columnType = type();
    // Adding or multiplying dates has no meaning, so a Date column gets only the kinds that pick a
    // value or a middle between two. Columns of types other than Number and Date get null.
    const bool dateAllowed = kind == Max || kind == Min || kind == Median;
    if (!(columnType == QLatin1String("Number") || (dateAllowed && columnType == QLatin1String("Date"))))
        return nullptr;
    const auto texts = stringValues();
    if (!texts)
        return nullptr;
    const qsizetype n = texts->size();

    // Counts equal texts, not equal numbers, so "1" and "1.0" are two values. On a tie, the text
    // that reached the highest count first wins: 2, 3, 3, 2 gives 3.
    if (kind == Mode) {
        if (n == 0)
            return valueWithString(QString(QLatin1String("")));
        QHash<QString, int> counts;
        QString best;
        int bestCount = 0;
        for (const QString& text : *texts) {
            const int c = ++counts[text];
            if (c > bestCount) {
                bestCount = c;
                best = text;
            }
        }
        return valueWithString(best);
    }

    // Adding up in long double keeps rounding errors small; the result is narrowed to double only
    // when print() writes it.
    std::vector<long double> v;
    v.reserve(n);
    for (const QString& text : *texts)
        v.push_back(KTDatabase::storedNumber(text));
    auto print = [this](long double x) { return valueWithString(printNumber(double(x))); };

    // These kinds are handled before the check for an empty column because they answer without
    // rows: a total of 0, a product of 1 and a deviation of 0.
    switch (kind) {
    case Total: {
        long double sum = 0;
        for (long double x : v)
            sum += x;
        return print(sum);
    }
    case Product: {
        long double product = 1;
        for (long double x : v)
            product *= x;
        // Written with six decimals, unlike the other statistics: 2 times 3 gives "6.000000".
        return valueWithString(QString::asprintf("%Lf", product));
    }
    case StdPop:
    case StdSamp: {
        if (n == 0)
            return print(0);
        long double mean = 0;
        // The mean has to be complete before the second loop measures distances from it. For 2 and
        // 4 the mean is 3 and the squared distances add up to 2, so the population deviation is 1
        // and the sample deviation about 1.414.
        for (long double x : v)
            mean += x / n;
        long double sum = 0;
        const long double divisor = kind == StdPop ? n : n - 1;
        for (long double x : v)
            sum += (x - mean) * (x - mean) / divisor;
        return print(std::sqrt(sum));
    }
    default:
        break;
    }
    // From here on the code divides by the count or reads a first element, so a column without
    // rows must leave now.
    if (n == 0)
        return nullptr;
    switch (kind) {
    case Max:
        return print(*std::max_element(v.begin(), v.end()));
    case Min:
        return print(*std::min_element(v.begin(), v.end()));
    case Mean: {
        long double sum = 0;
        for (long double x : v)
            sum += x;
        return print(sum / n);
    }
    // The root of the product by the number of values: 2 and 8 give 16, and its square root is 4.
    case Geo: {
        long double product = 1;
        for (long double x : v)
            product *= x;
        return print(std::pow(product, 1.0L / n));
    }
    case Harmonic: {
        long double sum = 0;
        for (long double x : v) {
            // Zero has no reciprocal, so a single zero leaves the harmonic mean without an answer.
            // For 2 and 6 the reciprocals add up to 2/3, and 2 divided by that is 3.
            if (x == 0)
                return nullptr;
            sum += 1 / x;
        }
        return print(n / sum);
    }
    // The root of the mean square: 1 and 7 give 50, half of it is 25, and the result is 5.
    case Quadratic: {
        long double sum = 0;
        for (long double x : v)
            sum += x * x;
        return print(std::sqrt(sum / n));
    }
    default:
        break;
    }
    // The remaining kinds find the smallest value at the front, the largest at the back and the
    // median in the middle, all of which depend on this sort.
    std::sort(v.begin(), v.end());
    switch (kind) {
    case MidRange:
        return print((v.front() + v.back()) / 2);
    case Range:
        return print(v.back() - v.front());
    case Median:
        // An odd count has one middle value; an even one takes the mean of the two around the
        // middle. For 1, 3, 5, 9 these are v[1] and v[2], giving 4.
        return print(n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
    default:
        return nullptr;
    }
}

KTFormulaRef KTColumn::filter(const QString& name, const QString& argument)
{
    // The operator stands between the quoted column name and the placeholder; before and after are
    // wrapped around the bound operand. So contains with "ab" binds "%ab%". The yes and no rules
    // have no operator because they return before one is used.
    struct Rule {
        const char* type;  // nullptr: any
        const char* op;
        const char* before;
        const char* after;
    };
    static const QHash<QString, Rule> rules{
        {QStringLiteral("equalTo"), {nullptr, "=", "", ""}},
        {QStringLiteral("isNotEqualTo"), {nullptr, "!=", "", ""}},
        {QStringLiteral("lessThan"), {"Number", "<", "", ""}},
        {QStringLiteral("greaterThan"), {"Number", ">", "", ""}},
        {QStringLiteral("lessThanOrEqualTo"), {"Number", "<=", "", ""}},
        {QStringLiteral("greaterThanOrEqualTo"), {"Number", ">=", "", ""}},
        {QStringLiteral("startsWith"), {"Text", " LIKE ", "", "%"}},
        {QStringLiteral("endsWith"), {"Text", " LIKE ", "%", ""}},
        {QStringLiteral("contains"), {"Text", " LIKE ", "%", "%"}},
        {QStringLiteral("caseInsensitiveEqualTo"), {"Text", " LIKE ", "", ""}},
        {QStringLiteral("isYes"), {"Yes/No", nullptr, "", ""}},
        {QStringLiteral("isNo"), {"Yes/No", nullptr, "", ""}}};
    const auto found = rules.constFind(name);
    if (found == rules.constEnd())
        return nullptr;
    const Rule rule = *found;
    if (!data()->isField(tableName(), columnName()))
        return nullptr;
    // A comparison on a column of the wrong type gives null, which differs from the "No results"
    // text of a search that found nothing.
    if (rule.type && type() != QLatin1String(rule.type))
        return nullptr;
    // A Yes/No field's rows by what its check box shows, as the filter bar and saved queries take
    // them: an empty cell is a no.
    if (name == QLatin1String("isYes") || name == QLatin1String("isNo"))
        return findObjectWithOpVal(
            yesNoCondition(DBDatabase::quoteIdentifier(columnName()), name == QLatin1String("isYes")), {});
    const QString operand = argument;
    // The operand is a bound value, so its quotes need no escaping; "%" and "_" keep their
    // LIKE meaning.
    const QString condition = DBDatabase::quoteIdentifier(columnName()) + QLatin1String(rule.op) + QLatin1Char('?');
    return findObjectWithOpVal(condition,
                               {QLatin1String(rule.before) + operand + QLatin1String(rule.after)});
}

// The shape of the answer follows the number of rows found: a text for none, a row for one, a grid
// for more. The condition is the only restriction, so the search covers the table and not just the
// row ids this column holds.
KTFormulaRef KTColumn::findObjectWithOpVal(const QString& condition, const QVariantList& bindings)
{
    KTDatabase* db = data()->database();
    // Table name and condition go into a single arg() call, so a "%1" or "%2" inside a name is not
    // taken for a placeholder.
    const DBCursorRef cursor = db->executeQuery(
        QStringLiteral("SELECT `id` FROM %1 WHERE %2").arg(data()->sqlName(tableName()), condition), bindings);
    // A query that failed is answered like one that found nothing.
    if (!cursor || cursor->rowCount() == 0)
        return KTFormulaText::make(QStringLiteral("No results"));
    KTDict context = copy();
    // A match stands for the whole row, so the column is dropped from the context.
    context.remove(ColumnName);
    if (cursor->rowCount() == 1) {
        const QString id = cursor->rowAtIndex(0).stringAt(0);
        if (id.isEmpty())
            return KTFormulaText::make(QStringLiteral("No results"));
        context.set(Rowid, id);
        return std::make_shared<KTRow>(context);
    }
    QStringList ids;
    ids.reserve(cursor->rowCount());
    // The query sets no order, so the ids follow whatever order the database returns.
    for (int i = 0; i < cursor->rowCount(); ++i)
        ids << cursor->rowAtIndex(i).stringAt(0);
    context.set(Rowids, ids);
    return std::make_shared<KTGrid>(context);
}
