#include "platform/KTTextReadJob.h"

#include "platform/KTSealedTextDocument.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

std::atomic<int> deadlineMs{3000};
std::atomic<int> running{0};

QMutex hookMutex;
std::function<void()>& readHook()
{
    static std::function<void()> hook;
    return hook;
}

// Every reading thread, waited for when the program ends.
QMutex threadsMutex;
QList<QPointer<QThread>>& readingThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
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

KTTextReadJob::KTTextReadJob(Read read, const QFont& defaultFont, QObject* parent)
    : QObject(parent)
    , work_(std::make_shared<Work>())
{
    work_->read = std::move(read);
    work_->font = defaultFont;
}

KTTextReadJob::~KTTextReadJob()
{
    QMutexLocker lock(&work_->mutex);
    work_->job = nullptr;
}

int KTTextReadJob::deadline() { return deadlineMs.load(); }

void KTTextReadJob::setDeadline(int milliseconds) { deadlineMs.store(std::max(milliseconds, 0)); }

int KTTextReadJob::readersRunning() { return running.load(); }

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

bool KTTextReadJob::wasRead() const { return finished_ && !timedOut_ && work_->whole; }

std::unique_ptr<KTSealedTextDocument> KTTextReadJob::takeDocument()
{
    if (!wasRead())
        return nullptr;
    return std::move(work_->document);
}

void KTTextReadJob::start()
{
    if (running_ || finished_)
        return;
    running_ = true;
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
                QMetaObject::invokeMethod(job, [job] { job->workEnded(false); }, Qt::QueuedConnection);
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
    // The program waits for its readers when its event loop ends (before the application object
    // and what Qt keeps for fonts go), and again when the application object goes.
    static const bool waits = [] {
        qAddPostRoutine(&KTTextReadJob::waitForReaders);
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, &KTTextReadJob::waitForReaders);
        return true;
    }();
    Q_UNUSED(waits);
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // Past the deadline the read is given up; the text's plain characters are shown instead.
    QTimer::singleShot(deadline(), this, [this] {
        if (!running_)
            return;
        {
            QMutexLocker lock(&work_->mutex);
            if (!work_->job)
                return;
            work_->job = nullptr;
        }
        workEnded(true);
    });
    reader->start();
}

void KTTextReadJob::workEnded(bool timedOut)
{
    if (!running_)
        return;
    running_ = false;
    finished_ = true;
    timedOut_ = timedOut;
    emit finished();
}
