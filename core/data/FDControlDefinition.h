#pragma once
// The control definitions: for each form control class, the attributes a user edits in the
// designer's Attributes pane and a script gets and sets by their label. They ship as the
// property list "Control Def 3.plist" in the program's resources:
//
//   top level      dictionary: control class name -> definition
//   definition     dictionary; "Properties": array of properties, in the order of the rows
//   property       "Label"         text shown before the editor (":" appended)
//                  "Type"          "NSString", "NSArray", "int", "double", "float", "NSNumber",
//                                  "NSDate", "NSColor", "BOOL", "NSFont" or "enum"
//                  "Key"           the control's property (see FDControlAccessors)
//                  "Send to Cell"  read and write the control's cell instead of the control
//                  "Enum Options"  for "enum": item title -> integer (a number or numeric text)
//
// A class name is a Qt class name (QMetaObject::className); a control matches it when it is an
// instance of that class or of a subclass. "FDControlDef.plist" holds one definition, shown
// before anything was selected.
//
// The file is read like any outside file: bounded in size, nesting and count. A file that is
// no property list, a top level of another kind, and a definition or property of the wrong
// shape are left out (nothing, or no definition); a property whose "Type" is none of the names
// above, or that has no "Key", is left out of its definition.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class QObject;

struct FDControlProperty {
    QString label;
    QString type;
    QString key;
    bool sendToCell = false;
    // For "enum": the items in the order the file lists them (title, tag).
    QList<std::pair<QString, int>> enumOptions;
};

class FDControlDefinition {
public:
    QList<FDControlProperty> properties;
    bool isEmpty() const { return properties.isEmpty(); }

    // Class name -> definition, in the file's order.
    using Table = QList<std::pair<QString, FDControlDefinition>>;

    static QString resourcePath();         // ":/Control Def 3.plist"
    static QString initialResourcePath();  // ":/FDControlDef.plist"
    static const QStringList& types();     // the "Type" names understood

    static constexpr qsizetype MaxFileBytes = 1024 * 1024;
    static constexpr int MaxClasses = 1000;
    static constexpr int MaxProperties = 200;
    static constexpr int MaxEnumOptions = 200;
    static constexpr qsizetype MaxTextLength = 256;

    static Table tableFromBytes(const QByteArray& bytes);
    static FDControlDefinition definitionFromBytes(const QByteArray& bytes);
    // The file read again at every call (no file, or one that cannot be read: nothing).
    static Table readTable(const QString& path = resourcePath());
    static FDControlDefinition readDefinition(const QString& path = initialResourcePath());

    // The definition of the listed class that the object is an instance of; when it is an
    // instance of several (a class and its superclass), the most derived one wins, and of equal
    // ones the first in the table. The class name matched goes to *className. Empty when none.
    static FDControlDefinition definitionFor(const QObject* object, const Table& table,
                                             QString* className = nullptr);
};
