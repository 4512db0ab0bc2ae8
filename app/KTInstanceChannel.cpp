/*
 * Passes document paths from a newly started copy to the running one over a local socket. handOver
 * writes one line of JSON and waits for the answer; on the other side, the handlers set up in
 * listen gather bytes up to a line end, check them with parseMessage, answer, and then emit
 * pathsReceived. Both sides must use the same name. A start tries handOver first and listens only
 * when that fails; the listening side needs a running event loop to answer.
 */
#include "app/KTInstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

KTInstanceChannel::KTInstanceChannel(const QString& name, QObject* parent)
    : QObject(parent)
    , name_(name)
{
}

KTInstanceChannel::~KTInstanceChannel()
{
    if (server_)
        server_->close();
}

QString KTInstanceChannel::defaultName()
{
    // One copy per user and desktop: a user logged in on two displays runs a copy on each.
    QString desktop = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    if (desktop.isEmpty())
        desktop = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    // Anything but letters and digits becomes an underscore: user 1000 on wayland-0 gets
    // kelto-1000-wayland_0, and on :0 gets kelto-1000-_0.
    for (QChar& c : desktop)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return QStringLiteral("kelto-%1").arg(::getuid()) + (desktop.isEmpty() ? QString() : QLatin1Char('-') + desktop);
}

bool KTInstanceChannel::handOver(const QStringList& paths, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    // Connecting waits a second at most, but a negative timeoutMs passes through qMin and waits
    // without limit.
    if (!socket.waitForConnected(qMin(timeoutMs, 1000)))
        return false;
    QJsonArray list;
    // The running copy may have another working directory, where a relative path would mean
    // another file.
    for (const QString& path : paths)
        list.append(QFileInfo(path).absoluteFilePath());
    QByteArray message = QJsonDocument(list).toJson(QJsonDocument::Compact);
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
        // The expected answer is three bytes, so more than 16 without a line end is given up on.
        if (answer.size() > 16)
            break;
    }
    return answer.startsWith("ok\n");
}

bool KTInstanceChannel::parseMessage(const QByteArray& message, QStringList* paths)
{
    if (message.size() > maxMessageSize)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    const QJsonArray list = document.array();
    if (list.size() > maxPaths)
        return false;
    QStringList out;
    for (const QJsonValue& value : list) {
        if (!value.isString() || value.toString().isEmpty())
            return false;
        out.append(value.toString());
    }
    // Written only once every entry has passed, so a rejected message leaves the caller's list
    // untouched.
    if (paths)
        *paths = out;
    return true;
}

bool KTInstanceChannel::isListening() const { return server_ && server_->isListening(); }

bool KTInstanceChannel::listen()
{
    if (isListening())
        return true;
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                QPointer<QLocalSocket> guard(socket);
                connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
                    if (!guard)
                        return;
                    // A message may arrive in pieces; the part so far is kept on its own socket,
                    // so connections do not mix.
                    QByteArray buffer = guard->property("keltoBuffer").toByteArray() + guard->readAll();
                    if (buffer.size() > maxMessageSize) {
                        guard->abort();
                        return;
                    }
                    const qsizetype end = buffer.indexOf('\n');
                    if (end < 0) {
                        guard->setProperty("keltoBuffer", buffer);
                        return;
                    }
                    QStringList paths;
                    const bool ok = parseMessage(buffer.left(end), &paths);
                    guard->setProperty("keltoBuffer", QByteArray());
                    guard->write(ok ? "ok\n" : "no\n");
                    guard->flush();
                    // This lets the pending answer go out before closing, whereas abort above
                    // drops the connection without one.
                    guard->disconnectFromServer();
                    if (ok)
                        emit pathsReceived(paths);
                });
            }
        });
    }
    // Another copy that answers keeps its channel. A copy that was killed leaves its socket
    // behind, which nobody answers on: that one is taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(500))
            return false;
    }
    // On Unix a left-over socket file makes listening fail, so it is removed, but only after the
    // probe got no connection.
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}
