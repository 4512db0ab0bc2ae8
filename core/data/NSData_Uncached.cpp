/*
 * Reads a file whole between two kernel hints, sequential access before and dropping its pages
 * after; without those hints it is a plain read.
 */
#include "core/data/NSData_Uncached.h"

#include <QFile>
#include <fcntl.h>

namespace NSData_Uncached {

std::optional<QByteArray> dataWithUncachedContentsOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return std::nullopt;
    const int fd = file.handle();
#ifdef POSIX_FADV_SEQUENTIAL
    if (fd >= 0)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    QByteArray data = file.readAll();
    // readAll() returns whatever it got before a failure, so this check keeps a partial read from
    // passing as the whole file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
#ifdef POSIX_FADV_DONTNEED
    // Drop the pages this read brought into the cache.
    if (fd >= 0)
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
    return data;
}

}  // namespace NSData_Uncached
