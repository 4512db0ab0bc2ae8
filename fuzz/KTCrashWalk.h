#pragma once
// The crash finder's walk: from a seed, step after step, what a person can reach in the running
// program: menu items, buttons, toolbar and tab bar, list rows and cells, text fields (short and
// hostile texts, long pastes), keys (Escape, Return, Tab, arrows ...), context menus, drags, and
// closing tabs, windows and documents, whatever work is running.
//
// Each step runs from a timer on the window's thread, and the next step's timer is set before a
// step acts: a step that opens a modal dialog, a message box, a menu or a progress window (an
// event loop of its own) is followed by steps inside that loop. A step acts among the windows a
// person can reach: a popup that is open, else every shown window no modal window blocks. Mouse
// and keys enter through the window system's door, as a person's do (a window blocked by a modal
// one takes none). Which step comes is drawn from the seed and the step's number alone, so the
// same seed takes the same steps as long as the program shows the same windows.

#include <QHash>
#include <QObject>
#include <deque>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>
#include <random>

class DVMenu;
class MyDocument;
class KTCrashActors;
class KTCrashLedger;
class KTCrashTally;
class KTCrashWork;
class QWidget;

class KTCrashWalk : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint64 seed = 1;
        int steps = 500;       // the walk ends after so many steps ...
        int seconds = 0;       // ... or after so many seconds (0: no limit)
        int paceMs = 10;       // between two steps
        QList<QRegularExpression> skips;  // steps whose words match are left out
        QString plant;         // "stall" or "use-after-free": the finder's own check
        int plantAt = 0;       // the step that plants it
        QString sample;        // the package copied for each document opened
        QString finder;        // this program, started again as a second copy
        bool actors = true;    // the others at work beside the person are called in
        int workShare = 90;    // of a hundred steps in a document window, so many where people work
        QStringList requiredKinds;   // the walk fails when it entered no view of one of these kinds ...
        QStringList requiredActors;  // ... or called in none of these actors
    };

    // One step: its words, what it does, where it acts and what kind of step it is (counted).
    struct Step {
        QString text;
        std::function<void()> act;
        QString place;
        QString action;
    };

    KTCrashWalk(DVMenu* menu, const Options& options, QObject* parent = nullptr);
    ~KTCrashWalk() override;

    // Opens the first copy of the sample and walks once its window shows.
    void start();
    // The program's event loop ended (its last window closed): a copy opens and the walk goes on.
    void resume();
    bool done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class KTCrashWork;
    using Rng = std::mt19937_64;

    void schedule();
    void turn();
    void finish();
    // Stops the walk at a finding of the walk's own (printed with the steps); never returns.
    [[noreturn]] void stop(const QString& finding, int status);
    void openCopy(const QString& package = QString());
    std::optional<Step> actorStep(Rng& rng, const QString& actor);
    // A question, sheet or panel answered: one of its buttons clicked, or Escape.
    std::optional<Step> answerStep(Rng& rng, QWidget* modal);
    std::optional<Step> choose(Rng& rng);

    // What a person can reach now.
    QList<QWidget*> shownWindows() const;
    static bool blocked(QWidget* window, const QList<QWidget*>& shown);
    QList<QWidget*> reachableWindows() const;
    QList<QWidget*> widgetsIn(const QList<QWidget*>& windows) const;
    static bool excluded(QWidget* widget);
    static bool inFilePanel(QWidget* widget);

    // The kinds of steps.
    std::optional<Step> clickStep(Rng& rng, const QList<QWidget*>& widgets, int kind);
    std::optional<Step> itemStep(Rng& rng, const QList<QWidget*>& widgets);
    std::optional<Step> keyStep(Rng& rng, const QList<QWidget*>& windows);
    std::optional<Step> typeStep(Rng& rng, const QList<QWidget*>& widgets, bool paste);
    std::optional<Step> dragStep(Rng& rng, const QList<QWidget*>& widgets);
    std::optional<Step> closeWindowStep(Rng& rng, const QList<QWidget*>& windows);
    std::optional<Step> menuStep(Rng& rng, const QList<QWidget*>& windows);
    std::optional<Step> tabStep(Rng& rng, const QList<QWidget*>& windows);
    std::optional<Step> popupStep(Rng& rng, QWidget* popup);
    std::optional<Step> plantedStep();
    // The document of the window a step acts in: the front document window the person reaches.
    MyDocument* frontDocument(const QList<QWidget*>& windows) const;

    // Input through the window system.
    void mouse(const QPointer<QWidget>& target, QPoint at, int kind, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void drag(const QPointer<QWidget>& target, QPoint from, QPoint to);
    static void key(QWidget* window, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString());
    static void typeText(QWidget* window, const QString& text);
    // Puts a key the program ignores into the input queue (see turn()).
    static void probeInput();
    QWidget* keyWindow(const QList<QWidget*>& windows, Rng& rng) const;

    static QString describe(QWidget* widget);
    static QString describeWindow(QWidget* window);

    QPointer<DVMenu> menu_;
    Options options_;
    int step_ = 0;
    int depth_ = 0;
    int copies_ = 0;
    int openedAt_ = 0;  // the step that opened the last copy
    bool pending_ = false;
    bool done_ = false;
    bool reopen_ = false;  // the program quit: a copy opens at the next step
    qint64 started_ = 0;
    qint64 settledAt_ = 0;  // when the start was over
    int timestamp_ = 1000;
    quint64 turns_ = 0;
    int coveredAt_ = 0;  // the step by which the walk had gone everywhere it was asked to
    bool modifiersHeld_ = false;  // keys held for the last gesture
    quint64 shows_ = 0;
    QPointer<QWidget> typingWindow_;  // a text being typed, one key a turn
    QString typing_;
    // What follows a step at the next turns, one a turn, once its text is typed (the end of an
    // edit, an actor called in meanwhile).
    std::deque<std::function<void()>> followUps_;
    KTCrashLedger* ledger_ = nullptr;
    KTCrashTally* tally_ = nullptr;
    KTCrashActors* actors_ = nullptr;
    KTCrashWork* work_ = nullptr;

    QHash<QObject*, quint64> order_;  // windows in the order they first showed
};
