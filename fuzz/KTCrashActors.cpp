/*
 * Disturbs an open document from outside: rows and columns written through a separate SQLite
 * connection, a second process on the same package, reads that fail with EIO, and scripts run in
 * its window. The method call() makes the random choices while it builds a Call, and nothing
 * happens until the caller runs its act. A rename, failing reads and child processes outlast that
 * step; turn() ends or collects them, so it has to be called as the walk goes on. The read failure
 * is process-wide state in gFailing, which the hooks under SQLite consult, while tOwnReads exempts
 * single threads.
 */
#include "fuzz/KTCrashActors.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "fuzz/KTCrashDocument.h"
#include "fuzz/KTCrashLedger.h"
#include "platform/KTFileStamp.h"
#include "platform/KTSaveLock.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <sqlite3.h>
#include <sys/types.h>

namespace {

// ---- The failing disk ------------------------------------------------------------------------------

std::atomic<bool> gFailing{false};
// A count and not a flag, so that nested OwnReads work: the inner one's end must not expose the
// outer one's reads. Being per thread, it leaves reads on other threads failing.
thread_local int tOwnReads = 0;
// The real calls, which the hooks pass on to. A non-null gPread also marks the hooks as installed.
sqlite3_syscall_ptr gPread = nullptr;
sqlite3_syscall_ptr gPread64 = nullptr;
using Pread = ssize_t (*)(int, void*, size_t, off_t);

// Sets errno as well as answering, because a failed pread is -1 together with errno. The hooks
// must therefore return -1 right after a true answer.
bool failsNow()
{
    if (!gFailing.load() || tOwnReads > 0)
        return false;
    errno = EIO;
    return true;
}

// An index from 0 to n - 1. For n of 1 or less it gives 0 without drawing, since a range of 0 to
// -1 is not allowed; a caller with an empty list gets 0 too and must not index with it.
int pick(std::mt19937_64& rng, int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }

// Makes an SQL identifier of a name by doubling the quotes in it: a"b becomes "a""b". Values are
// bound instead, but table and column names cannot be.
QString quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Another program's connection to a database file: it waits a moment for the program's locks,
// never long (it runs on the window's thread of the walk, where a long wait would be a stall of
// the finder's own making).
class OtherProgram {
public:
    explicit OtherProgram(const QString& path)
    {
        // Opening may read the file on this thread, and the simulated disk failure is meant for
        // the program's reads, not for this connection's. It covers the constructor alone, so
        // run() and exists() take their own.
        const KTCrashActors::OwnReads own;
        // Without SQLITE_OPEN_CREATE a missing file is an error here and not a new, empty
        // database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite hands out a handle even when opening fails. Its message belongs to that
            // handle, so it is copied before the close, and db_ is nulled so that ok() is false
            // and the destructor closes nothing.
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // In milliseconds. A lock held longer makes the statement fail as busy, which run()
        // reports as false.
        sqlite3_busy_timeout(db_, 200);
    }
    ~OtherProgram() { sqlite3_close(db_); }
    bool ok() const { return db_ != nullptr; }
    QString error() const { return error_; }
    // Runs one statement with its values; false (with the error) when it failed.
    bool run(const QString& sql, const QVariantList& values = {})
    {
        const KTCrashActors::OwnReads own;
        sqlite3_stmt* stmt = nullptr;
        // A failed prepare leaves stmt null, so there is nothing to finalize on this way out.
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        // SQLite counts parameters from 1, the list from 0. Whatever is neither a string nor a
        // double is bound as a 64-bit integer, which suits the row ids passed here.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone before
                // the statement is stepped.
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            } else {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            }
        }
        // One step carries a writing statement through. Finalizing repeats the error of a failed
        // step, so the message read afterwards still belongs to it.
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        return true;
    }
    // Meaningful just after a successful INSERT on this same connection.
    qint64 lastId() const { return sqlite3_last_insert_rowid(db_); }
    // A query that cannot be prepared counts as "taken": the caller then lets SQLite choose the id
    // and does not force one.
    bool exists(qint64 id, const QString& table)
    {
        const KTCrashActors::OwnReads own;
        sqlite3_stmt* stmt = nullptr;
        const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(quoted(table));
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return true;
        sqlite3_bind_int64(stmt, 1, id);
        const bool found = sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        return found;
    }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

