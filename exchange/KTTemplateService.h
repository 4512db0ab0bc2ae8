#pragma once
// The addresses, forms and replies of the template service. The base address is the maker's
// web-site address (the "DVWebsiteURL" setting); every request path follows it directly:
//
//   search         GET  /kelto/Templates/ktsearch.php5?pattern=<text>    property-list array
//   template info  GET  /kelto/Templates/kttemplinfo.php5?uid=<uid>      property-list dictionary
//   download       GET  /kelto/Templates/ktdownload.php5?uid=<uid>       the template file
//   spam report    GET  /kelto/Templates/ktreport.php5?uid=<uid>         text, not read
//   upload         POST /kelto/Templates/ktupload.php5                   one short text
//
// Query and form values are percent-escaped byte by byte (UTF-8; all but ASCII letters, digits
// and "-._~"), uids included, so no value can end its field or reach another path.

#include "exchange/KTTemplateRequest.h"
#include "platform/KTDict.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class KTTemplateService {
public:
    enum class UploadReply { Stored, NoData, TooLarge, BadLogin, NameInUse, OtherError, Unreachable };

    static QString baseAddress();
    static QByteArray percentEscape(const QString& text);

    static QUrl searchAddress(const QString& text);
    static QUrl infoAddress(const QString& uid);
    static QUrl downloadAddress(const QString& uid);
    static QUrl reportAddress(const QString& uid);
    static QUrl uploadAddress();

    // The upload's form body: "postData=" and the escaped XML property list of the five texts,
    // "&data=" and the escaped Base64 of the template file's text (itself Base64).
    static QByteArray uploadBody(const QString& name, const QString& description, const QStringList& keywords,
                                 const QString& email, const QString& password, const QByteArray& templateText);
    // Credentials travel only encrypted: https, or the machine itself (a service under test).
    static bool mayCarryCredentials(const QUrl& address);
    // The upload's reply, trimmed, read as one of the service's answers.
    static UploadReply uploadReply(const QByteArray& reply);

    // A property-list array of records from a reply; nothing for any other reply.
    static std::optional<KTList> recordsFromReply(const QByteArray& reply);
    // A property-list dictionary from a reply; a null record for any other reply.
    static KTDict recordFromReply(const QByteArray& reply);

    // The requests, started at once; each ends with finished() on its own. The replies of a
    // search and of an info are read off the window's thread: readReply() holds the records
    // (KTList) or the record (KTDict), nothing for another reply.
    static KTTemplateRequest* search(const QString& text, QObject* parent);
    static KTTemplateRequest* info(const QString& uid, QObject* parent);
    static KTTemplateRequest* download(const QString& uid, const QString& destination, QObject* parent);
    static KTTemplateRequest* reportSpam(const QString& uid, QObject* parent);
    // Nothing is sent (and nothing returned) when the address may not carry credentials.
    static KTTemplateRequest* upload(const QByteArray& body, QObject* parent);
};
