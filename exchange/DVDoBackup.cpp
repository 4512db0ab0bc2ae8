#include "exchange/DVDoBackup.h"

#include "platform/KTFileCopyJob.h"
#include "platform/KTFileSystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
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

}  // namespace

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
    const QString destination = QDir(folder).filePath(name);
    if (QFileInfo(QDir::cleanPath(destination)) == QFileInfo(QDir::cleanPath(package.absoluteFilePath())))
        return fail(QCoreApplication::translate("DVDoBackup", "The backup folder holds the document itself."));

    const QString temporary = KTFileSystem::uniqueSiblingName(folder, QLatin1Char('.') + name + QStringLiteral(".backup"));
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
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& old : names) {
            const QRegularExpressionMatch match = dated.match(old);
            if (!match.hasMatch() || old == name)
                continue;
            const QDateTime when = QDateTime::fromString(match.captured(1), kDatedFormat);
            if (when.isValid() && days >= 0 && when.daysTo(now) > days)
                KTFileSystem::removePath(QDir(folder).filePath(old));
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
