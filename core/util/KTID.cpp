/*
 * Takes the first non-blank text of setting, environment and fixed placeholder; trimming makes a
 * value of spaces count as unset.
 */
#include "core/util/KTID.h"

#include "platform/KTSettings.h"

QString KTID::email()
{
    const QString stored = KTSettings::standard().string(QStringLiteral("KTIDEmail")).trimmed();
    if (!stored.isEmpty())
        return stored;
    const QString env = qEnvironmentVariable("EMAIL").trimmed();
    if (!env.isEmpty())
        return env;
    return QStringLiteral("nobody@localhost");
}
