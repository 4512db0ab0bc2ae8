#include "scripting/runner/KTScriptProcess.h"

#include "platform/KTProcessUsage.h"

#include "scripting/runner/KTScriptEngineHost.h"
#include "scripting/runner/KTScriptWire.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// A call's answer that is a failure to throw (callFailed()).
struct KTScriptCallFailure {
    QString reason;
};
}  // namespace
Q_DECLARE_METATYPE(KTScriptCallFailure)

namespace {

constexpr int kMemoryCheckMs = 100;
// How soon a write that could not be made is offered again.
constexpr int kRoomRetryMs = 20;
// How long the end of a killed host is waited for when the object goes.
constexpr int kKilledWaitMs = 1000;

enum class FrameRead { Whole, Incomplete, TooLarge };

// The frame that begins at `at` of the bytes read from the host: when it is whole, its message
// (none when it does not parse) and `at` moved past it.
FrameRead readFrame(const QByteArray& bytes, qsizetype& at, std::optional<KTScriptWire::Message>& message)
{
    if (bytes.size() - at < qsizetype(sizeof(quint32)))
        return FrameRead::Incomplete;
    quint32 length = 0;
    std::memcpy(&length, bytes.constData() + at, sizeof length);
    if (length > KTScriptWire::kMaxFrameBytes)
        return FrameRead::TooLarge;
    if (bytes.size() - at - qsizetype(sizeof length) < qsizetype(length))
        return FrameRead::Incomplete;
    message = KTScriptWire::parse(QByteArray::fromRawData(bytes.constData() + at + qsizetype(sizeof length), qsizetype(length)));
    at += qsizetype(sizeof length) + qsizetype(length);
    return FrameRead::Whole;
}

QString& hostProgramOverride()
{
    static QString path;
    return path;
}

qint64& memoryLimitBytes()
{
    static qint64 bytes = qint64(1024) * 1024 * 1024;
    return bytes;
}

}  // namespace

KTScriptProcess::KTScriptProcess(Dispatcher dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(std::move(dispatcher))
{
}

KTScriptProcess::~KTScriptProcess()
{
    QSignalBlocker quiet(this);  // nobody hears of a wait that ends with the object
    setWaitingForRoom(false);
    if (!process_)
        return;
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kKilledWaitMs);
    }
}

QString KTScriptProcess::hostProgram()
{
    if (!hostProgramOverride().isEmpty())
        return hostProgramOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KTScriptHost");
}

void KTScriptProcess::setHostProgram(const QString& path) { hostProgramOverride() = path; }

qint64 KTScriptProcess::memoryLimit() { return memoryLimitBytes(); }

void KTScriptProcess::setMemoryLimit(qint64 bytes) { memoryLimitBytes() = bytes; }

void KTScriptProcess::start(const QString& program, int firstLine, const QList<QPair<QString, int>>& operations)
{
    if (process_ || finished_)
        return;
    if (stopping_) {
        // Stopped before it began: no host is started, nothing of it is made.
        finish(Outcome::Stopped, QString(), -1);
        return;
    }
    process_ = new QProcess(this);
    process_->setProgram(hostProgram());
    process_->setArguments({KTScriptEngineHost::memoryLimitOption(), QString::number(memoryLimit())});
    // The host's messages (an engine warning) go where the application's go.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The host dies with the application.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(process_, &QProcess::readyReadStandardOutput, this, &KTScriptProcess::readOutput);
    connect(process_, &QProcess::finished, this, &KTScriptProcess::processFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(Outcome::Failed, tr("The script could not run: the script host “%1” could not be started (%2).")
                                        .arg(process_->program(), process_->errorString()),
                   -1);
    });
    watchdog_ = new QTimer(this);
    connect(watchdog_, &QTimer::timeout, this, &KTScriptProcess::checkMemory);

    KTScriptWire::Message run;
    run.kind = KTScriptWire::Kind::Run;
    run.text = program;
    run.line = firstLine;
    run.operations = operations;
    process_->start(QIODevice::ReadWrite);
    if (finished_)
        return;
    process_->write(KTScriptWire::frame(run));
    watchdog_->start(kMemoryCheckMs);
}

