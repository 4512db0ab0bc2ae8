#include "platform/KTTextReadJob.h"

#include "platform/KTSealedTextDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// GCC names an AddressSanitizer build by a macro, Clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KT_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT_READER_SANITIZED 1
#endif
#endif
#ifndef KT_READER_SANITIZED
#define KT_READER_SANITIZED 0
#endif

namespace {

std::atomic<int> deadlineMs{3000};
// (The sanitizer build runs Qt's layout about four times slower, the reader as the window.)
std::atomic<int> budgetMs{KT_READER_SANITIZED ? 1000 : 250};
std::atomic<qint64> memoryBytes{qint64(1) << 30};
std::atomic<int> running{0};

// At most this many reader processes at once; the other jobs wait their turn, in order.
constexpr int kMostProcesses = 2;
int processes = 0;
// The reader processes alive (killed ones until the system has told of their end).
std::atomic<int> liveProcesses{0};
QList<QPointer<KTTextReadJob>>& waiting()
{
    static QList<QPointer<KTTextReadJob>> jobs;
    return jobs;
}

// How often a reader's memory is looked at.
constexpr int kMemoryCheckMs = 50;
// The address space a reader may map outside the sanitizer build (its resident memory is watched
// besides; AddressSanitizer maps terabytes of shadow, so there the sanitizer's own bound of
// resident memory stands in).
#if !KT_READER_SANITIZED
constexpr rlim_t kAddressSpace = rlim_t(4) << 30;
#endif

QString& programOverride()
{
    static QString path;
    return path;
}

QMutex hookMutex;
std::function<void()>& readHook()
{
    static std::function<void()> hook;
    return hook;
}

// Every reading thread, waited for when the program ends (they run only short reads).
QMutex threadsMutex;
QList<QPointer<QThread>>& readingThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.read(256).split(' ');
    if (fields.size() < 2)
        return -1;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    return ok ? pages * qint64(sysconf(_SC_PAGESIZE)) : -1;
}

}  // namespace

struct KTTextReadJob::Work {
    Read read;
    QFont font;
    QThread* windowThread = nullptr;
    // The job that waits for the read; none once it has gone or given the read up.
    QMutex mutex;
    KTTextReadJob* job = nullptr;
    // Handed over by the reading thread, on the window's thread.
    std::unique_ptr<KTSealedTextDocument> document;
    bool whole = false;
};

// One reader process at work for the job.
struct KTTextReadJob::Trial {
    QProcess* process = nullptr;
    QTimer deadline;
    QTimer memory;
    QByteArray output;
    bool ended = false;

    ~Trial()
    {
        if (!process)
            return;
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            // Killed now; the process object goes once the system has told of its end, so that
            // nothing waits for it here.
            process->kill();
            QProcess* killed = process;
            QObject::connect(killed, &QProcess::finished, killed, [killed] {
                --liveProcesses;
                killed->deleteLater();
            });
        } else {
            delete process;
            --liveProcesses;
        }
        --processes;
        QTimer::singleShot(0, QCoreApplication::instance(), &launchWaiting);
    }

    // The jobs waiting have their turn while there is room.
    static void launchWaiting()
    {
        while (processes < kMostProcesses && !waiting().isEmpty())
            if (const QPointer<KTTextReadJob> next = waiting().takeFirst(); next && next->started_ && !next->trial_) {
                ++processes;
                next->launch();
            }
    }
};

KTTextReadJob::KTTextReadJob(Text text, const Geometry& geometry, Read read, QObject* parent)
    : QObject(parent)
    , text_(std::move(text))
    , geometry_(geometry)
    , read_(std::move(read))
    , work_(std::make_shared<Work>())
{
    work_->font = geometry.font;
}

KTTextReadJob::~KTTextReadJob()
{
    trial_.reset();
    QMutexLocker lock(&work_->mutex);
    work_->job = nullptr;
}

int KTTextReadJob::deadline() { return deadlineMs.load(); }
void KTTextReadJob::setDeadline(int milliseconds) { deadlineMs.store(std::max(milliseconds, 0)); }
int KTTextReadJob::editingBudget() { return budgetMs.load(); }
void KTTextReadJob::setEditingBudget(int milliseconds) { budgetMs.store(std::max(milliseconds, 0)); }
qint64 KTTextReadJob::memoryLimit() { return memoryBytes.load(); }
void KTTextReadJob::setMemoryLimit(qint64 bytes) { memoryBytes.store(bytes); }
int KTTextReadJob::readersRunning() { return running.load(); }

int KTTextReadJob::readerProcessesRunning() { return liveProcesses.load(); }

QString KTTextReadJob::readerProgram()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KTTextReader");
}

void KTTextReadJob::setReaderProgram(const QString& path) { programOverride() = path; }

void KTTextReadJob::setReadHook(std::function<void()> hook)
{
    QMutexLocker lock(&hookMutex);
    readHook() = std::move(hook);
}

void KTTextReadJob::waitForReaders()
{
    QList<QPointer<QThread>> threads;
    {
        QMutexLocker lock(&threadsMutex);
        threads = readingThreads();
    }
    for (const QPointer<QThread>& thread : threads)
        if (thread)
            thread->wait();
}

bool KTTextReadJob::wasRead() const
{
    return (outcome_ == Outcome::Editable || outcome_ == Outcome::Costly) && work_->whole && work_->document;
}

std::unique_ptr<KTSealedTextDocument> KTTextReadJob::takeDocument()
{
    if (!wasRead())
        return nullptr;
    return std::move(work_->document);
}

void KTTextReadJob::start()
{
    if (started_ || isFinished())
        return;
    started_ = true;
    if (processes >= kMostProcesses) {
        waiting().append(this);
        return;
    }
    ++processes;
    launch();
}

