/*
 * Drives the running program with random but repeatable input, as a person at mouse and keyboard
 * would, and ends the process with a report when a check fails. A single-shot timer calls turn(),
 * which first looks for findings, then sends what an earlier step left (the rest of a typed text,
 * a queued follow-up), and only then chooses the next numbered step. The choosing methods look at
 * the windows now on screen and return a Step: its words, its place and action for the tally, and
 * a closure that acts. Mouse and key input goes into the window system's queue, so the program
 * takes it after the closure has returned. A closure can open a nested event loop in which further
 * turns run, so turn() settles its shared state (step_, typing_, followUps_, depth_) before it
 * calls one.
 */
#include "fuzz/KTCrashWalk.h"

#include "app/DVMainMenu.h"
#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "fuzz/KTCrashActors.h"
#include "fuzz/KTCrashLedger.h"
#include "fuzz/KTCrashSandbox.h"
#include "fuzz/KTCrashTally.h"
#include "fuzz/KTCrashWatchdog.h"
#include "fuzz/KTCrashWork.h"
#include "platform/KTEnvironment.h"
#include "platform/KTDocumentControllerBase.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabItemLayer.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVDocumentWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QThread>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <ctime>

// Input goes through the window system's queue, as a person's does: the program takes it when
// its event loop takes input (a loop that waits with input held back leaves it queued).
#include <qpa/qwindowsysteminterface.h>

namespace {

// The values index the verbs tables in clickStep() and itemStep() (0 click, 1 double-click, 2
// right-click), so the order here and there must stay the same.
enum MouseKind { Click, DoubleClick, RightClick };

// Draws a number from 0 to n - 1. For n of 1 or less it returns 0 without drawing from rng, so a
// caller that indexes a list with the result must have ruled out an empty list first.
int pick(std::mt19937_64& rng, int n)
{
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng);
}

// A point inside r, with the right and bottom edges left out: a width of 10 from left 5 gives x
// from 5 to 14. An empty rectangle gives its top left corner. The braces fix the order of the
// draws, x before y, so a seed gives the same point again.
QPoint pointIn(std::mt19937_64& rng, const QRect& r)
{
    return {r.left() + pick(rng, std::max(1, r.width())), r.top() + pick(rng, std::max(1, r.height()))};
}

// The texts a person types: plain words and numbers, numbers with letters, dates, quotes, line
// breaks, markup, other scripts. None holds a slash, a tilde or two dots in a row: a text typed
// where a path is read stays a name inside the finder's folder.
const QStringList& typedTexts()
{
    // A line break or tab in these texts reaches the program as the Return or Tab key, since
    // typeText() turns them into those keys. The emoji is two UTF-16 units and is sent as one key.
    static const QStringList texts = {
        QStringLiteral("a"), QStringLiteral("Zed"), QStringLiteral("12"), QStringLiteral("-3.5"), QStringLiteral("0"),
        QStringLiteral("12abc"), QStringLiteral("abc12"), QStringLiteral("1e400"), QStringLiteral("NaN"),
        QStringLiteral("inf"), QStringLiteral("-0"), QStringLiteral("99999999999999999999"),
        QStringLiteral("2026-12-01"), QStringLiteral("1 Dec 2026 00:00:00"), QStringLiteral("31.02.2026"),
        QStringLiteral("O'Brien"), QStringLiteral("\"quoted\""), QStringLiteral("'; DROP TABLE Contacts; --"),
        QStringLiteral("%_"), QStringLiteral("$NAME$"), QStringLiteral("<b>bold"), QStringLiteral("a\\b"),
        QStringLiteral("\U0001F600"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("e\u0301"),
        QStringLiteral("Contacts"), QStringLiteral("Untitled"), QStringLiteral(" "), QStringLiteral("line\nbreak"),
        QStringLiteral("tab\there"), QStringLiteral("x = 1; while (x) {}"), QStringLiteral("SELECT * FROM Contacts"),
        QStringLiteral("=SUM(1;2)"), QStringLiteral("[Quantity] * 2")};
    return texts;
}

// In a file panel only plain names of files.
const QStringList& panelTexts()
{
    // "Sample.kelto" is also the name openCopy() gives its first copy, so a panel can be pointed
    // at a document that exists and may be open.
    static const QStringList texts = {QStringLiteral("Copy"), QStringLiteral("x"), QStringLiteral("Sample"),
                                      QStringLiteral("Sample.kelto"), QStringLiteral("Other.kelto"),
                                      QStringLiteral("Report.pdf"), QStringLiteral("data.csv"),
                                      QStringLiteral("new name"), QStringLiteral("O'Brien")};
    return texts;
}

// What a paste brings: long texts, many lines, rows of cells, a zero character.
QString pastedText(std::mt19937_64& rng)
{
    // Six equally likely cases: 0 to 4 are named and 5 falls to the default. The last text has its
    // zero character at index 4, with 304 more characters behind it, so code that stops at a zero
    // loses nearly all of it.
    switch (pick(rng, 6)) {
    case 0:
        return QString(5000, QLatin1Char('x'));
    case 1:
        return QStringLiteral("1\n2\n3\n");
    case 2:
        return QStringLiteral("a\tb\nc\td\n12abc\t2026-12-01\n");
    case 3:
        return QStringLiteral("line1\r\nline2\r\n\"quoted\r\nacross\"");
    case 4:
        return QString(2000, QLatin1Char('9'));
    default:
        return QStringLiteral("zero") + QChar(0) + QStringLiteral("char") + QString(300, QChar(0x00E9));
    }
}

// Makes a text fit one line of a step's description. The length is measured after the escapes are
// put in, so a line break counts as two characters. With the default of 30, a text of 30
// characters stays whole and one of 31 becomes its first 30 and an ellipsis.
QString shortened(QString text, int length = 30)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QChar(0), QStringLiteral("\\0"));
    return text.size() > length ? text.left(length) + QStringLiteral("…") : text;
}

// Takes out each ampersand, so that "&Open" is reported as "Open" and a skip pattern can be
// written without knowing where the shortcut letter sits.
QString withoutMnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

// True when no visible child widget lies on w, which makes w itself the thing a click at that
// place meets. Hidden children do not count, nor do windows that merely have w as their parent.
bool isLeaf(QWidget* w)
{
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow() && cw->isVisible())
            return false;
    return true;
}

// True for a text field or spin box that takes typing now. A read-only one gives false, and so
// does any other kind of widget; typeStep() has its own rule for widgets that edit text without
// being one of these.
bool isEditable(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    return false;
}

// Copies a folder with all it holds, hidden entries included, by calling itself for each folder
// inside. A file already at the target is left as it is, because QFile::copy() does not overwrite.
void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            copyFolder(entry.absoluteFilePath(), target);
        else {
            // QFile::copy() carries the source's permissions over. A sample kept read-only would
            // give a document the program cannot write, so owner read and write are set on the
            // copy.
            QFile::copy(entry.absoluteFilePath(), target);
            QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

}  // namespace

// The order of construction matters: the actors are given the ledger, and the work is given the
// ledger, the tally and the actors, so each must exist before the next is made.
KTCrashWalk::KTCrashWalk(DVMenu* menu, const Options& options, QObject* parent)
    : QObject(parent)
    , menu_(menu)
    , options_(options)
{
    // Installed on the application object, the filter sees the events of all objects in its
    // thread, which is how eventFilter() learns of windows it was never told about.
    qApp->installEventFilter(this);
    ledger_ = new KTCrashLedger(this);
    tally_ = new KTCrashTally;
    tally_->require(options.requiredKinds, options.requiredActors);
    actors_ = new KTCrashActors(ledger_, options.finder, this);
    work_ = new KTCrashWork(this, ledger_, tally_, actors_);
}

KTCrashWalk::~KTCrashWalk()
{
    // The work holds a pointer to the tally, so it goes first. The tally is no QObject and has no
    // parent to delete it.
    delete work_;
    delete tally_;
}