void KTScriptProcess::stop()
{
    if (finished_ || stopping_)
        return;
    // From here on a write that waits for the database is never offered again (the retry
    // looks at this first), and one that meets a busy database waits for no retry: what waits
    // is given up, with every write after it, when the host has ended (processFinished).
    stopping_ = true;
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
    } else if (process_) {
        // The host has ended already (its writes waited for the database): the run ends now,
        // whatever the database does.
        endWaits_ = false;
        processFinished();
    }
}

bool KTScriptProcess::isRunning() const { return process_ && !finished_; }

void KTScriptProcess::readOutput()
{
    // A bridge call that shows a window runs an event loop of its own: output that arrives
    // meanwhile waits for the loop below. While a deferred answer is awaited, output waits too.
    if (reading_ || awaiting_ || roomRetryDue_ || finished_ || !process_)
        return;
    QPointer<KTScriptProcess> self(this);
    reading_ = true;
    // Frames are read where they lie; what was read is dropped from the buffer once, at the end.
    qsizetype at = 0;
    for (;;) {
        if (at == buffer_.size()) {
            buffer_.resize(0);
            at = 0;
        }
        buffer_.append(process_->readAllStandardOutput());
        const qsizetype messageAt = at;
        std::optional<KTScriptWire::Message> message;
        const FrameRead read = readFrame(buffer_, at, message);
        if (read == FrameRead::Incomplete)
            break;
        if (read == FrameRead::TooLarge) {
            reading_ = false;
            fail(tr("The script host sent a message larger than Kelto accepts."));
            return;
        }
        if (!message
            || (message->kind != KTScriptWire::Kind::Call && message->kind != KTScriptWire::Kind::Post
                && message->kind != KTScriptWire::Kind::End)) {
            reading_ = false;
            fail(tr("The script host sent a message Kelto does not understand."));
            return;
        }
        if (message->kind == KTScriptWire::Kind::End) {
            gotEnd_ = true;
            endMessage_ = message->text;
            endLine_ = message->line;
            continue;
        }
        if (beforeEachCall_) {
            beforeEachCall_();
            if (!self)
                return;
            if (finished_)
                break;
        }
        if (message->kind == KTScriptWire::Kind::Post) {
            // A write the script made before it was ended counts: it is made even while the
            // host is being ended, in its order, and answers nothing.
            if (!KTScriptWire::isPosted(message->text))
                continue;
            // After a write that failed, what the script wrote before it heard of it is not made.
            if (!pendingFailure_.isEmpty()) {
                ++skippedWrites_;
                continue;
            }
            const QVariant answer = dispatcher_(message->text, message->values);
            if (!self)
                return;
            if (finished_)
                break;
            if (isNotNow(answer)) {
                // Offered again in a moment, with everything after it. The run waits until the
                // write is made (or given up), not just until the next try.
                at = messageAt;
                setWaitingForRoom(true);
                roomRetryDue_ = true;
                // While the run is being stopped nothing more is read: the host's end gives up
                // this write and every one after it.
                if (stopping_)
                    break;
                QTimer::singleShot(kRoomRetryMs, this, [this] {
                    if (stopping_)
                        return;  // Stop came meanwhile: the write is given up, never offered again
                    QPointer<KTScriptProcess> self(this);
                    roomRetryDue_ = false;
                    readOutput();
                    if (!self)
                        return;
                    if (!roomRetryDue_)
                        setWaitingForRoom(false);
                    if (endWaits_ && !waitingForRoom_) {
                        endWaits_ = false;
                        processFinished();
                    }
                });
                break;
            }
            if (isWriteFailed(answer))
                failWrites(answer.toMap().value(QStringLiteral("reason")).toString());
            continue;
        }
        // A call from a host that is being ended (or has died) is not made.
        if (stopping_ || outOfMemory_ || process_->state() != QProcess::Running)
            break;
        if (!pendingFailure_.isEmpty()) {
            // The call is not made: it throws the failure of an earlier write instead.
            KTScriptWire::Message failure;
            failure.kind = KTScriptWire::Kind::Failure;
            failure.text = failureText();
            closeFailure();
            process_->write(KTScriptWire::frame(failure));
            continue;
        }
        const QVariant answer = dispatcher_(message->text, message->values);
        if (!self)
            return;
        if (finished_ || stopping_ || outOfMemory_)
            break;
        if (isDeferredAnswer(answer)) {
            awaiting_ = true;
            awaitedOperation_ = message->text;
            break;
        }
        if (isCallFailed(answer)) {
            KTScriptWire::Message failure;
            failure.kind = KTScriptWire::Kind::Failure;
            failure.text = answer.value<KTScriptCallFailure>().reason;
            process_->write(KTScriptWire::frame(failure));
            continue;
        }
        if (!writeAnswer(message->text, answer)) {
            reading_ = false;
            return;
        }
    }
    buffer_.remove(0, at);
    reading_ = false;
}