// The grid of the document's selected tab, if it shows one.
DVTableEditView* shownGrid(MyDocument* doc)
{
    // Null at each link that is missing or of another kind, so callers need to test the result
    // alone.
    KTTabViewItem* item = doc && doc->tabView() ? doc->tabView()->selectedTabViewItem() : nullptr;
    auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
    auto* container = view ? qobject_cast<DVTableEditContainer*>(view->controller()) : nullptr;
    return container ? container->activeEditor() : nullptr;
}

}  // namespace

KTCrashActors::OwnReads::OwnReads() { ++tOwnReads; }
KTCrashActors::OwnReads::~OwnReads() { --tOwnReads; }

void KTCrashActors::installFailingDisk()
{
    sqlite3_vfs* system = sqlite3_vfs_find("unix");
    // Replaceable system calls came with version 3 of the VFS structure. The test of gPread makes
    // a second call do nothing; otherwise the hook would be fetched as the real call and would
    // call itself without end.
    if (!system || system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall || gPread)
        return;
    // Fetched before anything is replaced, because the hooks reach the disk through these
    // pointers. A call this SQLite does not offer stays null and is not hooked.
    gPread = system->xGetSystemCall(system, "pread");
    gPread64 = system->xGetSystemCall(system, "pread64");
    if (gPread)
        system->xSetSystemCall(system, "pread", reinterpret_cast<sqlite3_syscall_ptr>(+[](int fd, void* b, size_t n, off_t at) {
                                   return failsNow() ? ssize_t(-1) : reinterpret_cast<Pread>(gPread)(fd, b, n, at);
                               }));
    if (gPread64)
        system->xSetSystemCall(system, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(+[](int fd, void* b, size_t n, off_t at) {
                                   return failsNow() ? ssize_t(-1) : reinterpret_cast<Pread>(gPread64)(fd, b, n, at);
                               }));
}

// The ledger is borrowed: it is not deleted here, and it has to outlive this object and the Calls
// that captured it.
KTCrashActors::KTCrashActors(KTCrashLedger* ledger, const QString& finder, QObject* parent)
    : QObject(parent)
    , ledger_(ledger)
    , finder_(finder)
{
}

KTCrashActors::~KTCrashActors()
{
    // The flag belongs to the process and not to this object, so reads would go on failing after
    // it is gone.
    gFailing = false;
    for (const QPointer<QProcess>& p : copies_)
        if (p) {
            // Killed and then given up to two seconds each to end. The QProcess objects are
            // children of this one and are deleted by QObject afterwards.
            p->kill();
            p->waitForFinished(2000);
        }
}

const QStringList& KTCrashActors::names()
{
    // The order counts: call() tells the actors apart by their place in this list.
    static const QStringList all = {QStringLiteral("another program"), QStringLiteral("a second copy"),
                                    QStringLiteral("failing reads"), QStringLiteral("a background script")};
    return all;
}

bool KTCrashActors::readsFail() const { return gFailing.load(); }

// Draws from rng happen here and in the builders below, none in an act, so the text of a Call can
// name the very record or duration the act will use. An unknown name gives no Call.
std::optional<KTCrashActors::Call> KTCrashActors::call(const QString& actor, MyDocument* doc, std::mt19937_64& rng)
{
    if (actor == names().at(0))
        return outsideWrite(doc, rng);
    if (actor == names().at(1))
        return secondCopy(doc, rng);
    if (actor == names().at(2))
        return failingReads(rng);
    if (actor == names().at(3))
        return backgroundScript(doc, rng);
    return std::nullopt;
}

