#pragma once
// The calls through which the console draws the log into its page (KTConsolePage): one call
// per session heading and per line, with its arguments as texts, in the order they are made.
// statement() spells a call as a script statement ("log_add('uid', 'text', 'time');"), the form
// in which the script editor's own console pane receives it.

#include "scripting/console/KTConsoleSet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct KTConsoleCall {
    enum Function { SessionAdd, LogAdd, PrintAddChar, LogErrorAdd, ErrorAdd, ClearCurrentSession, ClearAllSessions };
    Function function;
    QStringList arguments;

    static QString functionName(Function f);
    // The statement text: each argument inside its literal with its backslashes doubled and
    // carriage returns and line/paragraph separators written as escapes, so that no text can
    // end its literal early. The message of an engine error stands between double quotes.
    QString statement() const;

    bool operator==(const KTConsoleCall& other) const = default;
};

namespace KTConsoleRendering {
// Text for the page: "&", "<", tab, line feed, "'", '"' and space replaced by entities (in that
// order); ">" stays. stringFromHTML undoes it (four spaces in a row come back as one tab).
QString stringToHTML(const QString& text);
QString stringFromHTML(const QString& text);
// An instant (seconds since 2001) in the user's date and time styles (DVUIDateFormat,
// DVUITimeFormat).
QString consoleTimestamp(double instant);

KTConsoleCall sessionCall(const KTConsoleSession& session);
// The call of one message of a session ("(null)" as uid without a session).
KTConsoleCall messageCall(const KTConsoleMessage& message, const KTConsoleSession* session);
QList<KTConsoleCall> sessionCalls(const KTConsoleSession& session);
QList<KTConsoleCall> setCalls(const KTConsoleSet& set);
// The statements of a set, as the page of the original drew them.
QString htmlstring(const KTConsoleSet& set);
}  // namespace KTConsoleRendering