bool KTCrashWalk::eventFilter(QObject* watched, QEvent* event)
{
    // Windows are taken in the order they first showed: the same walk meets them in the same
    // order whatever their addresses.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()
        && !order_.contains(watched)) {
        // The first window shown gets 1, the next 2, and a window hidden and shown again keeps its
        // number. The entry goes when the object is destroyed; otherwise a new window at the same
        // address would inherit the old one's place in the order.
        order_.insert(watched, ++shows_);
        connect(watched, &QObject::destroyed, this, [this, watched] { order_.remove(watched); });
    }
    // The base class returns false, so the event goes on to its receiver: the filter only watches.
    return QObject::eventFilter(watched, event);
}

void KTCrashWalk::start()
{
    // A request to quit does not end the process. It sets a flag, and choose() later answers it
    // with a step that opens a document, so quitting and starting again becomes part of the walk.
    KTDocumentControllerBase::setQuitHandler([this] { reopen_ = true; });
    started_ = QDateTime::currentMSecsSinceEpoch();
    openCopy();
    // The walk begins once the copy's window shows (or it never does: then the walk goes on with
    // what shows).
    auto* wait = new QTimer(this);
    // The state is looked at every 20 ms. If the window first shows at 3000 ms, the walk begins at
    // the first look from 3500 ms on; if it never shows, the walk begins 120 seconds after the
    // waiting started.
    wait->setInterval(20);
    const qint64 since = QDateTime::currentMSecsSinceEpoch();
    connect(wait, &QTimer::timeout, this, [this, wait, since] {
        // The start is over (the welcome and first-start windows came) and the copy's window
        // shows; then a moment more, so that every walk of a seed begins from the same windows.
        bool shown = !menu_ || !menu_->welcomeTimer()->isActive();
        // The document must have a visible window, not just be listed by the controller: a
        // document still opening is listed before a person could see it.
        bool window = false;
        for (KTDocumentBase* doc : KTDocumentController::sharedDocumentController()->documents())
            if (auto* my = qobject_cast<MyDocument*>(doc); my && my->window() && my->window()->isVisible())
                window = true;
        shown = shown && window;
        // Set once, at the first look that finds everything shown. The half second is measured
        // from there and later looks do not move it.
        if (shown && !settledAt_)
            settledAt_ = QDateTime::currentMSecsSinceEpoch();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if ((!shown || now - settledAt_ < 500) && now - since < 120000)
            return;
        // Stopped before the walk is scheduled, because this timer repeats. deleteLater() is used
        // since the timer's own signal is being handled here.
        wait->stop();
        wait->deleteLater();
        schedule();
    });
    wait->start();
}

// Begins the turns without start()'s wait and without opening anything itself. The flag makes
// choose() open a document as an ordinary step, once no popup or modal window is in the way.
void KTCrashWalk::resume()
{
    reopen_ = true;
    schedule();
}

void KTCrashWalk::openCopy(const QString& package)
{
    // choose() compares step_ with this mark and lets more than 25 steps pass before it takes a
    // lack of documents as a reason to open another, so a slow opening is not answered with a
    // second one.
    openedAt_ = step_;
    if (!package.isEmpty()) {
        // The program starts again on a package it saved: what the walk saw accepted is there.
        const QString missing = ledger_->checkPackageBeforeOpening(package);
        // stop() ends the process, so a package that fails the check is not opened and what was
        // found stays on disk as it was.
        if (!missing.isEmpty())
            stop(missing, KTCrashWatchdog::kMisplacedWriteExit);
        KTDocumentController::sharedDocumentController()->openPaths({package});
        return;
    }
    // Copies are numbered from the second on: "Sample.kelto", "Sample 2.kelto", "Sample 3.kelto".
    // Each copy thus has a folder of its own, and documents changed earlier in the walk are not
    // written over.
    ++copies_;
    const QString name = copies_ == 1 ? QStringLiteral("Sample.kelto") : QStringLiteral("Sample %1.kelto").arg(copies_);
    const QString path = KTCrashSandbox::home() + QLatin1Char('/') + name;
    copyFolder(options_.sample, path);
    KTDocumentController::sharedDocumentController()->openPaths({path});
}

// Ends the process with a finding and does not return, so callers need no return after it. The
// whole finding goes to stderr, while the watchdog gets its first line, cut at 200 characters.
void KTCrashWalk::stop(const QString& finding, int status)
{
    std::fprintf(stderr, "\n%s\n", qPrintable(finding));
    KTCrashWatchdog::reportFinding(finding.section(QLatin1Char('\n'), 0, 0).left(200));
    std::fflush(nullptr);
    // _exit() runs no destructors and no exit handlers, which could hang or crash in a program
    // already found at fault. It does not flush the stdio buffers either, hence the flush just
    // before.
    _exit(status);
}

// At most one timer is outstanding. Without the pending_ test, a call from resume() or from a
// nested loop could start a second chain of turns beside the first, and steps would come at twice
// the pace.
void KTCrashWalk::schedule()
{
    if (pending_ || done_)
        return;
    pending_ = true;
    QTimer::singleShot(options_.paceMs, this, &KTCrashWalk::turn);
}

