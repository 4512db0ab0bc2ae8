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

    struct Entry;

private:
    static QList<Entry*>& holdEntries();
    static void releaseWaiters();
    Entry* entry_ = nullptr;
};
