#include "platform/KTWorkHold.h"

#include "platform/KTDocumentBase.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <utility>

struct KTWorkHold::Entry {
    QPointer<KTDocumentBase> document;
    // Given no document (or a widget of none): the work may use any.
    bool everyDocument = false;
    QPointer<QWidget> widget;
    std::function<void()> stop;
};

namespace {

struct Waiter {
    enum Kind { Document, Widget, Everything } kind = Everything;
    QPointer<KTDocumentBase> document;
    QPointer<QWidget> widget;
    QPointer<QObject> guard;
    bool guarded = false;
    // A deletion asked with deleteLater() that waits: asked again once free.
    bool redelete = false;
    std::function<void()> then;
};

QList<Waiter>& waiters()
{
    static QList<Waiter> list;
    return list;
}

bool releaseScheduled = false;

// The widget or one of its parents, across windows (a sheet or dialog counts as inside the view
// it belongs to).
bool liesInside(const QWidget* widget, const QWidget* outer)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

// The loop level of the program's main loop while it runs (QThread::loopLevel()); 0 without it.
int mainLoopLevel = 0;

// What waits for a nested loop to end is looked at again as the window's thread turns: at each
// turn of a loop that is not a nested one, something may have become free.
void watchLoopEnds()
{
    static QPointer<QAbstractEventDispatcher> watched;
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
    if (!dispatcher || watched == dispatcher)
        return;
    watched = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, app, [] { KTWorkHold::loopTurned(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, app, [] { KTWorkHold::loopTurned(); });
}

void addWaiter(Waiter&& w)
{
    waiters().append(std::move(w));
    watchLoopEnds();
}

// Holds back the deletion of windows while a nested loop runs or work inside them does: it is
// asked again once that has ended (the window stays where it is meanwhile, and goes with its
// parent should that go first).
class DeletionGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::DeferredDelete || !KTWorkHold::any())
            return false;
        // Found among the windows by its address alone: what Qt deletes later may be no widget
        // at all, or a widget already in its destructor, and is asked nothing.
        QWidget* widget = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w == watched)
                widget = w;
        if (!widget)
            return false;
        if (!KTWorkHold::nestedLoopRuns() && !KTWorkHold::holdsWithin(widget))
            return false;
        for (const Waiter& w : std::as_const(waiters()))
            if (w.kind == Waiter::Widget && w.widget == widget && w.redelete)
                return true;  // asked already
        Waiter w;
        w.kind = Waiter::Widget;
        w.widget = widget;
        w.redelete = true;
        w.then = [widget = QPointer<QWidget>(widget)] { KTWorkHold::deleteAgainLater(widget); };
        addWaiter(std::move(w));
        return true;
    }
};

}  // namespace

// The holds that run, innermost last.
QList<KTWorkHold::Entry*>& KTWorkHold::holdEntries()
{
    static QList<Entry*> list;
    return list;
}

KTWorkHold::KTWorkHold(QObject* context, std::function<void()> stop) : entry_(new Entry)
{
    entry_->stop = std::move(stop);
    entry_->widget = qobject_cast<QWidget*>(context);
    entry_->document = KTDocumentBase::documentOf(context);
    entry_->everyDocument = !entry_->document;
    holdEntries().append(entry_);
}

KTWorkHold::~KTWorkHold()
{
    holdEntries().removeAll(entry_);
    delete entry_;
    // What waited for this work may go now: from the event loop, once the work's own frames have
    // returned.
    if (!waiters().isEmpty() && !releaseScheduled && QCoreApplication::instance()) {
        releaseScheduled = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &KTWorkHold::releaseWaiters, Qt::QueuedConnection);
    }
}

bool KTWorkHold::holds(const KTDocumentBase* document)
{
    if (!document)
        return false;
    for (const Entry* e : holdEntries())
        if (e->document == document)
            return true;
    return false;
}

bool KTWorkHold::holdsOff(const KTDocumentBase* document)
{
    if (nestedLoopRuns())
        return true;
    for (const Entry* e : holdEntries())
        if (e->everyDocument || (document && e->document == document))
            return true;
    return false;
}

bool KTWorkHold::holdsWithin(const QWidget* widget)
{
    if (!widget)
        return false;
    for (const Entry* e : holdEntries())
        if (liesInside(e->widget, widget))
            return true;
    return false;
}

bool KTWorkHold::any() { return !holdEntries().isEmpty() || nestedLoopRuns(); }

