#include "security/DVPasswordCheck.h"

#include "platform/KTBackgroundThreads.h"
#include "security/NSString_Cryptography.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

std::atomic<int>& runningChecks()
{
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

DVPasswordCheck::Answer DVPasswordCheck::check(const QString& password, const QStringList& digests)
{
    Answer answer;
    for (int i = 0; i < digests.size(); ++i) {
        bool needsUpgrade = false;
        if (!NSString_Cryptography::verifyPassword(password, digests[i], &needsUpgrade))
            continue;
        answer.match = i;
        if (needsUpgrade)
            answer.upgradedDigest = NSString_Cryptography::passwordDigest(password);
        break;
    }
    return answer;
}

void DVPasswordCheck::start(QObject* context, const QString& password, const QStringList& digests, Done done)
{
    // The worker writes the answer before it finishes; the window's thread reads it only in the
    // handler of `finished`, which runs after that.
    auto answer = std::make_shared<Answer>();
    runningChecks().fetch_add(1);
    QThread* thread = QThread::create([answer, password, digests] {
        *answer = check(password, digests);
        runningChecks().fetch_sub(1);
    });
    // Queued to the context's thread; a context deleted meanwhile takes the connection with it,
    // and an answer already posted to it is discarded with it.
    QObject::connect(thread, &QThread::finished, context, [answer, done = std::move(done)] { done(*answer); },
                     Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KTBackgroundThreads::track(thread);
    thread->start();
}

int DVPasswordCheck::running() { return runningChecks().load(); }
