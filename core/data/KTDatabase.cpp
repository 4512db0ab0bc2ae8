#include "core/data/KTDatabase.h"

#include "core/document/MyDocument.h"
#include "platform/KTEnvironment.h"

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");
const QString kFields = QStringLiteral("Fields");
const QString kRelationship = QStringLiteral("Relationship");
const QString kLines = QStringLiteral("Lines");
const QString kBoxes = QStringLiteral("Boxes");
const QString kStartTable = QStringLiteral("Start Table");
const QString kStartField = QStringLiteral("Start Field");
const QString kEndTable = QStringLiteral("End Table");
const QString kEndField = QStringLiteral("End Field");

enum { AllFields, WithoutRelationships, OnlyRelationships };

}  // namespace

KTDatabase::KTDatabase(const QString& path)
    : DBDatabase(path)
{
}

KTDatabase::~KTDatabase() = default;

MyDocument* KTDatabase::document() const
{
    return document_.data();
}

void KTDatabase::setDocument(MyDocument* document)
{
    document_ = document;
}

QString KTDatabase::currentUserFullName()
{
    const struct passwd* entry = getpwuid(getuid());
    if (!entry)
        return QString();
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return QString::fromLocal8Bit(entry->pw_name ? entry->pw_name : "");
}

// ---- Table list and field lists ------------------------------------------------------------

KTList KTDatabase::design() const
{
    return document_ ? document_->tables() : KTList();
}

QStringList KTDatabase::tablesList() const
{
    QStringList names;
    for (const KTDict& table : design().dicts()) {
        if (table.contains(kName))
            names.append(table.string(kName));
    }
    return names;
}

KTDict KTDatabase::tableDesign(const QString& table) const
{
    for (const KTDict& record : design().dicts()) {
        if (record.contains(kName) && record.string(kName) == table)
            return record;
    }
    return KTDict();
}

KTDict KTDatabase::fieldDesign(const QString& table, const QString& column) const
{
    for (const KTDict& field : tableDesign(table).list(kFields).dicts()) {
        if (field.contains(kName) && field.string(kName) == column)
            return field;
    }
    return KTDict();
}

QStringList KTDatabase::fieldStrings(const QString& table, const QString& key, int which) const
{
    QStringList values;
    for (const KTDict& field : tableDesign(table).list(kFields).dicts()) {
        const bool isRelationship = field.string(kType) == kRelationship;
        if ((which == WithoutRelationships && isRelationship) || (which == OnlyRelationships && !isRelationship))
            continue;
        if (field.contains(key))
            values.append(field.string(key));
    }
    return values;
}

KTList KTDatabase::fieldValues(const QString& table, const QString& key) const
{
    const KTDict record = tableDesign(table);
    if (record.isNull())
        return KTList();
    KTList values = KTList::make();
    for (const KTDict& field : record.list(kFields).dicts()) {
        if (field.contains(key))
            values.append(field.value(key));
    }
    return values;
}

QStringList KTDatabase::allNamesForTable(const QString& table) const
{
    return fieldStrings(table, kName, AllFields);
}

QStringList KTDatabase::namesForTable(const QString& table) const
{
    return fieldStrings(table, kName, WithoutRelationships);
}

QStringList KTDatabase::relationshipNamesForTable(const QString& table) const
{
    return fieldStrings(table, kName, OnlyRelationships);
}

QStringList KTDatabase::allTypesForTable(const QString& table) const
{
    return fieldStrings(table, kType, AllFields);
}

QStringList KTDatabase::typesForTable(const QString& table) const
{
    return fieldStrings(table, kType, WithoutRelationships);
}

KTList KTDatabase::uniquesForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Unique")); }
KTList KTDatabase::notNullsForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Not Null")); }
KTList KTDatabase::defaultsForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Default")); }
KTList KTDatabase::checksForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Check")); }
KTList KTDatabase::regexesForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Regex")); }
KTList KTDatabase::formatsForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Format")); }

QString KTDatabase::typeForTable(const QString& table, const QString& column) const
{
    const QVariant type = objectForKey(kType, table, column);
    return type.isValid() ? type.toString() : QString();
}

QVariant KTDatabase::uniqueForTable(const QString& table, const QString& column) const
{
    return objectForKey(QStringLiteral("Unique"), table, column);
}

QVariant KTDatabase::notNullForTable(const QString& table, const QString& column) const
{
    return objectForKey(QStringLiteral("Not Null"), table, column);
}

QVariant KTDatabase::defaultForTable(const QString& table, const QString& column) const
{
    return objectForKey(QStringLiteral("Default"), table, column);
}

QVariant KTDatabase::checkForTable(const QString& table, const QString& column) const
{
    return objectForKey(QStringLiteral("Check"), table, column);
}

QVariant KTDatabase::regexForTable(const QString& table, const QString& column) const
{
    return objectForKey(QStringLiteral("Regex"), table, column);
}

QVariant KTDatabase::formatForTable(const QString& table, const QString& column) const
{
    return objectForKey(QStringLiteral("Format"), table, column);
}

QVariant KTDatabase::objectForKey(const QString& key, const QString& table, const QString& column) const
{
    return fieldDesign(table, column).value(key);
}

