/*
 * Builds percent-encoded queries and form bodies and sends them with libcurl, one blocking
 * transfer for each call. The public request methods all go through perform(), which sets up a
 * handle, runs it and frees it again; meanwhile collect() fills the caller's reply buffer and
 * progress() watches the abandon flag. The timeout and that flag are shared by all requests of the
 * process.
 */
#include "core/util/RNDataPOST.h"

#include <QUrl>
#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {
// The value is read while a request is being set up, so a change reaches later requests and not
// those under way.
long& timeoutSeconds()
{
    static long seconds = 60;
    return seconds;
}

// A reply larger than this is no answer of the maker's services: the transfer stops.
constexpr qsizetype kMaxReplyBytes = 64 * 1024 * 1024;

// Atomic because one thread may set it while others are waiting inside a transfer.
std::atomic<bool> gAbandoned{false};

// An answer other than 0 makes libcurl abort the transfer, and perform() then returns false.
int progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return gAbandoned.load() ? 1 : 0; }

size_t collect(char* data, size_t size, size_t count, void* userdata)
{
    auto* reply = static_cast<QByteArray*>(userdata);
    const qsizetype bytes = static_cast<qsizetype>(size * count);
    // Checked before appending, so the buffer never grows past the limit. Answering fewer bytes
    // than were handed over makes libcurl end the transfer with a write error.
    if (reply->size() + bytes > kMaxReplyBytes)
        return 0;
    reply->append(data, bytes);
    return size * count;
}
}  // namespace

QString RNDataPOST::urlEncodeValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QByteArray RNDataPOST::encodeItems(const KTDict& items)
{
    QByteArray out;
    for (auto it = items.begin(); it != items.end(); ++it) {
        // The first pair leaves at least "=" in the output, so this test puts "&" between pairs
        // even after an empty key. The items a = "x y" and b = "1&2" become "a=x%20y&b=1%262".
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key());
        out += '=';
        out += QUrl::toPercentEncoding(it.value().toString());
    }
    return out;
}

QString RNDataPOST::urlWithQuery(const QString& url, const KTDict& getItems)
{
    if (getItems.isEmpty())
        return url;
    // A "?" is added whatever the address holds, so it must not carry a query of its own.
    return url + QLatin1Char('?') + QString::fromLatin1(encodeItems(getItems));
}

void RNDataPOST::setTimeoutSeconds(long seconds) { timeoutSeconds() = seconds; }

void RNDataPOST::setRequestsAbandoned(bool abandoned) { gAbandoned.store(abandoned); }

bool RNDataPOST::perform(const QString& url, const QByteArray* body, QByteArray* reply)
{
    static std::once_flag init;
    // libcurl's global setup has to come before its other calls and must not run twice, even when
    // several threads make their first request together.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (gAbandoned.load())
        return false;
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds());
    // Keeps libcurl from using signals for its timeouts, which would not suit requests on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Called about once a second while waiting: an abandoned request ends there.
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    // Without this libcurl never calls the progress function, and abandoning would have no effect
    // on a running transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Redirects are followed only from and to https: a form (and any password in it) never
    // leaves over plain http because a server said so.
    const bool secure = address.startsWith("https://") || address.startsWith("HTTPS://");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, secure ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page is no reply
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_slist* headers = nullptr;
    if (body) {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        // libcurl keeps only this pointer, so the body has to outlive the transfer; its size is
        // given separately instead of being found by a terminating zero.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
    }
    const CURLcode result = curl_easy_perform(curl);
    // The header list is used during the transfer and can be freed only after it. It is null for a
    // request without a body, which is allowed here.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // After a failure the reply may hold part of the data, so the callers discard it.
    return result == CURLE_OK;
}

QString RNDataPOST::postURLString(const QString& url, const KTDict& getItems, const KTDict& postItems)
{
    QByteArray reply;
    const QString address = urlWithQuery(url, getItems);
    bool ok;
    if (!postItems.isEmpty()) {
        const QByteArray body = encodeItems(postItems);
        ok = perform(address, &body, &reply);
    } else {
        ok = perform(address, nullptr, &reply);
    }
    if (!ok || reply.isEmpty())
        return QString();
    return QString::fromUtf8(reply);
}

QByteArray RNDataPOST::postStringBody(const QString& text, const QByteArray& data)
{
    // Base64 text can contain "+", "/" and "=", and a plain "+" in a form reads as a space, so it
    // is encoded as well.
    return "postData=" + QUrl::toPercentEncoding(text) + "&data=" + QUrl::toPercentEncoding(QString::fromLatin1(data.toBase64()));
}

QString RNDataPOST::postString(const QString& text, const QString& url, const QByteArray& data)
{
    QByteArray reply;
    const QByteArray body = postStringBody(text, data);
    if (!perform(url, &body, &reply) || reply.isEmpty())
        return QString();
    // Each byte becomes one character here, whereas postURLString() decodes UTF-8.
    return QString::fromLatin1(reply);
}

QByteArray RNDataPOST::getData(const QString& url)
{
    QByteArray reply;
    if (!perform(url, nullptr, &reply))
        return QByteArray();
    return reply;
}
