#pragma once
// A date formatter on ICU: a date style and a time style (as the platform numbers them: 0 none,
// 1 short, 2 medium, 3 long, 4 full) or a date pattern ("yyyy-MM-dd"), in the current locale
// and the local time zone. Setting a style clears the pattern, as setting a pattern overrides
// the styles.

#include "platform/KTFormatter.h"

#include <QDateTime>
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

private:
    struct Handle;
    Handle* handle() const;

    Style dateStyle_ = NoStyle;
    Style timeStyle_ = NoStyle;
    QString pattern_;
    bool lenient_ = false;
    mutable std::unique_ptr<Handle> handle_;
};
