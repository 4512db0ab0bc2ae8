#pragma once
// Runs one script of a document: the whole script, or the script followed by a call of one of
// its functions. The script runs in a process of its own (the script host, KTScriptProcess)
// with a JavaScript engine that has no file or network access; it reaches the document only
// through window.KeltoController, a frozen object holding the bridge operations (kn...) and
// nothing else. Every bridge call is answered on the window's thread before the script's next
// statement runs, so the window stays responsive while a script runs. Stop ends any script at
// once, a script that uses too much memory is ended, and closing the document ends its runs.
//
// A run without a log target records its output in a session of the application's console.
// Every run gets a runner of its own; by default it deletes itself when the run has ended.

#include "scripting/console/KTConsoleSession.h"
#include "scripting/runner/KTJSTable.h"
#include "scripting/runner/KTScriptDocument.h"
#include "scripting/runner/KTScriptProcess.h"
#include "shell/window/KTReportEvaluation.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QRectF>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class KTDocumentBase;
class KTDatabase;
class KTFormScriptControl;
class KTScriptFormView;
class QMessageBox;
class QProgressDialog;
class QWidget;

// The script editor's console pane: receives a run's output instead of the console.
class KTScriptLogTarget {
public:
    virtual ~KTScriptLogTarget() = default;
    virtual void logToConsole(const QString& text) = 0;
    virtual void printToConsole(const QString& text) = 0;
    virtual void printErrorToConsole(const QString& text) = 0;
    virtual void clearCurrentConsole() = 0;
    virtual void clearAllConsole() = 0;
    virtual QStringList getLogStatements() = 0;
};

// Told of a run's end and of every script error (with "message" and the script's own
// "lineNumber").
class KTScriptRunDelegate {
public:
    virtual ~KTScriptRunDelegate() = default;
    virtual void scriptFinished(bool loaded) = 0;
    virtual void scriptError(const QVariantMap& error) = 0;
};

// An argument of a called function that stands for a form control (Form.ControlNamed(name)).
struct KTScriptControlArgument {
    QString name;
};
Q_DECLARE_METATYPE(KTScriptControlArgument)

// The script's null (an invalid QVariant is undefined / no value).
QVariant KTScriptNull();
bool KTScriptIsNull(const QVariant& v);

class KTJavascriptRunController : public QObject {
    Q_OBJECT
public:
    KTJavascriptRunController(const QString& script, KTScriptDocumentRef document, QObject* parent = nullptr);
    // The window's document (through the registered resolver).
    static KTJavascriptRunController* initWithScript(const QString& script, QWidget* window);
    // The "Code String" of the document's first script of that name (empty text without one).
    static KTJavascriptRunController* initWithScriptName(const QString& name, KTScriptDocumentRef document);
    static KTJavascriptRunController* initWithScript(const QString& script, const QString& name, KTScriptDocumentRef document);
    ~KTJavascriptRunController() override;

    QString scriptItemName() const { return scriptItemName_; }
    void setScriptItemName(const QString& name) { scriptItemName_ = name; }
    QString script() const { return script_; }
    KTScriptDocumentRef document() const { return document_; }
    void setFormView(KTScriptFormView* formView);
    QString formName() const { return formName_; }
    void setDelegate(KTScriptRunDelegate* delegate) { delegate_ = delegate; }
    void setLogView(KTScriptLogTarget* logView) { logView_ = logView; }
    // A run the user did not start (form hooks, opening a form): it runs only when the
    // document's scripts are allowed; the first such run of a document (and the first after
    // its scripts changed) asks.
    void setAutomatic(bool automatic) { automatic_ = automatic; }
    void setDeletesWhenFinished(bool deletes) { deletesWhenFinished_ = deletes; }

    // The question asked before a document's first automatic run (tests answer it themselves).
    using ConsentQuestion = std::function<bool(QWidget* window, const QString& documentName)>;
    static void setConsentQuestion(ConsentQuestion question);
    // Whether an automatic run of the document may go on: the user's kept answer for the
    // document and its scripts as they are, else the question (the answer is kept in the
    // user's settings, never in the document: KTScriptConsent).
    static bool mayRunAutomatically(KTScriptDocument* document);
    // Asks the question whatever answer is kept, and keeps the new answer (a run the user
    // starts in a document whose scripts are not allowed).
    static bool askToAllow(KTScriptDocument* document);
    // Says that the document's scripts were not allowed, and how to allow them.
    static void tellRefused(KTScriptDocument* document);

