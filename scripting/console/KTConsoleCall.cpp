#include "scripting/console/KTConsoleCall.h"
#include "platform/KTWholeNumber.h"
#include "core/data/KTDatabase.h"

#include "core/util/RNAdditions.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTSettings.h"

#include <memory>

QString KTConsoleCall::functionName(Function f)
{
    switch (f) {
    case SessionAdd: return QStringLiteral("session_add");
    case LogAdd: return QStringLiteral("log_add");
    case PrintAddChar: return QStringLiteral("print_addChar");
    case LogErrorAdd: return QStringLiteral("log_error_add");
    case ErrorAdd: return QStringLiteral("error_add");
    case ClearCurrentSession: return QStringLiteral("clearCurrentSession");
    case ClearAllSessions: return QStringLiteral("clearAllSessions");
    }
    return QString();
}

namespace {
QString literalText(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    // The HTML form has no quotes or line feeds left; texts that skipped it get them escaped.
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return text;
}
}  // namespace

QString KTConsoleCall::statement() const
{
    if (function == ClearCurrentSession || function == ClearAllSessions)
        return functionName(function) + QStringLiteral("()");
    QStringList parts;
    for (int i = 0; i < arguments.size(); ++i) {
        const bool doubleQuoted = function == ErrorAdd && i == 1;
        const QString quote = doubleQuoted ? QStringLiteral("\"") : QStringLiteral("'");
        parts.append(quote + literalText(arguments.at(i)) + quote);
    }
    return functionName(function) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

namespace KTConsoleRendering {

QString stringToHTML(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('\t'), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return s;
}

QString stringFromHTML(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString s = text;
    s.replace(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"), QStringLiteral("\t"));
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

QString consoleTimestamp(double instant)
{
    // One formatter per thread, made again when the user's styles change (making one is slow).
    struct Cached {
        QString date, time;
        std::unique_ptr<KTDateFormatter> formatter;
    };
    thread_local Cached cached;
    const QString date = KTSettings::standard().string(QStringLiteral("DVUIDateFormat"));
    const QString time = KTSettings::standard().string(QStringLiteral("DVUITimeFormat"));
    if (!cached.formatter || cached.date != date || cached.time != time) {
        cached.formatter = std::make_unique<KTDateFormatter>();
        RNAdditions::setDateStyleString(*cached.formatter, QString());
        RNAdditions::setTimeStyleString(*cached.formatter, QString());
        cached.date = date;
        cached.time = time;
    }
    // The instant comes from the stored log: one no date holds shows as no date.
    const std::optional<qint64> ms = KTWholeNumber::truncated((instant + KTReferenceDateOffset) * 1000.0);
    if (!ms || !KTDatabase::holdsDate(double(*ms)))
        return QString();
    return cached.formatter->stringFromDate(QDateTime::fromMSecsSinceEpoch(*ms));
}

KTConsoleCall sessionCall(const KTConsoleSession& session)
{
    return {KTConsoleCall::SessionAdd,
            {session.uid(), stringToHTML(session.scriptName()), consoleTimestamp(session.startDate())}};
}

KTConsoleCall messageCall(const KTConsoleMessage& message, const KTConsoleSession* session)
{
    const QString uid = session ? session->uid() : QStringLiteral("(null)");
    const QString text = stringToHTML(message.message());
    const QString time = message.timestamp() ? consoleTimestamp(*message.timestamp()) : QString();
    switch (message.messageType()) {
    case KTConsoleMessageType::Normal: return {KTConsoleCall::LogAdd, {uid, text, time}};
    case KTConsoleMessageType::Addition: return {KTConsoleCall::PrintAddChar, {uid, text}};
    case KTConsoleMessageType::ScriptError: return {KTConsoleCall::LogErrorAdd, {uid, text, time}};
    case KTConsoleMessageType::ParseError: return {KTConsoleCall::ErrorAdd, {uid, text, message.line()}};
    }
    return {KTConsoleCall::LogAdd, {uid, text, time}};
}

QList<KTConsoleCall> sessionCalls(const KTConsoleSession& session)
{
    QList<KTConsoleCall> calls;
    calls.reserve(session.messages().size() + 1);
    calls.append(sessionCall(session));
    for (const KTConsoleMessage& m : session.messages())
        calls.append(messageCall(m, &session));
    return calls;
}

QList<KTConsoleCall> setCalls(const KTConsoleSet& set)
{
    QList<KTConsoleCall> calls;
    for (const KTConsoleSessionRef& s : set.sessions())
        calls.append(sessionCalls(*s));
    return calls;
}

QString htmlstring(const KTConsoleSet& set)
{
    QString out;
    for (const KTConsoleSessionRef& s : set.sessions()) {
        out += QLatin1Char('\n');
        out += sessionCall(*s).statement();
        for (const KTConsoleMessage& m : s->messages()) {
            out += QLatin1Char('\n');
            out += messageCall(m, s.get()).statement();
        }
        out += QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
    return out;
}

}  // namespace KTConsoleRendering
