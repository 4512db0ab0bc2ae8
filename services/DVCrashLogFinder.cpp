/*
 * Walks a folder tree, compares file names and modification times, and hands the winning path to
 * the text reader, which loads only the tail of the file. An empty argument, no match and a file
 * that will not open all end in a null string.
 */
#include "services/DVCrashLogFinder.h"

#include "platform/KTSettings.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr qint64 kMaxReportBytes = 512 * 1024;
constexpr int kMaxEntries = 10000;  // a folder of crash reports is small; a huge one is not walked to its end
}  // namespace

QString DVCrashLogFinder::defaultFolder()
{
    const QString chosen = KTSettings::standard().string(QStringLiteral("DVCrashReportFolder"));
    if (!chosen.isEmpty())
        return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/CrashReporter");
}

QString DVCrashLogFinder::newestCrashLog(const QString& executableName, const QString& folder)
{
    if (executableName.isEmpty() || folder.isEmpty())
        return QString();
    // The underscore keeps longer names out: for "App" the file "App_1.crash" fits,
    // "AppHelper_1.crash" does not.
    const QString prefix = executableName + u'_';
    QString newest;
    QDateTime newestTime;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    // Files that do not match count too, so in a larger tree the newest of the first 10000 visited
    // is returned.
    for (int seen = 0; it.hasNext() && seen < kMaxEntries; ++seen) {
        const QFileInfo info(it.next());
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".crash")))
            continue;
        // On equal times the file found first stays.
        if (newest.isEmpty() || info.lastModified() > newestTime) {
            newest = info.filePath();
            newestTime = info.lastModified();
        }
    }
    return newest;
}

QString DVCrashLogFinder::newestCrashLogText(const QString& executableName, const QString& folder)
{
    const QString path = newestCrashLog(executableName, folder);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The cut may split a UTF-8 character; fromUtf8 then puts a replacement character there.
    if (file.size() > kMaxReportBytes)
        file.seek(file.size() - kMaxReportBytes);
    return QString::fromUtf8(file.read(kMaxReportBytes));
}
