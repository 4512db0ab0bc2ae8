#pragma once
// The form's token field (archived as "NSTokenField"): a text field whose value is a list of
// texts, typed separated by commas. A List field shows in it as its items.

#include "forms/controls/FDTextField.h"

class FDTokenField : public FDTextField {
    Q_OBJECT
    Q_PROPERTY(QStringList tokens READ tokens WRITE setTokens)
public:
    explicit FDTokenField(QWidget* parent = nullptr);

    QString archivedClassName() const override { return QStringLiteral("NSTokenField"); }
    void setObjectValue(const QVariant& value) override;
    // The non-empty items between commas, trimmed.
    QVariant objectValue() const override;
    bool answersFormatter() const override { return false; }

    QStringList tokens() const { return objectValue().toStringList(); }
    void setTokens(const QStringList& tokens) { setObjectValue(tokens); }
};
