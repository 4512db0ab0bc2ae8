#pragma once
// The form's date picker: its value is a date (nil shows an empty picker and reads as nil).
// Which parts it shows follows the element flags: 0xE0 year, month and day, 0x0E hour, minute
// and second.

#include "forms/controls/FDFormControl.h"

#include <QDateTimeEdit>

class RNFormDatePicker : public QDateTimeEdit, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(int datePickerElements READ datePickerElements WRITE setDatePickerElements)
public:
    static constexpr int DateFlags = 0xE0;
    static constexpr int TimeFlags = 0x0E;

    explicit RNFormDatePicker(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNFormDatePicker"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return ObjectValue; }
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override;

    int datePickerElements() const { return elements_; }
    // Keeps only the date and time flags.
    void setDatePickerElements(int flags);
    bool showsDate() const { return elements_ & DateFlags; }
    bool showsTime() const { return elements_ & TimeFlags; }
    void setShowsDate(bool shows);
    void setShowsTime(bool shows);

private:
    void applyFormat();
    void setElementsFor(bool date, bool time);

    int elements_ = DateFlags;
    bool edited_ = false;
    bool setting_ = false;
};
