#pragma once
// One evaluation of report text off the window's thread, for a window that shows it (the report
// editor's preview): the window keeps drawing and answering while the formulas run, hears of
// the progress, and may cancel.
//
// The worker reads the document through a connection of its own to the document's database
// file (which sees what the document's connection has committed) and through a copy of the
// document's table designs, saved queries and relationship lines taken when the job starts;
// the document's own connection and lists are never touched off the window's thread. A cancel,
// and the evaluation's time limit, also stop an SQL statement running on that connection.
//
// A database without a file of its own (in memory) is evaluated on the calling thread at
// start() instead.

#include "core/data/KTTableGate.h"
#include "reports/language/DVReportParser.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class DVReportSnapshot;
class KTDatabase;
class QTextDocument;
class QThread;

class DVReportEvaluationJob : public QObject {
    Q_OBJECT
public:
    // Copies the text now; evaluates it over contentTable when started.
    DVReportEvaluationJob(const QTextDocument& text, const QString& contentTable, KTDatabase* database,
                          QObject* parent = nullptr);
    // A job still running is cancelled and waited for (a cancel ends it promptly).
    ~DVReportEvaluationJob() override;

    void start();
    // Asks the evaluation to stop before its next formula; finished() follows.
    void cancel();
    bool isRunning() const { return running_; }
    bool isFinished() const { return finished_; }
    float progress() const { return progress_.load(); }

    // After finished(): the evaluated text (handed over once), why the evaluation stopped
    // early if it did, and what the user is told about that.
    std::unique_ptr<QTextDocument> takeOutput();
    DVReportParser::Interruption interruption() const { return interruption_; }
    QString message() const { return message_; }
    // Data the evaluation could not read (DVReportParser::readFailure), also when its database
    // could not be opened; empty when every read succeeded.
    QString readFailure() const { return readFailure_; }
    // A statement of the evaluation that the login's rights refused (its formulas then show
    // less than the report holds); nothing when none was.
    std::optional<KTTableGate::Refusal> refusal() const { return refusal_; }

signals:
    void progressChanged(float progress);
    void finished();

private:
    void evaluate(KTDatabase* database);
    void threadEnded();

    std::unique_ptr<QTextDocument> source_;
    QString contentTable_;
    QString databasePath_;
    KTDatabase* database_ = nullptr;
    std::unique_ptr<DVReportSnapshot> snapshot_;
    QThread* thread_ = nullptr;
    std::atomic_bool cancel_{false};
    std::atomic<float> progress_{0.0f};
    std::atomic<int> reportedPercent_{-1};
    bool running_ = false;
    bool finished_ = false;
    std::unique_ptr<QTextDocument> output_;
    DVReportParser::Interruption interruption_ = DVReportParser::Interruption::None;
    QString message_;
    QString readFailure_;
    std::optional<KTTableGate::Refusal> refusal_;
};