// One beat of the walk. It can run inside itself: when a step opens a dialog's event loop, the
// timer set below fires in that loop and the next turn works on top of this one. It returns early
// in many places, and that is how the walk waits; the next beat is already set by then.
void KTCrashWalk::turn()
{
    pending_ = false;
    if (done_)
        return;
    // Zero seconds means no limit. With 60, the walk ends at the first turn more than 60000 ms
    // after started_. This limit cuts a step short, unlike the limit on steps, which lets the step
    // under way end.
    const bool outOfTime = options_.seconds > 0
                           && QDateTime::currentMSecsSinceEpoch() - started_ > qint64(options_.seconds) * 1000;
    // The last step's typing, the gestures it left and its check end before the walk does.
    const bool stepUnderWay = !typing_.isEmpty() || !followUps_.empty() || ledger_->editing();
    if ((step_ >= options_.steps && !stepUnderWay) || outOfTime) {
        finish();
        return;
    }
    // The next step's timer first: when this one opens an event loop, the walk goes on inside it.
    schedule();
    // What the programs the program started reported (looked for a few times a second), and
    // what the walk's own checks found.
    const QStringList reports = ++turns_ % 16 == 0 ? KTCrashSandbox::childReports() : QStringList();
    // Gathers the reports found at this turn into one finding, so that several programs failing
    // together are shown together before the process ends.
    QString reported;
    for (const QString& report : reports) {
        QFile file(report);
        // At most 200000 bytes of a report are read. A report that cannot be opened gives an empty
        // text but still adds its heading line below, so it stops the walk all the same.
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.read(200000)) : QString();
        // The text reader is ended at its memory bound by the sanitizer's own limit: the bound
        // working, no fault.
        if (text.contains(QLatin1String("hard rss limit exhausted"))) {
            std::fprintf(stderr, "crash finder: a program the walk's program started was ended at its memory bound (%s)\n",
                         qPrintable(report));
            continue;
        }
        reported += QStringLiteral("--- %1:\n").arg(report) + text;
    }
    if (!reported.isEmpty())
        stop(reported + QStringLiteral("\nA program the walk's program started stopped at a sanitizer's report (above)"), 1);
    // Asked at each turn, while the report files above are looked for only at each sixteenth.
    if (!actors_->childFault().isEmpty())
        stop(actors_->childFault(), 1);
    actors_->turn(step_);
    ledger_->watchDocuments();
    const QString finding = ledger_->poll();
    if (!finding.isEmpty())
        stop(finding, KTCrashWatchdog::kMisplacedWriteExit);
    tally_->noteShownViews();
    // missing() is also empty when nothing was required, so the lists are tested too; otherwise a
    // walk that asked for nothing would announce that it had reached everything.
    if (!coveredAt_ && tally_->missing().isEmpty() && (!options_.requiredKinds.isEmpty() || !options_.requiredActors.isEmpty())) {
        coveredAt_ = step_;
        std::fprintf(stderr, "crash finder: every kind of view asked for entered and every actor called in by step %d\n", step_);
    }
    // Input the program has not taken yet (its event loop holds input back while work runs, or
    // it is slow to come to it): the person waits for the program, as before a busy window.
    if (QWindowSystemInterface::windowSystemEventsQueued() > 0)
        return;
    // Reached only once the queue is empty, so the program has taken the whole gesture. Letting
    // the keys go earlier would make a Ctrl-click that is still queued look like a plain one.
    if (modifiersHeld_) {
        KTEnvironment::setModifiersOverride({});
        modifiersHeld_ = false;
    }
    // A key the program ignores goes into the queue ahead of this turn's input: when the next
    // turn finds it still there, the program holds input back.
    probeInput();
    // Typing comes before the follow-ups, so an action queued to end an edit waits until the last
    // character has gone out.
    if (!typing_.isEmpty()) {
        // The next key of a text being typed.
        const QPointer<QWidget> window = typingWindow_;
        // A character outside the basic plane is two UTF-16 units, such as U+1F600. Both must
        // leave in one key event, since half of a pair is no character.
        qsizetype length = typing_.at(0).isHighSurrogate() && typing_.size() > 1 ? 2 : 1;
        const QString one = typing_.left(length);
        typing_.remove(0, length);
        // When the window has gone, the rest of the text is dropped rather than typed into
        // whatever took its place.
        if (window)
            typeText(window, one);
        else
            typing_.clear();
        return;
    }
    if (!followUps_.empty()) {
        // What a step left to do at the next turns: the end of an edit, an actor meanwhile.
        const std::function<void()> next = std::move(followUps_.front());
        // Taken off the list before it runs: next() may open an event loop whose turns take the
        // following entries or add new ones, and would otherwise run this one again.
        followUps_.pop_front();
        // depth_ counts the actions now on the stack, one for each nested event loop still
        // waiting. choose() presses Escape in the modal window once it reaches 12.
        ++depth_;
        next();
        --depth_;
        return;
    }
    // An edit ended: the turns go by until its check is decided.
    if (ledger_->deciding())
        return;
    // Here no key and no follow-up is left and the ledger is not deciding, so nothing remains that
    // could end the edit. It is given up; otherwise editing() would stay true and keep the walk
    // from ending at its last step.
    if (ledger_->editing())
        ledger_->abandonEdit(QStringLiteral("its end was lost"));
    if (step_ >= options_.steps)
        return;  // the walk ends at the next turn
    const int number = step_ + 1;
    // Each step gets a generator of its own, made from the seed and the step's number alone. How
    // many draws earlier steps used therefore has no effect: step 3 starts from the same state
    // whether step 2 took one try or twelve. The unsigned arithmetic wraps on overflow by design
    // of the language.
    Rng rng(options_.seed * 0x9E3779B97F4A7C15ULL + quint64(number) * 0xBF58476D1CE4E5B9ULL);
    std::optional<Step> step;
    // A planted step takes the place of the chosen one and is not held against the skip patterns.
    // A plant name that plantedStep() does not know gives nothing, and the ordinary choice below
    // follows.
    if (number == options_.plantAt)
        step = plantedStep();
    // choose() may find no target for the kind of step it drew, or draw a step that a pattern
    // forbids. The tries go on with the same generator, so each draws something new. After twelve
    // the step becomes a wait, which still uses up its number.
    for (int tries = 0; tries < 12 && !step; ++tries) {
        step = choose(rng);
        if (step)
            for (const QRegularExpression& skip : options_.skips)
                if (skip.match(step->text).hasMatch()) {
                    // Patterns are matched against the step's wording, so a change to the texts
                    // the choosing methods build also changes what existing patterns skip.
                    step.reset();
                    break;
                }
    }
    if (!step)
        step = Step{QStringLiteral("wait"), [] {}, QStringLiteral("nowhere"), QStringLiteral("wait")};
    // Set before the step acts, because turns in an event loop the step opens must take the next
    // number and not this one again. The tally and the watchdog are told first as well: if the
    // step crashes the program, it is already on record.
    step_ = number;
    tally_->count(step->place, step->action);
    KTCrashWatchdog::noteStep(number, step->text, step->place, step->action);
    ++depth_;
    step->act();
    --depth_;
}

// Reached from turn() when the steps or the time are used up. Both ways out leave through _exit():
// unmet requirements with a status of their own, else 0.
void KTCrashWalk::finish()
{
    // Turns may still be due in event loops below this one; the flag makes turn() and schedule()
    // return at once.
    done_ = true;
    std::fprintf(stderr, "\n%s", qPrintable(tally_->summary()));
    std::fprintf(stderr, "Edits checked where they landed: %d (%d of them stored)\n", ledger_->editsChecked(),
                 ledger_->editsAccepted());
    const QStringList missing = tally_->missing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "\n=== crash finder: seed %llu walked %d steps, but %s ===\n", (unsigned long long)options_.seed,
                     step_, qPrintable(missing.join(QStringLiteral("; "))));
        std::fflush(nullptr);
        _exit(KTCrashWatchdog::kUnmetExit);
    }
    KTCrashWatchdog::reportClean(step_, double(QDateTime::currentMSecsSinceEpoch() - started_) / 1000.0);
    // Only a walk that met its requirements removes its folder. The unmet ending above and stop()
    // leave it in place, documents included.
    KTCrashSandbox::removeFolder();
    // Open dialogs' event loops may still be on the stack: the walk ends here, the program with it.
    std::fflush(nullptr);
    _exit(0);
}

// ---- What a person can reach ------------------------------------------------------------------

QList<QWidget*> KTCrashWalk::shownWindows() const
{
    // The windows that can take input now, in the order they first showed. Popups are left out
    // because choose() deals with an active one before it asks for windows.
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A window without a native handle has nowhere to send an event to. Minimised windows are
        // brought back by a step of their own in choose().
        if (!w->isVisible() || w->isMinimized() || !w->windowHandle())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::Desktop || type == Qt::SplashScreen)
            continue;
        if (w->objectName() == QLatin1String("blankWindow") || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        windows << w;
    }
    // topLevelWidgets() promises no order, and an index drawn from a list in changing order would
    // pick a different window for the same seed. A window the filter has not seen gets the largest
    // number and sorts last.
    std::sort(windows.begin(), windows.end(), [this](QWidget* a, QWidget* b) {
        return order_.value(a, ~0ULL) < order_.value(b, ~0ULL);
    });
    return windows;
}

namespace {
// Whether `above` is `window` or one of the windows it belongs to.
bool ownedBy(QWidget* window, QWidget* above)
{
    // Climbs from a window to the window of its parent widget and so on. The first window compared
    // is `window` itself, so a window counts as its own owner.
    for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == above)
            return true;
    return false;
}
}  // namespace

// Whether another shown window keeps this one from taking input. For example, a window-modal sheet
// on document A blocks A but not document B, while an application-modal dialog blocks both. A
// message box that the dialog itself opened stays reachable.
bool KTCrashWalk::blocked(QWidget* window, const QList<QWidget*>& shown)
{
    for (QWidget* modal : shown) {
        if (modal == window || modal->windowModality() == Qt::NonModal)
            continue;
        if (ownedBy(window, modal))
            continue;  // a window of the modal one's own
        if (modal->windowModality() == Qt::ApplicationModal)
            return true;
        if (ownedBy(modal, window))
            return true;  // a sheet on this window
    }
    return false;
}

QList<QWidget*> KTCrashWalk::reachableWindows() const
{
    const QList<QWidget*> shown = shownWindows();
    QList<QWidget*> reachable;
    for (QWidget* w : shown)
        if (!blocked(w, shown))
            reachable << w;
    return reachable;
}

