#pragma once
// The console page: the run log drawn as a native view, one block per session (its script
// name and time) holding its lines. The console controller and the script editor's console
// pane draw into it only through its calls, each with texts in the HTML form of the console
// (KTConsoleRendering::stringToHTML), in the order they make them.
//
// The view lays a line out whole, wrapped, whenever it draws or measures it: a line shows at most
// shownChars characters of its text and an ellipsis, fewer where they cost more to lay out
// (KTTextLines::startWithin()), and keeps its whole text (getLogStatements()).
// Printed text that continues a line grows it in place.

#include "scripting/console/KTConsoleCall.h"

#include <QHash>
#include <QPointer>
#include <QTreeWidget>

class KTConsolePage : public QTreeWidget {
    Q_OBJECT
public:
    explicit KTConsolePage(QWidget* parent = nullptr);

    void session_add(const QString& uid, const QString& scriptName, const QString& time);
    void log_add(const QString& uid, const QString& text, const QString& time);
    void print_addChar(const QString& uid, const QString& text);
    void log_error_add(const QString& uid, const QString& text, const QString& time);
    void error_add(const QString& uid, const QString& text, const QString& line);
    // Empties the block of the session added last.
    void clearCurrentSession();
    void clearAllSessions();
    // The HTML-form texts of a session's lines; empty for a uid that names no session.
    QStringList getLogStatements(const QString& uid) const;

    // One call, or many at once (a reload draws the whole log in one step).
    void perform(const KTConsoleCall& call);
    void perform(const QList<KTConsoleCall>& calls);

    int sessionCount() const { return topLevelItemCount(); }

    static constexpr qsizetype shownChars = 16384;

private:
    enum Kind { Log = 1, Print, ScriptError, EngineError };
    QTreeWidgetItem* addLine(const QString& uid, Kind kind, const QString& htmlText, const QString& display);

    QHash<QString, QTreeWidgetItem*> sessions_;
    QTreeWidgetItem* current_ = nullptr;
    bool batch_ = false;
};
