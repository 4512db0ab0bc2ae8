#pragma once
// Delivery of one plain-text message through the user's mail service, over SMTP with libcurl.
//
// The service is the user's, never the caller's: its address comes from the environment
// variable KELTO_SMTP_URL, else the setting "Mail Delivery Server" of the application's settings
// file, else the local mail transfer agent at smtp://localhost. A user name comes from
// KELTO_SMTP_USER, else the setting "Mail Delivery User"; its password only from
// KELTO_SMTP_PASSWORD (passwords are never kept in the settings). An address without a scheme
// is taken as smtp://; smtps:// connects with TLS from the start. With a user name and a service
// that is not on this machine, STARTTLS is required, so that a password never travels in the
// clear; otherwise STARTTLS is used when the service offers it.
//
// Header values must be single lines: a value holding a line break (or any other control
// character) is refused and nothing is sent, so that no value can add a header of its own.
// "Bcc" names envelope recipients only and is not written into the message; "To", "Cc" and
// "Bcc" together give the envelope recipients, the address of "From" the envelope sender.

#include "mailtool/KTMailHeaders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class KTMailDelivery {
public:
    static QString mimeFormat() { return QStringLiteral("NSMIMEMailFormat"); }
    static QString smtpProtocol() { return QStringLiteral("NSSMTPDeliveryProtocol"); }

    struct Service {
        QString url;
        QString user;
        QString password;
    };
    // The configured service, read from the environment and the settings.
    static Service configuredService();

    // Whether this machine's libcurl speaks SMTP at all.
    static bool isAvailable();

    // Sends one message; answers whether the service accepted it. On failure *error (when
    // given) says why, in words that never contain a credential.
    static bool deliverMessage(const QString& body, const KTMailHeaders& headers, const QString& format,
                               const QString& protocol, QString* error = nullptr);
    static bool deliverMessage(const QString& body, const KTMailHeaders& headers, const QString& format,
                               const QString& protocol, const Service& service, QString* error);

    // The parts of the work, open for callers that only need one.
    // The message text with CRLF line ends, or empty with *error set when a header is refused.
    static QByteArray composeMessage(const QString& body, const KTMailHeaders& headers, QString* error);
    // The bare addresses of a header value holding an address list ("A <a@x>, b@y").
    static QStringList addresses(const QString& list);
};