// Follows the parents past the edge of a window, so a question that a file panel opened counts as
// being in the panel. A null widget gives false, which keyStep() relies on when nothing has the
// focus.
bool KTCrashWalk::inFilePanel(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<QFileDialog*>(w))
            return true;
    return false;
}

bool KTCrashWalk::excluded(QWidget* widget)
{
    // A file panel's ways to other folders: its folder list, side bar and history buttons.
    static const QStringList away = {QStringLiteral("lookInCombo"), QStringLiteral("backButton"),
                                     QStringLiteral("forwardButton"), QStringLiteral("toParentButton"),
                                     QStringLiteral("sidebar")};
    // The parents are looked at too, because what takes the click may be a part inside the side
    // bar or folder list. The names are those Qt's file dialog gives its parts; a widget of the
    // same name elsewhere is not held back.
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (away.contains(w->objectName()) && inFilePanel(w))
            return true;
    return false;
}

// The enabled widgets a person could point at in these windows. It holds containers as well as
// what lies on them, so the choosing methods filter it further.
QList<QWidget*> KTCrashWalk::widgetsIn(const QList<QWidget*>& windows) const
{
    QList<QWidget*> widgets;
    for (QWidget* top : windows) {
        // A window that draws all its content itself has no child widgets to find, so the window
        // is the target.
        if (top->isEnabled() && isLeaf(top))
            widgets << top;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->isWindow() || !w->isVisible() || !w->isEnabled() || w->width() <= 0 || w->height() <= 0)
                continue;
            // A widget can be visible in Qt's sense and still be scrolled out of its parent. Its
            // visible region is then empty, and there is no point on it to click.
            if (excluded(w) || w->visibleRegion().isEmpty())
                continue;
            widgets << w;
        }
    }
    return widgets;
}

// ---- Choosing a step ---------------------------------------------------------------------------

std::optional<KTCrashWalk::Step> KTCrashWalk::choose(Rng& rng)
{
    // A popup holds mouse and keyboard while it is open, so it is answered before anything else is
    // considered.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popupStep(rng, popup);
    QWidget* modal = QApplication::activeModalWidget();
    // Every document closed (and the last copy had time to open): a new copy, now and then.
    bool noDocument = KTDocumentController::sharedDocumentController()->documents().isEmpty();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<DVDocumentWindow*>(w) && w->isVisible())
            noDocument = false;
    // A walk asked to reach every kind of view and actor that has not by its second quarter, in
    // a document without the sample's objects (a new one), goes back to a copy of the sample.
    const bool lagging = step_ >= options_.steps / 4 && !tally_->missing().isEmpty() && step_ - openedAt_ > 25;
    const bool elsewhere = lagging && !KTCrashActors::holdsBackgroundScripts(frontDocument(reachableWindows()));
    // A request to open again is met at the first chance, no document in one of three draws, and a
    // document without background scripts in one of eight. The draws stand last in each condition,
    // so a number is used up only when the rest holds.
    if (!modal && (reopen_ || (noDocument && step_ - openedAt_ > 25 && pick(rng, 3) == 0) || (elsewhere && pick(rng, 8) == 0)))
    {
        const QString package = work_->packageToReopen(rng);
        return Step{package.isEmpty() ? QStringLiteral("open a new copy of the sample")
                                      : QStringLiteral("start again on “%1”").arg(QFileInfo(package).fileName()),
                    [this, package] {
                        // Cleared when the step acts, not when it is chosen: turn() may throw a
                        // chosen step away because of a skip pattern, and the request must then
                        // still stand.
                        reopen_ = false;
                        openCopy(package);
                    },
                    QStringLiteral("desktop"), QStringLiteral("open a document")};
    }
    QList<QWidget*> windows = reachableWindows();
    // Windows in the task bar (minimised, or the program hidden) come back as the person clicks
    // them there: always when nothing else shows, else now and then.
    QList<QPointer<QWidget>> minimised;
    // Qt calls a minimised window visible, so both tests are needed to tell it from a hidden one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isMinimized())
            minimised << w;
    // The draw is skipped when no other window can be reached, so the step comes at once instead
    // of after a run of waits.
    if (!minimised.isEmpty() && (windows.isEmpty() || pick(rng, 20) == 0))
        return Step{QStringLiteral("bring the windows in the task bar back"), [minimised] {
                        for (const QPointer<QWidget>& w : minimised)
                            if (w)
                                w->showNormal();
                    },
                    QStringLiteral("desktop"), QStringLiteral("click")};
    if (windows.isEmpty())
        return Step{QStringLiteral("wait"), [] {}, QStringLiteral("nowhere"), QStringLiteral("wait")};
    // A question or panel is answered, as a person does, after a look around it.
    if (modal && windows.contains(modal) && pick(rng, 100) < 35)
        return answerStep(rng, modal);
    // Mostly in the modal window the person is answering.
    if (modal && windows.contains(modal) && pick(rng, 4) != 0)
        windows = {modal};
    // Deep in nested event loops: answer the innermost one.
    if (depth_ >= 12 && modal && windows.contains(modal)) {
        // The step holds a QPointer, because the dialog may be destroyed between the choice and
        // the key; the pointer is then null and no key is sent.
        QPointer<QWidget> target(modal);
        return Step{QStringLiteral("press Escape in ") + describeWindow(modal), [target] {
                        if (target)
                            key(target, Qt::Key_Escape, Qt::NoModifier);
                    },
                    KTCrashTally::placeOf(modal), QStringLiteral("key")};
    }
    // Most steps where people work: inside the document's objects, in the window in front.
    if (MyDocument* doc = modal ? nullptr : frontDocument(windows)) {
        // An actor not called in yet, more often than not: a short walk calls each in. A walk
        // asked to call in every actor calls in those it has not by its second quarter.
        QStringList fresh;
        // The tally knows an actor as called from the moment its step acts, so this list shrinks
        // over the walk and is empty once each has had its turn.
        for (const QString& a : KTCrashActors::names())
            if (!tally_->called(a))
                fresh << a;
        // In a walk of 400 steps that requires actors, step_ of 100 or more raises the chance of
        // an actor step from 4 to 15 in 100 and draws only from those not called yet. Before that,
        // a fresh one is preferred in two draws of three.
        const bool behind = !fresh.isEmpty() && !options_.requiredActors.isEmpty() && step_ >= options_.steps / 4;
        if (options_.actors && pick(rng, 100) < (behind ? 15 : 4)) {
            const QStringList& from = !fresh.isEmpty() && (behind || pick(rng, 3) != 0) ? fresh : KTCrashActors::names();
            const QString actor = from.at(pick(rng, int(from.size())));
            // An actor that has nothing to do now gives no step, and the choice goes on below
            // instead of using up a try.
            if (auto step = actorStep(rng, actor))
                return step;
        }
        if (pick(rng, 100) < options_.workShare)
            if (auto step = work_->step(rng, doc, windows))
                return step;
    }
    const QList<QWidget*> widgets = widgetsIn(windows);
    // The shares of 100: click 26, double-click 7, right-click 3, item 14, key 12, type 9, paste
    // 3, drag 2, close a window 3, menu 13, tab 5, and the last 3 wait. Each bound is the sum up
    // to there, so changing one share moves the bounds after it.
    const int roll = pick(rng, 100);
    if (roll < 26)
        return clickStep(rng, widgets, Click);
    if (roll < 33)
        return clickStep(rng, widgets, DoubleClick);
    if (roll < 36)
        return clickStep(rng, widgets, RightClick);
    if (roll < 50)
        return itemStep(rng, widgets);
    if (roll < 62)
        return keyStep(rng, windows);
    if (roll < 71)
        return typeStep(rng, widgets, false);
    if (roll < 74)
        return typeStep(rng, widgets, true);
    if (roll < 76)
        return dragStep(rng, widgets);
    if (roll < 79)
        return closeWindowStep(rng, windows);
    if (roll < 92)
        return menuStep(rng, windows);
    if (roll < 97)
        return tabStep(rng, windows);
    return Step{QStringLiteral("wait"), [] {}, QStringLiteral("nowhere"), QStringLiteral("wait")};
}

