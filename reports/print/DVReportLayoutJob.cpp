#include "reports/print/DVReportLayoutJob.h"

#include "reports/print/DVReportTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEventLoop>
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

// Every layout thread with its work, cancelled, let go and waited for when the program ends.
QMutex threadsMutex;
QList<std::pair<QPointer<QThread>, std::weak_ptr<std::atomic_bool>>>& layoutThreads()
{
    // Never destroyed: the program's end uses it, whenever its statics go.
    static auto* threads = new QList<std::pair<QPointer<QThread>, std::weak_ptr<std::atomic_bool>>>;
    return *threads;
}

}  // namespace

void DVReportLayoutJob::KeeperDeleter::operator()(QTextDocument* text) const
{
    delete text;
    if (keeper)
        keeper->quit();
}

struct DVReportLayoutJob::Work {
    std::unique_ptr<QTextDocument> text;
    DVReportPageSetup setup;
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    std::atomic<float> progress{0.0f};
    // Set by the worker once the text is laid out and handed over to the window's thread.
    std::atomic_bool laidOut{false};
    // Set by the worker when it is done with the text, laid out or not.
    std::atomic_bool ended{false};
    int pages = 0;
    QList<QTextFrame::iterator> starts;
    QThread* thread = nullptr;
    QThread* retire = nullptr;
};

DVReportLayoutJob::DVReportLayoutJob(std::unique_ptr<QTextDocument> text, const DVReportPageSetup& setup, QObject* parent,
                                     QThread* retire)
    : QObject(parent), work_(std::make_shared<Work>()), setup_(setup)
{
    if (text)
        text->setParent(nullptr);
    work_->text = std::move(text);
    work_->setup = setup;
    work_->retire = retire;
}

DVReportLayoutJob::~DVReportLayoutJob()
{
    // A thread still at work ends on its own after its current step; a text laid out but never
    // taken goes with its thread.
    cancel();
    if (work_->thread && work_->laidOut.load() && work_->text)
        LaidOutText(work_->text.release(), KeeperDeleter{work_->thread});
}

void DVReportLayoutJob::waitForDroppedJobs()
{
    QList<std::pair<QPointer<QThread>, std::weak_ptr<std::atomic_bool>>> threads;
    {
        QMutexLocker lock(&threadsMutex);
        threads = layoutThreads();
    }
    // Every layout still at work is cancelled first (a job whose view never went, as at Quit,
    // included): each ends after the step it is in, so the program's end waits for no layout.
    for (const auto& [thread, cancel] : threads)
        if (const std::shared_ptr<std::atomic_bool> flag = cancel.lock())
            flag->store(true);
    for (const auto& [thread, cancel] : threads) {
        if (thread) {
            thread->quit();
            thread->wait();
        }
    }
}

void DVReportLayoutJob::cancel() { work_->cancel->store(true); }

bool DVReportLayoutJob::wasCancelled() const { return finished_ && !work_->laidOut.load(); }

float DVReportLayoutJob::progress() const { return work_->progress.load(); }

DVReportLayoutJob::LaidOutText DVReportLayoutJob::takeText()
{
    if (!finished_ || !work_->laidOut.load() || !work_->text)
        return LaidOutText(nullptr, KeeperDeleter{});
    return LaidOutText(work_->text.release(), KeeperDeleter{work_->thread});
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
        QMetaObject::invokeMethod(this, &DVReportLayoutJob::workEnded, Qt::QueuedConnection);
        return;
    }
    QThread* windowThread = thread();
    std::shared_ptr<Work> work = work_;
    QThread* worker = QThread::create([work, windowThread] {
        QTextDocument* text = work->text.get();
        const auto cancelled = [&work] { return work->cancel->load(); };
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
        const bool keep = !cancelled();
        if (keep) {
            work->progress.store(1.0f);
            text->moveToThread(windowThread);
            work->laidOut.store(true);
        } else {
            work->text.reset();  // on the thread it lives on
        }
        // The fonts of a thread that laid the text out before are no longer used.
        if (work->retire)
            work->retire->quit();
        work->ended.store(true);
        // The text's fonts are this thread's: it waits, idle, until the text goes.
        if (keep) {
            QEventLoop idle;
            idle.exec();
        }
    });
    work_->thread = worker;
    {
        QMutexLocker lock(&threadsMutex);
        layoutThreads().removeIf([](const auto& entry) { return entry.first.isNull(); });
        layoutThreads().append({worker, work_->cancel});
    }
    static const bool waits = [] {
        qAddPostRoutine(&DVReportLayoutJob::waitForDroppedJobs);
        return true;
    }();
    Q_UNUSED(waits);
    work_->text->moveToThread(worker);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The worker only stores its progress and its end; this side reads them now and then.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!running_)
            return;
        if (work_->ended.load()) {
            poll->stop();
            workEnded();
            return;
        }
        emit progressChanged(progress());
    });
    poll->start(50);
    worker->start();
}

void DVReportLayoutJob::workEnded()
{
    running_ = false;
    finished_ = true;
    emit progressChanged(progress());
    emit finished();
}
