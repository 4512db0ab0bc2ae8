#include "platform/KTProcessUsage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace KTProcessUsage {

qint64 processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.read(4096);
    // The command's name stands in parentheses and may hold anything: the fields follow the last.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // From the state on: utime and stime are the 12th and 13th.
    if (fields.size() < 13)
        return -1;
    bool userOk = false, systemOk = false;
    const qint64 ticks = fields.at(11).toLongLong(&userOk) + fields.at(12).toLongLong(&systemOk);
    const long perSecond = sysconf(_SC_CLK_TCK);
    return userOk && systemOk && perSecond > 0 ? ticks * 1000 / perSecond : -1;
}

qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.read(256).split(' ');
    if (fields.size() < 2)
        return -1;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    return ok ? pages * qint64(sysconf(_SC_PAGESIZE)) : -1;
}

}  // namespace KTProcessUsage
