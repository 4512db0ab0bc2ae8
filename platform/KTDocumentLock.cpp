#include "platform/KTDocumentLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A mark holds three short lines; more is not a mark of ours and is not read.
constexpr int kMaxMarkBytes = 512;
constexpr int kMaxPartChars = 64;

QString loginName()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

// One line of another copy's mark, as text that can be shown: printable characters only, bounded.
QString shownPart(const QByteArray& line)
{
    QString text;
    for (const QChar c : QString::fromUtf8(line).left(kMaxPartChars))
        if (c.isPrint())
            text += c;
    return text.trimmed();
}

QString holderOf(int fd)
{
    char buffer[kMaxMarkBytes];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return QString();
    const QList<QByteArray> lines = QByteArray(buffer, int(n)).split('\n');
    const QString user = lines.size() > 0 ? shownPart(lines.at(0)) : QString();
    const QString host = lines.size() > 1 ? shownPart(lines.at(1)) : QString();
    if (user.isEmpty())
        return QString();
    return host.isEmpty() ? user : QStringLiteral("%1 on “%2”").arg(user, host);
}

bool lockWhole(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}
}  // namespace

QString KTDocumentLock::markPath(const QString& documentPath)
{
    const QFileInfo info(documentPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

KTDocumentLock::KTDocumentLock(const QString& documentPath)
{
    if (documentPath.isEmpty() || documentPath.startsWith(QLatin1Char(':')))
        return;
    mark_ = markPath(documentPath);
    const QByteArray name = QFile::encodeName(mark_);
    // A few tries: another copy may take, drop or replace the mark between the steps.
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool writable = true;
        // Never through a link, never waiting on a pipe put at the name.
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Another account's mark (or a folder we may not write): it can still be looked at.
            writable = false;
            fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0)
            return;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return;
        }
        // A read lock is all a read-only descriptor can ask; it meets the holder's write lock all
        // the same.
        if (!lockWhole(fd, writable ? F_WRLCK : F_RDLCK)) {
            if (errno == EAGAIN || errno == EACCES) {
                inUse_ = true;
                holder_ = holderOf(fd);
            }
            ::close(fd);
            return;
        }
        // The mark may have been removed or replaced while it was being opened: the lock must be
        // on the file that the name shows.
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
            ::close(fd);
            continue;
        }
        if (!writable) {
            // Left over from a copy that ended: it goes, and this copy makes its own.
            const bool removed = ::unlink(name.constData()) == 0;
            ::close(fd);
            if (!removed)
                return;
            continue;
        }
        const QByteArray text = (loginName() + QLatin1Char('\n') + QSysInfo::machineHostName() + QLatin1Char('\n')
                                 + QString::number(::getpid()) + QLatin1Char('\n'))
                                    .toUtf8();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
            ::close(fd);
            return;
        }
        // Readable by the other accounts that share the folder, so that they can tell who has it.
        if (opened.st_uid == ::geteuid())
            ::fchmod(fd, 0644);
        fd_ = fd;
        return;
    }
}

KTDocumentLock::~KTDocumentLock()
{
    if (fd_ < 0)
        return;
    // Only the mark this copy made: another copy may have made a new one at the name.
    const QByteArray name = QFile::encodeName(mark_);
    struct stat own {};
    struct stat named {};
    if (::fstat(fd_, &own) == 0 && ::lstat(name.constData(), &named) == 0 && own.st_ino == named.st_ino
        && own.st_dev == named.st_dev)
        ::unlink(name.constData());
    ::close(fd_);
}
