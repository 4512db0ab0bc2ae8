#pragma once
// The command line of KTMailDeliverer: up to twelve positional arguments, read under their
// names, and the header set of the one message they describe.
//
//   1 to, 2 from, 3 subject, 4 body, 5 cc, 6 bcc, 7 replyto,
//   8 smtpServer, 9 smtpPort, 10 smtpUsername, 11 smtpPassword, 12 smtpSSL
//
// Arguments beyond the twelfth are ignored; a position the command line does not reach stays
// unset (absent from arguments()).
//
// A caller that keeps the body off the command line (where every user of the machine can read
// it) puts bodyOnStandardInput() before the twelve positions and gives an empty body at
// position 4; the body is then the tool's standard input, read to its end (at most
// kMaxBodyBytes, as UTF-8). The SMTP arguments are read but play no part in delivery:
// the mail service is configured for the user, never by the caller (see KTMailDelivery).

#include "mailtool/KTMailHeaders.h"

#include <QHash>
#include <QString>
#include <QStringList>

class KTMailCommandLine {
public:
    // The names of positions 1 to 12, in order.
    static const QStringList& argumentNames();

    static QString bodyOnStandardInput() { return QStringLiteral("--body-on-stdin"); }
    static constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;

    // args excludes the program name.
    explicit KTMailCommandLine(const QStringList& args);
    // Whether the body is to be read from standard input.
    bool bodyFromStandardInput() const { return bodyOnStdin_; }
    void setBody(const QString& body) { arguments_.insert(QStringLiteral("body"), body); }

    const QHash<QString, QString>& arguments() const { return arguments_; }
    bool has(const QString& name) const { return arguments_.contains(name); }
    QString value(const QString& name) const { return arguments_.value(name); }

    // From, To and Subject whenever their argument is given (also when empty), X-Mailer always,
    // then Cc, Bcc and Reply-To when their argument is not empty; in that order.
    KTMailHeaders headers() const;
    QString body() const { return value(QStringLiteral("body")); }

    static QString mailerName() { return QStringLiteral("Quarnel Kelto 1.0"); }

private:
    QHash<QString, QString> arguments_;
    bool bodyOnStdin_ = false;
};