// Finds the document whose window a person would be working in, or null. The active window counts
// only if it is a document window among those given; failing that, the first document window in
// the list is taken.
MyDocument* KTCrashWalk::frontDocument(const QList<QWidget*>& windows) const
{
    QWidget* front = nullptr;
    if (QWidget* active = QApplication::activeWindow(); active && windows.contains(active) && qobject_cast<DVDocumentWindow*>(active))
        front = active;
    for (QWidget* w : windows)
        if (!front && qobject_cast<DVDocumentWindow*>(w))
            front = w;
    if (!front)
        return nullptr;
    // A window can outlast the use of its document: one that is closing is passed over, so no work
    // begins in it.
    for (KTDocumentBase* doc : KTDocumentController::sharedDocumentController()->documents())
        if (auto* my = qobject_cast<MyDocument*>(doc); my && my->window() == front && !my->isClosing())
            return my;
    return nullptr;
}

std::optional<KTCrashWalk::Step> KTCrashWalk::answerStep(Rng& rng, QWidget* modal)
{
    // One of its push buttons (OK, Cancel, Save, Don't Save, Open ...), else Escape.
    QList<QAbstractButton*> buttons;
    // findChildren() also goes into dialogs that have this one as their parent; comparing window()
    // keeps to the buttons of the modal window itself.
    for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled() && !b->visibleRegion().isEmpty() && b->window() == modal)
            buttons << b;
    QPointer<QWidget> target(modal);
    // Escape in one draw of five even when there are buttons. The list is tested first, as pick()
    // would give 0 for an empty one.
    if (buttons.isEmpty() || pick(rng, 5) == 0)
        return Step{QStringLiteral("press Escape in ") + describeWindow(modal), [target] {
                        if (target)
                            key(target, Qt::Key_Escape, Qt::NoModifier);
                    },
                    KTCrashTally::placeOf(modal), QStringLiteral("answer")};
    QAbstractButton* button = buttons.at(pick(rng, int(buttons.size())));
    QPointer<QWidget> guard(button);
    const QPoint at = button->rect().center();
    return Step{QStringLiteral("answer with %1").arg(describe(button)), [this, guard, at] { mouse(guard, at, Click); },
                KTCrashTally::placeOf(modal), QStringLiteral("answer")};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::actorStep(Rng& rng, const QString& actor)
{
    // May be null when no document window can be reached; the actor is asked all the same and may
    // answer with no call.
    MyDocument* doc = frontDocument(reachableWindows());
    std::optional<KTCrashActors::Call> call = actors_->call(actor, doc, rng);
    if (!call)
        return std::nullopt;
    const std::function<void()> act = call->act;
    return Step{call->text, [this, actor, act] {
                    // Noted when the step acts, so a step skipped after being chosen does not
                    // count as a call, and before act(), which may stay in an event loop for many
                    // turns.
                    tally_->noteActor(actor);
                    act();
                },
                QStringLiteral("beside the person"), actor};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::clickStep(Rng& rng, const QList<QWidget*>& widgets, int kind)
{
    // The named controls are taken even when they have child widgets, such as an editable combo
    // box with its field; of the rest only leaves, where the click lands on the widget itself.
    QList<QWidget*> targets;
    for (QWidget* w : widgets)
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w)
            || qobject_cast<QTabBar*>(w) || qobject_cast<QMenuBar*>(w) || isEditable(w) || isLeaf(w))
            targets << w;
    if (targets.isEmpty())
        return std::nullopt;
    QWidget* target = targets.at(pick(rng, int(targets.size())));
    // Three times out of four a label is drawn again, once. The second draw stands even if it is a
    // label too.
    if (qobject_cast<QLabel*>(target) && pick(rng, 4) != 0)  // labels seldom answer a click
        target = targets.at(pick(rng, int(targets.size())));
    // Kept to the part on screen, in the widget's own coordinates: of a field 200 wide with only
    // its left 50 showing, x is taken from those 50.
    const QRect area = target->visibleRegion().boundingRect().intersected(target->rect());
    // A button does the same wherever it is hit, so its centre will do. On a slider, a tab bar or
    // a canvas the place decides what happens, so it is drawn.
    const QPoint at = qobject_cast<QAbstractButton*>(target) ? area.center() : pointIn(rng, area);
    static const char* const verbs[] = {"click", "double-click", "right-click"};
    const QString text = QStringLiteral("%1 %2 at (%3,%4)")
                             .arg(QLatin1String(verbs[kind]), describe(target))
                             .arg(at.x())
                             .arg(at.y());
    QPointer<QWidget> guard(target);
    return Step{text, [this, guard, at, kind] { mouse(guard, at, kind); }, KTCrashTally::placeOf(target),
                QLatin1String(verbs[kind])};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::itemStep(Rng& rng, const QList<QWidget*>& widgets)
{
    QList<QAbstractItemView*> views;
    for (QWidget* w : widgets)
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w) && view->model())
            views << view;
    if (views.isEmpty())
        return std::nullopt;
    QAbstractItemView* view = views.at(pick(rng, int(views.size())));
    // An item view's indexAt() and visualRect() count from its viewport, and the viewport takes
    // the mouse, so points and the click refer to it and not to the view.
    QWidget* port = view->viewport();
    const QRect area = port->rect();
    // A row or cell shown: a few points of the view tried, the first that holds one taken.
    QModelIndex index;
    // In an empty view, or one with few rows, all eight points may miss. The step is then given up
    // and turn() tries another kind.
    for (int i = 0; i < 8 && !index.isValid(); ++i)
        index = view->indexAt(pointIn(rng, area));
    if (!index.isValid())
        return std::nullopt;
    // A row partly scrolled away is cut to what shows, so the centre of the rest still lies inside
    // the view.
    const QRect cell = view->visualRect(index).intersected(area);
    if (cell.isEmpty())
        return std::nullopt;
    // Works out to 60 in 100 click, 30 double-click (three quarters of the other 40) and 10
    // right-click.
    const int kind = pick(rng, 10) < 6 ? Click : pick(rng, 4) != 0 ? DoubleClick : RightClick;
    static const char* const verbs[] = {"click", "double-click", "right-click"};
    const QString text = QStringLiteral("%1 row %2, column %3 (“%4”) of %5")
                             .arg(QLatin1String(verbs[kind]))
                             .arg(index.row())
                             .arg(index.column())
                             .arg(shortened(index.data().toString()), describe(view));
    QPointer<QWidget> guard(port);
    const QPoint at = cell.center();
    return Step{text, [this, guard, at, kind] { mouse(guard, at, kind); }, KTCrashTally::placeOf(view),
                QLatin1String(verbs[kind])};
}

// Needs at least one window, since the last line takes an element of the list. A modal window in
// the list comes first; otherwise the active one is used in three draws of four, and else any of
// them.
QWidget* KTCrashWalk::keyWindow(const QList<QWidget*>& windows, Rng& rng) const
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && windows.contains(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && windows.contains(active) && pick(rng, 4) != 0)
        return active;
    return windows.at(pick(rng, int(windows.size())));
}

