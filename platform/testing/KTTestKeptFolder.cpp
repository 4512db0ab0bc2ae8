/*
 * Closes a folder to changes and then tests whether that worked. The constructor opens the folder
 * and changes its mode or flag through the descriptor; the destructor takes the change back
 * through the same descriptor, which still means the same folder after a rename.
 */
#include "platform/testing/KTTestKeptFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whether an entry can be made in the folder now.
bool takesEntries(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.kept-folder-probe"));
    if (::mkdir(probe.constData(), 0700) != 0)
        return false;
    ::rmdir(probe.constData());
    return true;
}
}  // namespace

KTTestKeptFolder::KTTestKeptFolder(const QString& folder)
{
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return;
    mode_ = st.st_mode & 07777;
    // Clearing the write bits turns mode 0755 into 0555.
    if (::geteuid() != 0) {
        ::fchmod(fd_, mode_ & ~0222u);
    } else {
        int flags = 0;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Tried with a real mkdir, so a file system that refuses or ignores the change leaves kept_
    // false.
    kept_ = !takesEntries(folder);
}

KTTestKeptFolder::~KTTestKeptFolder()
{
    if (fd_ < 0)
        return;
    if (immutable_) {
        int flags = 0;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
    } else {
        ::fchmod(fd_, mode_);
    }
    ::close(fd_);
}