void KTCrashActors::turn(int step)
{
    // The acts reckon their deadlines from step_ and turns_, so both are brought up to date before
    // the deadlines are looked at.
    step_ = step;
    ++turns_;
    // The disk fails for some steps, and for no more turns than so many: a check that waits for
    // it takes turns, not steps.
    if (gFailing && (step >= failUntilStep_ || turns_ >= failUntilTurn_)) {
        // The flag and the ledger's own note of it change together, here as in failingReads().
        gFailing = false;
        ledger_->setReadsFail(false);
        std::fprintf(stderr, "crash finder: the disk reads again\n");
    }
    // A non-empty renamedTo_ means that a rename is outstanding; nameBack() empties it once the
    // matter is closed.
    if (!renamedTo_.isEmpty() && step >= renameBackAt_)
        nameBack();
    // Entries are nulled within the loop and removed after it, since removing them here would
    // upset the iteration. The last line also drops processes that were deleted elsewhere.
    for (QPointer<QProcess>& p : copies_) {
        if (!p || p->state() != QProcess::NotRunning)
            continue;
        // (A program file that could not be started, as while it is being built anew, is no
        // fault of the program's.)
        if (p->error() == QProcess::FailedToStart)
            std::fprintf(stderr, "crash finder: the second copy of the program could not be started: %s\n",
                         qPrintable(p->errorString()));
        else if (p->exitStatus() == QProcess::CrashExit || p->exitCode() != 0)
            childFault_ = QStringLiteral("the second copy of the program (%1) ended with %2 %3")
                              .arg(p->arguments().join(QLatin1Char(' ')),
                                   p->exitStatus() == QProcess::CrashExit ? QStringLiteral("a crash, signal") : QStringLiteral("status"))
                              .arg(p->exitCode());
        p->deleteLater();
        p = nullptr;
    }
    copies_.removeAll(nullptr);
}

// Tries again while the file opens and still exists but refuses the change. A database that cannot
// be opened, or whose file is gone, ends the pending rename and is not tried for ever.
void KTCrashActors::nameBack()
{
    OtherProgram other(renamedDatabase_);
    if (other.ok() && !other.run(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                                     .arg(quoted(renamedTable_), quoted(renamedTo_), quoted(renamedFrom_)))
        && QFileInfo::exists(renamedDatabase_)) {
        renameBackAt_ = step_ + 1;  // busy: at the next step
        return;
    }
    std::fprintf(stderr, "crash finder: another program named the column “%s” of “%s” back\n", qPrintable(renamedFrom_),
                 qPrintable(renamedTable_));
    // The ledger was told "from, to" at the rename; the same name twice says that the column goes
    // by its first name again.
    ledger_->noteRenamedColumn(renamedTable_, renamedFrom_, renamedFrom_);
    renamedTo_.clear();
}

