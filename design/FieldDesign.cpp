/*
 * Builds field records as dictionaries and answers questions about their types and names. Both
 * makers start from one base record and then set what differs. The type list is the single source
 * for numbering: both conversions work by position in it, so reordering it changes the type
 * numbers. A KTDict is a handle to a shared record, so edits made through one copy show in the
 * others until copyFields separates them.
 */
#include "design/FieldDesign.h"
#include "core/data/KTTableName.h"

#include <QRegularExpression>

namespace FieldDesign {

namespace {

KTDict baseRecord(const QString& name, const QString& type)
{
    KTDict f = KTDict::make();
    f.set(kName, name);
    f.set(kType, type);
    f.set(kUnique, false);
    f.set(kNotNull, false);
    f.set(kDefault, QStringLiteral(""));
    f.set(kCheck, QStringLiteral(""));
    f.set(kRegex, QStringLiteral(""));
    f.set(kFormat, QStringLiteral(""));
    f.set(kYesValue, QStringLiteral("Yes"));
    f.set(kNoValue, QStringLiteral("No"));
    return f;
}

}  // namespace

KTDict newField()
{
    KTDict f = baseRecord(QStringLiteral(""), QStringLiteral("Text"));
    f.set(kPrimaryKey, false);
    return f;
}

// Unlike newField, this sets no "Primary Key" entry; the type carries that meaning.
KTDict idField()
{
    KTDict f = baseRecord(kIdName, QStringLiteral("Primary Key"));
    f.set(kUnique, true);
    f.set(kNotNull, true);
    return f;
}

const QStringList& typeNames()
{
    static const QStringList names{
        QStringLiteral("Primary Key"), QStringLiteral("Text"),       QStringLiteral("Number"),
        QStringLiteral("Date"),        QStringLiteral("Yes/No"),     QStringLiteral("Image"),
        QStringLiteral("Audio"),       QStringLiteral("Video"),      QStringLiteral("List"),
        QStringLiteral("Options"),     QStringLiteral("Attachment"), QStringLiteral("File Path"),
        QStringLiteral("Relationship")};
    return names;
}

int typeToNumber(const QString& type)
{
    return int(typeNames().indexOf(type));
}

QString numberToType(int number)
{
    return number >= 0 && number < typeNames().size() ? typeNames().at(number) : QString();
}

bool isMediaType(const QString& type)
{
    return type == QLatin1String("Image") || type == QLatin1String("Audio") || type == QLatin1String("Video")
        || type == QLatin1String("Attachment");
}

QString sqlType(const QString& type)
{
    if (type == QLatin1String("Primary Key"))
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (type == QLatin1String("Yes/No"))
        return QStringLiteral("INTEGER");
    if (type == QLatin1String("Number") || type == QLatin1String("Date"))
        return QStringLiteral("REAL");
    // Whatever is not caught above falls through to here, Relationship and the media types
    // included.
    return QStringLiteral("TEXT");
}

bool isSuitableFieldName(const QString& name)
{
    // The optional group lets an empty name match.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9 _-]+)?$"));
    return re.match(name).hasMatch();
}

bool isSuitableTableName(const QString& name)
{
    // The one rule of every way a table is named, and "None", which the designer keeps for itself.
    return name != QLatin1String("None") && KTTableName::isSuitable(name);
}

void setHumanKey(const KTList& fields, int index)
{
    const QList<KTDict> records = fields.dicts();
    // Setting through f reaches the list's own record although f is a copy of the handle. Clearing
    // all of them first leaves at most one naming field, and none for index -1.
    for (KTDict f : records)
        f.set(kHumanKey, false);
    if (index >= 0 && index < records.size()) {
        KTDict f = records.at(index);
        f.set(kHumanKey, true);
    }
}

KTList copyFields(const KTList& fields)
{
    KTList copy = KTList::make();
    // Appending f itself would put the same record in both lists.
    for (const KTDict& f : fields.dicts())
        copy.append(f.deepCopy());
    return copy;
}

}  // namespace FieldDesign
