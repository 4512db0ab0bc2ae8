/*
 * Each connection carries one request: its bytes collect in a buffer of its own until
 * KTTestHttpRequest finds a whole request there, which is then recorded, answered and followed by
 * a close. All of this runs in signal handlers, so a test has to keep the event loop turning while
 * it waits.
 */
#pragma once
// A web server on 127.0.0.1 for the tests: it answers every request with the page stored for
// its path (404 without one) and keeps each request it received.

#include "platform/testing/KTTestHttpRequest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class KTTestWebServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QByteArray body;
    };

    KTTestWebServer()
    {
        // Without a port number the system picks a free one, which base() reads back.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // The path is matched without a query; storing the same path again replaces its page.
    void setPage(const QByteArray& path, const QByteArray& body, const QByteArray& type = "text/html; charset=utf-8")
    {
        pages_.insert(path, {type, body});
    }
    QList<Request> requests;

signals:
    void received();

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const std::optional<KTTestHttpRequest> whole = KTTestHttpRequest::whole(buffer);
        // A partial request stays buffered until the next readyRead.
        if (!whole)
            return;
        const QList<QByteArray> first = whole->head.value(0).trimmed().split(' ');
        Request request{first.value(0), first.value(1), whole->body};
        // Ends the life of the reference `buffer`, so the request is copied out first.
        buffers_.remove(socket);
        requests.append(request);
        // "/a?x=1" is answered with the page "/a", while the recorded target keeps its query.
        const QByteArray path = request.target.split('?').value(0);
        QByteArray reply;
        if (pages_.contains(path)) {
            const auto& page = pages_[path];
            reply = "HTTP/1.1 200 OK\r\nContent-Type: " + page.first + "\r\nContent-Length: " +
                    QByteArray::number(page.second.size()) + "\r\nConnection: close\r\n\r\n" + page.second;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        }
        socket->write(reply);
        // Closes only once the reply's pending bytes are written.
        socket->disconnectFromHost();
        emit received();
    }

    QTcpServer server_;
    QHash<QByteArray, QPair<QByteArray, QByteArray>> pages_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
