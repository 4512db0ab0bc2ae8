#include "platform/KTFileSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KTFileSystem {

namespace {
QString errnoText(const char* what, const QString& path)
{
    return QStringLiteral("%1 “%2”: %3").arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(strerror(errno)));
}

bool syncOne(const QString& path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool copyPath(const QString& source, const QString& target, QString* error)
{
    const QFileInfo info(source);
    if (!info.exists()) {
        if (error)
            *error = QStringLiteral("“%1” does not exist.").arg(source);
        return false;
    }
    if (QFileInfo::exists(target)) {
        if (error)
            *error = QStringLiteral("“%1” already exists.").arg(target);
        return false;
    }
    if (!info.isDir()) {
        QFile in(source);
        if (!in.copy(target)) {
            if (error)
                *error = QStringLiteral("Could not copy “%1” to “%2”: %3").arg(source, target, in.errorString());
            return false;
        }
        // A copy is always the owner's to change, also when the source was read-only (a file
        // of the application's resources).
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        return true;
    }
    if (!QDir().mkpath(target)) {
        if (error)
            *error = QStringLiteral("Could not create the folder “%1”.").arg(target);
        return false;
    }
    const QDir dir(source);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;  // a package holds plain files and folders only
        if (!copyPath(entry.filePath(), target + QLatin1Char('/') + entry.fileName(), error)) {
            removePath(target);
            return false;
        }
    }
    return true;
}

bool removePath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool syncPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return syncOne(path, false);
    bool ok = true;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink())
            continue;
        ok = syncOne(entry.filePath(), entry.isDir()) && ok;
    }
    return syncOne(path, true) && ok;
}

bool replacePath(const QString& source, const QString& target, bool* exchanged, QString* error)
{
    if (exchanged)
        *exchanged = false;
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists() && !targetInfo.isSymLink()) {
        if (::rename(src.constData(), dst.constData()) != 0) {
            if (error)
                *error = errnoText("Could not move the saved document to", target);
            return false;
        }
        syncOne(targetInfo.absolutePath(), true);
        return true;
    }
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_EXCHANGE) == 0) {
        if (exchanged)
            *exchanged = true;
        syncOne(targetInfo.absolutePath(), true);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        if (error)
            *error = errnoText("Could not replace", target);
        return false;
    }
    // No atomic exchange on this file system: move the old target aside, put the new one in
    // place, and bring the old one back when that fails.
    const QString aside = targetInfo.absolutePath() + QLatin1Char('/')
        + uniqueSiblingName(targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".old"));
    const QByteArray asideName = QFile::encodeName(aside);
    if (::rename(dst.constData(), asideName.constData()) != 0) {
        if (error)
            *error = errnoText("Could not replace", target);
        return false;
    }
    if (::rename(src.constData(), dst.constData()) != 0) {
        if (error)
            *error = errnoText("Could not replace", target);
        ::rename(asideName.constData(), dst.constData());
        return false;
    }
    ::rename(asideName.constData(), src.constData());
    if (exchanged)
        *exchanged = true;
    syncOne(targetInfo.absolutePath(), true);
    return true;
}

QString uniqueSiblingName(const QString& folder, const QString& base)
{
    for (;;) {
        const QString name = base + QStringLiteral("-") + QString::number(QRandomGenerator::global()->generate(), 36);
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name))
            return name;
    }
}

}  // namespace KTFileSystem
