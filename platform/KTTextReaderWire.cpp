/*
 * Turns requests and answers into bytes and back with QDataStream. Each write() and its reader
 * form a pair that must name the same fields in the same order and widths, since the stream
 * carries no field names. Both readers check size, then mark, then values, and return nothing at
 * the first failure.
 */
#include "platform/KTTextReaderWire.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 kRequestMark = 0x4B545251;  // "KTRQ"
constexpr quint32 kAnswerMark = 0x4B545241;   // "KTRA"
// Both ends pin the same stream version, because the encoding of types such as QFont depends on
// it.
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;

}  // namespace

namespace KTTextReaderWire {

QByteArray write(const Request& request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    const Geometry& g = request.geometry;
    // Each int goes out as qint32, matching the variables the reader fills, so the width does not
    // depend on the platform.
    out << kRequestMark << request.text << request.plain << g.width << g.pageSize << g.frameMargins << g.sheetHeight << g.font
        << g.pointDevice << qint32(request.budgetMs) << qint32(request.maxPages) << request.scale;
    return bytes;
}

std::optional<Request> readRequest(const QByteArray& bytes)
{
    if (bytes.size() > maxRequestBytes)
        return std::nullopt;
    QDataStream in(bytes);
    in.setVersion(kVersion);
    quint32 mark = 0;
    Request request;
    Geometry& g = request.geometry;
    qint32 budget = 0, pages = 0;
    in >> mark;
    // A stream too short to hold the mark leaves it 0, which is refused here too.
    if (mark != kRequestMark)
        return std::nullopt;
    in >> request.text >> request.plain >> g.width >> g.pageSize >> g.frameMargins >> g.sheetHeight >> g.font >> g.pointDevice
        >> budget >> pages >> request.scale;
    // Comparisons such as !(scale > 0) are written negated so that NaN fails them: NaN > 0 is
    // false, so the request is refused. Page sizes have only an upper limit, because a default
    // QSizeF is -1 by -1 and means unpaged text.
    if (in.status() != QDataStream::Ok || !in.atEnd() || budget < 0 || pages < 0 || pages > 10000 || !(request.scale > 0)
        || request.scale > 8 || !(g.width >= 0) || g.width > 1e6 || !(g.sheetHeight >= 0) || g.sheetHeight > 1e6
        || !(g.pageSize.height() < 1e6) || !(g.pageSize.width() < 1e6))
        return std::nullopt;
    request.budgetMs = budget;
    request.maxPages = pages;
    return request;
}

QByteArray write(const Answer& answer)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    out << kAnswerMark << answer.withinBounds << qint32(answer.readMs) << qint32(answer.layoutMs) << answer.height
        << qint32(answer.pages) << answer.tooTall << qint32(answer.pictures.size());
    for (const QByteArray& picture : answer.pictures)
        out << picture;
    return bytes;
}

std::optional<Answer> readAnswer(const QByteArray& bytes)
{
    if (bytes.size() > maxAnswerBytes)
        return std::nullopt;
    QDataStream in(bytes);
    in.setVersion(kVersion);
    quint32 mark = 0;
    Answer answer;
    qint32 read = 0, layout = 0, pages = 0, pictures = 0;
    in >> mark;
    if (mark != kAnswerMark)
        return std::nullopt;
    in >> answer.withinBounds >> read >> layout >> answer.height >> pages >> answer.tooTall >> pictures;
    if (in.status() != QDataStream::Ok || read < 0 || layout < 0 || pictures < 0 || pictures > 10000)
        return std::nullopt;
    answer.readMs = read;
    answer.layoutMs = layout;
    answer.pages = pages;
    for (qint32 i = 0; i < pictures; ++i) {
        QByteArray picture;
        in >> picture;
        // Checked after each picture, so a count larger than the data stops at the first missing
        // one: a count of 5 with 2 pictures present ends at the third.
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        answer.pictures.append(picture);
    }
    if (!in.atEnd())
        return std::nullopt;
    return answer;
}

}  // namespace KTTextReaderWire
