#include "exchange/DVDoBackup.h"

#include "platform/KTDocumentControllerBase.h"
#include "platform/KTDocumentLock.h"
#include "platform/KTFileSystem.h"
#include "platform/KTSaveLock.h"
#include "platform/KTSavedStateCopy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <memory>
#include <sys/stat.h>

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

// The mark of a backup of the package: a digest of the package's place on this computer, which
// no other document's backup carries.
QByteArray markOf(const QString& packagePath)
{
    const QFileInfo info(packagePath);
    const QString place = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData("Kelto backup\n");
    digest.addData(QSysInfo::machineUniqueId());
    digest.addData("\n");
    digest.addData(place.toUtf8());
    return QByteArrayLiteral("Kelto backup\n") + digest.result().toHex() + '\n';
}

// Whether a copy at path may be replaced or removed without asking: the person agreed to replace
// it as it looks now, or it is a backup of the package. Never while a copy of the program has it
// open (lock: a mark of that place taken just before); refused says why then.
bool mayReplace(const QString& path, const QString& packagePath, const KTFileStamp& agreed, const KTDocumentLock& lock,
                QString* refused)
{
    const QFileInfo place(path);
    const QString shown = QStringLiteral("“%1” in the folder “%2”").arg(place.fileName(), place.absolutePath());
    const KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    if ((controller && controller->documentForPath(path)) || lock.isInUse()) {
        *refused = QCoreApplication::translate("DVDoBackup",
                                               "%1 is open in %2: a document in use is never replaced by a backup. Close it "
                                               "there, then back up again.")
                       .arg(shown, lock.holder().isEmpty() ? QCoreApplication::translate("DVDoBackup", "a copy of the application")
                                                           : lock.holder());
        return false;
    }
    if (lock.cannotTell()) {
        *refused = QCoreApplication::translate("DVDoBackup", "Whether %1 is in use cannot be told: %2").arg(shown, lock.problem());
        return false;
    }
    if (!agreed.isNull() && KTFileStamp::ofPath(path) == agreed)
        return true;
    return DVDoBackup::isBackupOf(path, packagePath);
}

}  // namespace

bool DVDoBackup::isBackupOf(const QString& copyPath, const QString& packagePath)
{
    QByteArray mark;
    const QFileInfo copy(copyPath);
    return copy.isDir() && !copy.isSymLink()
        && KTFileSystem::readPlainFile(copyPath + QLatin1Char('/') + markName(), 4096, &mark) && mark == markOf(packagePath);
}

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
                              QString* error, const QDateTime& now, const KTFileStamp& agreed, bool* askFirst)
{
    if (askFirst)
        *askFirst = false;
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
    if (target)
        *target = destination;

    // What stands at the copy's place is looked at before the copy is made, and again at the
    // swap (it may change while the copy is made).
    auto judge = [&](const KTDocumentLock& lock, QString* why) {
        struct stat st {};
        if (::lstat(QFile::encodeName(destination).constData(), &st) != 0)
            return true;  // nothing there
        if (mayReplace(destination, realPackage, agreed, lock, why))
            return true;
        if (why->isEmpty()) {
            *why = QCoreApplication::translate("DVDoBackup", "“%1” in the folder “%2” is not a backup of this document.")
                       .arg(name, realFolder);
            if (askFirst)
                *askFirst = true;
        }
        return false;
    };
    {
        QString why;
        const KTDocumentLock lock(destination);
        if (!judge(lock, &why))
            return fail(why);
    }

    // The copy is made beside its final place, on the same file system, and carries the id of
    // this process: a copy left by a process that ended midway is removed at the next backup.
    KTFileSystem::removeOrphans(realFolder, temporaryPrefix());
    const QString tag = QString::number(QRandomGenerator::global()->generate(), 36);
    const QString temporary = QDir(realFolder).filePath(temporaryPrefix() + KTFileSystem::processTaggedName(tag));
    QString why;
    bool cancelled = false;
    if (!KTSavedStateCopy::copy(package.absoluteFilePath(), temporary,
                                QCoreApplication::translate("DVDoBackup", "Backing up “%1”…").arg(package.fileName()), &why,
                                &cancelled, window))
        return fail(cancelled ? QCoreApplication::translate("DVDoBackup", "The backup was stopped.") : why);
    // The copy carries the mark of this backup, and the document's permissions: the people who
    // may read the document may read its backup, and no one else.
    QFile mark(temporary + QLatin1Char('/') + markName());
    const QByteArray markText = markOf(realPackage);
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate) || mark.write(markText) != markText.size() || !mark.flush()) {
        const QString failure = mark.errorString();
        KTFileSystem::removePath(temporary);
        return fail(QCoreApplication::translate("DVDoBackup", "The backup could not be written: %1").arg(failure));
    }
    mark.close();
    KTFileSystem::keepPermissions(package.absoluteFilePath(), temporary);
    if (!KTFileSystem::syncPath(temporary)) {
        KTFileSystem::removePath(temporary);
        return fail(QCoreApplication::translate("DVDoBackup", "The backup could not be written to the disk."));
    }
    // The swap under the save lock of the copy's place, as a save's: a copy of the program
    // reading that place as a document meanwhile reads it whole, before or after.
    const std::unique_ptr<KTSaveLock> placeLock = KTSaveLock::take(destination, window);
    if (!placeLock->isHeld()) {
        KTFileSystem::removePath(temporary);
        return fail(placeLock->wasCancelled() ? QCoreApplication::translate("DVDoBackup", "The backup was stopped.")
                                              : placeLock->error());
    }
    bool exchanged = false;
    {
        const KTDocumentLock lock(destination);
        QString refused;
        if (!judge(lock, &refused)) {
            KTFileSystem::removePath(temporary);
            return fail(refused);
        }
        if (!KTFileSystem::replacePath(temporary, destination, &exchanged, &why)) {
            KTFileSystem::removePath(temporary);
            return fail(why);
        }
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
            const QString oldPath = QDir(realFolder).filePath(old);
            if (!match.hasMatch() || old == name || isWithin(realPackage, oldPath))
                continue;  // never the document itself, opened from among its own backups
            const QDateTime when = QDateTime::fromString(match.captured(1), kDatedFormat);
            if (!when.isValid() || days < 0 || when.daysTo(now) <= days)
                continue;
            // Only this document's own backups, and none that is open.
            const KTDocumentLock lock(oldPath);
            QString refused;
            if (mayReplace(oldPath, realPackage, KTFileStamp(), lock, &refused))
                KTFileSystem::removePath(oldPath);
        }
    }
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
