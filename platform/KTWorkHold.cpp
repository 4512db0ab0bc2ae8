#include "platform/KTWorkHold.h"

#include "platform/KTDocumentBase.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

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

bool KTWorkHold::any() { return !holdEntries().isEmpty(); }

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
        return !KTWorkHold::holdsWithin(w.widget);
    case Waiter::Everything:
        break;
    }
    return !KTWorkHold::any();
}

}  // namespace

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
    waiters().append(std::move(w));
}

void KTWorkHold::deleteWhenFree(QWidget* widget, std::function<void()> retire)
{
    if (!widget)
        return;
    if (!holdsWithin(widget)) {
        if (retire)
            retire();
        delete widget;
        return;
    }
    // Out of sight and out of its parent (which may go first); the work inside it goes on.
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
    waiters().append(std::move(w));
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
            if ((w.guarded && !w.guard) || (w.kind == Waiter::Document && !w.document)
                || (w.kind == Waiter::Widget && !w.widget)) {
                ready = i;  // its object went: dropped below, unrun
                break;
            }
            if (waiterIsFree(w)) {
                ready = i;
                break;
            }
        }
        if (ready < 0)
            return;
        Waiter w = list.takeAt(ready);
        if ((w.guarded && !w.guard) || (w.kind == Waiter::Document && !w.document) || (w.kind == Waiter::Widget && !w.widget))
            continue;
        w.then();
    }
}
