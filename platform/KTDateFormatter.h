#pragma once
// A date formatter on ICU: a date style and a time style (as the platform numbers them: 0 none,
// 1 short, 2 medium, 3 long, 4 full) or a date pattern ("yyyy-MM-dd"), in the current locale
// and the local time zone. Setting a style clears the pattern, as setting a pattern overrides
// the styles.

#include "platform/KTFormatter.h"

#include <QDateTime>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

class KTDateFormatter : public KTFormatter {
public:
    enum Style { NoStyle = 0, ShortStyle = 1, MediumStyle = 2, LongStyle = 3, FullStyle = 4 };

    KTDateFormatter();
    ~KTDateFormatter() override;

    Style dateStyle() const { return dateStyle_; }
    void setDateStyle(Style style);
    Style timeStyle() const { return timeStyle_; }
    void setTimeStyle(Style style);
    QString dateFormat() const { return pattern_; }
    void setDateFormat(const QString& pattern);
    // The pattern ICU uses for a pair of styles in the current locale ("h:mm:ss a" for no date
    // and a medium time in English); empty when both are none or ICU has no pattern.
    static QString patternForStyles(Style dateStyle, Style timeStyle);
    bool isLenient() const { return lenient_; }
    void setLenient(bool lenient);

    // Empty text when both styles are none and there is no pattern.
    QString stringFromDate(const QDateTime& date) const;
    // The date read from the start of the text; consumed (when given) tells how many of its
    // characters the reading took.
    std::optional<QDateTime> dateFromString(const QString& text, int* consumed = nullptr) const;

    QString stringForObjectValue(const QVariant& value) const override;
    QVariant objectValueForString(const QString& text) const override;

    // A local date and time as written, not yet placed in a zone.
    struct LocalDateTime {
        QDate date;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    // Reads text in exactly the form this formatter writes (its digits, month names, day periods
    // and literal text) without ICU's parser, which takes microseconds a value: nothing for any
    // other text (ICU's lenient reading is then the one to ask), and nothing at all for a pattern
    // with parts it does not read (two-digit years, names of days, eras, zones, fractions of a
    // second, fields written without text between them).
    std::optional<LocalDateTime> readOwnForm(QStringView text) const;

private:
    struct Handle;
    Handle* handle() const;
    struct Reader;
    const Reader* reader() const;
    mutable std::unique_ptr<Reader> reader_;

    Style dateStyle_ = NoStyle;
    Style timeStyle_ = NoStyle;
    QString pattern_;
    bool lenient_ = false;
    mutable std::unique_ptr<Handle> handle_;
};
