#pragma once
// A service on 127.0.0.1 that answers every request with a reply of a declared length, then
// sends it one byte per interval: a download that never stops on its own.

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TricklingServer : public QObject {
public:
    explicit TricklingServer(int intervalMs = 20)
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                sockets_ << socket;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (socket->property("answered").toBool() || !socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nContent-Type: text/plain\r\n\r\n");
                });
            }
        });
        connect(&tick_, &QTimer::timeout, this, [this] {
            for (const QPointer<QTcpSocket>& socket : sockets_)
                if (socket && socket->property("answered").toBool())
                    socket->write("A");
        });
        tick_.start(intervalMs);
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    int connections() const { return int(sockets_.size()); }

private:
    QTcpServer server_;
    QTimer tick_;
    QList<QPointer<QTcpSocket>> sockets_;
};