// Starts the reader with its place among the processes taken (start(), or a trial that ended).
void KTTextReadJob::launch()
{
    trial_ = std::make_unique<Trial>();
    Trial* trial = trial_.get();
    auto* process = new QProcess;
    trial->process = process;
    ++liveProcesses;
    process->setObjectName(QStringLiteral("KTTextReader"));
    process->setProgram(readerProgram());
    process->setArguments({});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#if KT_READER_SANITIZED
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (options.isEmpty() ? QString() : options + QLatin1Char(':'))
                           + QStringLiteral("hard_rss_limit_mb=%1").arg(memoryLimit() >> 20));
#endif
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setChildProcessModifier([] {
        // The reader dies with the program, leaves no core behind, and (outside the sanitizer
        // build) maps no more than its bound.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
#if !KT_READER_SANITIZED
        const rlimit space{kAddressSpace, kAddressSpace};
        ::setrlimit(RLIMIT_AS, &space);
#endif
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, trial] {
        trial->output += trial->process->readAllStandardOutput();
        if (trial->output.size() > KTTextReaderWire::maxAnswerBytes)
            tried(std::nullopt, Outcome::Failed);
    });
    connect(process, &QProcess::finished, this, [this, trial](int code, QProcess::ExitStatus status) {
        trial->output += trial->process->readAllStandardOutput();
        if (status != QProcess::NormalExit || code != 0) {
            tried(std::nullopt, Outcome::Failed);
            return;
        }
        const std::optional<KTTextReaderWire::Answer> answer = KTTextReaderWire::readAnswer(trial->output);
        tried(answer, Outcome::Failed);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            tried(std::nullopt, Outcome::Failed);
    });
    trial->deadline.setSingleShot(true);
    connect(&trial->deadline, &QTimer::timeout, this, [this] { tried(std::nullopt, Outcome::TimedOut); });
    connect(&trial->memory, &QTimer::timeout, this, [this, trial] {
        const qint64 resident = residentBytes(trial->process->processId());
        if (resident > memoryLimit())
            tried(std::nullopt, Outcome::Failed);
    });
    KTTextReaderWire::Request request;
    request.text = text_.characters;
    request.plain = text_.plain;
    request.geometry = geometry_;
    request.budgetMs = editingBudget();
    trial->deadline.start(deadline());
    trial->memory.start(kMemoryCheckMs);
    process->start();
    process->write(KTTextReaderWire::write(request));
    process->closeWriteChannel();
}

void KTTextReadJob::tried(std::optional<KTTextReaderWire::Answer> answer, Outcome failure)
{
    if (!trial_ || trial_->ended)
        return;
    trial_->ended = true;
    // The process goes at once (killed when it still runs), after the signal that called here.
    QMetaObject::invokeMethod(this, [this] { trial_.reset(); }, Qt::QueuedConnection);
    trial_->deadline.stop();
    trial_->memory.stop();
    if (trial_->process->state() != QProcess::NotRunning)
        trial_->process->kill();
    if (!answer) {
        workEnded(failure);
        return;
    }
    answer_ = std::move(*answer);
    if (!answer_.withinBounds) {
        workEnded(Outcome::PastBounds);
        return;
    }
    if (answer_.tooTall) {
        workEnded(Outcome::TooTall);
        return;
    }
    // A text whose layout is costly is still read here when its read is short (to be evaluated or
    // printed, never laid out on the window's thread).
    costly_ = answer_.readMs + answer_.layoutMs > editingBudget();
    if (!read_ || answer_.readMs > editingBudget()) {
        // Nothing to read here (the caller holds the text), or a read too long to run here.
        workEnded(costly_ || read_ ? Outcome::Costly : Outcome::Editable);
        return;
    }
    readHere();
}

// The text, measured cheap, is read again here on a thread of its own.
void KTTextReadJob::readHere()
{
    work_->read = read_;
    work_->windowThread = thread();
    {
        QMutexLocker lock(&work_->mutex);
        work_->job = this;
    }
    std::shared_ptr<Work> work = work_;
    ++running;
    std::function<void()> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = readHook();
    }
    QThread* reader = QThread::create([work, hook] {
        if (hook)
            hook();
        auto document = std::make_unique<KTSealedTextDocument>();
        document->setDefaultFont(work->font);
        document->setUndoRedoEnabled(false);
        const bool read = work->read(document.get());
        document->setUndoRedoEnabled(true);
        {
            QMutexLocker lock(&work->mutex);
            if (KTTextReadJob* job = work->job) {
                document->moveToThread(work->windowThread);
                work->document = std::move(document);
                work->whole = read;
                QMetaObject::invokeMethod(job, [job] { job->workEnded(job->costly_ ? Outcome::Costly : Outcome::Editable); },
                                          Qt::QueuedConnection);
                work->job = nullptr;  // the deadline finds it read
            }
        }
        document.reset();  // given up: it goes on the thread it lives on
        --running;
    });
    {
        QMutexLocker lock(&threadsMutex);
        readingThreads().removeAll(QPointer<QThread>());
        readingThreads().append(reader);
    }
    // The program waits for these short reads only once the application object goes.
    static const bool waits = [] {
        qAddPostRoutine(&KTTextReadJob::waitForReaders);
        return true;
    }();
    Q_UNUSED(waits);
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // A read measured short that still runs at the deadline is given up all the same.
    QTimer::singleShot(deadline(), this, [this] {
        if (isFinished())
            return;
        {
            QMutexLocker lock(&work_->mutex);
            if (!work_->job)
                return;
            work_->job = nullptr;
        }
        workEnded(Outcome::TimedOut);
    });
    reader->start();
}

void KTTextReadJob::workEnded(Outcome outcome)
{
    if (isFinished())
        return;
    outcome_ = outcome;
    emit finished();
}
