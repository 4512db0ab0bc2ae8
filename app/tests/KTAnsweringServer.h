#pragma once
// A web service on 127.0.0.1 for the journeys: every request, whatever its path, gets the same
// text as its answer, at once, or, while held, only when let go.

#include "platform/testing/KTTestHttpRequest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>

class KTAnsweringServer {
public:
    explicit KTAnsweringServer(const QByteArray& answer) : answer_(answer)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // Requests whose head has arrived.
    int received() const { return received_; }

    // While held, requests wait for their answer; letGo() answers them.
    void hold() { held_ = true; }
    void letGo()
    {
        held_ = false;
        for (const QPointer<QTcpSocket>& socket : std::exchange(waiting_, {}))
            if (socket)
                answer(socket);
    }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!KTTestHttpRequest::whole(buffer))
            return;
        buffers_.remove(socket);
        ++received_;
        if (held_)
            waiting_.append(socket);
        else
            answer(socket);
    }

    void answer(QTcpSocket* socket)
    {
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(answer_.size()) + "\r\nConnection: close\r\n\r\n" + answer_);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray answer_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<QPointer<QTcpSocket>> waiting_;
    int received_ = 0;
    bool held_ = false;
};