std::optional<KTCrashActors::Call> KTCrashActors::outsideWrite(MyDocument* doc, std::mt19937_64& rng)
{
    if (!doc || !doc->database() || doc->isClosed())
        return std::nullopt;
    const QString path = doc->database()->path();
    // The rows of the grid in front: above, among and below those shown.
    DVTableEditView* grid = shownGrid(doc);
    // With no grid in front, shown stays empty and above and below stay -1. Deleting and changing
    // then find no row, and what is left is adding rows or renaming a column.
    QString table = grid ? grid->tableName() : QString::fromLatin1(KTCrashDocument::kBusyTable);
    if (!DBDatabase::isValidIdentifier(table))
        return std::nullopt;
    QList<qint64> shown;
    // Row ids, where -1 stands for "no such row".
    qint64 above = -1, below = -1;
    if (grid && grid->tableView()) {
        DVTableDataTableView* view = grid->tableView();
        const int first = view->rowAt(0);
        // No row at the bottom pixel means that the rows end higher up: with 5 rows in a view that
        // has room for 20, last becomes 4. An empty grid gives -1, and the loop below does not
        // run.
        int last = view->rowAt(view->viewport()->height() - 1);
        if (last < 0)
            last = grid->rowCount() - 1;
        for (int row = std::max(first, 0); row <= last && row >= 0; ++row)
            if (const qint64 id = grid->rowidAt(row); id >= 0)
                shown << id;
        // One of the rows 0 to first - 1, however far above the view it lies.
        if (first > 0)
            above = grid->rowidAt(pick(rng, first));
        // One of the next 20 rows at most. With last 29 and 35 rows, min(20, 5) leaves the rows 30
        // to 34.
        if (last >= 0 && last + 1 < grid->rowCount())
            below = grid->rowidAt(last + 1 + pick(rng, std::min(20, grid->rowCount() - last - 1)));
    }
    // The columns as the file names them now (another program may have renamed one).
    const QStringList columns = KTCrashLedger::read(path, table).columns;
    QStringList texts;
    for (const QString& c : columns)
        if (c != QLatin1String("id") && doc->database()->typeForTable(table, c) == QLatin1String("Text"))
            texts << c;
    // One draw from 0 to 99 decides: below 45 deletes, 45 to 69 adds, 70 to 91 changes, and 92 to
    // 99 renames.
    const int roll = pick(rng, 100);
    // A copy of the pointer lets the acts of the first three kinds do without capturing this.
    KTCrashLedger* ledger = ledger_;
    // Goes into the texts written, so that those of one Call differ from another's. It counts
    // deletions and draws that come to nothing too, hence gaps.
    const int n = ++written_;
    const auto done = [](const QString& what, OtherProgram& other, bool ok) {
        std::fprintf(stderr, "crash finder: another program %s%s\n", qPrintable(what),
                     ok ? "" : qPrintable(QStringLiteral(": refused (%1)").arg(other.error())));
    };
    if (roll < 45) {
        // Deletes a row above, among or below those shown.
        const int where = pick(rng, 3);
        // A side without rows falls back to a row shown: at the top of the grid above is -1, so
        // where == 0 picks among the shown. With none shown either, the id is -1 and there is no
        // Call.
        const qint64 id = where == 0 && above >= 0 ? above
            : where == 2 && below >= 0             ? below
            : !shown.isEmpty()                     ? shown.at(pick(rng, int(shown.size())))
                                                   : -1;
        if (id < 0)
            return std::nullopt;
        const QString place = where == 0 && above >= 0 ? QStringLiteral("above") : where == 2 && below >= 0 ? QStringLiteral("below")
                                                                                                        : QStringLiteral("among");
        return Call{QStringLiteral("another program deletes record %1 of “%2” (%3 the rows shown)").arg(id).arg(table, place),
                    [path, table, id, ledger, done] {
                        OtherProgram other(path);
                        const bool ok = other.ok() && other.run(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted(table)), {id});
                        // The ledger hears of a change once it is in the file. A refused one must
                        // not be noted, or the ledger would leave out a row that nobody else
                        // touched.
                        if (ok)
                            ledger->noteOutsideChange(table, {id}, {}, {});
                        done(QStringLiteral("deleted record %1 of “%2”").arg(id).arg(table), other, ok);
                    }};
    }
    if (roll < 70) {
        // Adds rows: at the end, or (under an id that is free) above the rows shown.
        const int count = 1 + pick(rng, 3);
        // Half the time the ids run downwards from just under the first one shown: 41, 40, 39 for
        // three rows below 42. If the first shown is 1, wanted is 0 and the rows go to the end.
        const qint64 wanted = !shown.isEmpty() && pick(rng, 2) == 0 ? shown.first() - 1 : -1;
        // Unlike at(), value() gives an empty string for an empty list, and the act then inserts
        // without a text.
        const QString column = texts.value(pick(rng, int(texts.size())));
        return Call{QStringLiteral("another program adds %1 record%2 to “%3”%4").arg(count).arg(count > 1 ? "s" : "").arg(table, wanted > 0 ? QStringLiteral(" above the rows shown") : QString()),
                    [path, table, count, wanted, column, n, ledger, done] {
                        OtherProgram other(path);
                        QSet<qint64> added;
                        bool ok = other.ok();
                        // Each INSERT commits by itself, so a failure ends the loop but leaves the
                        // earlier rows in the file.
                        for (int i = 0; ok && i < count; ++i) {
                            const qint64 id = wanted - i;
                            // Decided row by row: wanted 1 with three rows gives 1, 0 and -1, so
                            // just the first can use its id. The others, and ids already taken,
                            // are left to SQLite.
                            const bool explicitId = wanted > 0 && id > 0 && !other.exists(id, table);
                            const QString text = QStringLiteral("outside %1.%2").arg(n).arg(i);
                            if (explicitId)
                                ok = column.isEmpty() ? other.run(QStringLiteral("INSERT INTO %1 (id) VALUES (?)").arg(quoted(table)), {id})
                                                      : other.run(QStringLiteral("INSERT INTO %1 (id, %2) VALUES (?, ?)").arg(quoted(table), quoted(column)), {id, text});
                            else
                                ok = column.isEmpty() ? other.run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table)))
                                                      : other.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(quoted(table), quoted(column)), {text});
                            if (ok)
                                added.insert(other.lastId());
                        }
                        // Asks for added rows and not for ok, because rows that went in before a
                        // failure are in the file and must be noted.
                        if (!added.isEmpty())
                            ledger->noteOutsideChange(table, {}, added, {});
                        done(QStringLiteral("added %1 record(s) to “%2”").arg(added.size()).arg(table), other, ok);
                    }};
    }
    if (roll < 92) {
        // Changes a text of a row shown (or one above or below).
        if (texts.isEmpty())
            return std::nullopt;
        // Two draws in three take a row shown. Otherwise it is the one above, or the one below if
        // there is none above; that may be -1 as well.
        const qint64 id = !shown.isEmpty() && pick(rng, 3) != 0 ? shown.at(pick(rng, int(shown.size()))) : above >= 0 ? above : below;
        if (id < 0)
            return std::nullopt;
        const QString column = texts.at(pick(rng, int(texts.size())));
        return Call{QStringLiteral("another program changes “%1” of record %2 of “%3”").arg(column).arg(id).arg(table),
                    [path, table, id, column, n, ledger, done] {
                        OtherProgram other(path);
                        const bool ok = other.ok()
                            && other.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(quoted(table), quoted(column)),
                                         {QStringLiteral("outside %1").arg(n), id});
                        if (ok)
                            ledger->noteOutsideChange(table, {}, {}, {{id, column}});
                        done(QStringLiteral("changed “%1” of record %2").arg(column).arg(id), other, ok);
                    }};
    }
    // Renames a column of the table, for some steps.
    if (!renamedTo_.isEmpty() || columns.size() < 2)
        return std::nullopt;
    QStringList renamable = columns;
    renamable.removeAll(QStringLiteral("id"));
    // Not empty here: there were at least two columns, and at most the id was taken out.
    const QString from = renamable.at(pick(rng, int(renamable.size())));
    const QString to = from + QStringLiteral(" elsewhere");
    // From 5 to 44 steps.
    const int steps = 5 + pick(rng, 40);
    return Call{QStringLiteral("another program renames the column “%1” of “%2” for %3 steps").arg(from, table).arg(steps),
                [this, path, table, from, to, steps, done] {
                    // Tested again because the act runs later than the test above, and the members
                    // hold a single rename: a second would overwrite the names needed to undo the
                    // first.
                    if (!renamedTo_.isEmpty())
                        return;
                    OtherProgram other(path);
                    const bool ok = other.ok()
                        && other.run(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(quoted(table), quoted(from), quoted(to)));
                    done(QStringLiteral("renamed the column “%1” of “%2”").arg(from, table), other, ok);
                    if (!ok)
                        return;
                    ledger_->noteRenamedColumn(table, from, to);
                    renamedDatabase_ = path;
                    renamedTable_ = table;
                    renamedFrom_ = from;
                    renamedTo_ = to;
                    // Counted from the step at which the act runs: 12 steps from step 100 fall due
                    // in turn(112).
                    renameBackAt_ = step_ + steps;
                }};
}

