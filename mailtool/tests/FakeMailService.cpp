/*
 * Speaks the server side of SMTP line by line, driven by socket signals, so it makes progress only
 * while the test's event loop runs. Every accepted connection gets its own session, which gathers
 * an envelope from MAIL and RCPT and the text after DATA. The lone dot that ends the text moves
 * the finished message into the shared list of deliveries. The switches for login, UTF-8 and
 * refused recipients are read as commands arrive, so a test sets them before it starts the client.
 */
#include "FakeMailService.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

FakeMailService::FakeMailService(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which url() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            serve(socket);
    });
}

void FakeMailService::serve(QTcpSocket* socket)
{
    ++connections_;
    struct Session {
        Delivery delivery;
        bool inData = false;
        bool awaitingPlain = false;
    };
    // The readyRead handler outlives this call, so it shares ownership of the session.
    auto session = std::make_shared<Session>();
    socket->write("220 fake.test ESMTP ready\r\n");
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, session] {
        while (socket->canReadLine()) {
            QByteArray line = socket->readLine();
            if (line.endsWith("\r\n"))
                line.chop(2);
            else if (line.endsWith('\n'))
                line.chop(1);
            if (session->inData) {
                if (line == ".") {
                    session->inData = false;
                    deliveries_.append(session->delivery);
                    // The login belongs to the connection, so it carries over to a next message
                    // while the envelope and text start empty.
                    session->delivery = Delivery{{}, {}, {}, session->delivery.authorization};
                    socket->write("250 accepted\r\n");
                } else {
                    // The client doubles a leading dot, so "..two" on the wire is stored as
                    // ".two".
                    session->delivery.data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
                }
                // Text lines must not reach the command parser, or a body line "MAIL FROM:<...>"
                // would change the envelope.
                continue;
            }
            if (session->awaitingPlain) {
                session->awaitingPlain = false;
                session->delivery.authorization = QByteArray::fromBase64(line);
                socket->write("235 welcome\r\n");
                continue;
            }
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "EHLO") {
                socket->write(QByteArray("250-fake.test\r\n") + (offersLogin_ ? "250-AUTH PLAIN\r\n" : "")
                              + (offersUtf8_ ? "250-SMTPUTF8\r\n" : "") + "250 SIZE 1000000\r\n");
            } else if (verb == "HELO") {
                socket->write("250 fake.test\r\n");
            } else if (verb == "AUTH") {
                const QByteArrayList words = line.split(' ');
                // "AUTH PLAIN <response>" has three words; with only two, the 334 reply asks for
                // the response on the next line.
                if (words.size() >= 3) {
                    session->delivery.authorization = QByteArray::fromBase64(words.at(2));
                    socket->write("235 welcome\r\n");
                } else {
                    session->awaitingPlain = true;
                    socket->write("334 \r\n");
                }
            } else if (verb == "MAIL") {
                const qsizetype open = line.indexOf('<'), close = line.indexOf('>');
                // For "MAIL FROM:<a@b> SMTPUTF8" the brackets are at 10 and 14, so three
                // characters from 11 give "a@b"; "<>" gives an empty sender.
                session->delivery.sender = QString::fromUtf8(line.mid(open + 1, close - open - 1));
                session->delivery.mailParameters = line.mid(close + 1).trimmed();
                socket->write("250 ok\r\n");
            } else if (verb == "RCPT") {
                if (rejectsRecipients_) {
                    socket->write("550 no such user\r\n");
                } else {
                    const qsizetype open = line.indexOf('<'), close = line.indexOf('>');
                    session->delivery.recipients.append(QString::fromUtf8(line.mid(open + 1, close - open - 1)));
                    socket->write("250 ok\r\n");
                }
            } else if (verb == "DATA") {
                session->inData = true;
                socket->write("354 go ahead\r\n");
            } else if (verb == "QUIT") {
                socket->write("221 bye\r\n");
                socket->disconnectFromHost();
            } else {
                socket->write("250 ok\r\n");  // RSET, NOOP
            }
        }
    });
}