bool KTScriptProcess::writeAnswer(const QString& operation, const QVariant& answer)
{
    KTScriptWire::Message reply;
    reply.kind = KTScriptWire::Kind::Answer;
    reply.values.append(answer);
    const QByteArray bytes = KTScriptWire::frame(reply);
    if (bytes.size() - qsizetype(sizeof(quint32)) > qsizetype(KTScriptWire::kMaxFrameBytes)) {
        fail(tr("The answer of %1 is too large to hand to a script.").arg(operation));
        return false;
    }
    process_->write(bytes);
    return true;
}

namespace {
struct KTScriptDeferred {};
}  // namespace
Q_DECLARE_METATYPE(KTScriptDeferred)

namespace {
struct KTScriptNotNow {};
}  // namespace
Q_DECLARE_METATYPE(KTScriptNotNow)

QVariant KTScriptProcess::notNow() { return QVariant::fromValue(KTScriptNotNow{}); }

QVariant KTScriptProcess::callFailed(const QString& reason) { return QVariant::fromValue(KTScriptCallFailure{reason}); }

bool KTScriptProcess::isCallFailed(const QVariant& value) { return value.typeId() == qMetaTypeId<KTScriptCallFailure>(); }

void KTScriptProcess::noteLostWrites(const QString& reason)
{
    if (!reason.isEmpty())
        lostWrites_.append(reason);
}

namespace {
int waitingRuns = 0;
}  // namespace

int KTScriptProcess::runsWaitingForRoom() { return waitingRuns; }

void KTScriptProcess::setWaitingForRoom(bool waiting)
{
    if (waiting == waitingForRoom_)
        return;
    waitingRuns += waiting ? 1 : -1;
    waitingForRoom_ = waiting;
    emit waitingForRoomChanged(waiting);
}

bool KTScriptProcess::isNotNow(const QVariant& value) { return value.typeId() == qMetaTypeId<KTScriptNotNow>(); }

QVariant KTScriptProcess::writeFailed(const QString& reason)
{
    return QVariantMap{{QStringLiteral("KTScriptWriteFailed"), true}, {QStringLiteral("reason"), reason}};
}

bool KTScriptProcess::isWriteFailed(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap && value.toMap().contains(QStringLiteral("KTScriptWriteFailed"));
}

void KTScriptProcess::failWrites(const QString& reason)
{
    if (reason.isEmpty())
        return;
    if (pendingFailure_.isEmpty()) {
        pendingFailure_ = reason;
        pendingFailureAt_ = lostWrites_.size();
        return;
    }
    // The script hears of the first failure only, but the run's end tells of both, in order.
    lostWrites_.append(reason);
}

QStringList KTScriptProcess::lostWrites() const
{
    QStringList lost = lostWrites_;
    if (!pendingFailure_.isEmpty())
        lost.insert(std::min(pendingFailureAt_, lost.size()), failureText());
    return lost;
}

