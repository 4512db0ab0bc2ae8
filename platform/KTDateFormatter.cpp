#include "platform/KTDateFormatter.h"

#include <unicode/udat.h>

struct KTDateFormatter::Handle {
    UDateFormat* format = nullptr;
    ~Handle()
    {
        if (format)
            udat_close(format);
    }
};

namespace {

UDateFormatStyle icuStyle(KTDateFormatter::Style style)
{
    switch (style) {
    case KTDateFormatter::ShortStyle: return UDAT_SHORT;
    case KTDateFormatter::MediumStyle: return UDAT_MEDIUM;
    case KTDateFormatter::LongStyle: return UDAT_LONG;
    case KTDateFormatter::FullStyle: return UDAT_FULL;
    case KTDateFormatter::NoStyle: break;
    }
    return UDAT_NONE;
}

}  // namespace

KTDateFormatter::KTDateFormatter() = default;
KTDateFormatter::~KTDateFormatter() = default;

void KTDateFormatter::setDateStyle(Style style)
{
    dateStyle_ = style;
    pattern_.clear();
    handle_.reset();
}

void KTDateFormatter::setTimeStyle(Style style)
{
    timeStyle_ = style;
    pattern_.clear();
    handle_.reset();
}

void KTDateFormatter::setDateFormat(const QString& pattern)
{
    pattern_ = pattern;
    handle_.reset();
}

QString KTDateFormatter::patternForStyles(Style dateStyle, Style timeStyle)
{
    if (dateStyle == NoStyle && timeStyle == NoStyle)
        return QString();
    const QByteArray locale = icuLocaleName();
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(icuStyle(timeStyle), icuStyle(dateStyle), locale.constData(), nullptr, -1, nullptr, 0, &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            udat_close(format);
        return QString();
    }
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_toPattern(format, false, buffer, 256, &status);
    udat_close(format);
    if (U_FAILURE(status) || length <= 0)
        return QString();
    return QString(reinterpret_cast<const QChar*>(buffer), qMin<int32_t>(length, 256));
}

void KTDateFormatter::setLenient(bool lenient)
{
    lenient_ = lenient;
    handle_.reset();
}

KTDateFormatter::Handle* KTDateFormatter::handle() const
{
    if (handle_)
        return handle_->format ? handle_.get() : nullptr;
    handle_ = std::make_unique<Handle>();
    if (pattern_.isEmpty() && dateStyle_ == NoStyle && timeStyle_ == NoStyle)
        return nullptr;
    const QByteArray locale = icuLocaleName();
    UErrorCode status = U_ZERO_ERROR;
    if (!pattern_.isEmpty()) {
        handle_->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, -1,
                                    reinterpret_cast<const UChar*>(pattern_.utf16()), int32_t(pattern_.size()), &status);
    } else {
        handle_->format = udat_open(icuStyle(timeStyle_), icuStyle(dateStyle_), locale.constData(), nullptr, -1,
                                    nullptr, 0, &status);
    }
    if (U_FAILURE(status)) {
        if (handle_->format)
            udat_close(handle_->format);
        handle_->format = nullptr;
        return nullptr;
    }
    udat_setLenient(handle_->format, lenient_);
    return handle_.get();
}

QString KTDateFormatter::stringFromDate(const QDateTime& date) const
{
    if (!date.isValid())
        return QString();
    Handle* h = handle();
    if (!h)
        return QStringLiteral("");
    const UDate when = UDate(date.toMSecsSinceEpoch());
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(h->format, when, buffer, 256, nullptr, &status);
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

std::optional<QDateTime> KTDateFormatter::dateFromString(const QString& text, int* consumed) const
{
    if (consumed)
        *consumed = 0;
    Handle* h = handle();
    if (!h || text.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const UDate when = udat_parse(h->format, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                  &position, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (consumed)
        *consumed = int(position);
    return QDateTime::fromMSecsSinceEpoch(qint64(when));
}

QString KTDateFormatter::stringForObjectValue(const QVariant& value) const
{
    if (value.typeId() == QMetaType::QDateTime)
        return stringFromDate(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return stringFromDate(value.toDate().startOfDay());
    return QString();
}

QVariant KTDateFormatter::objectValueForString(const QString& text) const
{
    const auto date = dateFromString(text);
    return date ? QVariant(*date) : QVariant();
}
