#pragma once
// Reads formatted text that comes from outside the running program (a stored report, a paste) into
// a text document on a thread of its own, so that the window's thread never waits for Qt's HTML
// reader and style sheets, whatever shape the text takes. The window goes on answering meanwhile
// and hears of the end (finished()); then it takes the document, which has moved to its thread.
//
// The bounds of KTSealedTextDocument keep what Qt spends on a text to about a second; the deadline
// is what keeps the window answering whatever the input: a read still going after it is given
// up (timedOut()), and the caller shows the text's plain characters instead. A job dropped or
// given up leaves its thread to end on its own: the thread owns what it reads (shared with the
// job while the job lives), never frees anything the window holds, and is waited for only when
// the program ends.
//
// A document read on a thread is not laid out there: its first layout is the window's, as for any
// document that a view shows.

#include <QFont>
#include <QObject>
#include <functional>
#include <memory>

class KTSealedTextDocument;
class QTextDocument;

class KTTextReadJob : public QObject {
    Q_OBJECT
public:
    // Fills the document on the reading thread (the document is that thread's while it reads);
    // answers false when the text was past the bounds of what is handed to Qt (the document then
    // holds what the reading put in, which nobody takes).
    using Read = std::function<bool(QTextDocument* document)>;

    KTTextReadJob(Read read, const QFont& defaultFont, QObject* parent = nullptr);
    // A read still going is given up: its thread ends on its own.
    ~KTTextReadJob() override;

    void start();
    bool isRunning() const { return running_; }
    bool isFinished() const { return finished_; }
    // After finished(): whether the text was read within the bounds and the deadline.
    bool wasRead() const;
    // After finished(): whether the read was given up at the deadline.
    bool timedOut() const { return timedOut_; }
    // After finished(), when read: the document (handed over once), on the window's thread.
    std::unique_ptr<KTSealedTextDocument> takeDocument();

    // How long a read may take before it is given up, in milliseconds (3 seconds by default).
    static int deadline();
    static void setDeadline(int milliseconds);
    // Waits for every reading thread still at work (when the program ends; tests).
    static void waitForReaders();
    // The reading threads still at work (tests).
    static int readersRunning();
    // Called on the reading thread before each read (tests: to hold the read until the window
    // has been used meanwhile).
    static void setReadHook(std::function<void()> hook);

signals:
    void finished();

private:
    struct Work;
    void workEnded(bool timedOut);

    std::shared_ptr<Work> work_;
    bool running_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
};
