#pragma once
// A typed password checked against stored digests on a worker thread.
//
// The key derivation of a stored digest takes a noticeable moment by design, so a window never
// runs it on its own thread: it starts a check here and gets the answer later, on the thread of
// a context object, through that thread's event loop. When the context has gone by then (its
// window or document was closed meanwhile), the answer is dropped and nothing runs. The program
// waits for checks still running when it ends (KTBackgroundThreads).
//
// The worker receives copies of the texts only, never the records they come from.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

class DVPasswordCheck {
public:
    struct Answer {
        // The first of the digests (in the order given) that the password matches; -1: none.
        int match = -1;
        // When the matching digest is of an older form or weaker than a new one: a new digest of
        // the password, made on the worker too, to store in its place. Empty otherwise.
        QString upgradedDigest;
    };
    using Done = std::function<void(const Answer& answer)>;

    // Starts the check. `done` runs later on the context's thread, never within start().
    static void start(QObject* context, const QString& password, const QStringList& digests, Done done);

    // The same check, done here and now (what the worker runs).
    static Answer check(const QString& password, const QStringList& digests);

    // Checks whose worker has not finished yet.
    static int running();
};
