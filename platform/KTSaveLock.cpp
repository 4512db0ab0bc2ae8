#include "platform/KTSaveLock.h"

#include "platform/KTProgressJob.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int& waitLimit()
{
    // Far beyond the moments another copy holds it for; only a copy stopped while holding it
    // makes a save wait that long.
    static int limit = 20000;
    return limit;
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

QString notPlain(const QString& path)
{
    return QStringLiteral("“%1” beside the document is not a file this application made; remove it, then save again.")
        .arg(QFileInfo(path).fileName());
}
}  // namespace

QString KTSaveLock::lockPath(const QString& documentPath)
{
    const QFileInfo info(documentPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".save-lock");
}

void KTSaveLock::removeLeftOver(const QString& documentPath)
{
    const QByteArray name = QFile::encodeName(lockPath(documentPath));
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(name.constData(), &named) == 0 && sameEntry(named, opened))
        ::unlink(name.constData());
    ::close(fd);
}

void KTSaveLock::setWaitLimit(int milliseconds) { waitLimit() = milliseconds; }

KTSaveLock::KTSaveLock(const QString& documentPath, const std::function<void()>& waiting, const std::function<bool()>& goOn,
                       bool bounded)
{
    path_ = lockPath(documentPath);
    const QByteArray name = QFile::encodeName(path_);
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    int vanished = 0;
    long pause = 1000000;  // nanoseconds, growing to 50 ms
    for (;;) {
        struct stat there {};
        if (::lstat(name.constData(), &there) == 0 && (!S_ISREG(there.st_mode) || there.st_nlink > 1)) {
            error_ = notPlain(path_);
            return;
        }
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM))
            fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // another account's
        if (fd < 0) {
            if (errno == ENOENT && ++vanished < 8)
                continue;  // removed between the two opens
            error_ = errno == ELOOP || errno == EISDIR || errno == ENXIO
                ? notPlain(path_)
                : QStringLiteral("“%1” could not be made: %2").arg(path_, QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink > 1) {
            ::close(fd);
            error_ = notPlain(path_);
            return;
        }
        if (opened.st_uid == ::geteuid())
            ::fchmod(fd, 0644);  // other accounts that save here take it too
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The lock must be on the file the name shows: its last holder removes it.
            struct stat named {};
            if (::lstat(name.constData(), &named) == 0 && sameEntry(named, opened)) {
                fd_ = fd;
                return;
            }
            ::close(fd);
            continue;
        }
        const int why = errno;
        ::close(fd);
        if (why != EWOULDBLOCK && why != EINTR) {
            error_ = QStringLiteral("“%1” could not be locked: %2").arg(path_, QString::fromLocal8Bit(strerror(why)));
            return;
        }
        if (!told && waiting) {
            told = true;
            waiting();
        }
        if (goOn && !goOn()) {
            cancelled_ = true;
            error_ = cancelledText();
            return;
        }
        if (bounded && clock.elapsed() > waitLimit()) {
            error_ = QStringLiteral("Another copy of the application is saving this document. Save again in a moment.");
            return;
        }
        const struct timespec nap = {0, pause};
        ::nanosleep(&nap, nullptr);
        pause = qMin(pause * 2, 50000000L);
    }
}

QString KTSaveLock::waitText(const QString& fileName)
{
    return QStringLiteral("Waiting for another copy of the application to finish saving \u201c%1\u201d\u2026").arg(fileName);
}

QString KTSaveLock::cancelledText()
{
    return QStringLiteral("The save was cancelled while another copy of the application was saving this document.");
}

std::unique_ptr<KTSaveLock> KTSaveLock::take(const QString& documentPath, QWidget* parent, const std::function<void()>& waiting)
{
    // The first try never waits: goOn ends it at once when another copy holds the lock.
    auto lock = std::make_unique<KTSaveLock>(documentPath, waiting, [] { return false; });
    if (!lock->wasCancelled())
        return lock;  // held, or refused for a reason no wait mends
    // Where a progress window shows, its Cancel ends the wait, however long; elsewhere the limit.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const bool shown = app && QThread::currentThread() == app->thread();
    std::unique_ptr<KTSaveLock> waited;
    const bool completed = KTProgressJob::run(
        [&waited, documentPath, shown](const KTProgressJob::Progress& progress) {
            waited = std::make_unique<KTSaveLock>(documentPath, std::function<void()>(),
                                                  [&progress] { return progress(0, 0); }, !shown);
        },
        waitText(QFileInfo(documentPath).fileName()), parent && parent->isVisible() ? parent : nullptr, 0);
    if (completed && waited)
        return waited;
    // Cancelled (or the wait left early, the program quitting): nothing is held, even a lock the
    // last try took.
    std::unique_ptr<KTSaveLock> cancelled(new KTSaveLock);
    cancelled->path_ = lock->path_;
    cancelled->cancelled_ = true;
    cancelled->error_ = cancelledText();
    return cancelled;
}

KTSaveLock::~KTSaveLock()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so that a copy waiting for it finds the name gone and makes its own.
    struct stat own {};
    struct stat named {};
    const QByteArray name = QFile::encodeName(path_);
    if (::fstat(fd_, &own) == 0 && ::lstat(name.constData(), &named) == 0 && sameEntry(own, named))
        ::unlink(name.constData());
    ::close(fd_);
}
