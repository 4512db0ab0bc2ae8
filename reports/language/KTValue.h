#pragma once
// One piece of text: a stored cell (table, column, row id) or a computed text ("String
// Value") with the table and column it came from.

#include "reports/language/KTFormulaObject.h"

class KTValue : public KTFormulaObject {
public:
    explicit KTValue(const KTDict& context);
    KTFormulaRef parseFormulaComponent(const QString& part) override;

    // The stored text, the display text, and the printed text (what a report shows).
    QString unformattedStringValue() const;
    QString formattedStringValue() const;
    QString stringValue() const;
    bool hasValidTableColumn() const;
    KTFormulaRef valueWithString(const QString& text);
    // "%f" results without trailing zeros and point: 3.000000 is 3, .5 is 0.5.
    static QString removeZerosEtcOfString(const QString& text);

protected:
    KTFormulaRef callFunction(const QString& name) override;
    KTFormulaRef callFunction(const QString& name, const QStringList& arguments) override;

private:
    bool isNumberColumn() const;
    KTFormulaRef number(double result);
    KTFormulaRef withoutStringValue(int kind);
};
