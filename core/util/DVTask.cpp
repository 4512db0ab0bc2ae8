/*
 * Runs a program to its end, with no time limit, and decodes what it wrote as Latin-1. The
 * overload without arguments passes an empty list.
 */
#include "core/util/DVTask.h"

#include <QDir>
#include <QProcess>

QString DVTask::outputOfCommand(const QString& path, bool* started) { return outputOfCommand(path, {}, started); }

QString DVTask::outputOfCommand(const QString& path, const QStringList& args, bool* started)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments(args);
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        if (started)
            *started = false;
        return QString();
    }
    if (started)
        *started = true;
    // A program that reads standard input meets its end at once, so the unlimited wait below does
    // not hang on input nobody sends.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return QString::fromLatin1(process.readAllStandardOutput());
}
