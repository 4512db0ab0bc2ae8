/*
 * Reads and builds the dictionaries that describe links between tables. Plain readers leave the
 * record as it is, while the ensure functions add a missing list to it. A line's type is read in
 * two ways, leniently by kind() and strictly by diagramKind(), so one line can give two answers.
 * lineForField reports from which end a field was reached, and relatedTable uses that to name the
 * opposite table.
 */
#include "core/data/RelationshipDefinition.h"

#include <QVariant>

namespace RelationshipDefinition {

KTList boxes(const KTDict& definition)
{
    return definition.isNull() ? KTList() : definition.list(kBoxes);
}

KTList lines(const KTDict& definition)
{
    return definition.isNull() ? KTList() : definition.list(kLines);
}

namespace {

// The by-value parameter still refers to the caller's record, since KTDicts are shared, so set()
// takes effect there. With a null definition the caller gets a fresh list that belongs to no
// record.
KTList ensureList(KTDict definition, const QString& key)
{
    if (definition.isNull())
        return KTList::make();
    KTList list = definition.list(key);
    if (list.isNull()) {
        list = KTList::make();
        definition.set(key, QVariant(list));
    }
    return list;
}

// The leading integer of a text, read as the system's string-to-integer conversion does:
// leading white space, an optional sign, then digits up to the first other character.
int leadingInt(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The cap is one above INT_MAX so that "-2147483648" keeps its exact value; a positive
        // result is brought down to INT_MAX below. Capping after each digit also keeps value * 10
        // within qint64.
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;  // saturates; any such value limits nothing
    }
    value = negative ? -value : value;
    return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX)));
}

}  // namespace

KTList ensureBoxes(KTDict definition)
{
    return ensureList(definition, kBoxes);
}

KTList ensureLines(KTDict definition)
{
    return ensureList(definition, kLines);
}

KTDict makeBox(const QString& table, double x, double y)
{
    return KTDict{{kName, table}, {kX, x}, {kY, y}};
}

KTDict makeLine(const QString& startTable, const QString& startField, const QString& endTable,
                const QString& endField, int kind)
{
    KTDict line{{kStartTable, startTable},
                {kStartField, startField},
                {kEndTable, endTable},
                {kEndsInTable, endField.isNull() ? QStringLiteral("1") : QStringLiteral("0")},
                {kRelationshipType, QString::number(kind)}};
    // Null and empty differ: an empty but non-null name is stored, and the line counts as ending
    // in a field.
    if (!endField.isNull())
        line.set(kEndField, endField);
    return line;
}

int kind(const KTDict& line)
{
    if (line.isNull() || !line.contains(kRelationshipType))
        return OneToOne;
    const QVariant value = line.value(kRelationshipType);
    if (value.typeId() == QMetaType::QString)
        return leadingInt(value.toString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return OneToOne;
    // Bounded before the cast, since converting an out-of-range double to int is undefined. 1.9
    // becomes 1 here, while diagramKind gives -1.
    return int(qBound(double(INT_MIN), number, double(INT_MAX)));
}

int diagramKind(const KTDict& line)
{
    if (line.isNull())
        return UnknownKind;
    const QVariant value = line.value(kRelationshipType);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The whole text must match: " 1" and "01" give -1 here, although kind() reads both as 1.
        for (int k : {OneToOne, OneToMany, ManyToMany})
            if (text == QString::number(k))
                return k;
        return UnknownKind;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && (number == 0.0 || number == 1.0 || number == 2.0))
        return int(number);
    return UnknownKind;
}

bool endsInTable(const KTDict& line)
{
    return !line.isNull() && KTVariantIsTrue(line.value(kEndsInTable));
}

QString FieldLine::relatedTable() const
{
    return line.string(backwards ? kStartTable : kEndTable);
}

FieldLine lineForField(const KTDict& definition, const QString& table, const QString& field)
{
    for (const KTDict& line : lines(definition).dicts()) {
        // The start side is tested first, so a line joining a field to itself is reported as
        // forwards. The contains() checks keep a missing key from matching an empty name.
        if (line.contains(kStartTable) && line.contains(kStartField) && line.string(kStartTable) == table
            && line.string(kStartField) == field)
            return FieldLine{line, false};
        if (line.contains(kEndTable) && line.contains(kEndField) && line.string(kEndTable) == table
            && line.string(kEndField) == field)
            return FieldLine{line, true};
    }
    return FieldLine{};
}

}  // namespace RelationshipDefinition