    // ---- The page ------------------------------------------------------------------------
    // The header: the page's opening, the bridge library (":/JavascriptBridge.js", else the
    // three-line fallback) and two line feeds.
    QString htmlHeader() const;
    static QString htmlHeader(const QString& bridgeLibrary);
    static QString fallbackLibrary();
    // One more than the number of lines of a text (CR LF counts once; CR, LF, U+0085, U+2028,
    // U+2029 end lines).
    static quint32 lineCountPlusOne(const QString& text);
    quint32 htmlHeaderLength() const { return numLines_; }
    // The page: header, the script unchanged, then (for a function name) the call with each
    // argument written as a literal value, then the page's closing.
    static QString pageText(const QString& header, const QString& script, const QString& function, const QVariantList& arguments);
    // A script line number from a line of the page.
    static qint64 scriptLine(qint64 pageLine, quint32 numLines) { return pageLine - qint64(numLines) + 1; }
    // Whether a name may be called: a JavaScript identifier.
    static bool isValidFunctionName(const QString& name);
    // Whether the script text defines the function ("function NAME (...)"), comments included.
    static bool scriptRespondsToFunction(const QString& script, const QString& function);

    // ---- Running --------------------------------------------------------------------------
    void run();
    // The arguments are values (texts, numbers, lists, dates, KTScriptControlArgument), never
    // source text. A name that is not an identifier runs nothing and reports an error.
    void runFunction(const QString& function, const QVariantList& arguments);
    void stop();
    void stopScript() { stop(); }
    bool isRunning() const;

    // ---- Value conversions (never fail) ---------------------------------------------------
    static QString checkString(const QVariant& value);
    static double checkNumber(const QVariant& value);
    static QDateTime checkDate(const QVariant& value);
    static QStringList checkStringArray(const QVariant& value);

    // ---- Console output of a run without a log target ---------------------------------------
    QString addSessionToConsole();
    KTConsoleSessionRef currentSession() const { return currentSession_; }
    void logToConsole(const QString& text);
    void printToConsole(const QString& text);
    void printErrorToConsole(const QString& text);
    void addErrorToConsole(const QString& message, const QString& line);

    // ---- The bridge ---------------------------------------------------------------------------
    // Every operation scripts may call: script name → number of arguments.
    static const QList<QPair<QString, int>>& bridgeOperations();
    // Calls one operation on the window's thread, the arguments converted as the operation
    // says. An unknown name answers undefined.
    QVariant dispatch(const QString& scriptName, const QVariantList& arguments);

