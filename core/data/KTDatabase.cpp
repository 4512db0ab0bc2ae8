/*
 * Ties a document's table designs to its SQLite tables. Designs are looked up in the document's
 * table list at each call and drive the column types, the conversion between native values and
 * stored text, the checks before a write and the indexes of Unique fields. A write runs from
 * native value to stored text, through checkDbValue(), to one bound UPDATE in writeStoredValues().
 * Failures come back as an alert, a plain false or the connection's last error; later statements
 * overwrite that error, so the order of calls around it matters.
 */
#include "core/data/KTDatabase.h"

#include "core/data/DVRelationshipManager.h"
#include "core/data/KTLinkIndex.h"
#include "core/data/KTTableName.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/KTTableGate.h"
#include "core/data/KTFieldFormatting.h"
#include "core/data/NSData_Base64.h"
#include "core/data/RNFileWrapper.h"
#include "core/data/RNICURegex.h"
#include "core/data/KTDocumentServices.h"
#include "core/util/RNAdditions.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTEnvironment.h"
#include "platform/KTNumberFormatter.h"
#include "platform/KTWholeNumber.h"


#include <QBuffer>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <QImageWriter>

#include <QImage>
#include <QPushButton>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Texts of the document's design records and relationship lines, spelled as they are stored;
// "Relationship" is the value of a field's Type and not a key. Changing one would leave existing
// documents unread.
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

// Selects what fieldStrings() lists; a field counts as a relationship when its Type is
// "Relationship".
enum { AllFields, WithoutRelationships, OnlyRelationships };

}  // namespace

KTDatabase::KTDatabase(const QString& path)
    : DBDatabase(path)
{
    setLockWait(kWindowLockWaitMs);
}

KTDatabase::~KTDatabase()
{
    // Its link index is read in no further.
    KTLinkIndex::stopBuilding(this);
}

KTDocumentServices* KTDatabase::document() const
{
    return document_.get();
}

void KTDatabase::setDocument(KTDocumentServices* document)
{
    document_ = document;
}

QWidget* KTDatabase::window() const
{
    return document_ ? document_->mainWindow() : nullptr;
}

// The full name is the first comma-separated part of the account's comment field, so "Full
// Name,Room 4" gives "Full Name". When that part is blank the login name takes its place, and
// without an account entry the result is a null string.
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
    // Without a document the list is null, and look-ups such as tableDesign() then find nothing.
    return document_ ? document_->tables() : KTList();
}

QStringList KTDatabase::tablesList() const
{
    QStringList names;
    for (const KTDict& table : design().dicts()) {
        // Designs without a name are left out, so a position in this list need not be the position
        // in design().
        if (table.contains(kName))
            names.append(table.string(kName));
    }
    return names;
}

namespace {

// The first record of a list whose "Name" is the name; a null record when there is none. The
// list is read where it lies, without copying its records.
KTDict recordNamed(const KTList& list, const QString& name, const QString& nameKey)
{
    if (list.isNull())
        return KTDict();
    for (const QVariant& item : list.items()) {
        // The type test must come first: the cast below reads the variant's memory directly, which
        // is valid for a KTDict and nothing else.
        if (item.metaType().id() != qMetaTypeId<KTDict>())
            continue;
        const KTDict& record = *static_cast<const KTDict*>(item.constData());
        // A record without a name does not match even when the name looked for is empty.
        if (record.contains(nameKey) && record.string(nameKey) == name)
            return record;
    }
    return KTDict();
}

}  // namespace

KTDict KTDatabase::tableDesign(const QString& table) const
{
    return recordNamed(design(), table, kName);
}

KTDict KTDatabase::fieldDesign(const QString& table, const QString& column) const
{
    return recordNamed(tableDesign(table).list(kFields), column, kName);
}

QStringList KTDatabase::fieldStrings(const QString& table, const QString& key, int which) const
{
    QStringList values;
    for (const KTDict& field : tableDesign(table).list(kFields).dicts()) {
        const bool isRelationship = field.string(kType) == kRelationship;
        if ((which == WithoutRelationships && isRelationship) || (which == OnlyRelationships && !isRelationship))
            continue;
        // A field that lacks the key adds nothing, so the result can be shorter than the field
        // list. Two such lists match index by index only when both keys are present in the same
        // fields.
        if (field.contains(key))
            values.append(field.string(key));
    }
    return values;
}

// A table that has no design gives a null list, while a known table whose fields lack the key
// gives an empty one.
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

// These six lists go through fieldValues(), so unlike namesForTable() they take in relationship
// fields that carry the key.
KTList KTDatabase::uniquesForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Unique")); }
KTList KTDatabase::notNullsForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Not Null")); }
KTList KTDatabase::defaultsForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Default")); }
KTList KTDatabase::checksForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Check")); }
KTList KTDatabase::regexesForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Regex")); }
KTList KTDatabase::formatsForTable(const QString& table) const { return fieldValues(table, QStringLiteral("Format")); }

