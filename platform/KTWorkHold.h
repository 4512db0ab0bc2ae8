#pragma once
// Work on the window's thread that lets the window's events run before it returns: a local
// event loop (a progress window, a wait for a thread, an animation run to its end), a modal
// dialog or menu, events taken between the slices of long work. Whatever a person, a script or a
// timer does meanwhile runs inside that work, with the work's objects on the stack below it: a
// document closed or reverted then, or a tab closed, would free what the work still uses.
//
// Such work holds what it works for while it runs (a KTWorkHold on its stack): the document of the
// widget or document given, or, given nothing, every document. Meanwhile:
//   - the document refuses to close or revert (KTDocumentBase::hasBusyWork(), with a beep), and a
//     tab whose view holds the work's widget refuses to close;
//   - a close that comes all the same (a question answered meanwhile, the program quitting, a
//     close called directly) asks the work to stop and is carried out once nothing holds the
//     document any more; so is the deletion of a tab's view that holds held work.
// Holds nest; each ends with its scope. Main thread only.
//
// An event loop entered inside a turn of the program's main loop (Qt's own: a modal dialog's
// exec(), QMenu::exec(), QDrag::exec(), the message boxes of Qt's widgets; the program's own: a
// progress window's) is work of no document in particular that holds nothing by name: while one
// runs, no document closes, reverts or is deleted, and no window, panel or tab's view is deleted
// (whichever way that is asked: deleteLater(), a window that deletes itself as it closes,
// deleteWhenFree()); what is asked meanwhile is carried out once every nested loop has ended.
// Nothing is refused for it (no beep): the person cannot reach the program through it, and a
// script or a timer that asks is only made to wait.

#include <QList>
#include <QPointer>
#include <functional>

class KTDocumentBase;
class QObject;
class QWidget;

class KTWorkHold {
public:
    // context: a document, or a widget (the document of its window is held, and the tab that
    // shows it), or nothing (every document: work whose users are not known). stop: asks the work
    // to end soon, as its own Cancel would; called when a close comes all the same.
    explicit KTWorkHold(QObject* context, std::function<void()> stop = {});
    ~KTWorkHold();
    KTWorkHold(const KTWorkHold&) = delete;
    KTWorkHold& operator=(const KTWorkHold&) = delete;

    // Work of this document runs.
    static bool holds(const KTDocumentBase* document);
    // Work of this document, or work of no document in particular, runs: the document may not go.
    static bool holdsOff(const KTDocumentBase* document);
    // Work whose widget is this widget or lies inside it runs.
    static bool holdsWithin(const QWidget* widget);
    // Any work runs.
    static bool any();
    // Asks the work of the document (or of widgets inside the widget) to stop.
    static void stop(const KTDocumentBase* document);
    static void stopWithin(const QWidget* widget);

    // Runs `then` once nothing holds off the document (for no document: once no work runs at
    // all), from the event loop; at once when nothing holds it now. Nothing runs when `guard`
    // (when given) is gone by then.
    static void whenFree(const KTDocumentBase* document, QObject* guard, std::function<void()> then);
    // Deletes the widget (hidden, out of its parent meanwhile) once no work inside it runs; at
    // once when none does. `retire` runs just before the deletion.
    static void deleteWhenFree(QWidget* widget, std::function<void()> retire = {});

    // The program's main event loop (QApplication::exec()), run where main() runs it: the loops
    // entered inside it are the nested ones. Without it (a test that turns the loop itself) every
    // loop counts as nested.
    static int execMainLoop();
    // An event loop runs inside a turn of the main loop (or, without it, any loop runs).
    static bool nestedLoopRuns();
    // For the whole program: windows asked to go with deleteLater(), or closing with
    // Qt::WA_DeleteOnClose, while a nested loop runs or work inside them holds them, go once it
    // has ended. Documents wait by themselves (KTDocumentBase), views by deleteWhenFree().
    static void installForApplication();
    // Asks again for the deletion of an object whose deferred deletion was held back (its
    // deleteLater() event taken and set aside): deleteLater() once more, and, as Qt drops a second
    // deleteLater() of an object while other events for it wait, the same event sent from the
    // event loop. Either passes the same checks as a deferred deletion.
    static void deleteAgainLater(QObject* object);
    // At each turn of the window's thread (connected once something waits): what waited for a
    // nested loop goes on, from the event loop, once none runs.
    static void loopTurned();

    struct Entry;

private:
    static QList<Entry*>& holdEntries();
    static void releaseWaiters();
    Entry* entry_ = nullptr;
};
