/*
 * Answers from two places under /proc: the lock table, matched by process number and inode, and
 * the descriptor links, matched by path. Neither function keeps state, so an answer holds only for
 * the moment of the call.
 */
#include "platform/testing/KTTestFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace KTTestFiles {

bool holdsLockOn(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Lines such as "1: POSIX  ADVISORY  READ 4242 fe:01:131 1073741826 1073742335"; a waiting
    // request has "->" after its number and holds nothing.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = QByteArray::number(quint64(info.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiting request has "->" as field 1 where a held lock has its kind, so this test drops
        // it.
        if (fields.size() < 6 || fields.at(1) != "POSIX")
            continue;
        // In the sample line field 4 is the process, 4242, and field 5 is fe:01:131, whose last
        // part, 131, is the inode.
        const QList<QByteArray> device = fields.at(5).split(':');
        if (fields.at(4) == pid && device.size() == 3 && device.at(2) == inode)
            return true;
    }
    return false;
}

QStringList descriptorsUnder(const QString& path)
{
    QStringList found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link);
        if (n <= 0)
            continue;
        const QString target = QFile::decodeName(QByteArray(link, int(n)));
        // The added slash keeps /tmp/ab from counting as inside /tmp/a.
        if (target == path || target.startsWith(path + QLatin1Char('/')) || target == path + QStringLiteral(" (deleted)"))
            found << target;
    }
    return found;
}

}  // namespace KTTestFiles
