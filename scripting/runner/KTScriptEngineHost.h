#pragma once
// The script host's side of a run: the program KTScriptHost runs one script in a JavaScript
// engine of its own (no extensions: no file, network, module or timer access), in a process of
// its own that the application can end at any moment and whose memory is bounded. The script
// reaches the document only through window.KeltoController, a frozen object holding the bridge
// operations; every bridge call is written to the application, and the host waits for the
// answer before the script's next statement runs.
//
// Values a script passes are converted with a budget per call: at most kMaxValues values and
// kMaxTextUnits characters of text in all, lists and objects at most kMaxDepth deep. A call
// whose values exceed the budget (a list that holds itself, a huge structure) is not made; the
// script gets a RangeError that names the operation.
//
// This class uses Qt Core and Qt Qml only.

#include <QElapsedTimer>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QHash>
#include <QList>
#include <QVariant>
#include <memory>
#include <optional>

class QJSEngine;
namespace KTScriptWire {
struct Message;
}

class KTScriptEngineHost {
public:
    static constexpr int kMaxDepth = 16;
    static constexpr qint64 kMaxValues = 100'000;
    static constexpr qint64 kMaxTextUnits = 32 * 1024 * 1024;

    struct Budget {
        qint64 values = kMaxValues;
        qint64 textUnits = kMaxTextUnits;
        bool exceeded = false;
    };

    // Script value to plain value: undefined → invalid, null → Nullptr, booleans as numbers 1
    // and 0, arrays as lists, dates, other objects (not functions) as maps of their properties.
    // Deeper than kMaxDepth a value reads as undefined. Once the budget is spent, the answer is
    // undefined and budget.exceeded is set.
    static QVariant fromScript(const QJSValue& value, Budget& budget, int depth = 0);
    // Plain value to script value; a value of another kind is undefined.
    static QJSValue toScript(QJSEngine& engine, const QVariant& value);
    // The message of a call refused for its values.
    static QString budgetMessage(const QString& operation);

    // The exit code of a host whose memory ran out.
    static constexpr int kOutOfMemoryExit = 4;
    // The command-line option that sets the host's memory limit in bytes.
    static QString memoryLimitOption() { return QStringLiteral("--memory-limit"); }
    // Bounds the process itself before any engine exists: no core files, and (outside builds
    // with AddressSanitizer, which reserve a large address space of their own) an address space
    // of the memory limit and a margin. Reads the limit from the command line.
    static void limitProcess(int argc, char** argv);
    // Serves one run: reads the Run message from input, runs the program, passes bridge calls
    // to output and reads their answers, writes the End message and ends the process (exit code
    // 0, or 3 when the End message could not be written). Answers an exit code only when no
    // run came.
    static int serve(int input, int output);
};

// Frames the host writes to the application. Posted writes (which answer nothing) are
// gathered and written together: when kPostBytes have gathered, before any call that waits for
// an answer, at the end of the run, and kPostDelayMs after the first of them at the latest (a
// thread of its own writes them then, whatever the script does meanwhile). Values written one
// after another into the same row travel as one write of them all (knSetDataValuesInRow___).
// Frames reach the application in the order they were made.
class KTScriptHostOutput {
public:
    static constexpr qsizetype kPostBytes = 64 * 1024;
    static constexpr int kPostDelayMs = 10;

    explicit KTScriptHostOutput(int output);
    ~KTScriptHostOutput();  // writes what is gathered
    KTScriptHostOutput(const KTScriptHostOutput&) = delete;
    KTScriptHostOutput& operator=(const KTScriptHostOutput&) = delete;

    void post(const KTScriptWire::Message& message);
    // Writes what is gathered and then the frame; false when the application is gone.
    bool send(const QByteArray& frame);

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// The object behind the bridge in the host: reachable only from the bridge library's closure,
// never by scripts.
class KTScriptHostBridge : public QObject {
    Q_OBJECT
public:
    KTScriptHostBridge(QJSEngine* engine, int input, KTScriptHostOutput* output)
        : engine_(engine), input_(input), output_(output)
    {
    }
    Q_INVOKABLE QJSValue invoke(const QString& name, const QJSValue& arguments);

    // Walks by position read ahead: IDAtIndex and valueAtIndex with the positions one after
    // another (forwards or backwards), and valueWithID with the id IDAtIndex answered last. The
    // ids and values of the next positions in the walk's direction come with the one asked for,
    // in pages that double up to kMaxReadAhead rows, and are answered from here while they are
    // fresh: for kReadAheadMs at most, and only until the script calls anything but a reading
    // table operation (a write, a question, another script...). A value read ahead thus
    // answers what the table held at most that long before, never anything older than the
    // script's own last write.
    static constexpr int kMaxReadAhead = 256;
    static constexpr int kReadAheadMs = 50;
    // The fields whose values a page holds at most.
    static constexpr int kMaxPageFields = 4;

private:
    // The answers from the read-ahead; nothing when the arguments are not plain (the call then
    // goes as it is).
    std::optional<QJSValue> idAtIndex(const QJSValue& arguments);
    std::optional<QJSValue> valueAtIndex(const QJSValue& arguments);
    std::optional<QJSValue> valueWithID(const QJSValue& arguments);
    // The page that holds the position (and the field's values, unless field is empty), read
    // when it is not held; false when the table or field does not exist (answer null).
    bool pageAt(const QString& table, const QString& field, qint64 position);
    // A call the application answers; an undefined value when it answered with a failure
    // instead (kept in failure_ for the script to throw).
    QVariant call(const QString& name, const QVariantList& values);
    // Throws the failure the application answered, if any; true when it did.
    bool throwFailure();

    QJSEngine* engine_;
    QString failure_;
    int input_;
    KTScriptHostOutput* output_;
    // The rows of a table read ahead: ids of the positions start, start + 1 ..., and the values
    // of fields in those rows.
    struct Page {
        QString table;
        qint64 start = -1;
        QList<qint64> ids;
        QHash<QString, QVariantList> values;
        QElapsedTimer age;
        qint64 lastIndex = -2;  // the last position asked for
        int direction = 0;      // of the walk: 1 forwards, -1 backwards
        int size = 1;           // of the next page
        bool holds(const QString& t, qint64 position) const;
    } page_;
};
