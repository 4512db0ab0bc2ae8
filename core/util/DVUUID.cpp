/*
 * Makes identifier texts in two ways: from a QUuid, with a newline that trimmedForPath() takes off
 * again, and from random(), seeded from the clock.
 */
#include "core/util/DVUUID.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <cmath>
#include <cstdlib>
#include <mutex>

QString DVUUID::generate()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('\n');
}

QString DVUUID::trimmedForPath(const QString& generated)
{
    QString text = generated.trimmed();
    text.remove(QLatin1Char('/'));
    return text;
}

QString DVUUID::generateFast()
{
    static std::once_flag seeded;
    // Seeding again within the same second would restart the same sequence and repeat texts;
    // call_once also holds when several threads arrive together.
    std::call_once(seeded, [] {
        // Seconds since 1 January 2001, to the nearest second.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        const double seconds = reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
        srandom(static_cast<unsigned>(std::llround(seconds)));
    });
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QString::number(static_cast<qulonglong>(random()), 16);
    return text;
}
