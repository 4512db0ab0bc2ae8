#pragma once
// Programs other than Kelto that read what Kelto writes (database servers, sqlite3, xmllint,
// Python's csv module), started with argument lists. A server runs as a user other than root:
// the test programs run as root here, and the servers refuse root.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

struct ProgramRun {
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return started && exitCode == 0; }
    std::string message() const { return (out + err).left(4000).toStdString(); }
};

// Runs a program to its end (or for at most the given time) with the given standard input.
inline ProgramRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                             int timeoutMs = 120000, const QProcessEnvironment& environment = {})
{
    ProgramRun run;
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return run;
    run.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.err = "timed out";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The program's path: in PATH or in one of the given folders; empty when missing.
inline QString findProgram(const QString& name, const QStringList& folders = {})
{
    for (const QString& folder : folders) {
        const QFileInfo info(QDir(folder).filePath(name));
        if (info.isExecutable())
            return info.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

// A server runs as "nobody" when the test runs as root, otherwise as the test's own user.
inline bool runsAsRoot() { return ::geteuid() == 0; }

inline QStringList asServiceUser(const QString& program, const QStringList& arguments)
{
    if (!runsAsRoot())
        return QStringList{program} + arguments;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                       program} + arguments;
}

inline ProgramRun runAsServiceUser(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    const QStringList command = asServiceUser(program, arguments);
    return runProgram(command.first(), command.mid(1), {}, timeoutMs);
}

// Hands a folder to the service user, so that the server may write in it.
inline bool giveToServiceUser(const QString& path)
{
    if (!runsAsRoot())
        return true;
    const passwd* user = ::getpwnam("nobody");
    if (!user)
        return false;
    return ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

// A TCP port of 127.0.0.1 that nothing listens on now.
inline quint16 freeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}
