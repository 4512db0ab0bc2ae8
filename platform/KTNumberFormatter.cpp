#include "platform/KTNumberFormatter.h"

#include <cmath>

#include <unicode/unum.h>

struct KTNumberFormatter::Handle {
    UNumberFormat* format = nullptr;
    ~Handle()
    {
        if (format)
            unum_close(format);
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

std::optional<double> KTNumberFormatter::parse(const QString& text, qsizetype* read) const
{
    Handle* h = handle();
    if (!h || text.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const double value = unum_parseDouble(h->format, reinterpret_cast<const UChar*>(text.utf16()),
                                          int32_t(text.size()), &position, &status);
    // ICU reads "NaN", "∞" and numbers too large for a double ("1e400"): none is a number a
    // value can hold.
    if (U_FAILURE(status) || !std::isfinite(value))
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
    const std::optional<double> value = parse(whole, &read);
    if (!value || read != whole.size())
        return std::nullopt;
    return value;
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
