#pragma once
// One request to the maker's services (feedback, tickets, the update description), sent on a
// worker thread so that the window's thread never waits on the network. The reply arrives on
// the thread of the context object through the callback; a request that fails, times out or
// goes to an address that is not allowed answers a null text.
//
// Only https addresses are asked; plain http is allowed to the loopback host alone (a service
// on the same machine, as in the tests). Keys and values are percent-escaped as form values, so
// "&", "=", "+", "?" and "#" arrive unchanged.

#include "platform/KTDict.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class DVServiceRequest : public QObject {
    Q_OBJECT
public:
    static bool isAllowedAddress(const QUrl& url);
    // Whether values sent to the address travel encrypted (https).
    static bool isEncrypted(const QUrl& url);

    // Sends the query items in the address and, when there are any, the form items as a POST.
    // The callback runs once, on the context's thread, unless the context has gone by then.
    static void post(const QString& url, const KTDict& getItems, const KTDict& postItems, QObject* context,
                     std::function<void(const QString& reply)> done);
    // Requests the address and answers the reply bytes (empty on failure).
    static void get(const QString& url, QObject* context, std::function<void(const QByteArray& reply, bool ok)> done);
};
