#pragma once
// A table, or a set of its rows in order: the start of every data and query formula.

#include "reports/language/KTFormulaObject.h"

class KTGrid : public KTFormulaObject {
public:
    explicit KTGrid(const KTDict& context);
    // The grid of all rows of a table; nothing when the name is no table of the document.
    static KTFormulaRef initStartGrid(DVReportData* data, const QString& table);

    KTFormulaRef parseFormulaComponent(const QString& part) override;
    KTFormulaRef columnNamed(const QString& field);
    KTFormulaRef rowAtIndex(int number);  // 1-based
    KTFormulaRef valueWithString(const QString& text);

    // Following a field: a column, or the rows that a relationship field links to (a row for
    // exactly one id, else a grid). Shared by grids and rows.
    static KTFormulaRef followField(const KTFormulaObject& from, const QString& field, bool fromRow);

protected:
    KTFormulaRef callFunction(const QString& name) override;
    KTFormulaRef callFunction(const QString& name, const QStringList& arguments) override;

private:
    KTFormulaRef sorted(bool ascending, const QString& field);
    KTFormulaRef slice(const QStringList& arguments, bool fromStart);
    KTFormulaRef withRowids(const QStringList& ids);
    KTFormulaRef sql(const QString& statement);
};

class KTRow : public KTFormulaObject {
public:
    explicit KTRow(const KTDict& context);
    KTFormulaRef parseFormulaComponent(const QString& part) override;
    KTFormulaRef columnNamed(const QString& field);
    KTFormulaRef valueWithString(const QString& text);
    QString rowid() const { return dict_.string(KTFormulaKey::Rowid); }

protected:
    KTFormulaRef callFunction(const QString& name) override;
};