    // Data and tables.
    QVariant knTableNames();
    QVariant knFieldNamesForTable(const QVariant& table);
    QVariant knRowCountForTable(const QVariant& table);
    QVariant knTypeForTableField(const QVariant& table, const QVariant& field);
    QVariant knDatatypeForTable(const QVariant& table, const QVariant& field);
    QVariant knIndexOfID(const QVariant& table, const QVariant& id);
    QVariant knIDAtIndex(const QVariant& table, const QVariant& index);
    QVariant knDataValuesArray(const QVariant& table, const QVariant& field);
    QVariant knDataValue(const QVariant& table, const QVariant& field, const QVariant& id);
    // The table object's valueAtIndex() in one call (not an operation scripts see): what
    // knDataValue answers for the id that knIDAtIndex answers for the index.
    QVariant knDataValueAtIndex(const QVariant& table, const QVariant& field, const QVariant& index);
    // The ids of the rows at the position and the ones after it, up to count of them, and the
    // values of the fields in them (the script host's read-ahead of a walk): a list of the ids,
    // then one list of values per field, each value as knDataValue answers it (null for a
    // field the table does not have); null for a table that is not listed.
    QVariant knDataRowsAtIndex(const QVariant& table, const QVariant& fields, const QVariant& index, const QVariant& count);
    void knSetDataValue(const QVariant& table, const QVariant& field, const QVariant& id, const QVariant& value);
    // Values written into one row (not an operation scripts see: the host's form of
    // knSetDataValue calls one after another for the same row): the table, the row's id and a
    // list of fields and values in turn. The same as those calls in their order, the values that
    // pass their checks written in one statement.
    void knSetDataValuesInRow(const QVariant& table, const QVariant& id, const QVariant& fieldsAndValues);
    void knAddRowAtEnd(const QVariant& table);
    void knRemoveRowWithID(const QVariant& table, const QVariant& id);
    QVariant knJSTableNamed(const QVariant& table);
    // Logging, alerts and the run itself.
    void knLog(const QVariant& message);
    void knPrint(const QVariant& text);
    void knPrintError(const QVariant& message);
    void knClearLog();
    void knClearAllLogs();
    QVariant knGetLogContents();
    QVariant knGetLogText();
    // Questions to the user are window-modal on the document's window and never hold up the
    // window: the script waits for the answer, the application goes on. Each answers
    // KTScriptProcess::deferredAnswer() and hands the user's answer to the script later.
    QVariant knAlert(const QVariant& title, const QVariant& message);
    // Buttons: the third argument is the default button, the fifth the alternate and the
    // fourth the other button; answers "Default", "Third" (alternate), "Secondary" (other) or
    // "Error".
    QVariant knChoiceAlert(const QVariant& title, const QVariant& message, const QVariant& defaultButton,
                           const QVariant& otherButton, const QVariant& alternateButton);
    // From a description {title, message, mainButton, secondaryButton, otherButton,
    // hasTextField}; answers {selectedButton, textFieldValue}, which the bridge library writes
    // into the description.
    QVariant knAlertShow(const QVariant& description);
    // No named sounds on this desktop: always the beep.
    void knBeep(const QVariant& sound);
    // The application and the document window.
    void knQuit();
    void knHide();  // minimises the application's windows
    void knHideOthers() {}  // other programs' windows are not Kelto's to hide
    void knBringToFront();
    void knSave();
    void knClose(const QVariant& save);
    void knMinimize();
    void knDeminimize();
    void knZoom();
    void knShakeWindow();
    void knMarkAsNeedingChanges();
    void knStopScriptExecution() { stop(); }
    // Preferences: the user's settings under "KNPREF_" + name, as text.
    QVariant knSetPreference(const QVariant& name, const QVariant& value);
    QVariant knGetPreference(const QVariant& name);
    static QString preferenceKey(const QString& name) { return QStringLiteral("KNPREF_") + name; }
    // The report language over a text, without a content table: the plain text that comes out;
    // null for an empty text or no output.
    QVariant knEvaluateFormula(const QVariant& unused, const QVariant& text);
    // Evaluates the document's report of that name over its content table and prints it, from
    // the event loop (the script goes on).
    void knPrintReport(const QVariant& name);
    // Starts the document's own script of that name in a run of its own (location "Other") and
    // goes on at once. Refused, with a message in the log, when the document's scripts are not
    // allowed (the user said no, or an automatic run's consent is gone) and when too many runs
    // started this way are still going.
    void knRunScript(const QVariant& name);
    static constexpr int kMaxScriptStartedRuns = 8;
    // Mail: the message object {to, from, subject, body, cc, bcc, replyto} goes to the mail tool
    // (KTMailDeliverer) started beside the application, with the body on its standard input and
    // everything else in the tool's order of arguments (the server, port, user and password
    // positions empty, "NO" for the secure connection: the service and any password are the
    // user's own, read by the tool). The script waits for the tool's result (true when the
    // message was delivered), the window does not. Nothing is sent (false) without a
    // configured mail service, or when a header value holds a line break (said in the log).
    QVariant knSendEmailMessage(const QVariant& message);
    static bool hasMailService();
    static QString mailToolProgram();  // "KTMailDeliverer " beside the application, unless set
    static void setMailToolProgram(const QString& path);
    // The tool's arguments for a message (the body is never among them).
    static QStringList mailToolArguments(const QVariantMap& message);
    QVariant knKeltoVersion();
    QVariant knGenerateUUID();
    // The question this run shows now (none when it shows none).
    QWidget* pendingQuestion() const;
    // The form the run belongs to: "no form" (null, an empty list or nothing) without a form
    // view. Controls are found by their "Script Bridge Name": the value by the first control
    // of the name, attributes by the last, a new value goes to every one, frames and
    // visibility by the first with a non-empty name. Rectangles are {x, y, width, height} in
    // the form's own coordinates (top-left origin, y downwards: KTFormScriptControl).
    QVariant knFormName();
    QVariant knFormContentTable();
    QVariant knFormCurrentRowid();
    QVariant knFormCurrentLastEditedField();
    // The value of a field of the record shown (a date as milliseconds since 1970).
    QVariant knFormCurrentValueForField(const QVariant& field);
    // The validated write of a field of the record shown.
    void knFormCurrentSetValueForField(const QVariant& field, const QVariant& value);
    QVariant knFormProperty(const QVariant& name);
    void knFormSetProperty(const QVariant& name, const QVariant& value);
    // Globals live in the form's record under "KTFORMGLOBAL_" + name; a change marks the
    // document changed.
    void knFormSetGlobal(const QVariant& name, const QVariant& value);
    QVariant knFormGetGlobal(const QVariant& name);
    QVariant knFormControlNames();
    QVariant knFormControlValue(const QVariant& name);
    void knFormSetControlValue(const QVariant& name, const QVariant& value);
    QVariant knFormGetControlAttribute(const QVariant& name, const QVariant& attribute);
    void knFormSetControlAttribute(const QVariant& name, const QVariant& attribute, const QVariant& value);
    // The exposed frame as a rectangle (zeros for a name no control has); null for an empty
    // name. The script's own rectangle object receives it (the bridge library writes it).
    QVariant knFormControlFrame(const QVariant& name, const QVariant& rect);
    void knFormSetControlFrame(const QVariant& name, const QVariant& rect);
    void knFormSetControlFrameAnimate(const QVariant& name, const QVariant& rect);
    // Whether the control is shown (true) or hidden (false).
    QVariant knFormIsControlVisible(const QVariant& name);
    void knFormSetControlVisibility(const QVariant& name, const QVariant& visible);
    void knFormSetControlVisibilityAnimate(const QVariant& name, const QVariant& visible);
    // The key of a form global in the form's record.
    static QString formGlobalKey(const QString& name) { return QStringLiteral("KTFORMGLOBAL_") + name; }
    // A script rectangle: each of x, y, width, height by checkNumber at single precision (a
    // missing one is 0); nothing when all four are 0.
    static std::optional<QRectF> rectFromScript(const QVariant& rect);
    static QVariantMap rectToScript(const QRectF& rect);

