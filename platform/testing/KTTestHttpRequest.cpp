/*
 * Cuts one request out of the bytes received so far, so a server can ask again after each read.
 */
#include "platform/testing/KTTestHttpRequest.h"

std::optional<KTTestHttpRequest> KTTestHttpRequest::whole(const QByteArray& received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    KTTestHttpRequest request;
    request.head = received.left(end).split('\n');
    qsizetype length = 0;
    for (const QByteArray& line : request.head)
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // The 4 is the blank line: a 50-byte head with length 10 needs 64 bytes.
    if (received.size() < end + 4 + length)
        return std::nullopt;
    request.body = received.mid(end + 4, length);
    return request;
}