QString KTDatabase::typeForTable(const QString& table, const QString& column) const
{
    const QVariant type = objectForKey(kType, table, column);
    // A field that is not found gives a null string, which dbToNative() takes for no known type
    // and so reads as no value.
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

// Chooses a column in three steps. A field whose HumanKey is 1 wins. Next come the patterns in
// their order, first as whole names and then as parts of names, so of id, First Name and Title the
// exact Title beats First Name. Last comes the second non-relationship field, or "id" when there
// are fewer than two.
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
    // The pattern is the outer loop, so an earlier pattern wins over an earlier field; swapping
    // the loops would let field order decide.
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

bool KTDatabase::createTableDesign(KTDict record)
{
    using Right = KTDocumentRights::Right;
    if (!KTDocumentRights::check(document(), Right::Create, QStringLiteral("Table")))
        return false;
    // One moment serves both dates, so a new design starts with equal creation and modification
    // times.
    const QDateTime now = KTEnvironment::now();
    record.set(QStringLiteral("Meta: Date Created"), now);
    record.set(QStringLiteral("Meta: Creator"), currentUserFullName());
    record.set(QStringLiteral("Meta: Date Modified"), now);
    // The list is a handle to the document's own one, which is why appending here is enough to
    // store the design. Without a document it is null and takes nothing.
    KTList tables = design();
    if (!tables.isNull())
        tables.append(record);
    // Comes after the append, because updateUniqueIndexes() looks the design up in the document's
    // list.
    refreshUniqueIndexesQuietly(record.string(kName));
    return true;
}

// Replaces the design called oldName, or adds the record as a new design when none has that name;
// the right asked for is then Create instead of Design. The record may carry a new name, and the
// indexes are refreshed under that one.
bool KTDatabase::updateTableDesign(const QString& oldName, KTDict record)
{
    using Right = KTDocumentRights::Right;
    KTList tables = design();
    for (int i = 0; i < tables.count(); ++i) {
        const KTDict existing = tables.dictAt(i);
        if (existing.contains(kName) && existing.string(kName) == oldName) {
            if (!KTDocumentRights::check(document(), Right::Design, QStringLiteral("Table"), oldName))
                return false;
            record.set(QStringLiteral("Meta: Date Modified"), KTEnvironment::now());
            // The whole record is replaced, so the creation date and creator survive only when the
            // caller's record brings them along.
            tables.replace(i, record);
            refreshUniqueIndexesQuietly(record.string(kName));
            return true;
        }
    }
    return createTableDesign(record);
}

// Takes the design out of the document's list and leaves the SQL table alone; dropTable() removes
// that. A name that is not found counts as deleted and asks for no right.
bool KTDatabase::deleteTableDesign(const QString& name)
{
    using Right = KTDocumentRights::Right;
    KTList tables = design();
    for (int i = 0; i < tables.count(); ++i) {
        const KTDict existing = tables.dictAt(i);
        if (existing.contains(kName) && existing.string(kName) == name) {
            if (!KTDocumentRights::check(document(), Right::Delete, QStringLiteral("Table"), name))
                return false;
            tables.removeAt(i);
            return true;
        }
    }
    return true;
}

// Renames the table in its design, in the relationship boxes and at both ends of the relationship
// lines. The SQL table is not renamed here: updateUniqueIndexes() looks for a table of the new
// name and does nothing until there is one.
void KTDatabase::renameTableDesign(const QString& oldName, const QString& newName)
{
    // The design gets its new name before the refresh, which looks it up by that name.
    KTDict record = tableDesign(oldName);
    if (!record.isNull())
        record.set(kName, newName);
    refreshUniqueIndexesQuietly(newName);
    if (!document_)
        return;
    const KTDict relationships = document_->relationships();
    // The loop variable shares its content with the document's record, so set() changes the stored
    // box and nothing has to be written back.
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
    renameFields({{oldName, newName}}, table);
}

// Carries field renames into the relationship lines and into the Displays and Parameters of the
// queries; the design itself is not touched. Renames that depend on each other belong in one call:
// with A to B and B to A together the two names are swapped, while two separate calls would first
// turn A into B and then both into A.
void KTDatabase::renameFields(const QList<QPair<QString, QString>>& renames, const QString& table)
{
    // The indexes follow the design and the columns as they stand at this moment, and they are
    // refreshed even when the list of renames is empty.
    refreshUniqueIndexesQuietly(table);
    QHash<QString, QString> mapping;
    // The first rename of an old name counts, a second one for the same name is passed over, and
    // an empty old name is ignored.
    for (const auto& rename : renames)
        if (!rename.first.isEmpty() && !mapping.contains(rename.first))
            mapping.insert(rename.first, rename.second);
    if (!document_ || mapping.isEmpty())
        return;
    // Each entry is read once and written once, so no entry is renamed twice.
    const auto carry = [&mapping](KTDict entry, const QString& key) {
        if (!entry.contains(key))
            return;
        const auto found = mapping.constFind(entry.string(key));
        if (found != mapping.constEnd())
            entry.set(key, found.value());
    };
    for (const KTDict& line : document_->relationships().list(kLines).dicts()) {
        if (line.string(kStartTable) == table)
            carry(line, kStartField);
        if (line.string(kEndTable) == table)
            carry(line, kEndField);
    }
    const QString kTable = QStringLiteral("Table");
    const QString kField = QStringLiteral("Field");
    for (const KTDict& query : document_->queries().dicts()) {
        for (const QString& listKey : {QStringLiteral("Displays"), QStringLiteral("Parameters")}) {
            for (const KTDict& entry : query.list(listKey).dicts()) {
                if (entry.string(kTable) == table)
                    carry(entry, kField);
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
        // An end is valid when its field is a relationship field of the table that the line names
        // for that end. A line can stay when both tables exist and at least one end is valid.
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
        // The valid end becomes the start. A line from A.x to B.y whose x is gone turns into one
        // from B.y to the table A, without an end field and marked as ending in the table.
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

// ---- Field types and stored values ---------------------------------------------------------

namespace {

// The names of the field types as a design stores them. The conversions compare against these
// exact texts, so "number" in small letters would be an unknown type.
const QString tPrimaryKey = QStringLiteral("Primary Key");
const QString tText = QStringLiteral("Text");
const QString tNumber = QStringLiteral("Number");
const QString tDate = QStringLiteral("Date");
const QString tYesNo = QStringLiteral("Yes/No");
const QString tImage = QStringLiteral("Image");
const QString tAudio = QStringLiteral("Audio");
const QString tVideo = QStringLiteral("Video");
const QString tList = QStringLiteral("List");
const QString tOptions = QStringLiteral("Options");
const QString tAttachment = QStringLiteral("Attachment");
const QString tFilePath = QStringLiteral("File Path");
const QString tRelationship = QStringLiteral("Relationship");

// Stored dates count seconds from this moment, so 86400 stands for midnight UTC on 2 January 2001.
const QDateTime& referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

bool isTextVariant(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// The whole-number value of a text, as a row id is read: its leading integer, 0 when none (or
// when it lies past the 64-bit range: no row has such an id).
qint64 leadingInteger(const QString& text)
{
    return KTWholeNumber::truncated(KTDatabase::leadingDouble(text)).value_or(0);
}

}  // namespace

const QStringList& KTDatabase::fieldTypes()
{
    static const QStringList types{tPrimaryKey, tText,  tNumber,  tDate,   tYesNo,     tImage,    tAudio,
                                   tVideo,      tList,  tOptions, tAttachment, tFilePath, tRelationship};
    return types;
}

QString KTDatabase::sqlTypeForFieldType(const QString& type)
{
    // AUTOINCREMENT keeps SQLite from giving the id of a deleted row to a new one.
    if (type == tPrimaryKey)
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (type == tNumber || type == tDate)
        return QStringLiteral("REAL");
    if (type == tYesNo)
        return QStringLiteral("INTEGER");
    // The remaining known types share a text column: media as Base64, lists joined with a comma
    // and a space.
    if (fieldTypes().contains(type))
        return QStringLiteral("TEXT");
    // An unknown type gives a null string, on which columnsSqlForDesign() gives up the whole
    // table.
    return QString();
}

namespace {

// True for a value that numeric affinity turns into a number: the cast and the column compare
// equal only when the column's value took that affinity as a number. The column must be a
// column of a table (its own affinity takes part in the comparison).
QString isNumberSql(const QString& quotedColumn)
{
    return QStringLiteral("CAST(%1 AS NUMERIC) = %1").arg(quotedColumn);
}

}  // namespace

// Counts the values that are neither NULL nor empty nor numeric, which are the ones
// numberConversionSql() would turn into NULL. -1 means that the count could not be made and must
// not be read as "none".
qint64 KTDatabase::valuesNotConvertingToNumber(const QString& table, const QString& column)
{
    if (!isValidIdentifier(table) || !isValidIdentifier(column))
        return -1;
    const QString c = quoteIdentifier(column);
    DBCursorRef count = executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 <> '' AND NOT (%3)")
                                         .arg(quoteIdentifier(table), c, isNumberSql(c)));
    if (!count || count->rowCount() == 0)
        return -1;
    return count->rowAtIndex(0).stringAt(0).toLongLong();
}

QString KTDatabase::numberConversionSql(const QString& column)
{
    const QString c = quoteIdentifier(column);
    // The CASE has no ELSE, so a text such as abc becomes NULL, while NULL, the empty text and
    // 12.5 pass unchanged.
    return QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' OR %2 THEN %1 END").arg(c, isNumberSql(c));
}

namespace {

// The formatting kelto_text_of made for a Number, kept with the statement for the next rows
// (SQLite keeps it while the type argument stays the same); it answers only the type and format
// it was made for, since a format read from a column changes from row to row.
struct TextOfFormatting {
    QString type;
    QString format;
    KTFieldFormatting formatting;
};

// kelto_text_of(value, type, format): the text a stored number or date keeps in a text column
// (see KTDatabase::needsTextConversion); a value stored as text, a blob or NULL as it is. The
// field's formatting is made once for every type and format met in a row after another.
void textOfStoredValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int kind = sqlite3_value_type(argv[0]);
    if (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const auto* database = static_cast<const KTDatabase*>(sqlite3_user_data(context));
    const auto textOf = [](sqlite3_value* v) {
        // The text is fetched before its byte count, because fetching it may convert the value and
        // so change the length.
        const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return chars ? QString::fromUtf8(chars, sqlite3_value_bytes(v)) : QString();
    };
    const QString type = textOf(argv[1]);
    QString text;
    if (type == tNumber) {
        // The text the grid shows for the stored value: the field's formatting of the value
        // the grid reads from it.
        const QString format = textOf(argv[2]);
        auto* kept = static_cast<TextOfFormatting*>(sqlite3_get_auxdata(context, 1));
        if (!kept || kept->type != type || kept->format != format) {
            // (Replacing the one kept deletes it.)
            const KTDict field{{kType, type}, {QStringLiteral("Format"), format}};
            sqlite3_set_auxdata(context, 1, new TextOfFormatting{type, format, KTFieldFormatting(field)},
                                [](void* made) { delete static_cast<TextOfFormatting*>(made); });
            // Read back instead of using the new pointer, because SQLite may discard the data at
            // once when memory runs out; that case shows as a null here.
            kept = static_cast<TextOfFormatting*>(sqlite3_get_auxdata(context, 1));
        }
        if (!kept) {
            sqlite3_result_error_nomem(context);
            return;
        }
        // An infinite number's text ("Inf") holds no digits: the number itself is formatted.
        const double number = sqlite3_value_double(argv[0]);
        text = std::isinf(number) ? kept->formatting.text(number)
                                  : kept->formatting.text(database->dbToNative(textOf(argv[0]), type));
    } else if (type == tDate) {
        // Whole seconds, as a date is written (without SQLite's ".0").
        text = KTDatabase::decimalText(std::round(sqlite3_value_double(argv[0])));
    } else {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, as utf8 ends with this function.
    sqlite3_result_text64(context, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

// Number and Date are the types kept as REAL, so only a change from them to one of these text
// types needs its values rewritten; Text to List gives false.
bool KTDatabase::needsTextConversion(const QString& fromType, const QString& toType)
{
    return (fromType == tNumber || fromType == tDate)
        && (toType == tText || toType == tList || toType == tOptions || toType == tFilePath);
}

// Returns an SQL expression for the converted column and appends the two values for its question
// marks, type first and format second. The caller has to bind them at the place where the
// expression stands in its statement. A null string means that there is no open connection, the
// column name is not valid or the SQL function could not be made.
QString KTDatabase::textConversionSql(const QString& column, const KTDict& field, QVariantList* bindings)
{
    sqlite3* db = handle();
    if (!db || !isValidIdentifier(column))
        return QString();
    // Made on this connection at its first use.
    constexpr const char* kFunction = "kelto_text_of";
    sqlite3_stmt* probe = nullptr;
    // Preparing a call is the test whether this connection already has the function. Nothing is
    // run, and finalizing the null pointer of a failed prepare does nothing.
    const bool known = sqlite3_prepare_v2(db, "SELECT kelto_text_of(NULL, '', '')", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    // This object is handed over as user data and used in textOfStoredValue(), so it has to live
    // as long as the connection can call the function. SQLITE_DIRECTONLY keeps triggers and views
    // from calling it.
    if (!known
        && sqlite3_create_function_v2(db, kFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, this,
                                      &textOfStoredValue, nullptr, nullptr, nullptr)
               != SQLITE_OK)
        return QString();
    const QString type = field.string(kType);
    const QString format = field.string(QStringLiteral("Format"));
    bindings->append(type);
    bindings->append(format);
    const QString c = quoteIdentifier(column);
    const QString eachValue = QStringLiteral("kelto_text_of(%1, ?, ?)").arg(c);
    // Whole numbers, most values of most tables, SQLite writes itself (several times faster)
    // where that gives the same text: a date's whole seconds always; a number's digits when the
    // field shows whole numbers as their plain digits (no grouping, no sign or digits of a
    // locale of its own, no style). Every other value goes through the field's formatting.
    bool plainWholeNumbers = type == tDate;
    if (type == tNumber) {
        const KTFieldFormatting shown(KTDict{{kType, type}, {QStringLiteral("Format"), format}});
        // The samples cover the sign, grouping, many digits, zero and a single digit. A format
        // with thousands separators already fails on the first one, and its values then go through
        // the function.
        plainWholeNumbers = shown.text(-1234567890.0) == QLatin1String("-1234567890")
            && shown.text(999999999999999.0) == QLatin1String("999999999999999") && shown.text(0.0) == QLatin1String("0")
            && shown.text(7.0) == QLatin1String("7");
    }
    if (!plainWholeNumbers)
        return eachValue;
    // A date is rounded first, so 12.6 becomes 13 and counts as whole. A number is compared as it
    // is, so 12.6 fails the whole-number test and goes to the function.
    const QString whole = type == tDate ? QStringLiteral("round(%1)").arg(c) : c;
    return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') AND abs(%1) < 1e15 AND %2 = CAST(%2 AS INTEGER) "
                          "THEN CAST(CAST(%2 AS INTEGER) AS TEXT) ELSE %3 END")
        .arg(c, whole, eachValue);
}

// Reads the number at the start of a text: white space, a sign, digits with an optional point, and
// an exponent. "12.5 kg" gives 12.5, while "abc", "." and an empty text give 0. The point is the
// decimal sign whatever the user's locale.
double KTDatabase::leadingDouble(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // j runs ahead while i stays before the e, so the exponent counts only when a digit
        // follows: "3e5" is 300000, but "3em" stays 3.
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) {
            while (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double v = QStringView(text).mid(start, i - start).toDouble(&ok);
    // A number past the largest a double holds ("1e400") is an infinity, as the number it is;
    // one too small to tell from zero is zero.
    if (!ok)
        return std::isinf(v) ? v : 0.0;
    return v;
}

double KTDatabase::storedNumber(const QString& text)
{
    // SQLite writes a REAL's infinity as "Inf" or "-Inf", a double's text is "inf" or "-inf",
    // a report prints it as shown, "∞": they hold no digits for leadingDouble().
    QStringView number = QStringView(text).trimmed();
    const bool negative = number.startsWith(QLatin1Char('-'));
    if (negative || number.startsWith(QLatin1Char('+')))
        number = number.mid(1);
    if (number.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0
        || number.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0 || number == QStringLiteral("\u221E"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // The whole text is handed on and not the part after the sign, so that leadingDouble() reads
    // the sign itself.
    return leadingDouble(text);
}

bool KTDatabase::isNumberValue(const QVariant& v)
{
    // Bool is not in the list, so true given to an Options field is not taken for the index 1.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Whole values below 1e15 are written as plain digits, so 1500000 does not turn into 1.5e+06.
// Other values get the shortest text that reads back as the same double, such as 0.1.
QString KTDatabase::decimalText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString KTDatabase::storedNumberText(double value)
{
    if (std::isnan(value))
        return QString();
    // 9e999 is past the range of a double, so SQLite reads it as an infinity when the text goes
    // into a REAL column.
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
    return decimalText(value);
}

QString KTDatabase::stringFromDate(const QDateTime& date)
{
    // The fraction of a second is rounded on the next line: 86400.6 seconds after the reference
    // are stored as 86401.
    const double seconds = double(referenceDate().msecsTo(date)) / 1000.0;
    return QString::number(qint64(std::round(seconds)));
}

QDateTime KTDatabase::dateFromString(const QString& text)
{
    const double seconds = std::round(leadingDouble(text));
    // The range is tested while the value is still a double, because casting something like 1e300
    // to a 64-bit integer is undefined. A date out of range comes back invalid.
    if (!holdsDate(seconds * 1000.0 + kReferenceSinceEpochMs))
        return QDateTime();
    return referenceDate().addMSecs(qint64(seconds) * 1000).toLocalTime();
}

bool KTDatabase::holdsDate(double msecsSinceEpoch)
{
    return std::fabs(msecsSinceEpoch) <= kLatestDateMs;  // false for NaN
}

QString KTDatabase::yesNoFromBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Takes the exact words 1, YES and TRUE or 0, NO and FALSE in upper or lower case. Other text is
// logged and read as false, which is stricter than truthText() with its look at one character.
bool KTDatabase::boolFromYesNo(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("1") || t.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (t == QLatin1String("0") || t.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    qWarning("BOOL parse error");
    return false;
}

QString KTDatabase::listFromArray(const QStringList& items)
{
    return items.join(QLatin1String(", "));
}

QStringList KTDatabase::arrayFromList(const QString& text)
{
    // Splitting an empty text gives a list with one empty item and not an empty list; dbToNative()
    // returns before that case can arise.
    return text.split(QLatin1String(", "));
}

bool KTDatabase::truthValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumberValue(value))
        return value.toDouble() != 0.0;
    if (isTextVariant(value))
        return truthText(value.toString());
    return KTVariantIsTrue(value);
}

// Judges by the first character that is no white space: "yes", " True" and "7" are true, "no", "0"
// and an empty text are false.
bool KTDatabase::truthText(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
            || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    }
    return false;
}

// Turns a native value into the text its column stores. An invalid or null value gives an empty
// text, whereas a null text means that the value does not fit the type or is NaN;
// writeStoredValues() later binds the two differently. With shouldEscape the quotes are doubled
// for use in an SQL literal.
QString KTDatabase::nativeToDb(const QVariant& value, const QString& datatype, bool shouldEscape) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    QString text;
    if (datatype == tPrimaryKey || datatype == tText) {
        text = KTFieldFormatting::plainText(value);
    } else if (datatype == tNumber) {
        const double v = isTextVariant(value) ? leadingDouble(value.toString()) : value.toDouble();
        // NaN is no value (a null text, stored as NULL), as SQLite keeps a NaN.
        text = storedNumberText(v);
        if (text.isNull())
            return text;
    } else if (datatype == tDate && value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid()) {
        return QString();  // no date: the type does not take it
    } else if (datatype == tDate && (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)) {
        // A date without a time is taken as midnight UTC, so the same day gives the same stored
        // number in whatever time zone the program runs.
        text = stringFromDate(value.typeId() == QMetaType::QDate ? value.toDate().startOfDay(Qt::UTC) : value.toDateTime());
    } else if (datatype == tYesNo) {
        text = yesNoFromBool(truthValue(value));
    } else if (datatype == tList && (value.typeId() == QMetaType::QStringList || value.canConvert<KTList>())) {
        text = listFromArray(value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                      : value.value<KTList>().toStringList());
    } else if (mediaToDb(value, datatype, &text)) {
        // image, movie or file
    } else if ((datatype == tOptions && isTextVariant(value)) || datatype == tFilePath || datatype == tRelationship) {
        text = KTFieldFormatting::plainText(value);
    } else if (isTextVariant(value)) {
        text = value.toString();
    } else {
        // No branch took the value, such as a number for an Image field; the null text reports
        // that.
        return QString();
    }
    // Null is reserved for a value that was not converted, so a converted text that happens to be
    // null is made an empty one.
    if (text.isNull())
        text = QStringLiteral("");
    return shouldEscape ? escapeQuotes(text) : text;
}

QString KTDatabase::nativeToDb(const QVariant& value, const QString& table, const QString& column,
                               bool shouldEscape) const
{
    return nativeToDb(value, fieldDesign(table, column), shouldEscape);
}

// Adds the one conversion that needs more than the type name: a number for an Options field is the
// index of a choice. With the choices Red, Green and Blue, 1 stores Green and 3 gives a null text.
QString KTDatabase::nativeToDb(const QVariant& value, const KTDict& field, bool shouldEscape) const
{
    const QString type = field.isNull() ? QString() : field.value(kType).toString();
    QVariant v = value;
    if (type == tOptions && isNumberValue(value)) {
        const QVariant list = field.value(QStringLiteral("Options"));
        const KTList options = list.value<KTList>();
        const QStringList texts = options.isNull() ? list.toStringList() : options.toStringList();
        const double index = value.toDouble();
        // Written as a negated range test so that NaN, which fails both comparisons, is turned
        // away before the cast to int.
        if (!(index >= 0 && index < texts.size()))
            return QString();
        v = texts.at(int(index));
    }
    return nativeToDb(v, type, shouldEscape);
}

QVariant KTDatabase::dbToNative(const QString& text, const QString& datatype) const
{
    // An empty text is no value for each type, Yes/No included, so it does not reach the parse
    // warning of boolFromYesNo().
    if (text.isEmpty())
        return QVariant();
    if (datatype == tPrimaryKey || datatype == tText || datatype == tOptions || datatype == tFilePath
        || datatype == tRelationship)
        return QString(text);
    if (datatype == tNumber)
        return storedNumber(text);
    if (datatype == tDate) {
        const QDateTime date = dateFromString(text);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    if (datatype == tYesNo)
        return boolFromYesNo(text);
    if (datatype == tList)
        return arrayFromList(text);
    return mediaFromDb(text, datatype);
}

QVariant KTDatabase::dbToNative(const QString& text, const QString& table, const QString& column) const
{
    return dbToNative(text, typeForTable(table, column));
}

// ---- Validated writes and table SQL ---------------------------------------------------------

KTAlert KTDatabase::makeAlert(const QString& message, const QString& informative)
{
    // The box is built here but not shown; the caller owns it, and a null alert elsewhere means
    // success.
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(QMessageBox::Warning);
    alert->setText(message);
    alert->setInformativeText(informative);
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    return alert;
}

KTAlert KTDatabase::failureAlert(const QString& message) const
{
    // Takes the text of the connection's last failure, so it has to be called before another
    // statement runs.
    return makeAlert(message, lastFailureText());
}

KTAlert KTDatabase::insertNativeValue(const QVariant& value, const QString& table, const QString& column,
                                      const QString& row)
{
    return insertNativeValue(value, table, column, row, fieldDesign(table, column));
}

// Checks and then writes. checkNativeValue() writes nothing to the table and hands over the text
// to be stored, which may differ from the value given; without a refusal that text goes to
// writeStoredValues().
KTAlert KTDatabase::insertNativeValue(const QVariant& value, const QString& table, const QString& column,
                                      const QString& row, const KTDict& field)
{
    QString stored;
    if (KTAlert refusal = checkNativeValue(value, table, column, row, field, &stored))
        return refusal;
    return writeStoredValues(table, row, {column}, {stored});
}

KTAlert KTDatabase::checkNativeValue(const QVariant& value, const QString& table, const QString& column,
                                     const QString& row, const KTDict& field, QString* stored)
{
    clearError();  // a refusal with a failure recorded is a look-up that could not be made
    // A field missing from the design has no type, so it is refused before a conversion is tried.
    if (field.value(kType).toString().isNull()) {
        return makeAlert(QStringLiteral("Internal Error"),
                         QStringLiteral("An internal error occurred. Datatype is nil at DVQLQuery-768. Please report to quarnel"));
    }
    // Text given for a Number or Date field is what a person typed (a cell, a form's field, the
    // Data window, a pasted text; scripts and imports bring numbers and dates): it is read by
    // the one reader of typed text, and text it cannot read is refused, the stored value kept.
    // (Empty text stays what it always was: a cleared Number cell is 0, a cleared Date none.)
    QVariant read = value;
    const QString type = field.string(kType);
    const QString text = isTextVariant(value) || value.userType() == qMetaTypeId<KTAttributedString>()
        ? KTFieldFormatting::displayCharacters(value)
        : QString();
    if ((type == tNumber || type == tDate) && !text.trimmed().isEmpty()) {
        const KTFieldFormatting formatting(field);
        const std::optional<QVariant> typed = formatting.valueFromTypedText(text);
        if (!typed)
            return makeAlert(formatting.whatFieldTakes(column), QStringLiteral("The value stored before stays."));
        read = *typed;
    }
    // A date no Date field holds (a script's number of milliseconds past any date, a date
    // beyond the dates shown and read back) is refused as text that is no date is.
    if (type == tDate && read.typeId() == QMetaType::QDateTime
        && (!read.toDateTime().isValid() || !holdsDate(double(read.toDateTime().toMSecsSinceEpoch())))) {
        return makeAlert(KTFieldFormatting(field).whatFieldTakes(column), QStringLiteral("The value stored before stays."));
    }
    // The text is made without doubled quotes and checkDbValue() is told so; otherwise it would
    // turn two quotes that belong to the value into one.
    return checkDbValue(nativeToDb(read, field, false), table, column, row, field, false, stored);
}

namespace {

// An empty operator, or one that begins with x, switches its bound off.
bool isNoOperator(const QString& op)
{
    return op.isEmpty() || op.startsWith(QLatin1Char('x'));
}

// Whether the field has a bound at all (without one every number passes: the number need not
// be read).
bool hasBounds(const KTDict& field)
{
    return !isNoOperator(field.string(QStringLiteral("CheckLowerBoundOperator")))
        || !isNoOperator(field.string(QStringLiteral("CheckUpperBoundOperator")));
}

// Whether v passes the field's bounds. A missing lower operator leaves the decision to the
// upper one; "=" and "≠" decide alone.
bool passesBounds(double v, const KTDict& field)
{
    // A bound whose operator is set but whose value is missing counts as 0.
    const double lower = field.contains(QStringLiteral("CheckLowerBound"))
        ? KTDatabase::leadingDouble(field.value(QStringLiteral("CheckLowerBound")).toString())
        : 0.0;
    const double upper = field.contains(QStringLiteral("CheckUpperBound"))
        ? KTDatabase::leadingDouble(field.value(QStringLiteral("CheckUpperBound")).toString())
        : 0.0;
    const QString lowerOp = field.string(QStringLiteral("CheckLowerBoundOperator"));
    const QString upperOp = field.string(QStringLiteral("CheckUpperBoundOperator"));

    // The lower bound stands to the left of its operator and the upper bound to the right. With 5
    // ≤ and < 10 the check reads 5 ≤ v < 10, so 5 and 9.9 pass and 10 does not.
    if (!isNoOperator(lowerOp)) {
        if (lowerOp == QStringLiteral("="))
            return v == lower;
        if (lowerOp == QStringLiteral("≠"))
            return v != lower;
        bool ok;
        if (lowerOp == QStringLiteral("<"))
            ok = lower < v;
        else if (lowerOp == QStringLiteral(">"))
            ok = lower > v;
        else if (lowerOp == QStringLiteral("≤"))
            ok = lower <= v;
        else if (lowerOp == QStringLiteral("≥"))
            ok = lower >= v;
        else
            return false;
        if (!ok)
            return false;
    }
    if (isNoOperator(upperOp))
        return true;
    if (upperOp == QStringLiteral("<"))
        return v < upper;
    if (upperOp == QStringLiteral(">"))
        return v > upper;
    if (upperOp == QStringLiteral("≤"))
        return v <= upper;
    if (upperOp == QStringLiteral("≥"))
        return v >= upper;
    // An operator not handled above lets no number pass.
    return false;
}

QString quoted(const QString& name)
{
    return DBDatabase::quoteIdentifier(name);
}

}  // namespace

KTAlert KTDatabase::insertDbValue(const QString& storedText, const QString& table, const QString& column,
                                  const QString& row, bool escaped)
{
    return insertDbValue(storedText, table, column, row, fieldDesign(table, column), escaped);
}

KTAlert KTDatabase::insertDbValue(const QString& storedText, const QString& table, const QString& column,
                                  const QString& row, const KTDict& field, bool escaped)
{
    QString stored;
    if (KTAlert refusal = checkDbValue(storedText, table, column, row, field, escaped, &stored))
        return refusal;
    return writeStoredValues(table, row, {column}, {stored});
}

// Applies the field's rules in a fixed order and returns an alert at the first that fails: right
// to write, valid names, Not Null, Unique, Regex, bounds. *storedOut is set only when they all
// pass. Rounding comes before the Unique look-up, so 2.4 in an IsInteger field is compared and
// stored as 2.
KTAlert KTDatabase::checkDbValue(const QString& storedText, const QString& table, const QString& column,
                                 const QString& row, const KTDict& field, bool escaped, QString* storedOut)
{
    clearError();
    if (!KTDocumentRights::mayWriteTable(this, table))
        return makeAlert(QStringLiteral("Not Allowed"),
                         QStringLiteral("You are not allowed to change the data of the table \u201c%1\u201d.").arg(table));
    const QString fieldName = column;
    const QString type = field.string(kType);
    // Values are bound, never written into SQL: undo the quote doubling of an escaped text.
    QString text = storedText;
    if (escaped && !text.isNull())
        text.replace(QLatin1String("''"), QLatin1String("'"));

    // Names cannot be bound like values and go into the SQL text, so they are checked before a
    // statement is built.
    if (!isValidIdentifier(table) || !isValidIdentifier(column)) {
        return makeAlert(QStringLiteral("Internal Error"),
                         QStringLiteral("The database encountered an unknown error. It's probably a bug in the "
                                        "program, or a corrupt database. Please report."));
    }

    // 1. Required.
    if (KTVariantIsTrue(field.value(QStringLiteral("Not Null")))
        && (text.isEmpty() || text == QLatin1String("<null>") || text == QLatin1String("(null)"))) {
        return makeAlert(QStringLiteral("Value is Null"),
                         QStringLiteral("The field \"%1\" requires you to enter data").arg(fieldName));
    }

    // The text that will really be stored: a number made whole or positive as the field asks.
    QString stored = text;
    // IsInteger rounds to the nearest whole number, IsPositive cuts off the fraction and the sign.
    // -2.7 becomes -3 with the first, 2 with the second, and 3 with both, since the second works
    // on the result of the first.
    if (type == tNumber) {
        // An infinity is whole already and stays one; no value (NaN) stays none.
        if (KTVariantIsTrue(field.value(QStringLiteral("IsInteger"))) && !stored.isNull())
            stored = storedNumberText(std::round(storedNumber(stored)));
        if (KTVariantIsTrue(field.value(QStringLiteral("IsPositive"))) && !stored.isNull())
            stored = storedNumberText(std::fabs(std::trunc(storedNumber(stored))));
    }
    const qint64 rowId = leadingInteger(row);

    // 2. Unique: no other row may hold the same stored text.
    if (KTVariantIsTrue(field.value(QStringLiteral("Unique")))) {
        // The id test leaves out the row being edited, so storing a value again in its own row is
        // no clash. A null text is bound as NULL, which equals nothing in SQL, so several rows may
        // be without a value.
        DBCursorRef same = executeQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? AND `id` IS NOT ? LIMIT 1")
                                            .arg(quoted(column), qualifiedName(table)),
                                        {stored.isNull() ? QVariant() : QVariant(stored), rowId});
        // A look-up that failed (a disk that refused the read, a busy database) found nothing:
        // the value is not written unchecked.
        if (!lastSucceeded())
            return failureAlert(QStringLiteral("The change was not stored."));
        if (same && same->rowCount() > 0) {
            return makeAlert(QStringLiteral("Value isn't Unique"),
                             QStringLiteral("The field \"%1\" requires that the value you enter is unique").arg(fieldName));
        }
    }

    // 3. Pattern.
    const QString regex = field.string(QStringLiteral("Regex"));
    if (type == tText && !regex.isEmpty()) {
        QString core = regex;
        // Noted before the anchors are cut off, since matchesFieldPattern() puts its own around
        // the core. For ^[0-9]+ the core is [0-9]+ and the whole value has to match; without an
        // anchor one matching line is enough.
        const bool anchored = core.startsWith(QLatin1Char('^')) || core.endsWith(QLatin1Char('$'));
        if (core.startsWith(QLatin1Char('^')))
            core.remove(0, 1);
        else if (core.endsWith(QLatin1Char('$')))
            core.chop(1);
        bool tooComplex = false;
        // A pattern that is nothing but an anchor leaves an empty core and checks nothing.
        if (!core.isEmpty() && !matchesFieldPattern(core, anchored, text, &tooComplex)) {
            if (tooComplex)
                return makeAlert(QStringLiteral("Pattern is too complex"),
                                 QStringLiteral("The validation pattern of field \"%1\" is too complex to check this value; "
                                                "the value was not saved. Simplify the pattern.")
                                     .arg(fieldName));
            return makeAlert(QStringLiteral("Value is invalid"),
                             QStringLiteral("The value you entered did not pass the validation checks required by field \"%1\"")
                                 .arg(fieldName));
        }
    }

    // 4. Number.
    if (type == tNumber) {
        // The two texts differ only when IsInteger or IsPositive rewrote the number; the sound
        // tells the user that what is stored is not quite what was entered.
        if (stored != text)
            KTEnvironment::beep();
        // The bounds are held against the number after rounding, and no value (null) is not held
        // against them.
        if (hasBounds(field) && !stored.isNull() && !passesBounds(storedNumber(stored), field)) {
            return makeAlert(QStringLiteral("Number is invalid"),
                             QStringLiteral("The number you entered did not pass the validation checks required by field \"%1\"")
                                 .arg(fieldName));
        }
    }

    *storedOut = stored;
    return nullptr;
}

namespace {
// Shared by all databases of the program; atomic, so it can be set on one thread while another one
// writes. Null means that no call is made.
std::atomic<KTDatabase::BeforeRecordWrite> beforeRecordWrite{nullptr};
}  // namespace

void KTDatabase::setBeforeRecordWrite(BeforeRecordWrite call)
{
    beforeRecordWrite.store(call);
}

// Writes texts that have passed checkDbValue(); it applies none of the field's rules itself.
// columns and stored must have the same length and order. For the columns A and B it runs one
// UPDATE with A = ?, B = ?, so the values of the row change together or not at all.
KTAlert KTDatabase::writeStoredValues(const QString& table, const QString& row, const QStringList& columns,
                                      const QStringList& stored)
{
    const qint64 rowId = leadingInteger(row);
    // Loaded once into a local variable, so the pointer tested is the pointer called. The call
    // comes before the UPDATE, while the row still holds its old values.
    if (const BeforeRecordWrite before = beforeRecordWrite.load())
        before(this, table, rowId, columns);
    // 5. Write: one statement for every value of the row.
    QString sql = QStringLiteral("UPDATE ") + qualifiedName(table) + QStringLiteral(" SET ");
    QVariantList bindings;
    bindings.reserve(columns.size() + 1);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += quoted(columns.at(i)) + QStringLiteral(" = ?");
        // A null text is stored as NULL and an empty one as an empty text.
        bindings.append(stored.at(i).isNull() ? QVariant() : QVariant(stored.at(i)));
    }
    sql += QStringLiteral(" WHERE `id` = ?");
    // The id is bound last because its question mark is the last in the statement.
    bindings.append(rowId);
    executeQuery(sql, bindings);
    if (!lastSucceeded())
        return failureAlert(QStringLiteral("The change was not stored."));
    // An UPDATE that finds no row is no error in SQLite, so a vanished record shows only in this
    // count. A row that is given the value it already has still counts as changed.
    if (changes() == 0) {
        return makeAlert(QStringLiteral("Record not found"),
                         QStringLiteral("The record you edited no longer exists in the table \"%1\".").arg(table));
    }
    // A script's write in its held transaction is not stored yet: its run marks the document
    // once the transaction is committed (a transaction taken back changed nothing).
    if (document_ && !holdsTransaction())
        document_->setChanged(true);
    return nullptr;
}

bool KTDatabase::matchesFieldPattern(const QString& core, bool anchored, const QString& value, bool* tooComplex) const
{
    if (tooComplex)
        *tooComplex = false;
    // An error on a pattern that is itself valid means that matching was broken off, which is
    // reported as too complex. An invalid pattern is simply no match and leaves tooComplex false.
    auto stopped = [tooComplex](const RNICURegex& re) {
        if (re.isValid() && !re.lastError().isEmpty() && tooComplex)
            *tooComplex = true;
        return !re.lastError().isEmpty();
    };
    if (anchored) {
        // An anchored pattern must match the whole value, not one line of it.
        const RNICURegex whole(QStringLiteral("\\A") + core + QStringLiteral("\\z"), RNICURegex::SingleLine);
        // The match has to run before stopped() is asked, because the error it looks for arises
        // while matching.
        const bool matched = whole.isValid() && whole.matches(value);
        return !stopped(whole) && matched;
    }
    // Unanchored: a value of several lines passes when one of its lines matches whole.
    const RNICURegex lines(QLatin1Char('^') + core + QLatin1Char('$'));
    // One line that matches whole is enough: with the pattern [0-9]+ the two lines "abc" and "42"
    // pass.
    const bool matched = lines.isValid() && lines.findAllInString(value).count() > 0;
    return !stopped(lines) && matched;
}

namespace {

QByteArray tiffData(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    // The null array makes mediaToDb() answer that the value was not converted.
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

}  // namespace

bool KTDatabase::mediaToDb(const QVariant& value, const QString& datatype, QString* text) const
{
    // The null column is what makes dataForNativeObject() take its second argument as a type name
    // and not as a table.
    const QByteArray bytes = dataForNativeObject(value, datatype, QString());
    if (bytes.isNull())
        return false;
    *text = NSData_Base64::base64Val(bytes);
    return true;
}

// Undoes the Base64 text and then the form of the type: image data, an archived file wrapper, or
// for Audio and Video a keyed archive around the bytes. When a step fails the result is no value.
QVariant KTDatabase::mediaFromDb(const QString& text, const QString& datatype) const
{
    if (datatype != tImage && datatype != tAudio && datatype != tVideo && datatype != tAttachment)
        return QVariant();
    const std::optional<QByteArray> bytes = NSData_Base64::unBase64Val(text);
    if (!bytes)
        return QVariant();
    if (datatype == tImage) {
        const QImage image = QImage::fromData(*bytes);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (datatype == tAttachment) {
        const std::optional<RNFileWrapper> wrapper = RNFileWrapper::wrapperWithArchivedData(*bytes);
        return wrapper ? QVariant::fromValue(*wrapper) : QVariant();
    }
    const QVariant movie = FDControlArchiver::unarchiveControl(*bytes);
    // The archive must hold plain bytes, as dataForNativeObject() puts them in; an archive of
    // something else gives no value.
    return movie.typeId() == QMetaType::QByteArray ? movie : QVariant();
}

QByteArray KTDatabase::dataForNativeObject(const QVariant& value, const QString& table, const QString& column) const
{
    // Called with a table and field, or (from the stored-text conversion) with a type name.
    const QString type = column.isNull() ? table : typeForTable(table, column);
    if (type == tImage && value.typeId() == QMetaType::QImage)
        return tiffData(value.value<QImage>());
    if ((type == tAudio || type == tVideo) && value.typeId() == QMetaType::QByteArray) {
        const QByteArray archive = FDControlArchiver::archiveControl(value);
        // An empty archive means failure; a null array takes its place because mediaToDb() tests
        // for null and not for empty.
        return archive.isEmpty() ? QByteArray() : archive;
    }
    if (type == tAttachment && value.canConvert<RNFileWrapper>() && value.userType() == qMetaTypeId<RNFileWrapper>())
        return value.value<RNFileWrapper>().archivedData();
    return QByteArray();
}

// ---- Display ---------------------------------------------------------------------------------

KTAttributedString KTDatabase::textFormatString(const QString& text, const QString& table, const QString& column) const
{
    return KTAttributedString(text, fieldDesign(table, column).dict(QStringLiteral("Text Attributes")));
}

std::unique_ptr<KTFormatter> KTDatabase::formatterForTable(const QString& table, const QString& column) const
{
    return KTFieldFormatting::formatterForField(fieldDesign(table, column));
}


KTAttributedString KTDatabase::addFormattingToObject(const QVariant& value, const QString& table,
                                                     const QString& column) const
{
    if (!value.isValid() || value.isNull())
        return KTAttributedString(QStringLiteral(""));
    return KTFieldFormatting(*this, table, column).attributedText(value);
}

// Turns shown text back into a native value by the field's type, without applying the field's
// rules. Types not handled here get the text itself, so a result does not mean that the value may
// be stored.
QVariant KTDatabase::removeFormattingFromString(const QVariant& display, const QString& table,
                                                const QString& column) const
{
    const QString text = KTFieldFormatting::displayCharacters(display);
    const KTDict field = fieldDesign(table, column);
    const QString type = field.string(kType);
    if (type == tNumber || type == tDate) {
        // Read whole, as a typed text is: no value for text that is no number or date.
        return KTFieldFormatting(field).valueFromTypedText(text).value_or(QVariant());
    }
    // Only the field's own Yes Value counts as true: when that is "On", the text "Yes" gives
    // false.
    if (type == tYesNo)
        return text == field.string(QStringLiteral("Yes Value"));
    if (type == tList) {
        // No separator means no split (an empty one would cut the text into characters).
        const QString separator = field.string(QStringLiteral("List Separator"));
        return separator.isEmpty() ? QStringList{text} : text.split(separator);
    }
    return text;
}

// Works out the text that a column starts with, in stored form. No result means that the default
// does not fit the type, and *refusal, when given, then receives words for the user. A missing
// default is the empty text and not a refusal.
std::optional<QString> KTDatabase::storedDefault(const KTDict& field, QString* refusal)
{
    const QString type = field.string(kType);
    const QString name = field.string(kName);
    const QVariant value = field.value(QStringLiteral("Default"));
    const QString text = isTextVariant(value) ? value.toString().trimmed() : QString();
    // A record without a default has the empty text as its column's default, whatever its type.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    const bool empty = isTextVariant(value) && text.isEmpty();
    auto refuse = [&](const QString& words) -> std::optional<QString> {
        if (refusal)
            *refusal = words;
        return std::nullopt;
    };
    if (type == tNumber) {
        // A blank default of a Number is 0, like a cleared number; Yes/No does the same below,
        // while a Date stays empty.
        if (empty)
            return QStringLiteral("0");
        // The stored form itself ("12.5", as the designer keeps a default), else the number as a
        // person types one; a number no value holds is no default.
        std::optional<double> number;
        if (isNumberValue(value)) {
            number = value.toDouble();
        } else if (isTextVariant(value)) {
            QLocale c = QLocale::c();
            // "12.5" is read in the C locale, the same for each user. Without group separators
            // "1,234" fails here and goes on to numberFromText(), which reads it by the field's
            // formatting.
            c.setNumberOptions(QLocale::RejectGroupSeparator);
            bool ok = false;
            const double plain = c.toDouble(text, &ok);
            number = ok ? std::optional<double>(plain) : KTFieldFormatting(field).numberFromText(text);
        }
        if (!number || !std::isfinite(*number))
            return refuse(KTFieldFormatting(field).whatFieldTakes(name));
        return decimalText(*number);
    }
    if (type == tDate) {
        if (empty)
            return QStringLiteral("");
        // Whole seconds since 2001 (the stored form the date picker keeps), else a date as a
        // person types one.
        std::optional<double> seconds;
        if (isNumberValue(value)) {
            seconds = std::round(value.toDouble());
        } else if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid()) {
            seconds = std::round(double(referenceDate().msecsTo(value.toDateTime())) / 1000.0);
        } else if (isTextVariant(value)) {
            bool ok = false;
            // A plain number is tried first and counts as seconds, so "86400" is 2 January 2001
            // and is not given to the date reader.
            const double plain = QLocale::c().toDouble(text, &ok);
            if (ok) {
                seconds = std::round(plain);
            } else if (const QDateTime typed = KTFieldFormatting(field).dateFromText(text); typed.isValid()) {
                seconds = std::round(double(referenceDate().msecsTo(typed)) / 1000.0);
            }
        }
        // holdsDate() counts milliseconds since 1970, so the seconds since 2001 are scaled and
        // shifted before the test.
        if (!seconds || !holdsDate(*seconds * 1000.0 + kReferenceSinceEpochMs))
            return refuse(KTFieldFormatting(field).whatFieldTakes(name));
        return decimalText(*seconds);
    }
    if (type == tOptions) {
        if (empty)
            return QStringLiteral("");
        const QVariant list = field.value(QStringLiteral("Options"));
        const KTList options = list.value<KTList>();
        const QStringList choices = options.isNull() ? list.toStringList() : options.toStringList();
        // The default is one of the choices, as it is typed (an index names the choice at it).
        QString chosen = isTextVariant(value) ? value.toString() : QString();
        if (isNumberValue(value)) {
            const double index = value.toDouble();
            if (index >= 0 && index < choices.size())
                chosen = choices.at(int(index));
        }
        // An index outside the choices leaves chosen empty and is refused here too.
        if (chosen.isEmpty() || !choices.contains(chosen))
            return refuse(QStringLiteral("\u201C%1\u201D takes one of its choices.").arg(name));
        return chosen;
    }
    if (type == tYesNo)
        return empty ? QStringLiteral("0") : yesNoFromBool(truthValue(value));
    if (empty)
        return QStringLiteral("");
    const QString stored = KTFieldFormatting::plainText(value);
    return stored.isNull() ? QStringLiteral("") : stored;
}

QString KTDatabase::defaultClause(const KTDict& field)
{
    // CREATE TABLE takes no bound values: the default is a quoted literal, its quotes doubled.
    const std::optional<QString> value = storedDefault(field);
    // The default It's becomes DEFAULT 'It''s'. A default that the type refuses becomes DEFAULT
    // NULL, so it does not keep the table from being made.
    return value ? QStringLiteral("DEFAULT '%1' ").arg(escapeQuotes(*value)) : QStringLiteral("DEFAULT NULL ");
}

QString KTDatabase::columnsSqlForDesign(const KTDict& design) const
{
    const KTList fields = design.list(kFields);
    if (fields.isEmpty())
        return QString();
    QStringList columns;
    for (int i = 0; i < fields.count(); ++i) {
        const KTDict field = fields.dictAt(i);
        const QString name = field.string(kName);
        // One field with an unusable name or type gives a null string for the whole design, so no
        // table is made that lacks one of its columns.
        if (field.isNull() || !isValidIdentifier(name))
            return QString();
        const QString type = field.string(kType);
        const QString sqlType = sqlTypeForFieldType(type);
        if (sqlType.isNull())
            return QString();
        columns.append(QStringLiteral("%1 %2 ").arg(quoted(name), sqlType) + defaultClause(field));
    }
    return columns.join(QLatin1Char(','));
}

namespace {
// Marks an index as belonging to this code, and updateUniqueIndexes() drops only indexes that
// carry it. With another prefix the indexes in existing files would no longer be recognised.
const QString kUniquePrefix = QStringLiteral("KTUnique:");

// A Unique field other than the primary key, which is the row id and needs no index.
bool needsUniqueIndex(const KTDict& field)
{
    return KTVariantIsTrue(field.value(QStringLiteral("Unique"))) && field.string(QStringLiteral("Type")) != QLatin1String("Primary Key");
}
}

// Makes the SQL table and its indexes from a design that is not in the document's list yet; a name
// already listed is refused. The design itself is not added here.
bool KTDatabase::createTableFromDesign(const KTDict& design)
{
    const QString name = design.string(kName);
    const QStringList tables = tablesList();
    if (!KTTableName::isSuitable(name)
        || !KTTableName::namedIn(tables, name).isNull())
        return false;
    // Null covers a design without fields as well as one with an unusable field.
    const QString columns = columnsSqlForDesign(design);
    if (columns.isNull())
        return false;
    executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(qualifiedName(name), columns));
    if (!lastSucceeded())
        return false;
    // The design is not in the document's list yet: index its Unique fields from it.
    for (const KTDict& field : design.list(kFields).dicts()) {
        const QString column = field.string(kName);
        // These are plain indexes and not UNIQUE ones. They serve the look-up in checkDbValue(),
        // which does the refusing, so a column that already holds duplicates can be indexed too.
        if (needsUniqueIndex(field))
            executeQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                             .arg(qualifiedName(uniqueIndexName(name, column)), quoted(name), quoted(column)));
    }
    clearError();  // the table is made; an index that failed is made again on the next open
    return true;
}

bool KTDatabase::deleteFromTable(const QString& table, const QString& row)
{
    clearError();
    // leadingInteger() gives 0 for a text without a number, so such a row is turned away before a
    // transaction is begun.
    if (leadingInteger(row) == 0 || !isValidIdentifier(table) || !KTDocumentRights::mayWriteTable(this, table, true))
        return false;
    // The row's id leaves every relationship list that names it, in one transaction with the
    // delete: no list keeps the id of a row that is gone, and a list that cannot be changed
    // keeps the row. The count of rows deleted (changes()) stays the DELETE's through the commit.
    return atomically(QStringLiteral("kt_delete_row"), [&](QString* why) {
        if (!DVRelationshipManager::forgetRow(this, table, QString::number(leadingInteger(row)), why))
            return false;
        executeQuery(QStringLiteral("DELETE FROM %1 WHERE `id` = ?").arg(qualifiedName(table)), {row});
        return lastSucceeded();
    });
}

bool KTDatabase::dropTable(const QString& table)
{
    clearError();
    if (!isValidIdentifier(table))
        return false;
    return atomically(QStringLiteral("kt_drop_table"), [&](QString* why) {
        // Relationships go first and in the same transaction: when either step fails both are
        // taken back and the table stays with its links.
        if (!DVRelationshipManager::forgetTable(this, table, why))
            return false;
        // IF EXISTS makes dropping a table that is not there a success.
        executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(table)));
        return lastSucceeded();
    });
}

// Runs work as one unit, in a transaction of its own or, when one is open already, under a
// savepoint. A failure then takes back this work alone and leaves the outer transaction to its
// owner. work returns false to have its changes taken back and may give the reason in *why; the
// caller finds it as the last error.
bool KTDatabase::atomically(const QString& name, const std::function<bool(QString* why)>& work)
{
    // Noted before anything is opened, because afterwards a transaction is open in both cases and
    // the two could not be told apart when closing.
    const bool nested = inTransaction();
    const QString savepoint = quoteIdentifier(name);
    if (nested)
        executeQuery(QStringLiteral("SAVEPOINT ") + savepoint);
    else
        beginTransaction();
    if (!lastSucceeded())
        return false;
    QString why;
    bool done = work(&why);
    if (done) {
        if (nested)
            executeQuery(QStringLiteral("RELEASE ") + savepoint);
        else
            commit();
        // The commit can fail as well, for instance on a busy database, and then the work counts
        // as failed and is rolled back.
        done = lastSucceeded();
    }
    if (done)
        return true;
    // Code and text are kept before the rollback, whose own statements overwrite the last error,
    // and are put back after it. When work gave up without an SQL error, SQLITE_ERROR and its own
    // reason take their place.
    const int code = lastErrorCode() != 0 ? lastErrorCode() : SQLITE_ERROR;
    const QString text = lastError().isEmpty() ? why : lastError();
    if (nested) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow.
        executeQuery(QStringLiteral("ROLLBACK TO ") + savepoint);
        executeQuery(QStringLiteral("RELEASE ") + savepoint);
    } else {
        rollback();
    }
    setError(code, text);
    return false;
}

// ---- Indexes of Unique fields -------------------------------------------------------------------

QString KTDatabase::uniqueIndexName(const QString& table, const QString& column)
{
    // The column Title of the table Books gives "KTUnique:Books.Title". Both names are part of it,
    // so after a rename the old index no longer fits and is replaced.
    return kUniquePrefix + table + QLatin1Char('.') + column;
}

// Brings the table's indexes in line with its design: it collects the fields that want one, drops
// those of ours that no such field accounts for, and creates the missing ones. Running it again
// changes nothing. False means that the table does not exist or that a statement failed.
bool KTDatabase::updateUniqueIndexes(const QString& table)
{
    if (!isOpen() || !isValidIdentifier(table))
        return false;
    DBCursorRef exists = executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                      {table});
    if (!exists || exists->rowCount() == 0)
        return false;
    const QStringList columns = columnsForTable(table);
    QStringList wanted;
    for (const KTDict& field : tableDesign(table).list(kFields).dicts()) {
        const QString name = field.string(kName);
        // A field that the design lists but the table has no column for is left out until the
        // column exists.
        if (needsUniqueIndex(field) && isValidIdentifier(name) && columns.contains(name))
            wanted.append(name);
    }
    // Ours are told by their prefix; an index of another name is left alone.
    DBCursorRef present = executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                      "tbl_name = ? AND substr(name, 1, ?) = ?"),
                                       {table, kUniquePrefix.size(), kUniquePrefix});
    QStringList have;
    for (int i = 0; present && i < present->rowCount(); ++i)
        have.append(present->rowAtIndex(i).stringAt(0));
    bool ok = true;
    for (const QString& index : have) {
        const bool keep = std::any_of(wanted.begin(), wanted.end(),
                                      [&](const QString& field) { return uniqueIndexName(table, field) == index; });
        if (!keep) {
            executeQuery(QStringLiteral("DROP INDEX IF EXISTS %1").arg(qualifiedName(index)));
            ok = ok && lastSucceeded();
        }
    }
    // Indexes already there are passed over by IF NOT EXISTS. A failure is noted, and the
    // remaining fields still get theirs.
    for (const QString& field : wanted) {
        executeQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                         .arg(qualifiedName(uniqueIndexName(table, field)), quoted(table), quoted(field)));
        ok = ok && lastSucceeded();
    }
    return ok;
}

void KTDatabase::updateAllUniqueIndexes()
{
    // One transaction around the tables saves a commit for each index. When one is open already
    // the work joins it and the commit is left to its owner; when none can be begun, the
    // statements run on their own.
    const bool own = !inTransaction() && beginTransaction();
    for (const QString& table : tablesList())
        updateUniqueIndexes(table);
    // A commit that fails leaves nothing open for another's work to join.
    if (own && !commit())
        rollback();
}

void KTDatabase::refreshUniqueIndexesQuietly(const QString& table)
{
    // The caller may still have to report its own last error, so that is saved here and put back
    // at the end. An index that could not be made is thereby passed over, which costs speed but no
    // correctness, as checkDbValue() does the Unique check.
    const int code = lastErrorCode();
    const QString text = lastError();
    {
        // The indexes follow a design change whose right was checked: the program's own upkeep.
        KTTableGate::Trusted upkeep({table});
        updateUniqueIndexes(table);
    }
    if (code != 0)
        setError(code, text);
    else
        clearError();
}

// These three give the name back as it is; quoting for SQL is left to quoteIdentifier().
QString DVRemoveUnderlines(const QString& name) { return QString(name); }
QString DVAddUnderlines(const QString& name) { return QString(name); }
QString sanitise(const QString& name) { return QString(name); }
