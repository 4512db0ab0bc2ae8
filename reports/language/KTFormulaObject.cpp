/*
 * Holds what all formula objects share: the record each one keeps, and the step that turns a part
 * such as ":first(3)" into a function call. Both callFunction() versions here answer nothing, so a
 * subclass overrides the ones it has names for and every other call ends the path.
 */
#include "reports/language/KTFormulaObject.h"

#include "reports/language/DVReportData.h"

#include <QRegularExpression>

KTFormulaObject::KTFormulaObject(const KTDict& context, bool needsDatabase)
{
    // The entries go into a record of this object's own, so set() calls made here do not reach the
    // caller's. A null context, as KTFormulaText passes, leaves the record empty and data_ null.
    dict_ = KTDict::make();
    if (!context.isNull())
        dict_.addEntries(context);
    data_ = dict_.value(KTFormulaKey::Database).value<DVReportData*>();
    Q_ASSERT_X(data_ || !needsDatabase, "KTFormulaObject", "Nil Database with formula component");
}

KTFormulaObject::~KTFormulaObject() = default;

KTDict KTFormulaObject::contextWithData(DVReportData* data)
{
    KTDict context = KTDict::make();
    context.set(KTFormulaKey::Database, QVariant::fromValue(data));
    return context;
}

int KTFormulaObject::leadingInteger(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        value = value * 10 + (text[i].unicode() - '0');
        // Clamping after each digit keeps the qint64 from overflowing on long input: "99999999999"
        // gives 2147483647, and "-99999999999" gives -2147483647.
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
        ++i;
    }
    return int(negative ? -value : value);
}

KTDict KTFormulaObject::copy() const
{
    KTDict d = KTDict::make();
    d.addEntries(dict_);
    return d;
}

KTFormulaRef KTFormulaObject::evaluateFormulaFunctionComponent(const QString& part)
{
    static const QRegularExpression function(
        QStringLiteral(R"(:(?<name>[^\(\)]+)(\((?<args>[^\)\(]*)\))?)"));
    const QRegularExpressionMatch m = function.match(part);
    if (!m.hasMatch())
        return nullptr;
    const QString name = m.captured(QStringLiteral("name"));
    if (name.isEmpty())
        return nullptr;
    const QString args = m.captured(QStringLiteral("args"));
    // ":count" and ":count()" both arrive with empty args and take the version without arguments;
    // ":limit(3, 4)" goes on with the pieces "3" and "4", blanks removed.
    if (args.isEmpty())
        return callFunction(name);
    QStringList pieces = args.split(QLatin1Char(','));
    for (QString& piece : pieces) {
        while (!piece.isEmpty() && (piece.front() == QLatin1Char(' ') || piece.front() == QLatin1Char('\t')))
            piece.remove(0, 1);
        while (!piece.isEmpty() && (piece.back() == QLatin1Char(' ') || piece.back() == QLatin1Char('\t')))
            piece.chop(1);
    }
    return callFunction(name, pieces);
}

KTFormulaRef KTFormulaObject::callFunction(const QString&)
{
    return nullptr;
}

KTFormulaRef KTFormulaObject::callFunction(const QString&, const QStringList&)
{
    return nullptr;
}

KTFormulaText::KTFormulaText(const QString& text) : KTFormulaObject(KTDict(), false), text_(text) {}
