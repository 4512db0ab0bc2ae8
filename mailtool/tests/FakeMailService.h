#pragma once
// A small SMTP service on 127.0.0.1 for the tests: it answers in the test's own event loop and
// keeps every message it accepts, with its envelope, for the test to look at.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class FakeMailService : public QObject {
    Q_OBJECT
public:
    struct Delivery {
        QString sender;       // the address of MAIL FROM, without brackets
        QStringList recipients;
        QByteArray data;      // the message text as sent, dot-stuffing undone, CRLF line ends
        QByteArray authorization;  // decoded AUTH PLAIN response, when the client logged in
        QByteArray mailParameters;  // what MAIL FROM carried after the address ("SMTPUTF8" ...)
    };

    explicit FakeMailService(QObject* parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(port()); }

    void setOffersLogin(bool on) { offersLogin_ = on; }        // advertise AUTH PLAIN
    void setRejectsRecipients(bool on) { rejectsRecipients_ = on; }
    void setOffersUtf8(bool on) { offersUtf8_ = on; }           // advertise SMTPUTF8

    const QList<Delivery>& deliveries() const { return deliveries_; }
    int connections() const { return connections_; }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer server_;
    QList<Delivery> deliveries_;
    int connections_ = 0;
    bool offersLogin_ = false;
    bool rejectsRecipients_ = false;
    bool offersUtf8_ = false;
};