    // The document's run command: runs the named script of the window's document (the user's
    // own command, so no question is asked). Registered once at start.
    static void registerWithDocuments();
    static bool runScriptNamed(const QString& name, QWidget* window);


signals:
    void finished(bool loaded);

private:
    KTDict formRecord() const;
    QWidget* window() const;
    // Shows the box window-modal and answers the script, when the user has answered, with what
    // answerOf makes of the box.
    QVariant ask(QMessageBox* box, std::function<QVariant(QMessageBox*)> answerOf);
    KTFormScriptControl* formControlNamed(const QString& name) const;
    KTFormScriptControl* lastControlNamed(const QString& name) const;
    void setControlVisibility(const QVariant& name, const QVariant& visible, bool animate);
    void setUpSession();
    void refreshFormIfApplicable();
    KTDatabase* database() const;
    bool isListedTable(const QString& table) const;
    // A console message from the engine: line of the page.
    void pageMessage(const QString& message, qint64 pageLine);
    void processEnded(KTScriptProcess::Outcome outcome, const QString& message, qint64 line);
    void runEnded(bool completed);
    // The run's writes share one transaction of the document's database (see bridgeCall()).
    QVariant bridgeCall(const QString& name, const QVariantList& arguments);
    // Opens or joins the run's held transaction for a write; false when the write must wait
    // (another's transaction is open).
    bool holdWrites();
    // An alert on the document's window (and the console) about a commit of the run's writes
    // that failed at its end.
    void tellOfFailedCommit(KTDatabase* db);
    // An alert on the document's window (and the console) listing the writes the run lost.
    void tellOfLostWrites(const QStringList& lost);
    // A warning on the document's window (on none without a document), not waited for.
    void openAlert(const QString& objectName, const QString& message, const QString& detail);
    // The run as texts name it: “its name”, or "the script".
    QString runName() const;
    // The progress window's text: the run, and what it waits for.
    QString progressText() const;
    // A write the database did not take: what was not done; the reason is the database's last
    // failure unless given. A busy database makes it wait (it is offered again), any other failure is the
    // script's error.
    void noteWriteFailure(const QString& what, const QString& why = QString());
    struct WriteFailure {
        bool busy = false;
        QString reason;
    };
    std::optional<WriteFailure> writeFailure_;  // of the write being made
    // A read of the table the database could not make (the disk refused it, another writer or
    // the login's rights stood in the way): the call answers it as its error (bridgeCall), never
    // with a value that could pass for what the table holds. The failure is the database's last
    // one unless given (a statement stepped here by hand: its extended code and text).
    void noteReadFailure(const QString& table, std::optional<std::pair<int, QString>> failure = std::nullopt);
    std::optional<QString> readFailure_;  // of the call being answered
    // The progress callback of a report the script evaluates: false once the run is stopped.
    KTReportEvaluation::Progress evaluationProgress();
    // A position given by a script (a number's whole part); nothing for a negative one.
    static std::optional<qint64> positionOf(const QVariant& index);
    // The table and field names a call gives, and the field's type: no when either is missing.
    bool tableField(const QVariant& table, const QVariant& field, QString* t, QString* f, QString* type);
    // The id of the row at a position, and with a column that row's stored text of it (nothing
    // for no value); nothing when there is no such row.
    std::optional<qint64> rowAtPosition(const QString& table, qint64 position, const QString& column = QString(),
                                        std::optional<QString>* text = nullptr);
    // A value read for a script: the native value of the stored text (a date in milliseconds).
    QVariant nativeAnswer(const std::optional<QString>& text, const QString& type) const;
    // Commits the run's held transaction. A commit that fails is tried again shortly while the
    // run goes on; the last one (the run has ended) tells the person when it fails.
    void endWrites(bool last = false);
    // A write of the run changed the document: stored at once, it marks the document changed;
    // made in a held transaction, it waits for its commit (settleWrites).
    void noteWriteMade();
    // Asks the database what became of the writes that wait for their commit, whichever path
    // committed them: those committed mark the document changed; those lost (SQLite took their
    // transaction back) are counted into *lost, with the failure in *why.
    void settleWrites(int* lost, QString* why);
    // Settles the run's writes (settleWrites); those lost after they were answered as made: the
    // console says so, the script's next call throws it and the run's end lists it (once the
    // run has ended, an alert tells it at once).
    void settleAndTellOfLoss();

