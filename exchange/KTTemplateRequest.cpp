#include "exchange/KTTemplateRequest.h"

#include "platform/KTBackgroundThreads.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
int& timeoutValue()
{
    static int ms = 30000;
    return ms;
}
int& deadlineValue()
{
    static int ms = 10 * 60 * 1000;
    return ms;
}
// At least 4 KB in every 30 s: a template of the largest size a download accepts still comes
// in within the deadline at a modest rate, a trickle does not.
int& rateWindowValue()
{
    static int ms = 30000;
    return ms;
}
qint64& minimumBytesValue()
{
    static qint64 bytes = 4096;
    return bytes;
}

QNetworkRequest requestFor(const QUrl& address)
{
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutValue());
    // Redirects only along the same scheme or up to https: never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kelto"));
    return request;
}
}  // namespace

int KTTemplateRequest::timeoutMs() { return timeoutValue(); }
void KTTemplateRequest::setTimeoutMs(int ms) { timeoutValue() = ms; }
int KTTemplateRequest::deadlineMs() { return deadlineValue(); }
void KTTemplateRequest::setDeadlineMs(int ms) { deadlineValue() = ms; }
int KTTemplateRequest::rateWindowMs() { return rateWindowValue(); }
qint64 KTTemplateRequest::minimumBytesPerWindow() { return minimumBytesValue(); }
void KTTemplateRequest::setMinimumRate(qint64 minimumBytes, int windowMs)
{
    minimumBytesValue() = minimumBytes;
    rateWindowValue() = windowMs;
}

KTTemplateRequest::KTTemplateRequest(const QUrl& address, QObject* parent)
    : QObject(parent)
    , address_(address)
    , manager_(new QNetworkAccessManager(this))
{
}

KTTemplateRequest::~KTTemplateRequest()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    if (file_)
        file_->cancelWriting();
}

KTTemplateRequest* KTTemplateRequest::get(const QUrl& address, QObject* parent, const QString& destination)
{
    auto* request = new KTTemplateRequest(address, parent);
    request->startGet(destination);
    return request;
}

void KTTemplateRequest::startGet(const QString& destination)
{
    if (!destination.isEmpty()) {
        destination_ = destination;
        file_ = new QSaveFile(destination, this);
        if (!file_->open(QIODevice::WriteOnly)) {
            end(Outcome::Failed, file_->errorString());
            return;
        }
    }
    start(manager_->get(requestFor(address_)));
}

KTTemplateRequest* KTTemplateRequest::post(const QUrl& address, const QByteArray& formBody, QObject* parent)
{
    auto* request = new KTTemplateRequest(address, parent);
    QNetworkRequest r = requestFor(address);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    r.setHeader(QNetworkRequest::ContentLengthHeader, formBody.size());
    request->start(request->manager_->post(r, formBody));
    return request;
}

void KTTemplateRequest::startWatch()
{
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (outcome_ == Outcome::Running)
            end(Outcome::Failed, deadlineText());
    });
    deadline_->start(deadlineValue());
    rate_ = new QTimer(this);
    connect(rate_, &QTimer::timeout, this, &KTTemplateRequest::checkRate);
    rate_->start(rateWindowValue());
}

void KTTemplateRequest::checkRate()
{
    if (outcome_ != Outcome::Running)
        return;
    // Bytes still waiting in the reply count as arrived, and those of a form sent count too.
    const qint64 moved = received_ + (reply_ ? reply_->bytesAvailable() : 0) + sent_;
    if (moved - receivedAtWindow_ < minimumBytesValue()) {
        end(Outcome::Failed, tooSlowText());
        return;
    }
    receivedAtWindow_ = moved;
}

void KTTemplateRequest::start(QNetworkReply* reply)
{
    reply_ = reply;
    startWatch();
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) { sent_ = qMax(sent_, sent); });
    connect(reply, &QNetworkReply::readyRead, this, &KTTemplateRequest::readChunk);
    connect(reply, &QNetworkReply::finished, this, [this] {
        if (outcome_ != Outcome::Running)
            return;
        readChunk();
        if (outcome_ != Outcome::Running)
            return;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply_->error() != QNetworkReply::NoError) {
            end(Outcome::Failed, reply_->errorString());
            return;
        }
        if (status != 0 && (status < 200 || status >= 300)) {
            end(Outcome::Failed, QStringLiteral("The service answered %1.").arg(status));
            return;
        }
        if (file_ && !file_->commit()) {
            end(Outcome::Failed, file_->errorString());
            return;
        }
        end(Outcome::Succeeded);
    });
}

void KTTemplateRequest::readChunk()
{
    if (!reply_ || outcome_ != Outcome::Running)
        return;
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty())
        return;
    // An error page is no reply: it is neither kept nor counted.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        return;
    received_ += chunk.size();
    const qint64 bound = file_ ? kMaxDownloadBytes : kMaxReplyBytes;
    if (received_ > bound) {
        end(Outcome::Failed, tooLargeText());
        return;
    }
    if (file_) {
        if (file_->write(chunk) != chunk.size()) {
            end(Outcome::Failed, file_->errorString());
            return;
        }
    } else {
        body_ += chunk;
    }
    const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
    const qint64 expected = declared.isValid() ? declared.toLongLong() : -1;
    emit progress(expected > 0 ? qMin(1.0, double(received_) / double(expected)) : 0.5);
}

void KTTemplateRequest::cancel()
{
    if (outcome_ == Outcome::Running)
        end(Outcome::Cancelled, QStringLiteral("Cancelled."));
}

void KTTemplateRequest::end(Outcome outcome, const QString& error)
{
    outcome_ = outcome;
    errorText_ = error;
    if (deadline_)
        deadline_->stop();
    if (rate_)
        rate_->stop();
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning())
            reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (file_ && outcome != Outcome::Succeeded) {
        file_->cancelWriting();
        file_->deleteLater();
        file_ = nullptr;
    }
    if (outcome != Outcome::Succeeded)
        body_.clear();
    if (outcome == Outcome::Succeeded && reader_ && !file_) {
        // The reader's answer comes back through the thread's end, which the request hears
        // only while it lives.
        auto read = std::make_shared<QVariant>();
        QThread* thread = QThread::create([reader = reader_, body = body_, read] { *read = reader(body); });
        connect(thread, &QThread::finished, this, [this, read] {
            read_ = *read;
            emit finished();
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        KTBackgroundThreads::track(thread);
        thread->start();
        return;
    }
    // Told from the event loop: a request that fails as it is made has a caller still to
    // connect to it.
    QMetaObject::invokeMethod(this, &KTTemplateRequest::finished, Qt::QueuedConnection);
}
