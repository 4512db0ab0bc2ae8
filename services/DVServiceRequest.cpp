/*
 * Checks an address, then runs the blocking RNDataPOST call on a thread made for that one request.
 * post() and get() share runAway(), which queues the result back to the context's thread. A
 * refused address starts no thread but answers through the same kind of queued call, so the
 * callback does not run before post() or get() has returned.
 */
#include "services/DVServiceRequest.h"

#include "core/util/RNDataPOST.h"
#include "platform/KTBackgroundThreads.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

bool DVServiceRequest::isEncrypted(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1String("https"); }

bool DVServiceRequest::isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (isEncrypted(url))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

namespace {

// Runs the work on a thread of its own and hands its result to the context's thread.
template <typename Result>
void runAway(QObject* context, std::function<Result()> work, std::function<void(const Result&)> done)
{
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([guard, work = std::move(work), done = std::move(done)] {
        const Result result = work();
        if (QObject* c = guard.data())
            QMetaObject::invokeMethod(
                c, [guard, done, result] {
                    // Tested again here because the context may have gone between queuing and
                    // delivery.
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
    });
    // The thread object has no parent, so it has to delete itself once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A request still under way when the program ends is abandoned and its thread waited for.
    KTBackgroundThreads::addEndingHook([] { RNDataPOST::setRequestsAbandoned(true); });
    KTBackgroundThreads::track(thread);
    thread->start();
}

}  // namespace

void DVServiceRequest::post(const QString& url, const KTDict& getItems, const KTDict& postItems, QObject* context,
                            std::function<void(const QString& reply)> done)
{
    if (!isAllowedAddress(QUrl(url))) {
        QMetaObject::invokeMethod(context, [done] { done(QString()); }, Qt::QueuedConnection);
        return;
    }
    // The worker gets copies of its own: the records are shared handles.
    const KTDict query = getItems.isNull() ? KTDict::make() : getItems.deepCopy();
    const KTDict form = postItems.isNull() ? KTDict::make() : postItems.deepCopy();
    runAway<QString>(
        context, [url, query, form] { return RNDataPOST::postURLString(url, query, form); }, std::move(done));
}

void DVServiceRequest::get(const QString& url, QObject* context, std::function<void(const QByteArray& reply, bool ok)> done)
{
    if (!isAllowedAddress(QUrl(url))) {
        QMetaObject::invokeMethod(context, [done] { done(QByteArray(), false); }, Qt::QueuedConnection);
        return;
    }
    // Success is judged by the bytes alone, so an empty reply from a server that did answer also
    // counts as a failure.
    runAway<QByteArray>(
        context, [url] { return RNDataPOST::getData(url); },
        [done](const QByteArray& reply) { done(reply, !reply.isEmpty()); });
}