    QString scriptItemName_;
    QString script_;
    KTScriptDocumentRef document_;
    QString formName_;
    KTScriptFormView* formView_ = nullptr;
    KTScriptLogTarget* logView_ = nullptr;
    KTScriptRunDelegate* delegate_ = nullptr;
    quint32 numLines_ = 0;
    KTConsoleSessionRef currentSession_;
    bool automatic_ = false;
    bool deletesWhenFinished_ = true;
    bool stopRequested_ = false;
    bool ended_ = false;
    KTScriptProcess* process_ = nullptr;
    QPointer<QProgressDialog> progress_;
    QPointer<QMessageBox> question_;
    // The transaction the run's writes share: when it began and how many writes it holds.
    static constexpr int kHoldWritesMs = 500;
    static constexpr int kRetryCommitMs = 250;  // a failed commit is tried again after
    bool detached_ = false;  // the document was reverted: the run reaches it no more
    // The writes made in held transactions not yet committed or lost: the transaction's number
    // (DBDatabase::heldTransactionNumber) → how many writes of the run it holds.
    std::map<quint64, int> unsettledWrites_;
    QPointer<KTDocumentBase> runningIn_;  // the document counting this run among its runs
    QElapsedTimer heldSince_;
    quint64 heldTransactions_ = 0;  // counts the transactions begun and ended
    int heldWrites_ = 0;
    // Where the last walk by position stood: the position, its row's id, the table and the
    // database's row-set version then (see knIDAtIndex).
    struct IndexAnchor {
        QString table;
        quint64 rowSet = 0;
        qint64 position = -1;
        qint64 id = 0;
    };
    std::optional<IndexAnchor> indexAnchor_;
    // The other columns of the table the last valuesArray read, read in the same scan and kept
    // for the next valuesArray calls (each answer as it goes on the wire, with the field's type
    // when read): kept only while the table's change stamp stays the same, and dropped on any
    // call that is not a table read and when the run ends.
    struct KeptColumn {
        QString type;
        QVariant answer;
    };
    struct KeptColumns {
        QString table;
        quint64 stamp = 0;
        QHash<QString, KeptColumn> columns;
    };
    std::optional<KeptColumns> keptColumns_;
    // What the kept columns of one scan may hold at most; past it only the asked column is read.
    static constexpr qsizetype kKeptColumnsBytes = 64 * 1024 * 1024;
};
