#pragma once
// The operand of a Date condition in the filter bar: a date picker whose moment is exactly the
// one it shows, to the second (stored dates are whole seconds): no part of a second, and no part
// the picker does not show, hides in it, so that "is equal to" and "is after or equal to" take
// the record stored at the moment shown.
//
// Keys: the arrows step the part of the date they stand on. A character typed begins a date
// typed as a whole text, that character first, read when the person presses Return, Enter or
// Tab, or leaves the picker: in the form the picker shows, or as a cell of the field reads a
// date typed into it (KTFieldFormatting::dateFromText: the ISO forms "2026-12-01" and
// "2026-12-01 14:30", the field's own form, the locale's forms). A text that is no date beeps,
// says beside the picker what the field takes and brings the date back, as Escape does.

#include "core/data/KTFieldFormatting.h"

#include <QDateTimeEdit>

class DVQueryFilterDatePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    // The field's formatting reads typed dates; `fieldName` names the field when a text is
    // refused.
    DVQueryFilterDatePicker(const KTFieldFormatting& field, const QString& fieldName, QWidget* parent = nullptr);

    // The form the picker shows: the locale's short date with the whole year, and its time with
    // seconds.
    static QString shownFormat();
    // The moment a date shows as in that form: its part of a second dropped.
    static QDateTime shownMoment(const QDateTime& date);

    // Shows a date, as its shown moment (no signal is sent).
    void setMoment(const QDateTime& date);
    // The date a typed text stands for; an invalid date when it is none.
    QDateTime dateFromTypedText(const QString& text) const;
    // Whether a text is being typed (not read yet).
    bool isTyping() const { return typing_; }
    // The line last said beside the picker for a text that was no date (tests).
    QString lastRefusalLine() const { return lastRefusalLine_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    void beginTyping();
    // Reads the typed text into the date; false when it was no date.
    bool endTyping();
    void cancelTyping();

    KTFieldFormatting field_;
    QString fieldName_;
    bool typing_ = false;
    bool keepingShown_ = false;
    QDateTime beforeTyping_;
    QString lastRefusalLine_;
};
