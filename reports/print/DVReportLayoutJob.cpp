#include "reports/print/DVReportLayoutJob.h"

#include "reports/print/DVReportTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// How far one step of the layout reaches (characters) before the job looks for a cancel and
// tells its progress again.
constexpr int kStepCharacters = 4000;

// The threads of jobs dropped while they ran, waited for when the program ends.
QMutex droppedMutex;
QList<QPointer<QThread>>& droppedThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

}  // namespace

struct DVReportLayoutJob::Work {
    std::unique_ptr<QTextDocument> text;
    DVReportPageSetup setup;
    std::atomic_bool cancel{false};
    std::atomic<float> progress{0.0f};
    // Set by the worker once the text is laid out and handed over to the window's thread.
    std::atomic_bool laidOut{false};
    int pages = 0;
    QList<QTextFrame::iterator> starts;
    QThread* thread = nullptr;
};

DVReportLayoutJob::DVReportLayoutJob(std::unique_ptr<QTextDocument> text, const DVReportPageSetup& setup, QObject* parent)
    : QObject(parent), work_(std::make_shared<Work>()), setup_(setup)
{
    if (text)
        text->setParent(nullptr);
    work_->text = std::move(text);
    work_->setup = setup;
}

DVReportLayoutJob::~DVReportLayoutJob()
{
    if (!work_->thread)
        return;
    // The thread ends on its own after its current step and deletes itself then; the program
    // waits for it only when it ends.
    cancel();
    static const bool waits = [] {
        qAddPostRoutine(&DVReportLayoutJob::waitForDroppedJobs);
        return true;
    }();
    Q_UNUSED(waits);
    QMutexLocker lock(&droppedMutex);
    droppedThreads().append(work_->thread);
}

void DVReportLayoutJob::waitForDroppedJobs()
{
    QList<QPointer<QThread>> threads;
    {
        QMutexLocker lock(&droppedMutex);
        threads.swap(droppedThreads());
    }
    for (const QPointer<QThread>& thread : threads)
        if (thread)
            thread->wait();
}

void DVReportLayoutJob::cancel() { work_->cancel.store(true); }

bool DVReportLayoutJob::wasCancelled() const { return finished_ && !work_->laidOut.load(); }

float DVReportLayoutJob::progress() const { return work_->progress.load(); }

std::unique_ptr<QTextDocument> DVReportLayoutJob::takeText()
{
    return finished_ && work_->laidOut.load() ? std::move(work_->text) : nullptr;
}

int DVReportLayoutJob::pageCount() const { return finished_ ? work_->pages : 0; }

QList<QTextFrame::iterator> DVReportLayoutJob::pageStarts() const
{
    return finished_ ? work_->starts : QList<QTextFrame::iterator>();
}

void DVReportLayoutJob::start()
{
    if (running_ || finished_)
        return;
    running_ = true;
    if (!work_->text) {
        QMetaObject::invokeMethod(this, &DVReportLayoutJob::threadEnded, Qt::QueuedConnection);
        return;
    }
    QThread* windowThread = thread();
    std::shared_ptr<Work> work = work_;
    QThread* worker = QThread::create([work, windowThread] {
        QTextDocument* text = work->text.get();
        const auto cancelled = [&work] { return work->cancel.load(); };
        DVReportTextView::preparePageText(text, work->setup, cancelled);
        // Layout runs lazily: each step lays the text out up to a further position.
        QAbstractTextDocumentLayout* layout = text->documentLayout();
        const int length = std::max(1, text->characterCount());
        for (int at = 0; at < length && !cancelled(); at += kStepCharacters) {
            layout->blockBoundingRect(text->findBlock(at));
            work->progress.store(0.9f * float(at) / float(length));
        }
        if (!cancelled()) {
            work->pages = std::max(1, layout->pageCount());
            work->starts = DVReportTextView::pageStartsOf(*text, work->setup, work->pages, cancelled);
        }
        if (cancelled()) {
            work->text.reset();  // on the thread it lives on
            return;
        }
        work->progress.store(1.0f);
        text->moveToThread(windowThread);
        work->laidOut.store(true);
    });
    work_->thread = worker;
    work_->text->moveToThread(worker);
    connect(worker, &QThread::finished, this, &DVReportLayoutJob::threadEnded);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The progress is read now and then on this side; the worker only stores it.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        if (running_)
            emit progressChanged(progress());
    });
    poll->start(100);
    worker->start();
}

void DVReportLayoutJob::threadEnded()
{
    work_->thread = nullptr;
    running_ = false;
    finished_ = true;
    emit progressChanged(progress());
    emit finished();
}