std::optional<KTCrashWalk::Step> KTCrashWalk::keyStep(Rng& rng, const QList<QWidget*>& windows)
{
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
        bool inPanels;  // also in a file panel (Backspace there goes to the folder above)
    };
    static const Key keys[] = {
        {Qt::Key_Escape, Qt::NoModifier, "Escape", true},     {Qt::Key_Return, Qt::NoModifier, "Return", true},
        {Qt::Key_Enter, Qt::KeypadModifier, "Enter", true},   {Qt::Key_Tab, Qt::NoModifier, "Tab", true},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab", true}, {Qt::Key_Up, Qt::NoModifier, "Up", true},
        {Qt::Key_Down, Qt::NoModifier, "Down", true},         {Qt::Key_Left, Qt::NoModifier, "Left", true},
        {Qt::Key_Right, Qt::NoModifier, "Right", true},       {Qt::Key_Space, Qt::NoModifier, "Space", true},
        {Qt::Key_Delete, Qt::NoModifier, "Delete", true},     {Qt::Key_Backspace, Qt::NoModifier, "Backspace", false},
        {Qt::Key_Home, Qt::NoModifier, "Home", true},         {Qt::Key_End, Qt::NoModifier, "End", true},
        {Qt::Key_PageDown, Qt::NoModifier, "PageDown", true}, {Qt::Key_PageUp, Qt::NoModifier, "PageUp", true},
        {Qt::Key_F2, Qt::NoModifier, "F2", true},             {Qt::Key_A, Qt::ControlModifier, "Ctrl+A", true},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C", true},     {Qt::Key_V, Qt::ControlModifier, "Ctrl+V", true},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X", true},     {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z", true},
    };
    QWidget* window = keyWindow(windows, rng);
    // The focus is asked as well as the window, because the focus may be in a panel while another
    // window was drawn.
    const bool panel = inFilePanel(window) || inFilePanel(QApplication::focusWidget());
    // Taken by the table's size, so keys can be added at the end. The first entry must stay
    // Escape, because keys[0] is used for it below.
    const Key& chosen = keys[pick(rng, int(std::size(keys)))];
    if (panel && !chosen.inPanels)
        return std::nullopt;
    // Escape most often: it answers every dialog.
    const Key& k = pick(rng, 5) == 0 ? keys[0] : chosen;
    QPointer<QWidget> guard(window);
    const QString text = QStringLiteral("press %1 in %2").arg(QLatin1String(k.name), describeWindow(window));
    const int code = k.key;
    const Qt::KeyboardModifiers modifiers = k.modifiers;
    // The key is sent to the window and the program passes it on to the widget with the focus, so
    // the step is counted at that widget's place.
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    return Step{text, [guard, code, modifiers] {
                    if (guard)
                        key(guard, code, modifiers);
                },
                KTCrashTally::placeOf(focus), QStringLiteral("key")};
}

// Types or pastes a text into a field. In a file panel a paste becomes typing too, with a plain
// file name, so the long pasted texts and the free texts do not end up as paths there.
std::optional<KTCrashWalk::Step> KTCrashWalk::typeStep(Rng& rng, const QList<QWidget*>& widgets, bool paste)
{
    QList<QWidget*> targets;
    QWidget* focus = QApplication::focusWidget();
    // A view that edits text without being a standard field is known by accepting input methods,
    // and counts only while it has the focus.
    for (QWidget* w : widgets)
        if (isEditable(w) || (w == focus && w->testAttribute(Qt::WA_InputMethodEnabled)))
            targets << w;
    // The focused widget is then in the list three times: with two other fields it is drawn in
    // three cases of five.
    if (focus && targets.contains(focus))
        targets << focus << focus;  // typing on where the person is, most often
    if (targets.isEmpty())
        return std::nullopt;
    QWidget* target = targets.at(pick(rng, int(targets.size())));
    const bool panel = inFilePanel(target);
    QString typed;
    if (panel)
        typed = panelTexts().at(pick(rng, int(panelTexts().size())));
    else if (paste)
        typed = pastedText(rng);
    else
        typed = typedTexts().at(pick(rng, int(typedTexts().size())));
    const bool pasting = paste && !panel;
    const QString text = pasting ? QStringLiteral("paste %1 characters “%2” into %3").arg(typed.size()).arg(shortened(typed), describe(target))
                                 : QStringLiteral("type “%1” into %2").arg(shortened(typed, 60), describe(target));
    QPointer<QWidget> guard(target);
    const QRect area = target->visibleRegion().boundingRect().intersected(target->rect());
    const QPoint at = area.center();
    return Step{text, [this, guard, at, typed, pasting] {
                    if (!guard)
                        return;
                    // The click only joins the queue. What follows comes behind it: the paste key
                    // as the next event, the typed keys at later turns, which wait for an empty
                    // queue.
                    if (guard != QApplication::focusWidget())
                        mouse(guard, at, Click);
                    // Tested again because mouse() can make another window active at once, and
                    // what the program does then may destroy the field.
                    if (!guard)
                        return;
                    if (pasting) {
                        QGuiApplication::clipboard()->setText(typed);
                        key(guard->window(), Qt::Key_V, Qt::ControlModifier);
                    } else {
                        // One key a turn, as a person types: the window's thread turns between keys.
                        typingWindow_ = guard->window();
                        // Only stored here; turn() sends one character at a time. The step is thus
                        // over before its text is, which is why the end of the walk waits for
                        // typing_ to be empty.
                        typing_ = typed;
                    }
                },
                KTCrashTally::placeOf(target), pasting ? QStringLiteral("paste") : QStringLiteral("type")};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::dragStep(Rng& rng, const QList<QWidget*>& widgets)
{
    QList<QWidget*> targets;
    // Widgets under 40 by 30 pixels are left out, as both ends of the drag are drawn inside the
    // target and would lie nearly on each other.
    for (QWidget* w : widgets)
        if (isLeaf(w) && w->width() >= 40 && w->height() >= 30)
            targets << w;
    if (targets.isEmpty())
        return std::nullopt;
    QWidget* target = targets.at(pick(rng, int(targets.size())));
    const QRect area = target->visibleRegion().boundingRect().intersected(target->rect());
    const QPoint from = pointIn(rng, area);
    const QPoint to = pointIn(rng, area);
    const QString text = QStringLiteral("drag in %1 from (%2,%3) to (%4,%5)")
                             .arg(describe(target))
                             .arg(from.x())
                             .arg(from.y())
                             .arg(to.x())
                             .arg(to.y());
    QPointer<QWidget> guard(target);
    return Step{text, [this, guard, from, to] { drag(guard, from, to); }, KTCrashTally::placeOf(target), QStringLiteral("drag")};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::closeWindowStep(Rng& rng, const QList<QWidget*>& windows)
{
    QWidget* window = windows.at(pick(rng, int(windows.size())));
    QPointer<QWidget> guard(window);
    // close() runs directly and not through the input queue. A question about unsaved changes can
    // open its event loop inside this call, and the walk then goes on in that loop.
    return Step{QStringLiteral("close the window ") + describeWindow(window), [guard] {
                    if (guard)
                        guard->close();
                },
                KTCrashTally::placeOf(window), QStringLiteral("close a window")};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::menuStep(Rng& rng, const QList<QWidget*>& windows)
{
    if (!menu_ || !menu_->mainMenu())
        return std::nullopt;
    DVMainMenu* main = menu_->mainMenu();
    // The menu bar of a document window the person can reach, else the program's own commands
    // that every window takes.
    QList<QWidget*> documentWindows;
    for (QWidget* w : windows)
        if (qobject_cast<DVDocumentWindow*>(w))
            documentWindows << w;
    // An application-modal window keeps a person from the menus, but actions triggered from code
    // would run regardless, so it is tested here.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget()->windowModality() == Qt::ApplicationModal)
        return std::nullopt;
    QWidget* window = documentWindows.isEmpty() ? nullptr : documentWindows.at(pick(rng, int(documentWindows.size())));
    if (window) {
        // The window is made active before the items are validated, so that the enabled state read
        // below is the one for this window. This happens while choosing, even if the step is then
        // skipped.
        QApplication::setActiveWindow(window);
        window->activateWindow();
    }
    main->validateItems();
    QList<QPair<QString, QAction*>> items;
    // Goes down into submenus and keeps the way there as the item's name, such as "File ▸ Export ▸
    // Text". It is a std::function because the lambda has to call itself.
    std::function<void(QMenu*, const QString&)> collect = [&](QMenu* menu, const QString& path) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString name = path + QStringLiteral(" ▸ ") + withoutMnemonic(a->text());
            // Without a document window, only the commands that belong to the application are
            // kept, since the others would have no window to act on.
            if (a->menu())
                collect(a->menu(), name);
            else if (a->isEnabled() && (window || main->applicationItems().contains(a)))
                items.append({name, a});
        }
    };
    for (QMenu* menu : main->menus())
        collect(menu, withoutMnemonic(menu->title()));
    if (items.isEmpty())
        return std::nullopt;
    const auto& chosen = items.at(pick(rng, int(items.size())));
    QPointer<QAction> action(chosen.second);
    QPointer<QWidget> at(window);
    return Step{QStringLiteral("choose the menu item %1%2").arg(chosen.first, window ? QStringLiteral(" in ") + describeWindow(window) : QString()),
                [action, at] {
                    if (at)
                        QApplication::setActiveWindow(at);
                    // Asked again, because making the window active just before can disable the
                    // action or destroy it.
                    if (action && action->isEnabled())
                        action->trigger();
                },
                QStringLiteral("menus"), QStringLiteral("menu item")};
}

std::optional<KTCrashWalk::Step> KTCrashWalk::tabStep(Rng& rng, const QList<QWidget*>& windows)
{
    QList<QPair<TBView*, TBTabItemIdentifier*>> tabs;
    for (KTDocumentBase* doc : KTDocumentController::sharedDocumentController()->documents()) {
        auto* my = qobject_cast<MyDocument*>(doc);
        if (!my || !my->window() || !windows.contains(my->window()) || !my->tabManager())
            continue;
        TBView* bar = my->tabManager()->tabbar();
        if (!bar || !bar->isVisible())
            continue;
        // An open item without a view has no frame on the bar, so there is no place to click.
        for (TBTabItemIdentifier* item : my->tabManager()->openItems())
            if (item && item->view())
                tabs.append({bar, item});
    }
    if (tabs.isEmpty())
        return std::nullopt;
    const auto& chosen = tabs.at(pick(rng, int(tabs.size())));
    const bool close = pick(rng, 2) == 0;
    // The tab's frame is used as a place on the bar. For a frame from 100 to 220, the click that
    // closes goes to x = 110, where the × is drawn, and the one that selects to x = 160.
    const QRectF frame = chosen.second->view()->frame();
    const int y = chosen.first->height() / 2;
    const QPoint at = close ? QPoint(int(frame.left()) + 10, y) : QPoint(int(frame.center().x()), y);
    QPointer<QWidget> guard(chosen.first);
    const QString text = close ? QStringLiteral("click the × of the tab “%1”").arg(chosen.second->name())
                               : QStringLiteral("click the tab “%1”").arg(chosen.second->name());
    return Step{text, [this, guard, at] { mouse(guard, at, Click); }, QStringLiteral("tab bar"),
                close ? QStringLiteral("close a tab") : QStringLiteral("click")};
}

// One roll settles it. Below 15 it is Escape; in a menu, 15 to 24 is Down and Return and the rest
// a click on an entry. In another popup, 15 to 59 is an item, 60 to 79 a key, and the rest a
// click. When no item is found, the roll is also below 80, so a key follows.
std::optional<KTCrashWalk::Step> KTCrashWalk::popupStep(Rng& rng, QWidget* popup)
{
    QPointer<QWidget> guard(popup);
    const int roll = pick(rng, 100);
    if (roll < 15)
        return Step{QStringLiteral("press Escape in the popup ") + describe(popup), [guard] {
                        if (guard)
                            key(guard, Qt::Key_Escape, Qt::NoModifier);
                    },
                    QStringLiteral("menus"), QStringLiteral("key")};
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        QList<QAction*> actions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !menu->actionGeometry(a).isEmpty())
                actions << a;
        // With no entry that can be clicked, the keys are used whatever the roll, so the list is
        // never indexed while empty.
        if (actions.isEmpty() || roll < 25)
            return Step{QStringLiteral("press Down and Return in the menu"), [guard] {
                            if (guard)
                                key(guard, Qt::Key_Down, Qt::NoModifier);
                            // The popup is tested before each key, because it may be gone by the
                            // second.
                            if (guard)
                                key(guard, Qt::Key_Return, Qt::NoModifier);
                        },
                        QStringLiteral("menus"), QStringLiteral("key")};
        QAction* a = actions.at(pick(rng, int(actions.size())));
        const QPoint at = menu->actionGeometry(a).center();
        return Step{QStringLiteral("choose “%1” in the menu").arg(withoutMnemonic(a->text())),
                    [this, guard, at] { mouse(guard, at, Click); }, QStringLiteral("menus"), QStringLiteral("menu item")};
    }
    const QList<QWidget*> widgets = widgetsIn({popup});
    if (roll < 60)
        if (auto step = itemStep(rng, widgets))
            return step;
    if (roll < 80)
        return keyStep(rng, {popup});
    return clickStep(rng, widgets, Click);
}

