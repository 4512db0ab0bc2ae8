/*
 * Runs one DVReportParser over a private copy of the report text, on a worker thread or, for a
 * database without a file, inside start() itself. Both routes go through evaluate(), which leaves
 * its results in plain members without a lock, so they are to be read only after finished(). The
 * cancel flag and the progress values are atomic because they cross threads during the run. Both
 * routes end in threadEnded() on the job's own thread, which drops the snapshot and emits
 * finished(). A job runs once: start() does nothing on a running or finished one.
 */
#include "reports/language/DVReportEvaluationJob.h"

#include "core/data/KTDatabase.h"
#include "platform/KTSealedTextDocument.h"
#include "reports/language/DVReportSnapshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTextDocument>
#include <QThread>

#include <sqlite3.h>

namespace {

// What the worker's connection asks between the steps of a statement.
struct StatementStop {
    const std::atomic_bool* cancel;
    QDeadlineTimer deadline;
};

// SQLite ends the running statement with an interrupt error when this returns non-zero, and goes
// on with it at zero.
int stopStatement(void* context)
{
    const auto* stop = static_cast<const StatementStop*>(context);
    return stop->cancel->load() || stop->deadline.hasExpired() ? 1 : 0;
}

}  // namespace

DVReportEvaluationJob::DVReportEvaluationJob(const QTextDocument& text, const QString& contentTable, KTDatabase* database,
                                             QObject* parent)
    : QObject(parent)
    , source_(KTSealedTextDocument::copyOf(text))
    , contentTable_(contentTable)
    , database_(database)
{
    // The unique_ptr must be the one owner: a Qt parent would delete the document as well.
    source_->setParent(nullptr);
    const QString path = database ? database->path() : QString();
    if (!path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo(path).isFile())
        databasePath_ = QFileInfo(path).absoluteFilePath();
}

DVReportEvaluationJob::~DVReportEvaluationJob()
{
    if (thread_) {
        // The worker uses this object's members, so it has to end before they are destroyed.
        cancel();
        thread_->wait();
        delete thread_;
    }
}

void DVReportEvaluationJob::cancel() { cancel_.store(true); }

std::unique_ptr<QTextDocument> DVReportEvaluationJob::takeOutput() { return std::move(output_); }

void DVReportEvaluationJob::evaluate(KTDatabase* database)
{
    DVReportParser parser(*source_, contentTable_, database);
    parser.setCancelCheck([this] { return cancel_.load(); });
    parser.setProgressHandler([this](float p) {
        progress_.store(p);
        // Only a change of the whole percentage is posted: 0.421 and 0.428 both give 42, so the
        // second sends nothing.
        const int percent = int(p * 100);
        if (reportedPercent_.exchange(percent) != percent)
            QMetaObject::invokeMethod(this, [this] { emit progressChanged(progress_.load()); }, Qt::QueuedConnection);
    });
    // The gate notes a refusal on the thread whose statement it refused: this one.
    KTTableGate::clearLastRefusal();
    parser.parse();
    refusal_ = KTTableGate::lastRefusal();
    output_ = parser.takeOutput();
    interruption_ = parser.interruption();
    message_ = parser.message();
    readFailure_ = parser.readFailure();
}

void DVReportEvaluationJob::start()
{
    if (running_ || finished_)
        return;
    running_ = true;
    if (databasePath_.isEmpty()) {
        evaluate(database_);
        // Queued, so that finished() comes after start() has returned, as it does with a worker.
        QMetaObject::invokeMethod(this, &DVReportEvaluationJob::threadEnded, Qt::QueuedConnection);
        return;
    }
    snapshot_ = std::make_unique<DVReportSnapshot>(database_);
    QThread* windowThread = thread();
    thread_ = QThread::create([this, windowThread] {
        KTDatabase database(databasePath_);
        database.setDocument(snapshot_.get());
        snapshot_->setDatabase(&database);
        if (database.open()) {
            // A cancel or the time limit also ends a statement that is running.
            StatementStop stop{&cancel_, QDeadlineTimer(DVReportParser::timeLimit())};
            sqlite3_progress_handler(database.handle(), 1000, &stopStatement, &stop);
            evaluate(&database);
            // The handler holds the address of stop, which lives in this block, so it is taken off
            // before the block ends.
            sqlite3_progress_handler(database.handle(), 0, nullptr, nullptr);
        } else {
            output_ = KTSealedTextDocument::copyOf(*source_);
            output_->setParent(nullptr);
            message_ = QStringLiteral("The report’s data could not be read: %1").arg(database.lastFailureText());
            readFailure_ = message_;
        }
        snapshot_->setDatabase(nullptr);
        database.close();
        // Qt lets an object be pushed to another thread only from the thread it lives in, so the
        // worker hands the output over itself.
        if (output_)
            output_->moveToThread(windowThread);
    });
    connect(thread_, &QThread::finished, this, &DVReportEvaluationJob::threadEnded);
    thread_->start();
}

void DVReportEvaluationJob::threadEnded()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    snapshot_.reset();
    running_ = false;
    finished_ = true;
    emit finished();
}
