/*
 * Builds the template service's addresses and form bodies, starts the requests and turns reply
 * bytes into records or an answer code. Each query address passes through addressWithQuery(),
 * which escapes the value, and each request is made by KTTemplateRequest or, for a download,
 * RNAsyncDownloader. search() and info() attach a reader that runs on a worker thread; it works on
 * the reply bytes alone and hands its result over through readReply(). An upload is checked
 * against mayCarryCredentials() before anything is sent, because its body holds the submitter's
 * password.
 */
#include "exchange/KTTemplateService.h"

#include "core/util/DVWindowHelpers.h"
#include "exchange/RNAsyncDownloader.h"
#include "platform/KTPropertyList.h"

#include <QHostAddress>

namespace {
const QString kTemplatesPath = QStringLiteral("/kelto/Templates/");

QUrl addressWithQuery(const QString& page, const char* key, const QString& value)
{
    // The value is escaped before it joins the text, so "a&b" becomes "pattern=a%26b" and stays
    // one field.
    const QByteArray text = (KTTemplateService::baseAddress() + kTemplatesPath + page).toUtf8() + '?' + key + '='
        + KTTemplateService::percentEscape(value);
    // The text is already encoded, so it is parsed as such; the QString constructor of QUrl would
    // go through the tolerant parser, which may correct percent signs by itself.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}
}  // namespace

QString KTTemplateService::baseAddress() { return DVWebsiteURL(); }

QByteArray KTTemplateService::percentEscape(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // A plain char may be signed: the byte C3 would be negative, and the shift below would
        // index before the start of the hex table.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            out += char(b);
        } else {
            out += '%';
            // The high four bits come first: "é" is the UTF-8 bytes C3 A9 and becomes "%C3%A9".
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

QUrl KTTemplateService::searchAddress(const QString& text)
{
    return addressWithQuery(QStringLiteral("ktsearch.php5"), "pattern", text);
}
QUrl KTTemplateService::infoAddress(const QString& uid)
{
    return addressWithQuery(QStringLiteral("kttemplinfo.php5"), "uid", uid);
}
QUrl KTTemplateService::downloadAddress(const QString& uid)
{
    return addressWithQuery(QStringLiteral("ktdownload.php5"), "uid", uid);
}
QUrl KTTemplateService::reportAddress(const QString& uid)
{
    return addressWithQuery(QStringLiteral("ktreport.php5"), "uid", uid);
}
QUrl KTTemplateService::uploadAddress() { return QUrl(baseAddress() + kTemplatesPath + QStringLiteral("ktupload.php5")); }

QByteArray KTTemplateService::uploadBody(const QString& name, const QString& description, const QStringList& keywords,
                                         const QString& email, const QString& password, const QByteArray& templateText)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("name"), name);
    fields.insert(QStringLiteral("description"), description);
    fields.insert(QStringLiteral("keywords"), keywords.join(QStringLiteral(", ")));
    fields.insert(QStringLiteral("submitterEmail"), email);
    fields.insert(QStringLiteral("submitterPassword"), password);
    const QString plist = QString::fromUtf8(KTPropertyList::toXml(fields));
    // Base64 may contain "+", "/" and "=", and in a form a bare "+" reads as a space, so the
    // encoded text is escaped as well.
    return QByteArrayLiteral("postData=") + percentEscape(plist) + QByteArrayLiteral("&data=")
        + percentEscape(QString::fromLatin1(templateText.toBase64()));
}

bool KTTemplateService::mayCarryCredentials(const QUrl& address)
{
    if (address.scheme() == QLatin1String("https"))
        return true;
    return address.scheme() == QLatin1String("http") && QHostAddress(address.host()).isLoopback();
}

KTTemplateService::UploadReply KTTemplateService::uploadReply(const QByteArray& reply)
{
    // Trimming lets "OK" with a line end still match; otherwise the comparisons are exact, and any
    // other text that is not empty becomes OtherError.
    const QByteArray text = reply.trimmed();
    if (text.isEmpty())
        return UploadReply::Unreachable;
    if (text == "OK")
        return UploadReply::Stored;
    if (text == "ERROR: No Data")
        return UploadReply::NoData;
    if (text == "ERROR: Too Large")
        return UploadReply::TooLarge;
    if (text == "ERROR: Invalid Email Address or Password")
        return UploadReply::BadLogin;
    if (text == "ERROR: Name Already in Use")
        return UploadReply::NameInUse;
    return UploadReply::OtherError;
}

std::optional<KTList> KTTemplateService::recordsFromReply(const QByteArray& reply)
{
    if (reply.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QVariant> read = KTPropertyList::read(reply);
    // An empty array passes and gives an empty list, which callers can tell from a reply that was
    // no array at all.
    if (!read || read->metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    KTList records = KTList::make();
    // Items that are not dictionaries are skipped, so one odd item does not cost the rest of the
    // list.
    for (const QVariant& item : read->toList())
        if (item.metaType().id() == QMetaType::QVariantMap) {
            const QVariant record = KTDict::fromPlainValue(item);
            if (record.metaType().id() == qMetaTypeId<KTDict>())
                records.append(record.value<KTDict>());
        }
    return records;
}

KTDict KTTemplateService::recordFromReply(const QByteArray& reply)
{
    const std::optional<QVariant> read = KTPropertyList::read(reply);
    if (!read || read->metaType().id() != QMetaType::QVariantMap)
        return KTDict();
    const QVariant record = KTDict::fromPlainValue(*read);
    return record.metaType().id() == qMetaTypeId<KTDict>() ? record.value<KTDict>() : KTDict();
}

KTTemplateRequest* KTTemplateService::search(const QString& text, QObject* parent)
{
    KTTemplateRequest* request = KTTemplateRequest::get(searchAddress(text), parent);
    // The reader is set after get() has started the request; this works because the event loop
    // does not run in between. It captures nothing, so it depends on no object that could go away
    // meanwhile.
    request->setReplyReader([](const QByteArray& reply) {
        const std::optional<KTList> records = recordsFromReply(reply);
        return records ? QVariant::fromValue(*records) : QVariant();
    });
    return request;
}
KTTemplateRequest* KTTemplateService::info(const QString& uid, QObject* parent)
{
    KTTemplateRequest* request = KTTemplateRequest::get(infoAddress(uid), parent);
    request->setReplyReader([](const QByteArray& reply) {
        const KTDict record = recordFromReply(reply);
        return record.isNull() ? QVariant() : QVariant(record);
    });
    return request;
}
KTTemplateRequest* KTTemplateService::download(const QString& uid, const QString& destination, QObject* parent)
{
    auto* download = new RNAsyncDownloader(downloadAddress(uid), nullptr, QVariant(), parent);
    // The destination must be set before start(), which cancels a download that has none.
    download->setDest(destination);
    download->start();
    return download;
}
KTTemplateRequest* KTTemplateService::reportSpam(const QString& uid, QObject* parent)
{
    return KTTemplateRequest::get(reportAddress(uid), parent);
}
KTTemplateRequest* KTTemplateService::upload(const QByteArray& body, QObject* parent)
{
    const QUrl address = uploadAddress();
    // Callers must expect a null pointer here: no request exists then, so no finished() will
    // follow.
    if (!mayCarryCredentials(address))
        return nullptr;
    return KTTemplateRequest::post(address, body, parent);
}
