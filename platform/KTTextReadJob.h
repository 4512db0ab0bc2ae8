#pragma once
// Reads formatted text that comes from outside the running program (a stored report, a paste, a
// template's restyling) so that the window's thread never waits for Qt's HTML reader, style
// sheets or layout, whatever shape the text takes.
//
// The text is first tried in KTTextReader, a process of its own beside the program (one for each
// text, at most two at once, the others waiting their turn): it reads the text as the program
// would and lays it out at the geometry it will be shown with, measuring both. The process can be
// ended at any time: past the deadline (3 seconds by default), past its memory bound (its resident
// memory is watched; outside the sanitizer build its address space is bounded too), or when the
// job goes, it is killed at once, so that nothing burns a core for a text given up. Only a text
// that was read and laid out there within the editing budget is read again here, on a thread
// (work measured to end quickly), and handed over to be laid out on the window's thread and
// edited; a paged text that took longer comes back as its pages drawn by the reader, to be shown
// read-only. The outcome (outcome()) says which.
//
// The program never waits for a reader when it ends: a reader process dies with it, and the
// threads run only reads measured to be short.

#include "platform/KTTextReaderWire.h"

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
    // holds what the reading put in, which nobody takes). Run only for a text the reader process
    // found cheap.
    using Read = std::function<bool(QTextDocument* document)>;
    using Geometry = KTTextReaderWire::Geometry;

    // The text tried by the reader process: HTML, or plain characters.
    struct Text {
        QString characters;
        bool plain = false;
    };

    enum class Outcome {
        Running,
        // Read within the bounds and the budget: the document (takeDocument()) is offered for editing.
        Editable,
        // Read and laid out before the deadline, but past the budget: shown read-only from the
        // reader's pages (takePages(); none when it has more than the most drawn, or is not
        // paged). Its document is read here too when its read alone was short (wasRead()), to be
        // evaluated or stored, never laid out on the window's thread.
        Costly,
        // Taller than a layout holds (KTSealedTextDocument::maxLayoutHeight).
        TooTall,
        // Past the bounds of the sealed reader.
        PastBounds,
        // Not read and laid out by the deadline.
        TimedOut,
        // The reader could not be started, crashed, went past its memory or answered nonsense.
        Failed,
    };

    KTTextReadJob(Text text, const Geometry& geometry, Read read, QObject* parent = nullptr);
    // A read still going is given up: its reader process is killed, its thread ends on its own.
    ~KTTextReadJob() override;

    void start();
    bool isRunning() const { return outcome_ == Outcome::Running && started_; }
    bool isFinished() const { return outcome_ != Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    // After finished(): whether the text was read here (Editable, or Costly with a short read).
    bool wasRead() const;
    // After finished(): whether the read was given up at the deadline.
    bool timedOut() const { return outcome_ == Outcome::TimedOut; }
    // After finished(), when read: the document (handed over once), on the window's thread.
    std::unique_ptr<KTSealedTextDocument> takeDocument();
    // After finished(): the reader's measures (none when it gave no answer).
    const KTTextReaderWire::Answer& answer() const { return answer_; }
    // After finished() as Costly: each page as the reader drew it (PNG), handed over once.
    QList<QByteArray> takePages() { return std::exchange(answer_.pictures, {}); }

    // How long a read may take before it is given up, in milliseconds (3 seconds by default).
    static int deadline();
    static void setDeadline(int milliseconds);
    // The most milliseconds of read and layout in the reader for a text offered for editing.
    static int editingBudget();
    static void setEditingBudget(int milliseconds);
    // The most resident memory of a reader process, in bytes (1 GB by default).
    static qint64 memoryLimit();
    static void setMemoryLimit(qint64 bytes);
    // The reader program (KTTextReader beside the application unless set: tests).
    static QString readerProgram();
    static void setReaderProgram(const QString& path);
    // Waits for every reading thread still at work (when the program ends; tests): they run only
    // reads measured to be short.
    static void waitForReaders();
    // The reading threads, and the reader processes, still at work (tests).
    static int readersRunning();
    static int readerProcessesRunning();
    // Called on the reading thread before each read (tests: to hold the read until the window
    // has been used meanwhile).
    static void setReadHook(std::function<void()> hook);

signals:
    void finished();

private:
    struct Work;
    struct Trial;
    friend struct Trial;
    void launch();
    void tried(std::optional<KTTextReaderWire::Answer> answer, Outcome failure);
    void readHere();
    void workEnded(Outcome outcome);

    Text text_;
    Geometry geometry_;
    Read read_;
    std::shared_ptr<Work> work_;
    std::unique_ptr<Trial> trial_;
    KTTextReaderWire::Answer answer_;
    Outcome outcome_ = Outcome::Running;
    bool costly_ = false;
    bool started_ = false;
};
