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
// Each text is written in one pass (replacing a character by a longer text once per kind of
// character moves the rest of the text again and again: seconds for a line of millions).
QString literalText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        // The HTML form has no quotes or line feeds left; texts that skipped it get them escaped.
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\'': out += QLatin1String("\\'"); break;
        case u'"': out += QLatin1String("\\\""); break;
        default: out += c;
        }
    }
    return out;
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
    QString s;
    s.reserve(text.size() + text.size() / 4 + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': s += QLatin1String("&amp;"); break;
        case u'<': s += QLatin1String("&lt;"); break;
        case u'\t': s += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"); break;
        case u'\n': s += QLatin1String("<br/>"); break;
        case u'\'': s += QLatin1String("&apos;"); break;
        case u'"': s += QLatin1String("&quot;"); break;
        case u' ': s += QLatin1String("&nbsp;"); break;
        default: s += c;
        }
    }
    return s;
}

QString stringFromHTML(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The forms in the order they were once replaced one after another, four spaces' worth of
    // "&nbsp;" first, so that it comes back as a tab. Every form begins with "&" or "<" and no
    // character given back does, so one pass gives what those replacements gave.
    static const struct {
        QLatin1String form;
        QChar character;
    } forms[] = {{QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"), u'\t'}, {QLatin1String("&nbsp;"), u' '},
                 {QLatin1String("&quot;"), u'"'},  {QLatin1String("&apos;"), u'\''},
                 {QLatin1String("<br/>"), u'\n'}, {QLatin1String("&lt;"), u'<'},
                 {QLatin1String("&amp;"), u'&'}};
    const QStringView all(text);
    QString s;
    s.reserve(text.size());
    for (qsizetype i = 0; i < all.size();) {
        const QChar c = all[i];
        bool replaced = false;
        if (c == u'&' || c == u'<') {
            for (const auto& f : forms)
                if (all.mid(i).startsWith(f.form)) {
                    s += f.character;
                    i += f.form.size();
                    replaced = true;
                    break;
                }
        }
        if (!replaced) {
            s += c;
            ++i;
        }
    }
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
