#pragma once
// The display text of the values of one field: what the grid, the exports, reports and forms
// show for a value. Made once for a field (its design and formatter are read once) and then
// asked for any number of values, so that a writer going through a large table does not look
// the field up again for every row.
//
//   Number      the field's number formatter ("Format": none, a style name or a pattern)
//   Date        the field's date formatter ("Date Format" a style or a pattern, "Time Format"
//               a style; a pattern keeps its own text and gains the time style's part)
//   Yes/No      "Yes Value" or "No Value"
//   List        the items joined by "List Separator"
//   media       "<image>", "<audio>", "<video>" or "<attachment>"
//   others      the text itself
// Text, Number, Date, Yes/No, List and Options carry the field's "Text Attributes".

#include "platform/KTAttributedString.h"
#include "platform/KTDict.h"
#include "platform/KTFormatter.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class KTDatabase;

class KTFieldFormatting {
public:
    // No field: every value shows as its plain text.
    KTFieldFormatting() = default;
    // The field of that table; a field that does not exist shows plain text.
    KTFieldFormatting(const KTDatabase& database, const QString& table, const QString& column);
    explicit KTFieldFormatting(const KTDict& field);

    QString type() const { return type_; }
    // The number or date formatter of the field (none for other types).
    const KTFormatter* formatter() const { return formatter_.get(); }

    // The display text of an in-memory value (text, number, date, yes/no, list...). No value
    // shows as empty text.
    KTAttributedString attributedText(const QVariant& value) const;
    QString text(const QVariant& value) const { return attributedText(value).string(); }
    // The display text of a value as the table stores it (a null or empty text shows empty).
    QString textForStored(const QString& stored) const;

    // The date a person typed for a Date field: the field's own display form or its date part
    // alone (all of the text), or any form dateFromLocaleText() reads. An invalid date when the
    // text is none of them.
    QDateTime dateFromText(const QString& text) const;
    // The same reading where only the formatter that shows the field's dates is at hand (a
    // column being imported): the ISO forms, that formatter's own form (all of the text), then
    // any form dateFromLocaleText() reads.
    static QDateTime dateFromTextShownBy(const QString& text, const KTFormatter* shown);
    // The forms of a date typed anywhere (a cell, the form's date picker), in local time: the ISO
    // forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm" and "yyyy-MM-dd HH:mm:ss" (a "T" may stand for the
    // space); the locale's short form with the whole year, alone or with the short time; the
    // locale's short and long forms with or without their time; day.month.year with the whole
    // year ("02.02.2016", the form written wherever dots part a date); and the written forms of
    // the four date styles ("May 1, 1990" in English). An invalid date for any other text.
    static QDateTime dateFromLocaleText(const QString& text);
    // The number a person typed for a Number field, read whole: by the field's own formatter
    // ("1,234.5", "12 %", a spelled-out number), else as a plain decimal number of the person's
    // locale or of C ("12", "1.5"). Grouping separators count only where they part groups:
    // "120,50" is no number in English. None for text that is no number ("abc", "12abc") and
    // for numbers a value cannot hold ("NaN", "∞", "1e400").
    std::optional<double> numberFromText(const QString& text) const;
    // The same reading where only the formatter that shows the field's numbers is at hand (a
    // column being imported).
    static std::optional<double> numberFromTextShownBy(const QString& text, const KTFormatter* shown);
    // The value text typed for the field gives: a Number field's number, a Date field's date
    // (empty text: no value); the text itself for every other type. None when a Number or Date
    // field cannot read it: every editor of a person's values reads typed text this way.
    std::optional<QVariant> valueFromTypedText(const QString& text) const;
    // What a Number or Date field takes, as the editors say it when they refuse a text:
    // "“Quantity” takes a number.", "“Birthday” takes a date, such as Dec 31, 2008." (the
    // field's own form of a date everyone reads the same). Empty for other types.
    QString whatFieldTakes(const QString& name) const;

    // Only the ISO forms above, of a text already trimmed.
    static QDateTime dateFromISOText(const QString& typed);
    // The locale's short date form with the whole year ("M/d/yyyy" in English): the form the
    // form's date picker shows.
    static QString shortDateFormat();

    // The formatter a field's options ask for: a number formatter for "Number", a date
    // formatter for "Date", none for other types.
    static std::unique_ptr<KTFormatter> formatterForField(const KTDict& field);

    // The characters of a text or styled text value; the empty text for a value of another kind.
    static QString displayCharacters(const QVariant& value);
    // A value of another kind by its own text form (numbers as the stored form writes them).
    static QString plainText(const QVariant& value);

private:
    KTDict field_;
    QString type_;
    KTDict attributes_;
    std::shared_ptr<KTFormatter> formatter_;
};
