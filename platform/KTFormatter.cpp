/*
 * Answers the name of QLocale's default, read afresh at each call, as UTF-8 bytes.
 */
#include "platform/KTFormatter.h"

#include <QLocale>

KTFormatter::~KTFormatter() = default;

QByteArray KTFormatter::icuLocaleName()
{
    return QLocale().name().toUtf8();
}
