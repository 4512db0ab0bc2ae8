#pragma once
// What the report language reads of a document: its database, its table designs, its
// relationship lines and its saved queries, and the temporary tables that query formulas
// fill for one formula.
//
// A temporary table lives in SQLite's temp schema and is known only here, never in the
// document's table list: its fields are those of the table it was copied from, so its field
// types and display forms are looked up under that table's design.
//
// Table and field names reach SQL only after they were found in the designs, and always
// through the database's identifier quoting; row ids are bound values.

#include "core/data/KTDatabase.h"
#include "core/data/KTSavedQuery.h"
#include "platform/KTDict.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class DVReportData {
public:
    explicit DVReportData(KTDatabase* database);

    KTDatabase* database() const { return database_; }

    // The document's relationship definition and saved queries (nothing without a document).
    // The conditions of a saved query, with their operands as bound values: the saved query's
    // own WHERE builder unless a caller (a test) sets another.
    using WhereBuilder = std::function<DVWhereClause(const KTDict& query)>;
    static void setWhereBuilder(WhereBuilder builder);
    KTDict relationships() const;
    KTList queries() const;
    DVWhereClause whereSQL(const KTDict& query) const;

    // The document's tables followed by the temporary ones.
    QStringList tablesList() const;
    bool isTable(const QString& table) const;
    // The design a table's fields are looked up under: the source of a temporary table.
    QString designTable(const QString& table) const;
    // The table's name ready for SQL (temporary tables in the temp schema).
    QString sqlName(const QString& table) const;

    QStringList allNamesForTable(const QString& table) const;
    QStringList namesForTable(const QString& table) const;
    QString typeForTable(const QString& table, const QString& column) const;
    bool isField(const QString& table, const QString& column) const;
    QVariant dbToNative(const QString& text, const QString& table, const QString& column) const;
    // The characters of a value's display form.
    QString displayText(const QVariant& value, const QString& table, const QString& column) const;

    // The ids of all rows of a table, in the database's order.
    QStringList rowids(const QString& table) const;
    // The stored texts of one field for the given rows, in their order, read in batches. An
    // empty cell reads as empty text; a row that does not exist gives no value.
    std::vector<std::optional<QString>> cells(const QString& table, const QString& column,
                                              const QStringList& rowids) const;
    std::optional<QString> cell(const QString& table, const QString& column, const QString& rowid) const;
    // Several fields of the given rows: for every row that exists, its texts in field order,
    // keyed by the row's id as the database writes it.
    QHash<QString, QStringList> rows(const QString& table, const QStringList& columns,
                                     const QStringList& rowids) const;
    // A row id as the database writes it ("007" and " 7" are 7).
    static QString canonicalId(const QString& rowid);
    // The stored form of a cell read back: the REAL columns of "Number" and "Date" fields give
    // a whole number as "500.0", which was stored, and is printed, as "500". Other texts are
    // kept as they are.
    static QString storedForm(const QString& text, const QString& type);

    // Temporary tables of query formulas.
    void addTemporary(const QString& name, const QString& sourceTable);
    void removeTemporary(const QString& name);
    bool isTemporary(const QString& name) const { return temporaries_.contains(name); }

    // Ids per query in a batch (kept well below SQLite's limit on bound values).
    static constexpr int kBatch = 500;

private:
    KTDatabase* database_;
    QHash<QString, QString> temporaries_;  // temporary name -> source table
    QStringList temporaryOrder_;
};

Q_DECLARE_METATYPE(DVReportData*)