std::optional<KTCrashActors::Call> KTCrashActors::secondCopy(MyDocument* doc, std::mt19937_64& rng)
{
    // Needs a package that is a directory on disk. At most two copies are kept at a time, and a
    // place is freed when turn() finds that one has ended.
    if (!doc || doc->filePath().isEmpty() || !QFileInfo(doc->filePath()).isDir() || copies_.size() >= 2)
        return std::nullopt;
    const QString package = doc->filePath();
    const bool save = pick(rng, 3) != 0;
    // From 500 to 5500 ms in whole seconds apart, so 1500 is told as 1.5 s. It is passed on for a
    // save too, where runSecondCopy() makes no use of it.
    const int hold = 500 + pick(rng, 6) * 1000;
    const QString text = save ? QStringLiteral("a second copy of the program opens “%1” and saves it").arg(QFileInfo(package).fileName())
                              : QStringLiteral("a second copy of the program holds the save lock of “%1” for %2 s")
                                    .arg(QFileInfo(package).fileName())
                                    .arg(hold / 1000.0);
    return Call{text, [this, package, save, hold] {
                    auto* process = new QProcess(this);
                    process->setProcessChannelMode(QProcess::ForwardedChannels);
                    // Returns without waiting for the process; that it failed to start or ended
                    // badly is found out in turn(). The second argument has to be a word
                    // runSecondCopy() knows.
                    process->start(finder_, {QStringLiteral("--second-copy"), save ? QStringLiteral("save") : QStringLiteral("lock"),
                                             package, QStringLiteral("--hold-ms"), QString::number(hold)});
                    copies_ << process;
                }};
}

