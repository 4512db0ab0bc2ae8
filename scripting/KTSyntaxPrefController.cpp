/*
 * Finds the file behind a theme name. The user's writable data folder is tried first and the
 * resources compiled into the program second, so a user's file replaces a bundled one of the same
 * name.
 */
#include "scripting/KTSyntaxPrefController.h"

#include <QFileInfo>
#include <QStandardPaths>

QString KTSyntaxPrefController::pathOfStyleNamed(const QString& name)
{
    // A slash or a leading dot is refused, so "../x" cannot lead out of the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Styles/") + name;
    if (QFileInfo(user).isFile())
        return user;
    const QString bundled = QStringLiteral(":/Styles/") + name;
    if (QFileInfo(bundled).isFile())
        return bundled;
    return QString();
}

bool KTSyntaxPrefController::setStyleNamed(const QString& name)
{
    // No theme reader yet: a found file is not applied rather than applied wrongly.
    pathOfStyleNamed(name);
    return false;
}
