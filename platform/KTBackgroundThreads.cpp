#include "platform/KTBackgroundThreads.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

namespace {
struct Followed {
    QList<QPointer<QThread>> threads;
    QList<void (*)()> hooks;
    bool routineAdded = false;
};

Followed& followed()
{
    static auto* f = new Followed;  // never destroyed: the program's end uses it, whenever its statics go
    return *f;
}

void prune()
{
    followed().threads.removeIf([](const QPointer<QThread>& t) { return !t || t->isFinished(); });
}

// The wait is one of the application object's own last steps.
Followed& waited()
{
    Followed& f = followed();
    if (!f.routineAdded) {
        f.routineAdded = true;
        qAddPostRoutine(&KTBackgroundThreads::waitForAll);
    }
    return f;
}
}  // namespace

void KTBackgroundThreads::track(QThread* thread)
{
    Followed& f = waited();
    prune();
    f.threads.append(thread);
}

void KTBackgroundThreads::addEndingHook(void (*hook)())
{
    Followed& f = waited();
    if (!f.hooks.contains(hook))
        f.hooks.append(hook);
}

void KTBackgroundThreads::waitForAll()
{
    Followed& f = followed();
    for (void (*hook)() : f.hooks)
        hook();
    // A thread's object is deleted later on this thread, never during the wait.
    const QList<QPointer<QThread>> threads = f.threads;
    for (const QPointer<QThread>& t : threads) {
        if (t)
            t->wait();
    }
    prune();
}

int KTBackgroundThreads::running()
{
    prune();
    return int(followed().threads.size());
}
