#pragma once
// The others at work beside the person the crash finder plays, each called in by a step of the
// walk:
//   - "another program" writing the document's working database through SQLite: it deletes,
//     adds and changes rows above, among and below the rows the grid shows, or renames a column
//     (and later back);
//   - "a second copy" of the program: a process of its own that opens the document's package
//     and saves it with the program's own save, or that holds the package's save lock a while;
//   - "failing reads": the disk refuses the program's reads of its databases for some steps
//     (the reads of SQLite's own file system fail as a failing disk's do, under the program's
//     file system layer);
//   - "a background script": one of the walk document's scripts runs in the script host,
//     writing rows of its own, and one of them closes its document when done.
// What they change in the working database they tell the ledger, so that its checks of the
// person's edits leave it out.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <random>

class KTCrashLedger;
class MyDocument;
class QProcess;

class KTCrashActors : public QObject {
    Q_OBJECT
public:
    // The finder's own reads of the databases (the ledger's) never fail: while one of these is
    // alive on a thread, that thread's reads go to the disk as they are.
    class OwnReads {
    public:
        OwnReads();
        ~OwnReads();
        OwnReads(const OwnReads&) = delete;
        OwnReads& operator=(const OwnReads&) = delete;
    };
    // Puts the failing disk under SQLite's own file system: before any database is opened.
    static void installFailingDisk();

    struct Call {
        QString text;
        std::function<void()> act;
    };

    // finder: the program to start as a second copy (this program, with --second-copy).
    KTCrashActors(KTCrashLedger* ledger, const QString& finder, QObject* parent = nullptr);
    ~KTCrashActors() override;

    // The actors' names, as the walk counts them.
    static const QStringList& names();
    // Whether the document holds the background scripts (a copy of the walk's sample does; a
    // new document does not).
    static bool holdsBackgroundScripts(MyDocument* doc);
    // A step that calls the actor in on the document (the one in front), or none when it has
    // nothing to act on now.
    std::optional<Call> call(const QString& actor, MyDocument* doc, std::mt19937_64& rng);
    // Each turn of the walk: failing reads end after their steps, a renamed column is named back
    // after its steps, ended second copies are looked at.
    void turn(int step);
    bool readsFail() const;
    // A second copy that crashed or stopped at a sanitizer's report: its words ("" while none).
    QString childFault() const { return childFault_; }

    // The second copy's own run: `what` is "save" (open the package, change a row, save it with
    // the program's save) or "lock" (hold the package's save lock for holdMs). Exit status 0 when
    // it did what it could (a save refused with words is no fault of it).
    static int runSecondCopy(const QString& what, const QString& package, int holdMs);

private:
    std::optional<Call> outsideWrite(MyDocument* doc, std::mt19937_64& rng);
    std::optional<Call> secondCopy(MyDocument* doc, std::mt19937_64& rng);
    std::optional<Call> failingReads(std::mt19937_64& rng);
    std::optional<Call> backgroundScript(MyDocument* doc, std::mt19937_64& rng);
    void nameBack();

    KTCrashLedger* ledger_;
    QString finder_;
    int failUntilStep_ = 0;
    int failUntilTurn_ = 0;
    int step_ = 0;
    int turns_ = 0;
    int written_ = 0;
    // A column another program renamed, named back at a later step.
    QString renamedDatabase_;
    QString renamedTable_;
    QString renamedFrom_;
    QString renamedTo_;
    int renameBackAt_ = 0;
    QList<QPointer<QProcess>> copies_;
    QString childFault_;
};
