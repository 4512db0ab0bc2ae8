#pragma once
// The form's date picker: its value is a date (nil shows an empty picker and reads as nil).
// Which parts it shows follows the element flags: 0xE0 year, month and day, 0x0E hour, minute
// and second.
//
// Keys: a character typed begins a date typed as text, that character first, in the form the
// picker shows or as an ISO date ("1871-12-01", "1871-12-01 14:30"); Tab, Return or leaving
// the picker reads it (empty text clears the date; text that is no date beeps, says what the
// field takes and brings the date back), and Escape brings back the date. Tab always moves on to the next control; the
// arrow keys still step the parts of a date shown.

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

    // The date a text typed into the picker stands for (an invalid date when it is none).
    QDateTime dateFromTypedText(const QString& text) const;
    // Said beside the picker (with a beep) when a typed text is no date.
    void setRefusalLine(const QString& line) override { refusalLine_ = line; }
    // The line last said (tests).
    QString lastRefusalLine() const { return lastRefusalLine_; }
    // A text being typed is read (or refused, the date before coming back); a date changed
    // and not yet sent is sent.
    void commitEditing() override;
    bool isEditing() const override { return edited_ || typing_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    void beginTyping();
    // Reads the typed text into the date; false when it was no date.
    bool endTyping();
    void cancelTyping();
    void applyFormat();
    void setElementsFor(bool date, bool time);

    int elements_ = DateFlags;
    bool edited_ = false;
    bool setting_ = false;
    bool typing_ = false;
    QDateTime beforeTyping_;
    QString refusalLine_;
    QString lastRefusalLine_;
};
