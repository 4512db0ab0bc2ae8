/*
 * Stands for one value of a formula: either a text stored in the record or, without one, the cell
 * named by table, column and row id. The stored text takes precedence, which is how results are
 * passed on: each function works out a new text and puts it in a copy of the record. Table and
 * column stay in that copy, so the result of a calculation on a Number field still counts as a
 * number and can go into the next function.
 */
#include "reports/language/KTValue.h"

#include "reports/language/DVReportData.h"
#include "reports/language/KTColumn.h"
#include "reports/language/KTGrid.h"

#include <QHash>
#include <cmath>
#include <functional>

using namespace KTFormulaKey;

KTValue::KTValue(const KTDict& context) : KTFormulaObject(context) {}

KTFormulaRef KTValue::parseFormulaComponent(const QString& part)
{
    if (part.isEmpty())
        return nullptr;
    if (part.startsWith(QLatin1Char(':')))
        return evaluateFormulaFunctionComponent(part);
    // A plain part after a value has no effect: the path stays on the same value.
    return std::make_shared<KTValue>(dict_);
}

QString KTValue::unformattedStringValue() const
{
    if (dict_.contains(StringValue))
        return dict_.string(StringValue);
    const QString table = tableName();
    const QString column = columnName();
    // A name that is no field gives an empty text without a cell being read, and so does a row
    // that has no such cell.
    if (!data()->isField(table, column))
        return QString(QLatin1String(""));
    return data()->cell(table, column, dict_.string(Rowid)).value_or(QString(QLatin1String("")));
}

QString KTValue::formattedStringValue() const
{
    const QString stored = unformattedStringValue();
    const QString table = tableName();
    const QString column = columnName();
    // Without a table and column there is no field type to format by, and an empty text has
    // nothing to format, so both come back unchanged.
    if (stored.isEmpty() || table.isEmpty() || column.isEmpty())
        return stored;
    return data()->displayText(data()->dbToNative(stored, table, column), table, column);
}

bool KTValue::hasValidTableColumn() const
{
    return data() && data()->isField(tableName(), columnName());
}

bool KTValue::isNumberColumn() const
{
    return hasValidTableColumn() && data()->typeForTable(tableName(), columnName()) == QLatin1String("Number");
}

QString KTValue::stringValue() const
{
    // Numbers are given as stored so that display formatting does not get into them; other fields
    // give their display text.
    if (!hasValidTableColumn() || isNumberColumn())
        return unformattedStringValue();
    return formattedStringValue();
}

KTFormulaRef KTValue::valueWithString(const QString& text)
{
    KTDict context = copy();
    context.set(StringValue, text);
    return std::make_shared<KTValue>(context);
}

