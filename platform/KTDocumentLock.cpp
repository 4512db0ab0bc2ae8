#include "platform/KTDocumentLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A mark holds three short lines; more is not a mark of ours and is not read.
constexpr int kMaxMarkBytes = 512;
constexpr int kMaxPartChars = 64;
// The bytes of the mark that the copies lock (see the header).
constexpr off_t kOwnerByte = 0;
constexpr off_t kPresenceByte = 1;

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

bool lockByte(int fd, short type, off_t byte)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Another copy (another open file description) holds a lock on the byte.
bool heldElsewhere(int fd, off_t byte)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// What is at the mark's name instead of a mark, in a person's words.
QString notAMark(const QString& mark, const struct stat& st)
{
    QString kind;
    if (S_ISLNK(st.st_mode))
        kind = QStringLiteral("a link");
    else if (S_ISFIFO(st.st_mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISDIR(st.st_mode))
        kind = QStringLiteral("a folder");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        kind = QStringLiteral("a device");
    else if (S_ISSOCK(st.st_mode))
        kind = QStringLiteral("a socket");
    else if (S_ISREG(st.st_mode))
        kind = QStringLiteral("a file with other names (a hard link)");
    else
        kind = QStringLiteral("an entry of an unknown kind");
    return QStringLiteral("“%1” beside it is %2, not a mark of this application.").arg(QFileInfo(mark).fileName(), kind);
}

QString unreadableMark(const QString& mark, int error)
{
    return QStringLiteral("its mark “%1” cannot be read (%2).")
        .arg(QFileInfo(mark).fileName(), QString::fromLocal8Bit(strerror(error)));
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
    mark();
}

void KTDocumentLock::mark()
{
    const QByteArray name = QFile::encodeName(mark_);
    marking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{marking_};
    // A few tries: another copy may take, drop or replace the mark between the steps.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Whatever is at the name is looked at before it is opened: a pipe, a device or a
        // folder is never opened, a link never followed.
        struct stat there {};
        if (::lstat(name.constData(), &there) == 0 && (!S_ISREG(there.st_mode) || there.st_nlink > 1)) {
            problem_ = notAMark(mark_, there);
            return;
        }
        bool writable = true;
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Another account's mark (or a folder we may not write): it can still be looked at.
            writable = false;
            fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
        if (fd < 0) {
            const int why = errno;
            if (::lstat(name.constData(), &there) != 0)
                return;  // no mark, and none can be made here
            // Something came to the name meanwhile, or a mark this account may not read.
            problem_ = S_ISREG(there.st_mode) && there.st_nlink == 1 ? unreadableMark(mark_, why) : notAMark(mark_, there);
            return;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            problem_ = unreadableMark(mark_, errno);
            ::close(fd);
            return;
        }
        if (S_ISREG(opened.st_mode) && opened.st_nlink == 0) {
            ::close(fd);  // removed by the last copy that had it: a new one is made
            continue;
        }
        if (!S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
            problem_ = notAMark(mark_, opened);
            ::close(fd);
            return;
        }
        // This copy has the document: its presence keeps the mark.
        if (!lockByte(fd, F_RDLCK, kPresenceByte)) {
            const int why = errno;
            ::close(fd);
            if (why == EAGAIN || why == EACCES)
                continue;  // the last copy that had it is removing it
            return;
        }
        // The mark may have been removed or replaced while it was being opened: the lock must be
        // on the file that the name shows.
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || !sameEntry(named, opened)) {
            ::close(fd);
            continue;
        }
        const bool ownerThere = heldElsewhere(fd, kOwnerByte);
        if (ownerThere || heldElsewhere(fd, kPresenceByte)) {
            inUse_ = true;
            // A mark that names a copy which let it go names nobody.
            holder_ = ownerThere ? holderOf(fd) : QString();
            fd_ = fd;
            writable_ = writable;
            return;
        }
        if (!writable) {
            // Left over from a copy of another account that ended: it goes, and this copy makes
            // its own.
            const bool removed = ::unlink(name.constData()) == 0;
            ::close(fd);
            if (!removed)
                return;
            continue;
        }
        fd_ = fd;
        writable_ = true;
        // Taken unless the mark was replaced meanwhile (then it is looked at again).
        if (takeOver() || fd_ >= 0)
            return;
    }
}

bool KTDocumentLock::takeOver()
{
    if (owner_ || fd_ < 0 || !writable_)
        return owner_;
    if (!lockByte(fd_, F_WRLCK, kOwnerByte))
        return false;
    const QByteArray name = QFile::encodeName(mark_);
    struct stat own {};
    struct stat named {};
    if (::fstat(fd_, &own) != 0 || !S_ISREG(own.st_mode) || own.st_nlink != 1 || ::lstat(name.constData(), &named) != 0
        || !sameEntry(own, named)) {
        // Not the mark at the name any more (removed or replaced by hand): this copy marks the
        // document again, as at open.
        release();
        if (marking_)
            return false;
        inUse_ = false;
        holder_.clear();
        if (::lstat(name.constData(), &named) != 0 || (S_ISREG(named.st_mode) && named.st_nlink == 1))
            mark();
        else
            problem_ = notAMark(mark_, named);
        return owner_;
    }
    const QByteArray text = (loginName() + QLatin1Char('\n') + QSysInfo::machineHostName() + QLatin1Char('\n')
                             + QString::number(::getpid()) + QLatin1Char('\n'))
                                .toUtf8();
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.constData(), size_t(text.size()), 0) != text.size()) {
        lockByte(fd_, F_UNLCK, kOwnerByte);
        return false;
    }
    // Readable by the other accounts that share the folder, so that they can tell who has it.
    if (own.st_uid == ::geteuid())
        ::fchmod(fd_, 0644);
    owner_ = true;
    return true;
}

void KTDocumentLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    owner_ = false;
}

KTDocumentLock::~KTDocumentLock()
{
    if (fd_ < 0)
        return;
    // The last copy to have the document removes the mark: its presence alone is left once no
    // other copy holds that byte. Only the mark this copy holds: another may be at the name now.
    if (writable_ && lockByte(fd_, F_WRLCK, kPresenceByte)) {
        const QByteArray name = QFile::encodeName(mark_);
        struct stat own {};
        struct stat named {};
        if (::fstat(fd_, &own) == 0 && ::lstat(name.constData(), &named) == 0 && sameEntry(own, named))
            ::unlink(name.constData());
    }
    release();
}