std::optional<KTCrashActors::Call> KTCrashActors::failingReads(std::mt19937_64& rng)
{
    if (gFailing)
        return std::nullopt;
    const int steps = 1 + pick(rng, 12);
    return Call{QStringLiteral("the disk refuses the program's reads for %1 steps").arg(steps), [this, steps] {
                    // Whichever limit comes first ends it: with 3 steps at step 50 and turn 400,
                    // that is step 53 or turn 430.
                    failUntilStep_ = step_ + steps;
                    failUntilTurn_ = turns_ + 10 * steps;
                    gFailing = true;
                    ledger_->setReadsFail(true);
                }};
}

namespace {

bool holdsScript(MyDocument* doc, const QString& name)
{
    for (const KTDict& script : doc->scripts().dicts())
        if (script.string(QStringLiteral("Name")) == name)
            return true;
    return false;
}

}  // namespace

// Both scripts are asked for, since backgroundScript() may draw either.
bool KTCrashActors::holdsBackgroundScripts(MyDocument* doc)
{
    return doc && !doc->isClosed() && holdsScript(doc, QLatin1String(KTCrashDocument::kWriterScript))
        && holdsScript(doc, QLatin1String(KTCrashDocument::kClosingWriterScript));
}

std::optional<KTCrashActors::Call> KTCrashActors::backgroundScript(MyDocument* doc, std::mt19937_64& rng)
{
    if (!doc || doc->isClosed() || !doc->tabWindow())
        return std::nullopt;
    const QString name = QLatin1String(pick(rng, 3) == 0 ? KTCrashDocument::kClosingWriterScript : KTCrashDocument::kWriterScript);
    if (!holdsScript(doc, name))
        return std::nullopt;
    // The document may be closed or deleted between building the Call and running it, so the act
    // holds a guarded pointer and repeats the tests.
    QPointer<MyDocument> guard(doc);
    return Call{QStringLiteral("the script “%1” runs in the background").arg(name), [guard, name] {
                    if (!guard || guard->isClosed() || !guard->tabWindow())
                        return;
                    // The person allowed the document's scripts once: this run asks nothing.
                    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
                    DVTabControllerFactory::runScriptNamed(name, guard->tabWindow());
                    // Taken back at once, so that the ready answer covers this one call and no
                    // later script.
                    KTJavascriptRunController::setConsentQuestion({});
                }};
}

int KTCrashActors::runSecondCopy(const QString& what, const QString& package, int holdMs)
{
    if (what == QLatin1String("crash")) {
        // The finder's own check: a program the walk started stops at a sanitizer's report.
        auto* freed = new int[8]{};
        // Reading through volatile keeps the compiler from dropping the load, without which there
        // would be nothing to report.
        volatile int* read = freed;
        delete[] freed;
        return read[3];
    }
    if (what == QLatin1String("lock")) {
        KTSaveLock lock(package);
        if (!lock.isHeld()) {
            std::fprintf(stderr, "crash finder (second copy): the save lock of %s was not taken: %s\n", qPrintable(package),
                         qPrintable(lock.error()));
            // Status 0, because turn() takes any other for a fault of the program, and finding the
            // lock held is an ordinary outcome.
            return 0;
        }
        QThread::msleep(holdMs);
        return 0;
    }
    // As a second copy the person opened over the first's warning, then changed and saved.
    const KTFileStamp stamp = KTFileStamp::ofPath(package);
    MyDocument doc;
    QString error;
    if (!doc.readFromPath(package, QStringLiteral("Kelto"), &error)) {
        std::fprintf(stderr, "crash finder (second copy): %s was not read: %s\n", qPrintable(package), qPrintable(error));
        return 0;
    }
    // The path, type and stamp are set by hand after the direct read, and before the save below,
    // which asks the document for its path.
    doc.setFilePath(QFileInfo(package).absoluteFilePath());
    doc.setFileType(QStringLiteral("Kelto"));
    doc.setFileStamp(stamp);
    // One more row, so that the package saved differs from the one read.
    doc.database()->executeQuery(QStringLiteral("INSERT INTO %1 (Item) VALUES ('second copy')").arg(quoted(QLatin1String(KTCrashDocument::kBusyTable))));
    if (!doc.saveToPath(doc.filePath(), QStringLiteral("Kelto"), KTDocumentBase::Save, &error))
        std::fprintf(stderr, "crash finder (second copy): the save was refused: %s\n", qPrintable(error));
    else
        std::fprintf(stderr, "crash finder (second copy): saved %s\n", qPrintable(package));
    return 0;
}