QString KTScriptProcess::failureText() const
{
    if (skippedWrites_ == 0)
        return pendingFailure_;
    return pendingFailure_ + QLatin1Char(' ')
        + (skippedWrites_ == 1 ? tr("The write made after it was not made either.")
                               : tr("The %1 writes made after it were not made either.").arg(skippedWrites_));
}

void KTScriptProcess::closeFailure()
{
    if (pendingFailure_.isEmpty())
        return;
    lostWrites_.insert(std::min(pendingFailureAt_, lostWrites_.size()), failureText());
    pendingFailure_.clear();
    skippedWrites_ = 0;
}

void KTScriptProcess::dropWaitingWrites()
{
    // The waiting write and every write after it, in what was read and what is still to read.
    if (process_)
        buffer_.append(process_->readAllStandardOutput());
    int dropped = 0;
    qsizetype at = 0;
    for (std::optional<KTScriptWire::Message> message; readFrame(buffer_, at, message) == FrameRead::Whole;)
        if (message && message->kind == KTScriptWire::Kind::Post && KTScriptWire::isPosted(message->text))
            ++dropped;
    buffer_.clear();
    setWaitingForRoom(false);
    if (dropped > 0)
        lostWrites_.append((dropped == 1 ? tr("A write waiting for the document’s database was not made")
                                         : tr("%1 writes waiting for the document’s database were not made").arg(dropped))
                           + tr(": the run was stopped while another program or an import was writing to it."));
}

QVariant KTScriptProcess::deferredAnswer() { return QVariant::fromValue(KTScriptDeferred{}); }

bool KTScriptProcess::isDeferredAnswer(const QVariant& value) { return value.typeId() == qMetaTypeId<KTScriptDeferred>(); }

void KTScriptProcess::answer(const QVariant& value)
{
    if (!awaiting_)
        return;
    awaiting_ = false;
    if (finished_ || stopping_ || outOfMemory_ || !process_ || process_->state() != QProcess::Running)
        return;
    if (!writeAnswer(awaitedOperation_, value))
        return;
    // Calls that came meanwhile (none should: the script waited).
    QMetaObject::invokeMethod(this, &KTScriptProcess::readOutput, Qt::QueuedConnection);
}

void KTScriptProcess::processFinished()
{
    if (finished_)
        return;
    readOutput();  // what the host wrote before it ended
    if (finished_)
        return;
    if (waitingForRoom_) {
        if (!stopping_) {  // its writes are made first
            endWaits_ = true;
            return;
        }
        dropWaitingWrites();  // the person stopped it: nothing waits for the database any longer
    }
    closeFailure();
    if (stopping_)
        finish(Outcome::Stopped, QString(), -1);
    else if (outOfMemory_
             || (process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == KTScriptEngineHost::kOutOfMemoryExit))
        finish(Outcome::OutOfMemory, QString(), -1);
    else if (gotEnd_ && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0)
        finish(Outcome::Completed, endMessage_, endLine_);
    else
        finish(Outcome::Failed, tr("The script ended unexpectedly."), -1);
}

void KTScriptProcess::checkMemory()
{
    if (finished_ || !process_ || process_->state() != QProcess::Running)
        return;
    const qint64 resident = KTProcessUsage::residentBytes(process_->processId());
    if (resident > memoryLimit()) {
        outOfMemory_ = true;
        process_->kill();
    }
}

void KTScriptProcess::fail(const QString& why)
{
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->kill();
    finish(Outcome::Failed, why, -1);
}

void KTScriptProcess::finish(Outcome outcome, const QString& message, qint64 line)
{
    if (finished_)
        return;
    finished_ = true;
    if (watchdog_)
        watchdog_->stop();
    // From the event loop: whoever hears of the end may delete this object and the process.
    QMetaObject::invokeMethod(
        this, [this, outcome, message, line] { emit ended(outcome, message, line); }, Qt::QueuedConnection);
}