QString KTDatabase::humanKeyForTable(const QString& table) const
{
    for (const KTDict& field : tableDesign(table).list(kFields).dicts()) {
        const QVariant mark = field.value(QStringLiteral("HumanKey"));
        bool ok = false;
        if (mark.isValid() && mark.toInt(&ok) == 1 && ok)
            return field.string(kName);
    }

    const QStringList names = namesForTable(table);
    struct Pattern {
        QString text;
        bool inside;
    };
    const Pattern patterns[] = {{kName, false},   {QStringLiteral("Surname"), false},
                                {QStringLiteral("Title"), false}, {kName, true},
                                {QStringLiteral("Surname"), true}, {QStringLiteral("Title"), true}};
    for (const Pattern& pattern : patterns) {
        for (const QString& name : names) {
            const bool matches = pattern.inside ? name.contains(pattern.text, Qt::CaseInsensitive)
                                                : name.compare(pattern.text, Qt::CaseInsensitive) == 0;
            if (matches)
                return name;
        }
    }
    return names.size() < 2 ? QStringLiteral("id") : names.at(1);
}

// ---- Table designs -------------------------------------------------------------------------

void KTDatabase::createTableDesign(KTDict record)
{
    const QDateTime now = KTEnvironment::now();
    record.set(QStringLiteral("Meta: Date Created"), now);
    record.set(QStringLiteral("Meta: Creator"), currentUserFullName());
    record.set(QStringLiteral("Meta: Date Modified"), now);
    KTList tables = design();
    if (!tables.isNull())
        tables.append(record);
}

void KTDatabase::updateTableDesign(const QString& oldName, KTDict record)
{
    KTList tables = design();
    for (int i = 0; i < tables.count(); ++i) {
        const KTDict existing = tables.dictAt(i);
        if (existing.contains(kName) && existing.string(kName) == oldName) {
            record.set(QStringLiteral("Meta: Date Modified"), KTEnvironment::now());
            tables.replace(i, record);
            return;
        }
    }
    createTableDesign(record);
}

void KTDatabase::deleteTableDesign(const QString& name)
{
    KTList tables = design();
    for (int i = 0; i < tables.count(); ++i) {
        const KTDict existing = tables.dictAt(i);
        if (existing.contains(kName) && existing.string(kName) == name) {
            tables.removeAt(i);
            return;
        }
    }
}

void KTDatabase::renameTableDesign(const QString& oldName, const QString& newName)
{
    KTDict record = tableDesign(oldName);
    if (!record.isNull())
        record.set(kName, newName);
    if (!document_)
        return;
    const KTDict relationships = document_->relationships();
    for (KTDict box : relationships.list(kBoxes).dicts()) {
        if (box.contains(kName) && box.string(kName) == oldName)
            box.set(kName, newName);
    }
    for (KTDict line : relationships.list(kLines).dicts()) {
        if (line.contains(kStartTable) && line.string(kStartTable) == oldName)
            line.set(kStartTable, newName);
        if (line.contains(kEndTable) && line.string(kEndTable) == oldName)
            line.set(kEndTable, newName);
    }
}

void KTDatabase::renameField(const QString& oldName, const QString& newName, const QString& table)
{
    if (!document_)
        return;
    for (KTDict line : document_->relationships().list(kLines).dicts()) {
        if (line.string(kStartTable) == table && line.contains(kStartField) && line.string(kStartField) == oldName)
            line.set(kStartField, newName);
        if (line.string(kEndTable) == table && line.contains(kEndField) && line.string(kEndField) == oldName)
            line.set(kEndField, newName);
    }
    const QString kTable = QStringLiteral("Table");
    const QString kField = QStringLiteral("Field");
    for (KTDict query : document_->queries().dicts()) {
        for (const QString& listKey : {QStringLiteral("Displays"), QStringLiteral("Parameters")}) {
            for (KTDict entry : query.list(listKey).dicts()) {
                if (entry.string(kTable) == table && entry.contains(kField) && entry.string(kField) == oldName)
                    entry.set(kField, newName);
            }
        }
    }
}

void KTDatabase::auditRelationships()
{
    if (!document_)
        return;
    KTList lines = document_->relationships().list(kLines);
    const QStringList tables = tablesList();
    for (int i = 0; i < lines.count(); ++i) {
        KTDict line = lines.dictAt(i);
        if (line.isNull())
            continue;
        const QString startTable = line.string(kStartTable);
        const QString endTable = line.string(kEndTable);
        const bool startValid = line.contains(kStartField)
            && relationshipNamesForTable(startTable).contains(line.string(kStartField));
        const bool endValid =
            line.contains(kEndField) && relationshipNamesForTable(endTable).contains(line.string(kEndField));
        if (!line.contains(kStartTable) || !line.contains(kEndTable) || !tables.contains(startTable)
            || !tables.contains(endTable) || (!startValid && !endValid)) {
            lines.removeAt(i);
            return;
        }
        bool endOk = endValid;
        if (!startValid) {
            line.set(kStartTable, endTable);
            line.set(kStartField, line.value(kEndField));
            line.set(kEndTable, startTable);
            line.remove(kEndField);
            endOk = false;
        }
        if (!endOk) {
            line.remove(kEndField);
            line.set(QStringLiteral("Ends In Table"), true);
        }
    }
}

QString DVRemoveUnderlines(const QString& name) { return QString(name); }
QString DVAddUnderlines(const QString& name) { return QString(name); }
QString sanitise(const QString& name) { return QString(name); }