// Brings about, on request, the very things the finder is there to notice, to show that it does
// notice them. The damage in these branches is intended. An unknown name gives no step.
std::optional<KTCrashWalk::Step> KTCrashWalk::plantedStep()
{
    if (options_.plant == QLatin1String("stall"))
        return Step{QStringLiteral("(the finder's own check) keep the window's thread busy"), [] {
                        // std::clock() counts processor time, so the loop keeps the thread
                        // computing for 120 seconds of it, while the "wait" plant below blocks
                        // without computing. The volatile counter keeps the loop from being
                        // optimised away.
                        const std::clock_t begin = std::clock();
                        volatile unsigned long spin = 0;
                        while (std::clock() - begin < 120 * CLOCKS_PER_SEC)
                            spin = spin + 1;
                    },
                    QStringLiteral("nowhere"), QStringLiteral("planted")};
    if (options_.plant == QLatin1String("use-after-free"))
        return Step{QStringLiteral("(the finder's own check) read freed memory"), [] {
                        auto* freed = new int[8]{};
                        // Read through a volatile pointer, so that the access after delete[] is
                        // really made and a memory checker can report it.
                        volatile int* read = freed;
                        delete[] freed;
                        std::printf("%d\n", read[3]);
                    },
                    QStringLiteral("nowhere"), QStringLiteral("planted")};
    if (options_.plant == QLatin1String("wait"))
        return Step{QStringLiteral("(the finder's own check) hold the window's thread in a wait"), [] { QThread::msleep(4000); },
                    QStringLiteral("nowhere"), QStringLiteral("planted")};
    if (options_.plant == QLatin1String("misplaced-write"))
        return Step{QStringLiteral("(the finder's own check) write a value typed for record 1 into record 2"),
                    [this] {
                        MyDocument* doc = nullptr;
                        // The loop does not stop at the first match, so the last listed document
                        // with a database is used.
                        for (KTDocumentBase* base : KTDocumentController::sharedDocumentController()->documents())
                            if (auto* my = qobject_cast<MyDocument*>(base); my && my->database())
                                doc = my;
                        if (!doc)
                            return;
                        ledger_->watchDocuments();
                        // The ledger is told of an edit to record 1 while the statement below
                        // changes record 2. The write has to fall between beginEdit() and
                        // committed(), as a real edit's would. step_ is already this step's own
                        // number here.
                        ledger_->beginEdit({doc, QStringLiteral("Orders"), 1, QStringLiteral("Item"), QStringLiteral("planted"),
                                            QStringLiteral("grid cell"), QStringLiteral("Return"), true, {}, {}, {}},
                                           step_);
                        doc->database()->executeQuery(QStringLiteral("UPDATE Orders SET Item = 'planted' WHERE id = 2"));
                        ledger_->setTyped(QStringLiteral("planted"));
                        ledger_->committed();
                    },
                    QStringLiteral("nowhere"), QStringLiteral("planted")};
    if (options_.plant == QLatin1String("child-fault"))
        return Step{QStringLiteral("(the finder's own check) start a program that reads freed memory"),
                    [this] {
                        auto* process = new QProcess(this);
                        // The started program's output goes to the walk's own output, so what it
                        // prints before it fails can be read there.
                        process->setProcessChannelMode(QProcess::ForwardedChannels);
                        process->start(options_.finder, {QStringLiteral("--second-copy"), QStringLiteral("crash"), QString()});
                    },
                    QStringLiteral("nowhere"), QStringLiteral("planted")};
    return std::nullopt;
}

