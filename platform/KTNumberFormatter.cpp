#include "platform/KTNumberFormatter.h"

#include <QByteArray>
#include <cmath>

#include <unicode/unum.h>

struct KTNumberFormatter::Handle {
    UNumberFormat* format = nullptr;
    // The same format reading strictly (grouping separators only where they part groups), made
    // when first asked for, for a lenient formatter.
    UNumberFormat* strict = nullptr;
    bool strictTried = false;
    ~Handle()
    {
        if (format)
            unum_close(format);
        if (strict)
            unum_close(strict);
    }
};

KTNumberFormatter::KTNumberFormatter() = default;
KTNumberFormatter::~KTNumberFormatter() = default;

void KTNumberFormatter::setNumberStyle(Style style)
{
    style_ = style;
    pattern_.clear();
    handle_.reset();
}

void KTNumberFormatter::setFormat(const QString& pattern)
{
    pattern_ = pattern;
    handle_.reset();
}

void KTNumberFormatter::setLenient(bool lenient)
{
    lenient_ = lenient;
    handle_.reset();
}

KTNumberFormatter::Handle* KTNumberFormatter::handle() const
{
    if (handle_)
        return handle_->format ? handle_.get() : nullptr;
    handle_ = std::make_unique<Handle>();
    const QByteArray locale = icuLocaleName();
    UErrorCode status = U_ZERO_ERROR;
    if (!pattern_.isEmpty()) {
        handle_->format = unum_open(UNUM_PATTERN_DECIMAL, reinterpret_cast<const UChar*>(pattern_.utf16()),
                                    int32_t(pattern_.size()), locale.constData(), nullptr, &status);
    } else {
        UNumberFormatStyle icuStyle = UNUM_DECIMAL;
        switch (style_) {
        case NoStyle:
        case DecimalStyle: icuStyle = UNUM_DECIMAL; break;
        case CurrencyStyle: icuStyle = UNUM_CURRENCY; break;
        case PercentStyle: icuStyle = UNUM_PERCENT; break;
        case ScientificStyle: icuStyle = UNUM_SCIENTIFIC; break;
        case SpellOutStyle: icuStyle = UNUM_SPELLOUT; break;
        }
        handle_->format = unum_open(icuStyle, nullptr, 0, locale.constData(), nullptr, &status);
        if (U_SUCCESS(status) && style_ == NoStyle) {
            // Whole numbers without grouping.
            unum_setAttribute(handle_->format, UNUM_MAX_FRACTION_DIGITS, 0);
            unum_setAttribute(handle_->format, UNUM_GROUPING_USED, 0);
        }
    }
    if (U_FAILURE(status)) {
        if (handle_->format)
            unum_close(handle_->format);
        handle_->format = nullptr;
        return nullptr;
    }
    // An infinity is "∞" in every locale (the POSIX locale's own symbol is "INF").
    static const char16_t infinity[] = u"\u221E";
    status = U_ZERO_ERROR;
    unum_setSymbol(handle_->format, UNUM_INFINITY_SYMBOL, reinterpret_cast<const UChar*>(infinity), 1, &status);
    if (lenient_)
        unum_setAttribute(handle_->format, UNUM_LENIENT_PARSE, 1);
    return handle_.get();
}

QString KTNumberFormatter::stringFromNumber(double value) const
{
    Handle* h = handle();
    if (!h)
        return QString();
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_formatDouble(h->format, value, buffer, 256, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        QString big(length, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        length = unum_formatDouble(h->format, value, reinterpret_cast<UChar*>(big.data()), length, nullptr, &status);
        return U_SUCCESS(status) ? big.left(length) : QString();
    }
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

std::optional<double> KTNumberFormatter::parse(const QString& text, qsizetype* read, bool strict) const
{
    Handle* h = handle();
    if (!h || text.isEmpty())
        return std::nullopt;
    UNumberFormat* format = h->format;
    if (strict && lenient_) {
        if (!h->strictTried) {
            h->strictTried = true;
            UErrorCode status = U_ZERO_ERROR;
            h->strict = unum_clone(h->format, &status);
            if (U_SUCCESS(status) && h->strict)
                unum_setAttribute(h->strict, UNUM_LENIENT_PARSE, 0);
        }
        format = h->strict;
        if (!format)
            return std::nullopt;
    }
    // The number as the decimal digits ICU read, made a double by the C library: exact to the
    // last digit (ICU's own double of "1234.56" may lie a step beside it).
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    char digits[512];
    const int32_t length = unum_parseDecimal(format, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                             &position, digits, int32_t(sizeof digits), &status);
    if (U_FAILURE(status) || length <= 0 || length >= int32_t(sizeof digits))
        return std::nullopt;
    bool ok = false;
    const double value = QByteArray(digits, length).toDouble(&ok);
    // ICU reads "NaN", "∞" and numbers too large for a double ("1e400"): none is a number a
    // value can hold.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    *read = position;
    return value;
}

std::optional<double> KTNumberFormatter::numberFromString(const QString& text) const
{
    qsizetype read = 0;
    return parse(text, &read);
}

std::optional<double> KTNumberFormatter::numberFromWholeString(const QString& text) const
{
    const QString whole = text.trimmed();
    qsizetype read = 0;
    // Read strictly first. A lenient reading takes grouping separators anywhere ("120,50" read
    // as 12050 in English, a date "31.02.2016" as 31022016 in German): it is taken only for a
    // text that holds no grouping separator (a percent or currency sign spaced otherwise).
    if (lenient_) {
        if (const std::optional<double> value = parse(whole, &read, true); value && read == whole.size())
            return value;
        if (whole.contains(groupingSeparator()))
            return std::nullopt;
    }
    const std::optional<double> value = parse(whole, &read);
    if (!value || read != whole.size())
        return std::nullopt;
    return value;
}

QString KTNumberFormatter::groupingSeparator() const
{
    Handle* h = handle();
    if (!h)
        return QString();
    UChar symbol[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_getSymbol(h->format, UNUM_GROUPING_SEPARATOR_SYMBOL, symbol, 16, &status);
    if (U_FAILURE(status) || length <= 0 || length >= 16)
        return QString();
    return QString(reinterpret_cast<const QChar*>(symbol), length);
}

QString KTNumberFormatter::stringForObjectValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? stringFromNumber(v) : QString();
}

QVariant KTNumberFormatter::objectValueForString(const QString& text) const
{
    const auto v = numberFromString(text);
    return v ? QVariant(*v) : QVariant();
}
