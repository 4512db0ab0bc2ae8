#pragma once
// One field over an ordered set of rows: counting, lists, ordering, statistics and filters.
// Cells are read in batches; nothing is kept between functions.

#include "reports/language/KTFormulaObject.h"

#include <optional>
#include <vector>

class KTColumn : public KTFormulaObject {
public:
    explicit KTColumn(const KTDict& context);
    KTFormulaRef parseFormulaComponent(const QString& part) override;
    KTFormulaRef rowAtIndex(int number);  // 1-based: the cell value
    KTFormulaRef valueWithString(const QString& text);

    // The cell texts in row order; nothing when a row does not exist.
    std::optional<QStringList> stringValues() const;
    // The cell numbers, sorted ascending; nothing when a row does not exist.
    std::optional<std::vector<double>> sortedNumValues() const;
    // The Roman numeral of 1 to 3999, else the number in decimal.
    static QString createNumeral(int number);
    // The number printing rule of statistics: 16 significant digits, no trailing zeros.
    static QString printNumber(double number);
    // A list in one of the named styles.
    static QString listInStyle(const QStringList& items, const QString& style);

protected:
    KTFormulaRef callFunction(const QString& name) override;
    KTFormulaRef callFunction(const QString& name, const QStringList& arguments) override;

private:
    QString type() const;
    KTFormulaRef withRowids(const QStringList& ids);
    KTFormulaRef sorted(bool ascending);
    KTFormulaRef statistic(const QString& name);
    KTFormulaRef average(const QString& kind);
    KTFormulaRef filter(const QString& name, const QString& argument);
    KTFormulaRef findObjectWithOpVal(const QString& condition, const QVariantList& bindings);
};
