#pragma once
// The record of one field (one column) of a user table, as the table designer makes and edits
// it. A field record is a KTDict held in its table design's "Fields" list, in column order;
// these helpers make the two records the designer makes from nothing and answer the questions
// the designer asks of a record. The document database reads the same keys.

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QString>
#include <QStringList>

namespace FieldDesign {

// Keys.
inline const QString kName = QStringLiteral("Name");
inline const QString kType = QStringLiteral("Type");
inline const QString kPrimaryKey = QStringLiteral("Primary Key");
inline const QString kUnique = QStringLiteral("Unique");
inline const QString kNotNull = QStringLiteral("Not Null");
inline const QString kDefault = QStringLiteral("Default");
inline const QString kCheck = QStringLiteral("Check");
inline const QString kRegex = QStringLiteral("Regex");
inline const QString kFormat = QStringLiteral("Format");
inline const QString kYesValue = QStringLiteral("Yes Value");
inline const QString kNoValue = QStringLiteral("No Value");
inline const QString kHumanKey = QStringLiteral("HumanKey");
inline const QString kOptions = QStringLiteral("Options");
inline const QString kListSeparator = QStringLiteral("List Separator");
inline const QString kTextAttributes = QStringLiteral("Text Attributes");
inline const QString kDateFormat = QStringLiteral("Date Format");
inline const QString kTimeFormat = QStringLiteral("Time Format");
inline const QString kIsInteger = QStringLiteral("IsInteger");
inline const QString kIsPositive = QStringLiteral("IsPositive");
inline const QString kCheckLowerBound = QStringLiteral("CheckLowerBound");
inline const QString kCheckLowerBoundOperator = QStringLiteral("CheckLowerBoundOperator");
inline const QString kCheckUpperBound = QStringLiteral("CheckUpperBound");
inline const QString kCheckUpperBoundOperator = QStringLiteral("CheckUpperBoundOperator");

// The name of the field every table has first.
inline const QString kIdName = QStringLiteral("id");

// A field the user adds: no name, type "Text".
KTDict newField();
// The first field of a new table: "id", type "Primary Key".
KTDict idField();

// The thirteen type names in menu order; a type's number is its position (0 "Primary Key"
// to 12 "Relationship").
const QStringList& typeNames();
int typeToNumber(const QString& type);     // -1 for a name outside the list
QString numberToType(int number);          // a null text outside 0..12
// "Image", "Audio", "Video" and "Attachment".
bool isMediaType(const QString& type);
// The SQL column type a commit writes for a field type (TEXT for a name outside the list).
QString sqlType(const QString& type);

// Names a field may have: letters, digits, spaces, underscores and hyphens (or nothing).
bool isSuitableFieldName(const QString& name);
// Names a table may have: the same characters, at least one, and not "None".
bool isSuitableTableName(const QString& name);

// Makes the field at index the one naming field of the list: clears "HumanKey" on every record,
// then sets it on that one (none for an index outside the list).
void setHumanKey(const KTList& fields, int index);

// A list of fresh copies of the records (so that edits of one list never reach the other).
KTList copyFields(const KTList& fields);

}  // namespace FieldDesign
