/*
 * Pairs positional arguments with fixed names by index to build a name-to-value map, from which
 * the header list of the message is then made in a fixed order.
 */
#include "mailtool/KTMailCommandLine.h"

const QStringList& KTMailCommandLine::argumentNames()
{
    static const QStringList names = {
        QStringLiteral("to"),         QStringLiteral("from"),         QStringLiteral("subject"),
        QStringLiteral("body"),       QStringLiteral("cc"),           QStringLiteral("bcc"),
        QStringLiteral("replyto"),    QStringLiteral("smtpServer"),   QStringLiteral("smtpPort"),
        QStringLiteral("smtpUsername"), QStringLiteral("smtpPassword"), QStringLiteral("smtpSSL"),
    };
    return names;
}

KTMailCommandLine::KTMailCommandLine(const QStringList& all)
{
    QStringList args = all;
    // The marker counts only in first place, and it is removed before the pairing below, since
    // otherwise it would become the "to" value and shift every later argument by one.
    if (!args.isEmpty() && args.first() == bodyOnStandardInput()) {
        bodyOnStdin_ = true;
        args.removeFirst();
    }
    const QStringList& names = argumentNames();
    // Stops at the shorter of the two lists: three arguments fill to, from and subject, and
    // has("body") stays false.
    for (qsizetype i = 0; i < args.size() && i < names.size(); ++i)
        arguments_.insert(names.at(i), args.at(i));
}

KTMailHeaders KTMailCommandLine::headers() const
{
    KTMailHeaders headers;
    auto whenGiven = [&](const QString& header, const QString& name) {
        if (has(name))
            headers.append({header, value(name)});
    };
    // value() gives an empty string for an absent name, so this one test covers both a missing and
    // an empty argument.
    auto whenNotEmpty = [&](const QString& header, const QString& name) {
        if (!value(name).isEmpty())
            headers.append({header, value(name)});
    };
    whenGiven(QStringLiteral("From"), QStringLiteral("from"));
    whenGiven(QStringLiteral("To"), QStringLiteral("to"));
    whenGiven(QStringLiteral("Subject"), QStringLiteral("subject"));
    headers.append({QStringLiteral("X-Mailer"), mailerName()});
    whenNotEmpty(QStringLiteral("Cc"), QStringLiteral("cc"));
    whenNotEmpty(QStringLiteral("Bcc"), QStringLiteral("bcc"));
    whenNotEmpty(QStringLiteral("Reply-To"), QStringLiteral("replyto"));
    return headers;
}
