#pragma once
// A number formatter on ICU: a style (as the platform numbers them) or a Unicode number
// pattern, in the current locale; parsing may be lenient.

#include "platform/KTFormatter.h"

#include <memory>
#include <optional>

class KTNumberFormatter : public KTFormatter {
public:
    enum Style { NoStyle = 0, DecimalStyle = 1, CurrencyStyle = 2, PercentStyle = 3, ScientificStyle = 4, SpellOutStyle = 5 };

    KTNumberFormatter();
    ~KTNumberFormatter() override;

    Style numberStyle() const { return style_; }
    void setNumberStyle(Style style);
    // A Unicode number pattern ("#,##0.00"); replaces the style. An empty pattern clears it.
    QString format() const { return pattern_; }
    void setFormat(const QString& pattern);
    bool isLenient() const { return lenient_; }
    void setLenient(bool lenient);

    // Display text of a number; a null text when ICU refuses (a bad pattern).
    QString stringFromNumber(double value) const;
    // The number at the start of the text; none when there is none or it is not finite ("NaN",
    // "∞", "1e400").
    std::optional<double> numberFromString(const QString& text) const;
    // The number of the whole text (blanks around it aside): none when the formatter reads only
    // a part of it ("12abc") or nothing. A lenient formatter reads grouping separators only where
    // they part groups ("1,234.5", never "120,50").
    std::optional<double> numberFromWholeString(const QString& text) const;
    // The separator of digit groups in the formatter's locale ("," in English, "." in German).
    QString groupingSeparator() const;

    QString stringForObjectValue(const QVariant& value) const override;
    QVariant objectValueForString(const QString& text) const override;

private:
    struct Handle;
    Handle* handle() const;
    // The number ICU reads at the start of text, and how many of its characters it read.
    std::optional<double> parse(const QString& text, qsizetype* read, bool strict = false) const;

    Style style_ = NoStyle;
    QString pattern_;
    bool lenient_ = false;
    mutable std::unique_ptr<Handle> handle_;
};