QString KTValue::removeZerosEtcOfString(const QString& input)
{
    QString text = input.trimmed();
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    // Meant for text with decimals, as number() supplies: "2.500000" becomes "2.5", "100.000000"
    // becomes "100." and then "100". The decimal point stops the loop; a whole number without one
    // would lose its own zeros.
    while (text.size() > 1 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

KTFormulaRef KTValue::number(double result)
{
    // "%f" writes six decimals, so 1/3 becomes "0.333333" and anything that rounds to zero at that
    // length becomes "0".
    return valueWithString(removeZerosEtcOfString(QString::asprintf("%f", result)));
}

KTFormulaRef KTValue::withoutStringValue(int kind)
{
    KTDict context = copy();
    // The computed text has to go, because followField() copies the whole record: a value reached
    // later from this row or grid would otherwise show the old text instead of its cell.
    context.remove(StringValue);
    const bool hasTable = !tableName().isEmpty();
    // 0 goes back to the grid, 1 to the row and anything else to the column. Each first checks
    // that the record still holds the keys that object reads, since not every path to a value went
    // through all three.
    switch (kind) {
    case 0:
        if (!hasTable || !hasRowids())
            return nullptr;
        return std::make_shared<KTGrid>(context);
    case 1:
        if (!hasTable || !dict_.contains(Rowid))
            return nullptr;
        return std::make_shared<KTRow>(context);
    default:
        if (!hasTable || !hasRowids() || columnName().isEmpty())
            return nullptr;
        return std::make_shared<KTColumn>(context);
    }
}

KTFormulaRef KTValue::callFunction(const QString& name)
{
    using F = double (*)(double);
    // The table is built once, on the first call. The cast to F picks the double version of each
    // overloaded std function. Angles are in radians, and "round" takes halves away from zero.
    // Input outside a function's domain is not refused: "sqrt" of -1 gives a NaN and "reciprocal"
    // of 0 an infinity, which number() writes out as text.
    static const QHash<QString, std::function<double(double)>> math{
        {QStringLiteral("sin"), F(std::sin)},
        {QStringLiteral("cos"), F(std::cos)},
        {QStringLiteral("tan"), F(std::tan)},
        {QStringLiteral("arcsin"), F(std::asin)},
        {QStringLiteral("arccos"), F(std::acos)},
        {QStringLiteral("arctan"), F(std::atan)},
        {QStringLiteral("sinh"), F(std::sinh)},
        {QStringLiteral("cosh"), F(std::cosh)},
        {QStringLiteral("tanh"), F(std::tanh)},
        {QStringLiteral("arcsinh"), F(std::asinh)},
        {QStringLiteral("arccosh"), F(std::acosh)},
        {QStringLiteral("arctanh"), F(std::atanh)},
        {QStringLiteral("csc"), [](double x) { return 1 / std::sin(x); }},
        {QStringLiteral("sec"), [](double x) { return 1 / std::cos(x); }},
        {QStringLiteral("cot"), [](double x) { return 1 / std::tan(x); }},
        {QStringLiteral("arccsc"), [](double x) { return std::asin(1 / x); }},
        {QStringLiteral("arcsec"), [](double x) { return std::acos(1 / x); }},
        {QStringLiteral("arccot"), [](double x) { return std::atan(1 / x); }},
        {QStringLiteral("csch"), [](double x) { return 1 / std::sinh(x); }},
        {QStringLiteral("sech"), [](double x) { return 1 / std::cosh(x); }},
        {QStringLiteral("coth"), [](double x) { return 1 / std::tanh(x); }},
        {QStringLiteral("arccsch"), [](double x) { return std::asinh(1 / x); }},
        {QStringLiteral("arcsech"), [](double x) { return std::acosh(1 / x); }},
        {QStringLiteral("arccoth"), [](double x) { return std::atanh(1 / x); }},
        {QStringLiteral("exp"), F(std::exp)},
        {QStringLiteral("ln"), F(std::log)},
        {QStringLiteral("log10"), F(std::log10)},
        {QStringLiteral("log2"), F(std::log2)},
        {QStringLiteral("abs"), F(std::fabs)},
        {QStringLiteral("floor"), F(std::floor)},
        {QStringLiteral("ceil"), F(std::ceil)},
        {QStringLiteral("round"), F(std::round)},
        {QStringLiteral("sqrt"), F(std::sqrt)},
        {QStringLiteral("reciprocal"), [](double x) { return 1 / x; }}};
    const auto fn = math.constFind(name);
    if (fn != math.constEnd()) {
        // Calculations need a Number field; on a text field the path ends, even if the text looks
        // like a number.
        if (!isNumberColumn())
            return nullptr;
        return number((*fn)(KTDatabase::storedNumber(unformattedStringValue())));
    }
    // These two return plain text, which ends the path, while "length" and "reverse" return a
    // value that further functions can take.
    if (name == QLatin1String("format") || name == QLatin1String("formatted"))
        return KTFormulaText::make(formattedStringValue());
    if (name == QLatin1String("unformat") || name == QLatin1String("unformatted"))
        return KTFormulaText::make(unformattedStringValue());
    // Counts the text as displayed, so a field's formatting changes the length.
    if (name == QLatin1String("length"))
        return valueWithString(QString::number(formattedStringValue().size()));
    if (name == QLatin1String("reverse")) {
        const QString text = formattedStringValue();
        QString reversed(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            reversed[i] = text[text.size() - 1 - i];
        return valueWithString(reversed);
    }
    if (name == QLatin1String("tablename") || name == QLatin1String("table"))
        return valueWithString(tableName());
    if (name == QLatin1String("grid"))
        return withoutStringValue(0);
    if (name == QLatin1String("row"))
        return withoutStringValue(1);
    if (name == QLatin1String("column"))
        return withoutStringValue(2);
    return nullptr;
}

KTFormulaRef KTValue::callFunction(const QString& name, const QStringList& arguments)
{
    const bool log = name == QLatin1String("log");
    const bool root = name == QLatin1String("root");
    const bool pow = name == QLatin1String("pow");
    if (!(log || root || pow) || arguments.size() != 1 || !isNumberColumn())
        return nullptr;
    const double argument = KTDatabase::leadingDouble(arguments.first());
    // Zero would make 1 / argument in "root" infinite, and a logarithm has no base of zero or
    // below. The same test covers "pow", so negative exponents lead to nothing.
    if (argument <= 0)
        return nullptr;
    const double x = KTDatabase::storedNumber(unformattedStringValue());
    if (log)
        return number(std::log(x) / std::log(argument));
    if (root)
        return number(std::pow(x, 1 / argument));
    return number(std::pow(x, argument));
}
