#include "services/CorbeckRunMarks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".running");

// Opens a mark that is a plain file of one link (anything else is never taken for a mark).
int openMark(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

CorbeckRunMarks::CorbeckRunMarks(const QString& folder) : folder_(folder)
{
    QDir dir(folder_);
    if (!dir.exists())
        QDir().mkpath(folder_);
    for (const QString& name : dir.entryList({QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        const int fd = openMark(path, O_RDONLY);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // No copy holds it: its copy ended without quitting.
            endedBadly_ = true;
            QFile::remove(path);
        } else {
            othersRunning_ = true;
        }
        ::close(fd);
    }
    own_ = dir.filePath(QStringLiteral("%1-%2%3")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QUuid::createUuid().toString(QUuid::Id128), kSuffix));
    // Made under another name and held before it is named as a mark: a copy starting meanwhile
    // never finds it unheld.
    const QString making = own_ + QStringLiteral(".new");
    fd_ = openMark(making, O_RDWR | O_CREAT | O_EXCL);
    if (fd_ < 0)
        return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::rename(QFile::encodeName(making).constData(), QFile::encodeName(own_).constData()) != 0) {
        ::close(fd_);
        fd_ = -1;
        QFile::remove(making);
    }
}

CorbeckRunMarks::~CorbeckRunMarks()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CorbeckRunMarks::removeOwn()
{
    if (fd_ >= 0) {
        QFile::remove(own_);
        ::close(fd_);
        fd_ = -1;
    }
    return !QDir(folder_).entryList({QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}
