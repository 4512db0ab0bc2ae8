#pragma once
// Form posts to web services. Every key and value of a query or form is percent-encoded as a
// whole (UTF-8; only letters, digits and "-._~" stay as they are), so a value holding "&", "=",
// "+", "?" or "/" can never add or change a pair. Requests block the calling thread.

#include "platform/KTDict.h"

#include <QByteArray>
#include <QString>

class RNDataPOST {
public:
    static QString urlEncodeValue(const QString& text);
    // "key=value" pairs joined by "&" in the dictionary's key order, each side encoded.
    static QByteArray encodeItems(const KTDict& items);
    // The address with "?" and the encoded query items appended (unchanged without items).
    static QString urlWithQuery(const QString& url, const KTDict& getItems);

    // Requests the address (with the query items); with form items, as a POST of the encoded
    // form. Answers the reply decoded as UTF-8, or a null text when no reply data arrived (an
    // HTTP error status counts as none).
    static QString postURLString(const QString& url, const KTDict& getItems, const KTDict& postItems);
    // Requests the address; answers the reply bytes, empty when none arrived.
    static QByteArray getData(const QString& url);
    // Posts "postData=<text>&data=<Base64 of data>" to the address; the reply as ASCII text.
    static QString postString(const QString& text, const QString& url, const QByteArray& data);
    static QByteArray postStringBody(const QString& text, const QByteArray& data);

    // The seconds a request may take before it counts as failed (default 60).
    static void setTimeoutSeconds(long seconds);
    // While set, requests under way stop within a moment and new ones fail at once: the
    // program is ending and waits for its request threads.
    static void setRequestsAbandoned(bool abandoned);

private:
    static bool perform(const QString& url, const QByteArray* body, QByteArray* reply);
};
