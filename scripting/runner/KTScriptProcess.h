#pragma once
// The application's side of one script run in the script host process (KTScriptHost, beside
// the application): starts the host, hands it the program, answers its bridge calls on the
// window's thread through the dispatcher, and tells of the run's end.
//
// The host is a process of its own so that any script can be ended: stopping kills it at once,
// whatever the script is doing (a built-in call that the engine cannot interrupt included),
// and so does a host whose resident memory grows beyond the memory limit (checked ten times a
// second; outside sanitizer builds the host also bounds its own address space). The host dies
// with the application. Destroying the object ends a run that is still going without waiting
// for the script.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

class QProcess;
class QTimer;

class KTScriptProcess : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Completed,    // the program ran to its end (possibly with an error of its own)
        Stopped,      // stop() ended it
        OutOfMemory,  // it used more than the memory limit and was ended
        Failed,       // the host could not start, died or spoke nonsense
    };
    Q_ENUM(Outcome)

    using Dispatcher = std::function<QVariant(const QString& operation, const QVariantList& arguments)>;

    explicit KTScriptProcess(Dispatcher dispatcher, QObject* parent = nullptr);
    ~KTScriptProcess() override;

    // The host program: "KTScriptHost" beside the application, unless set.
    static QString hostProgram();
    static void setHostProgram(const QString& path);
    // The most resident memory a run's host may use (bytes; 1 GiB unless set).
    static qint64 memoryLimit();
    static void setMemoryLimit(qint64 bytes);

    // Called before each call and each write of the script is taken (before the dispatcher): a
    // failure it tells (failWrites) is heard by that call, and that write is not made.
    void setBeforeEachCall(std::function<void()> check) { beforeEachCall_ = std::move(check); }

    // Starts the run of the program, whose first line is numbered firstLine, with the bridge
    // operations (name, number of arguments). One run per object.
    void start(const QString& program, int firstLine, const QList<QPair<QString, int>>& operations);
    // Ends the run at once; ended() follows. Writes the script made that still wait for the
    // database are given up (lostWrites()), also when the host has ended already.
    void stop();
    // A dispatcher's answer that comes later (a question to the user): the script waits, the
    // application does not. The answer is given with answer(); until then no other call is
    // taken (the script is waiting anyway).
    static QVariant deferredAnswer();
    static bool isDeferredAnswer(const QVariant& value);
    // A dispatcher's answer to a posted write that cannot be made now (the database is busy
    // with work that must not hold it): the write, and everything after it, waits and is
    // offered again a moment later, in its order. A run that ends meanwhile ends once they are
    // made.
    static QVariant notNow();
    static bool isNotNow(const QVariant& value);
    // How many runs have a write waiting so now.
    static int runsWaitingForRoom();
    bool isWaitingForRoom() const { return waitingForRoom_; }
    // A dispatcher's answer to a posted write that was not made and will not be (refused for a
    // reason other than a busy database): what was not done and why, in a person's words. The
    // writes the script posted after it are not made either (they may count on it: a value set
    // in the row it added), and its next call is not made but throws an error with the reason:
    // the first moment the script can hear of it. The run's end lists it (lostWrites()).
    static QVariant writeFailed(const QString& reason);
    static bool isWriteFailed(const QVariant& value);
    // A dispatcher's answer to a call that could not be answered (a read of the document's
    // database that failed: the disk, the memory, another writer or the login's rights stood in
    // the way): instead of an answer that could pass for one, the call throws an error with the
    // reason, at once.
    static QVariant callFailed(const QString& reason);
    static bool isCallFailed(const QVariant& value);
    // Writes lost that the script hears of with a failed call (in its reason): the run's end
    // lists them; they are not thrown again.
    void noteLostWrites(const QString& reason);
    // Writes the script made earlier were lost after they were answered (a commit that failed
    // took them back): as for a failed write, the script's next call throws with the reason.
    // While the script has yet to hear of an earlier failure, it hears of that one only; the
    // run's end lists both.
    void failWrites(const QString& reason);
    // What the run lost: a line for each write that failed (with the writes after it that were
    // not made), and for writes still waiting for the database when the run was stopped; the
    // failure the script has yet to hear of among them.
    QStringList lostWrites() const;
    // The answer of the call that was deferred; nothing when none waits.
    void answer(const QVariant& value);
    bool isAwaitingAnswer() const { return awaiting_; }
    bool isRunning() const;

signals:
    // A posted write began or ended waiting for a busy database (see notNow()).
    void waitingForRoomChanged(bool waiting);
    // Once per run, from the event loop. For a completed run, message and line are the
    // script's own uncaught error (line of the program; -1 and empty without one); for a failed
    // run, message says what went wrong.
    void ended(KTScriptProcess::Outcome outcome, const QString& message, qint64 line);

private:
    void readOutput();
    void processFinished();
    void checkMemory();
    void finish(Outcome outcome, const QString& message, qint64 line);
    void fail(const QString& why);
    bool writeAnswer(const QString& operation, const QVariant& answer);
    // The pending failure, with the writes not made after it, as the script and the run's end
    // tell of it.
    QString failureText() const;
    // The pending failure goes into the list of what the run lost.
    void closeFailure();
    // Writes still waiting when the run was stopped are given up, and counted as lost.
    void dropWaitingWrites();

    Dispatcher dispatcher_;
    std::function<void()> beforeEachCall_;
    QProcess* process_ = nullptr;
    QTimer* watchdog_ = nullptr;
    QByteArray buffer_;
    bool reading_ = false;
    bool awaiting_ = false;
    void setWaitingForRoom(bool waiting);
    bool waitingForRoom_ = false;  // a posted write waits (notNow)
    bool roomRetryDue_ = false;    // it is offered again when the retry's timer fires
    bool endWaits_ = false;        // the host ended while a write waited
    QString awaitedOperation_;
    bool stopping_ = false;
    bool outOfMemory_ = false;
    bool gotEnd_ = false;
    bool finished_ = false;
    QString endMessage_;
    qint64 endLine_ = -1;
    QString failure_;
    QString pendingFailure_;  // a write failed; the script has not heard of it yet
    qsizetype pendingFailureAt_ = 0;  // its place in lostWrites_ (failures after it come later)
    int skippedWrites_ = 0;   // writes posted after it, not made
    QStringList lostWrites_;
};
