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
#include <sys/resource.h>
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

// The processor time a program may use, far beyond what any of them needs: a program that
// hangs busy is ended by it, whatever the clock says on a busy machine.
constexpr rlim_t kProgramCpuSeconds = 300;

// Runs a program to its end with the given standard input.
inline ProgramRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                             const QProcessEnvironment& environment = {})
{
    ProgramRun run;
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] {
        const rlimit cpu{kProgramCpuSeconds, kProgramCpuSeconds + 5};
        setrlimit(RLIMIT_CPU, &cpu);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit)
        run.err += "\n(ended by a signal; a program is ended after " + QByteArray::number(qulonglong(kProgramCpuSeconds))
            + " s of processor time)";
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

inline ProgramRun runAsServiceUser(const QString& program, const QStringList& arguments)
{
    const QStringList command = asServiceUser(program, arguments);
    return runProgram(command.first(), command.mid(1));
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
