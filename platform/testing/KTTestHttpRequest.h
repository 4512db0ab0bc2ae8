// An HTTP request as the tests' small web servers read it from a connection: its head's lines and
// its body.
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

struct KTTestHttpRequest {
    QList<QByteArray> head;  // the lines of its head as sent, the request line first
    QByteArray body;

    // The request at the start of what the connection sent so far, once its head and as much body
    // as its Content-Length names have arrived; nothing before.
    static std::optional<KTTestHttpRequest> whole(const QByteArray& received);
};
