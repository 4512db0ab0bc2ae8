#pragma once
// Radio buttons in one column whose rows are the options of a field. At most one row is on,
// and none may be. Its value is the title of the row that is on ("" when none is).

#include "forms/controls/FDFormControl.h"

#include <QList>
#include <QWidget>

class QRadioButton;
class QVBoxLayout;

class RNFormRadioButtonMatrix : public QWidget, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(QStringList options READ options WRITE setOptions)
    Q_PROPERTY(int selectedRow READ selectedRow WRITE selectRow)
public:
    explicit RNFormRadioButtonMatrix(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNFormRadioButtonMatrix"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    bool answersOptions() const override { return true; }
    // An empty list changes nothing; otherwise one row per option, none on.
    void setOptions(const QStringList& options) override;
    QStringList options() const;
    QStringList choiceTitles() const override { return options(); }

    int valueSetters() const override { return ObjectValue; }
    // Turns on the last row of that title; none when no row has it.
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override;

    int numberOfRows() const { return int(rows_.size()); }
    // The row that is on, -1 for none.
    int selectedRow() const;
    void selectRow(int row);
    QRadioButton* cellAtRow(int row) const { return rows_.value(row); }

private:
    void rowClicked(QRadioButton* row);

    QVBoxLayout* layout_;
    QList<QRadioButton*> rows_;
    QStringList options_;  // the rows' titles, whole as stored
};