int KTWorkHold::execMainLoop()
{
    const int outer = std::exchange(mainLoopLevel, QThread::currentThread()->loopLevel() + 1);
    const int code = QApplication::exec();
    mainLoopLevel = outer;
    return code;
}

bool KTWorkHold::nestedLoopRuns()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    return QThread::currentThread()->loopLevel() > mainLoopLevel;
}

void KTWorkHold::deleteAgainLater(QObject* object)
{
    if (!object)
        return;
    object->deleteLater();
    // Should Qt drop that one, the same event comes from the event loop (dropped itself when the
    // object has gone by then).
    QMetaObject::invokeMethod(
        object,
        [object] {
            QDeferredDeleteEvent deletion;
            QCoreApplication::sendEvent(object, &deletion);
        },
        Qt::QueuedConnection);
}

void KTWorkHold::installForApplication()
{
    static QPointer<DeletionGuard> guard;
    if (!guard && qApp) {
        guard = new DeletionGuard(qApp);
        qApp->installEventFilter(guard);
    }
}

void KTWorkHold::stop(const KTDocumentBase* document)
{
    QList<std::function<void()>> stops;
    for (const Entry* e : holdEntries())
        if (document && e->document == document && e->stop)
            stops.append(e->stop);
    for (const auto& s : stops)
        s();
}

void KTWorkHold::stopWithin(const QWidget* widget)
{
    QList<std::function<void()>> stops;
    for (const Entry* e : holdEntries())
        if (widget && liesInside(e->widget, widget) && e->stop)
            stops.append(e->stop);
    for (const auto& s : stops)
        s();
}

namespace {

bool waiterIsFree(const Waiter& w)
{
    switch (w.kind) {
    case Waiter::Document:
        return !KTWorkHold::holdsOff(w.document);
    case Waiter::Widget:
        return !KTWorkHold::holdsWithin(w.widget) && !KTWorkHold::nestedLoopRuns();
    case Waiter::Everything:
        break;
    }
    return !KTWorkHold::any();
}

// What the waiter waited for went: it is dropped, unrun.
bool waiterIsGone(const Waiter& w)
{
    return (w.guarded && !w.guard) || (w.kind == Waiter::Document && !w.document) || (w.kind == Waiter::Widget && !w.widget);
}

}  // namespace

void KTWorkHold::loopTurned()
{
    if (releaseScheduled || waiters().isEmpty() || nestedLoopRuns())
        return;
    const QList<Waiter>& list = waiters();
    if (std::none_of(list.cbegin(), list.cend(), [](const Waiter& w) { return waiterIsGone(w) || waiterIsFree(w); }))
        return;
    // From the event loop, as a turn of its own.
    releaseScheduled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &KTWorkHold::releaseWaiters, Qt::QueuedConnection);
}

void KTWorkHold::whenFree(const KTDocumentBase* document, QObject* guard, std::function<void()> then)
{
    Waiter w;
    w.kind = document ? Waiter::Document : Waiter::Everything;
    w.document = const_cast<KTDocumentBase*>(document);
    w.guard = guard;
    w.guarded = guard != nullptr;
    w.then = std::move(then);
    if (waiterIsFree(w)) {
        w.then();
        return;
    }
    addWaiter(std::move(w));
}

void KTWorkHold::deleteWhenFree(QWidget* widget, std::function<void()> retire)
{
    if (!widget)
        return;
    if (!holdsWithin(widget) && !nestedLoopRuns()) {
        if (retire)
            retire();
        delete widget;
        return;
    }
    // Out of sight and out of its parent (which may go first); the work inside it (or the loop
    // it may run inside) goes on.
    widget->hide();
    widget->setParent(nullptr);
    Waiter w;
    w.kind = Waiter::Widget;
    w.widget = widget;
    w.then = [widget = QPointer<QWidget>(widget), retire = std::move(retire)] {
        if (!widget)
            return;
        if (retire)
            retire();
        delete widget.data();
    };
    addWaiter(std::move(w));
}

void KTWorkHold::releaseWaiters()
{
    releaseScheduled = false;
    // One at a time, in the order they came: what one runs (a close) may hold again, or add.
    for (;;) {
        QList<Waiter>& list = waiters();
        qsizetype ready = -1;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Waiter& w = list.at(i);
            if (waiterIsGone(w) || waiterIsFree(w)) {
                ready = i;
                break;
            }
        }
        if (ready < 0)
            return;
        Waiter w = list.takeAt(ready);
        if (waiterIsGone(w))
            continue;
        w.then();
    }
}
