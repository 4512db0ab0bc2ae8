#pragma once
// Lays a finished report text (an evaluated preview, a report to print) out into pages off the
// window's thread, for the page view that shows and prints it (DVReportTextView): Qt lays a
// table out as a whole, and a report table of 100,000 rows takes it a minute. The window keeps
// drawing and answering meanwhile, hears of the progress, and may cancel.
//
// The text is the job's alone from construction on; once finished() has come and the job ran
// through, takeText() hands it back on the window's thread, laid out with the page setup given
// (DVReportTextView's page geometry), with where the text of each page starts.
//
// A cancel stops the layout between two of its steps; Qt lays a table out in one step, which a
// cancel does not interrupt. The window never waits for that step: a job dropped while its thread
// still runs leaves the thread to end on its own (the text goes with it), and the program waits
// for such threads only when it ends.

#include "reports/print/DVReportPageSetup.h"

#include <QList>
#include <QObject>
#include <QTextFrame>
#include <memory>

class QTextDocument;
class QThread;

class DVReportLayoutJob : public QObject {
    Q_OBJECT
public:
    // Qt's fonts belong to the thread that made them (FreeType's faces): the thread that laid a
    // text out stays, idle, until the text goes, which the text's deleter tells it.
    struct KeeperDeleter {
        QThread* keeper = nullptr;
        void operator()(QTextDocument* text) const;
    };
    using LaidOutText = std::unique_ptr<QTextDocument, KeeperDeleter>;

    // `retire`: threads that laid the text out before (its fonts are theirs until it is laid out
    // again); they are let go once this job has laid it out or dropped it.
    DVReportLayoutJob(std::unique_ptr<QTextDocument> text, const DVReportPageSetup& setup, QObject* parent = nullptr,
                      QThread* retire = nullptr);
    // A job still running is cancelled and left to end on its own.
    ~DVReportLayoutJob() override;

    void start();
    void cancel();
    bool isRunning() const { return running_; }
    bool isFinished() const { return finished_; }
    // True when the job ended before the text was laid out (cancelled).
    bool wasCancelled() const;
    float progress() const;
    DVReportPageSetup pageSetup() const { return setup_; }

    // After finished(), when not cancelled: the laid-out text (handed over once), its number of
    // pages and, for each page, the first part of the text that reaches onto it.
    LaidOutText takeText();
    int pageCount() const;
    QList<QTextFrame::iterator> pageStarts() const;

    // Lets every layout thread go and waits for it (when the program ends; tests).
    static void waitForDroppedJobs();

signals:
    void progressChanged(float progress);
    void finished();

private:
    struct Work;
    void workEnded();

    std::shared_ptr<Work> work_;
    DVReportPageSetup setup_;
    bool running_ = false;
    bool finished_ = false;
};
