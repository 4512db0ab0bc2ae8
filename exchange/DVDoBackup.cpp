#include "exchange/DVDoBackup.h"

#include "platform/KTFileCopyJob.h"
#include "platform/KTFileSystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

QString& busName()
{
    static QString name;
    return name;
}

QDBusConnection bus()
{
    return busName().isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName());
}

const QString kDatedFormat = QStringLiteral("yyyy-MM-dd HHmmss");

// The values the bus carries: texts, numbers and booleans; dates as ISO 8601 text.
QVariant busValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString();
    }
}

// True when path is inside (or is) folder; both absolute and clean.
bool isWithin(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

}  // namespace

QString DVDoBackup::temporaryPrefix() { return QStringLiteral(".kelto-backup-"); }

DVDoBackup::DVDoBackup(const QList<int>& indexes, bool all, const KTList& backupInfo)
    : indexes_(indexes)
    , all_(all)
    , backupInfo_(backupInfo)
{
}

QList<KTDict> DVDoBackup::entries() const
{
    QList<KTDict> list;
    for (int i = 0; i < backupInfo_.count(); ++i) {
        const KTDict entry = backupInfo_.dictAt(i);
        if (!entry.isNull() && (all_ || indexes_.contains(i)))
            list.append(entry);
    }
    return list;
}

void DVDoBackup::setBusName(const QString& connectionName) { busName() = connectionName; }

QVariantMap DVDoBackup::announcement(const KTDict& entry, const QString& packagePath)
{
    QVariantMap map;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != QLatin1String("Password"))
            map.insert(it.key(), busValue(it.value()));
    map.insert(QStringLiteral("FILEWRAPPER"), packagePath);
    return map;
}

bool DVDoBackup::announce(const KTDict& entry, const QString& packagePath)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createSignal(objectPath(), interfaceName(), signalName());
    message << announcement(entry, packagePath);
    return connection.send(message);
}

bool DVDoBackup::copyToFolder(const QString& packagePath, const KTDict& entry, QWidget* window, QString* target,
                              QString* error, const QDateTime& now)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString folder = entry.string(QStringLiteral("Directory")).trimmed();
    if (folder.isEmpty())
        return fail(QCoreApplication::translate("DVDoBackup", "The destination names no folder."));
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isAbsolute() || !folderInfo.isDir())
        return fail(QCoreApplication::translate("DVDoBackup", "The folder “%1” does not exist.").arg(folder));
    const QFileInfo package(packagePath);
    if (!package.exists())
        return fail(QCoreApplication::translate("DVDoBackup", "The document has not been saved."));

    const QString rule = entry.string(QStringLiteral("Delete rule"));
    const bool keepLatest = rule == QLatin1String("Just keep latest");
    const QString suffix = package.suffix().isEmpty() ? QString() : QLatin1Char('.') + package.suffix();
    const QString name = keepLatest ? package.fileName()
                                    : QStringLiteral("%1 %2%3").arg(package.completeBaseName(), now.toString(kDatedFormat), suffix);
    // Both places compared as they are on the disk (links followed, "." and ".." gone): a
    // backup folder inside the package would make every backup hold the earlier ones, and a
    // copy at (or around) the package's own place would replace the document itself.
    const QString realFolder = folderInfo.canonicalFilePath();
    const QString realPackage = package.canonicalFilePath();
    if (isWithin(realFolder, realPackage))
        return fail(QCoreApplication::translate("DVDoBackup", "The backup folder lies inside the document."));
    // Nor inside another document: that one's next save would replace its package, backups and all.
    const QString otherDocument = KTFileSystem::packageAround(realFolder);
    if (!otherDocument.isEmpty())
        return fail(QCoreApplication::translate("DVDoBackup", "The backup folder lies inside the document “%1”.")
                        .arg(QFileInfo(otherDocument).fileName()));
    const QString destination = QDir(realFolder).filePath(name);
    const QFileInfo destinationInfo(destination);
    const QString realDestination = destinationInfo.exists() ? destinationInfo.canonicalFilePath() : destination;
    if (isWithin(realPackage, realDestination) || isWithin(realPackage, destination))
        return fail(QCoreApplication::translate("DVDoBackup", "The backup folder holds the document itself."));

    // The copy is made beside its final place, on the same file system, and carries the id of
    // this process: a copy left by a process that ended midway is removed at the next backup.
    KTFileSystem::removeOrphans(realFolder, temporaryPrefix());
    const QString tag = QString::number(QRandomGenerator::global()->generate(), 36);
    const QString temporary = QDir(realFolder).filePath(temporaryPrefix() + KTFileSystem::processTaggedName(tag));
    QString why;
    bool cancelled = false;
    if (!KTFileCopyJob::copy(package.absoluteFilePath(), temporary,
                             QCoreApplication::translate("DVDoBackup", "Backing up “%1”…").arg(package.fileName()), &why,
                             &cancelled, window))
        return fail(cancelled ? QCoreApplication::translate("DVDoBackup", "The backup was stopped.") : why);
    if (!KTFileSystem::syncPath(temporary)) {
        KTFileSystem::removePath(temporary);
        return fail(QCoreApplication::translate("DVDoBackup", "The backup could not be written to the disk."));
    }
    bool exchanged = false;
    if (!KTFileSystem::replacePath(temporary, destination, &exchanged, &why)) {
        KTFileSystem::removePath(temporary);
        return fail(why);
    }
    if (exchanged)
        KTFileSystem::removePath(temporary);  // the copy it replaced

    if (rule == QLatin1String("Delete after")) {
        const int days = entry.intValue(QStringLiteral("Delete rule delete after"));
        const QRegularExpression dated(QStringLiteral("^%1 (\\d{4}-\\d{2}-\\d{2} \\d{6})%2$")
                                           .arg(QRegularExpression::escape(package.completeBaseName()),
                                                QRegularExpression::escape(suffix)));
        const QStringList names = QDir(realFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& old : names) {
            const QRegularExpressionMatch match = dated.match(old);
            if (!match.hasMatch() || old == name || isWithin(realPackage, QDir(realFolder).filePath(old)))
                continue;  // never the document itself, opened from among its own backups
            const QDateTime when = QDateTime::fromString(match.captured(1), kDatedFormat);
            if (when.isValid() && days >= 0 && when.daysTo(now) > days)
                KTFileSystem::removePath(QDir(realFolder).filePath(old));
        }
    }
    if (target)
        *target = destination;
    return true;
}

bool DVDoBackup::run(const QString& packagePath, QWidget* window, QString* error) const
{
    for (const KTDict& entry : entries()) {
        announce(entry, packagePath);
        if (entry.string(QStringLiteral("Type")) == QLatin1String("File")
            && !copyToFolder(packagePath, entry, window, nullptr, error))
            return false;
    }
    return true;
}
