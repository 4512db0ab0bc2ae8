#pragma once
// Formatters: turn a value into display text and display text back into a value. The number
// and date formatters (KTNumberFormatter, KTDateFormatter) work through ICU in the current
// locale (QLocale's default) and the local time zone.

#include <QString>
#include <QVariant>

class KTFormatter {
public:
    virtual ~KTFormatter();
    // The display text of a value; a null text when the value cannot be shown.
    virtual QString stringForObjectValue(const QVariant& value) const = 0;
    // The value read from display text; no value when the text cannot be read.
    virtual QVariant objectValueForString(const QString& text) const = 0;

protected:
    // The ICU locale name of QLocale's default locale ("en_US").
    static QByteArray icuLocaleName();
};