// ---- Input through the window system -------------------------------------------------------------

void KTCrashWalk::mouse(const QPointer<QWidget>& target, QPoint at, int kind, Qt::KeyboardModifiers modifiers)
{
    // The gesture goes on at the same place of the same window whatever the press did (closed
    // the target, opened a menu): a person lets the button go where it was pressed.
    if (!target || !target->isVisible() || !target->window()->windowHandle())
        return;
    QWidget* top = target->window();
    const QPointer<QWindow> handle = top->windowHandle();
    // Worked out once, before anything is sent, because the target may move or be destroyed during
    // the gesture; the later events need only the window.
    const QPoint inWindow = target->mapTo(top, at);
    // A click on a window that is not the active one makes it active first, as the window
    // manager does (a popup and a window a modal one blocks take no activation).
    if (top != QApplication::activeWindow() && !QApplication::activePopupWidget() && top->windowType() != Qt::ToolTip
        && top->windowType() != Qt::Popup && (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == top))
        QApplication::setActiveWindow(top);
    // Making a window active runs the program's code at once, unlike the queued events, and that
    // code may destroy the target.
    if (!target)
        return;
    // A window that went (hidden by the press before: a message box answered) takes nothing more:
    // the window system sends nothing to a window no longer shown.
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        if (!handle || !handle->isVisible())
            return false;
        // Asynchronous delivery only puts the event in the queue and returns. The program handles
        // it when its own loop takes input, not inside this call. The buttons are those held after
        // the event: the button itself for a press, none for a release.
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, ulong(timestamp_), QPointF(inWindow), QPointF(handle->mapToGlobal(inWindow)), buttons, button, type, modifiers);
        return true;
    };
    // Keys held with the mouse are held for the whole gesture (until the next turn: the program
    // takes the gesture from its queue meanwhile), as the program asks them.
    if (modifiers != Qt::NoModifier) {
        // A function is stored, not a value, and it answers until turn() replaces it with an empty
        // one. modifiersHeld_ tells turn() that there is something to take back.
        KTEnvironment::setModifiersOverride([modifiers] { return modifiers; });
        modifiersHeld_ = true;
    }
    // Events carry this made-up time in milliseconds. From 5000, a click goes out at 6000, well
    // past the usual double-click interval; the second press of a double click follows at 6001,
    // well within it.
    timestamp_ += 1000;  // never a double click with an earlier click
    const Qt::MouseButton button = kind == RightClick ? Qt::RightButton : Qt::LeftButton;
    // The pointer is moved there first, so that hovering precedes the press. The chain stops at
    // the first event that cannot be sent, and a double click then sends no second pair.
    if (!send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton) || !send(QEvent::MouseButtonPress, button, button)
        || !send(QEvent::MouseButtonRelease, button, Qt::NoButton))
        return;
    if (kind == DoubleClick) {
        timestamp_ += 1;
        if (send(QEvent::MouseButtonPress, button, button))
            send(QEvent::MouseButtonRelease, button, Qt::NoButton);
    }
}

void KTCrashWalk::drag(const QPointer<QWidget>& target, QPoint from, QPoint to)
{
    if (!target || !target->isVisible() || !target->window()->windowHandle())
        return;
    QWidget* top = target->window();
    const QPointer<QWindow> handle = top->windowHandle();
    // The target's place in the window is taken once, so the whole drag follows one line even if
    // the program moves the widget under it.
    const QPoint offset = target->mapTo(top, QPoint(0, 0));
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        if (!handle || !handle->isVisible())
            return false;
        const QPoint inWindow = at + offset;
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, ulong(timestamp_), QPointF(inWindow), QPointF(handle->mapToGlobal(inWindow)), buttons, button, type,
            Qt::NoModifier);
        // Spreads the gesture over time: with the first move at T, the press is at T + 30, the
        // four moves at T + 60 to T + 150 and the release at T + 180.
        timestamp_ += 30;
        return true;
    };
    timestamp_ += 1000;
    if (!send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton)
        || !send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton))
        return;
    // Four moves with the button held, the last on the end point itself: from x = 10 to x = 50
    // they pass 20, 30, 40 and 50. The release then comes where the pointer already is.
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Queues a press and a release for the window that holds the given widget; any widget in it will
// do, and null or a hidden window sends nothing. The character typed travels in text; for keys
// such as Escape it stays empty.
void KTCrashWalk::key(QWidget* window, int code, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QPointer<QWindow> handle = window ? window->window()->windowHandle() : nullptr;
    if (!handle || !handle->isVisible())
        return;
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(handle, QEvent::KeyPress, code,
                                                                                        modifiers, text, false, 1);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(handle, QEvent::KeyRelease, code,
                                                                                        modifiers, text, false, 1);
}

void KTCrashWalk::probeInput()
{
    // Any visible window will do when none is active, since only the queue matters. With no window
    // at all nothing is queued, and the next turn does not wait.
    QWidget* window = QApplication::activeWindow();
    if (!window)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowHandle())
                window = w;
    // A release without a press, with key code 0 and no text, so it triggers no shortcut and
    // enters no character.
    if (QWindow* handle = window ? window->windowHandle() : nullptr; handle && handle->isVisible())
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(handle, QEvent::KeyRelease, 0,
                                                                                            Qt::NoModifier);
}

// Sends text as key events. turn() hands over one character at a time, so the loop then runs once;
// the guard matters for longer texts, where a key may close the window.
void KTCrashWalk::typeText(QWidget* window, const QString& text)
{
    QPointer<QWidget> guard(window);
    for (qsizetype i = 0; i < text.size() && guard; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            key(guard, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            continue;
        }
        if (c == QLatin1Char('\t')) {
            key(guard, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            continue;
        }
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size())
            one += text.at(++i);
        // Qt's codes for letters are those of the capitals, so "c" gives Key_A + 2, which is
        // Key_C. Other ASCII characters are their own code, and anything beyond keeps 0 and is
        // known only by its text. No Shift is reported for capitals.
        int code = 0;
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            code = Qt::Key_A + (u - 'a');
        else if (u < 0x7f)
            code = u;
        key(guard, code, Qt::NoModifier, one);
    }
}

// ---- Words for the steps ---------------------------------------------------------------------------

QString KTCrashWalk::describeWindow(QWidget* window)
{
    // The class name comes first, then the title if there is one, else the object name: a window
    // that shows no title can still be told from others of its class in the report.
    if (!window)
        return QStringLiteral("(no window)");
    QString text = QString::fromLatin1(window->metaObject()->className());
    if (!window->windowTitle().isEmpty())
        text += QStringLiteral(" “%1”").arg(shortened(window->windowTitle(), 40));
    else if (!window->objectName().isEmpty())
        text += QStringLiteral(" (%1)").arg(window->objectName());
    return text;
}

// Names a widget for the step's text, for example: QPushButton “Save” (saveButton) in QDialog
// “Export”. These words are what the skip patterns are matched against.
QString KTCrashWalk::describe(QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    QString label;
    // For a line edit the placeholder is used and not its content, so the name stays the same
    // while the walk types into it. Without a label the accessible name is tried, and without that
    // the class name stands alone.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        label = button->text();
    else if (auto* l = qobject_cast<QLabel*>(widget))
        label = l->text();
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        label = line->placeholderText();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        label = combo->currentText();
    if (label.isEmpty())
        label = widget->accessibleName();
    if (!label.isEmpty())
        text += QStringLiteral(" “%1”").arg(shortened(withoutMnemonic(label)));
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" (%1)").arg(widget->objectName());
    if (!widget->isWindow())
        text += QStringLiteral(" in ") + describeWindow(widget->window());
    return text;
}
