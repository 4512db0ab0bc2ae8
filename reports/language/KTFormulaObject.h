#pragma once
// The objects that the parts of a data or query formula walk through: a grid of rows, one row,
// one column over rows, one value, a text table, or a plain text. Each carries its formula
// context, a record with the keys below, copied into every object it returns; an object never
// changes its record after creation (a text table's own option functions aside).
//
// A part is handed to parseFormulaComponent(); a part beginning with ":" calls one of the
// object's functions, ":name", ":name()", ":name(arg)" or ":name(arg1, arg2...)". Only the
// names of an object's function table can be called; anything else leads to nothing.

#include "platform/KTDict.h"

#include <QString>
#include <QStringList>
#include <memory>

class DVReportData;
class KTFormulaObject;
using KTFormulaRef = std::shared_ptr<KTFormulaObject>;

namespace KTFormulaKey {
inline const QString Database = QStringLiteral("Database");
inline const QString TableName = QStringLiteral("Table Name");
inline const QString Rowids = QStringLiteral("Rowids");
inline const QString Rowid = QStringLiteral("Rowid");
inline const QString ColumnName = QStringLiteral("Column Name");
inline const QString StringValue = QStringLiteral("String Value");
}  // namespace KTFormulaKey

class KTFormulaObject {
public:
    // Keeps a copy of the record (with needsDatabase, a record without "Database" is a
    // programming error).
    explicit KTFormulaObject(const KTDict& context, bool needsDatabase = true);
    virtual ~KTFormulaObject();

    // The next object of a formula path, or nothing.
    virtual KTFormulaRef parseFormulaComponent(const QString& part) = 0;
    // A part beginning with ":": the function's result, or nothing.
    KTFormulaRef evaluateFormulaFunctionComponent(const QString& part);

    const KTDict& dict() const { return dict_; }
    DVReportData* data() const { return data_; }
    QString tableName() const { return dict_.string(KTFormulaKey::TableName); }
    QString columnName() const { return dict_.string(KTFormulaKey::ColumnName); }
    QStringList rowids() const { return dict_.value(KTFormulaKey::Rowids).toStringList(); }
    bool hasRowids() const { return dict_.contains(KTFormulaKey::Rowids); }

    // A formula context on a database.
    static KTDict contextWithData(DVReportData* data);
    // The leading whole number of a text (blanks, sign, digits), 0 without one.
    static int leadingInteger(const QString& text);

protected:
    // A copy of this object's record to build a result on.
    KTDict copy() const;
    // Functions without arguments and with arguments (one piece or several): nothing unless
    // the name is in the object's table.
    virtual KTFormulaRef callFunction(const QString& name);
    virtual KTFormulaRef callFunction(const QString& name, const QStringList& arguments);

    KTDict dict_;
    DVReportData* data_ = nullptr;
};

// A result that is plain text ("No results", a Roman numeral, a display text...): the end of a
// path; any further part leads to nothing.
class KTFormulaText : public KTFormulaObject {
public:
    explicit KTFormulaText(const QString& text);
    static KTFormulaRef make(const QString& text) { return std::make_shared<KTFormulaText>(text); }
    KTFormulaRef parseFormulaComponent(const QString&) override { return nullptr; }
    QString text() const { return text_; }

private:
    QString text_;
};
