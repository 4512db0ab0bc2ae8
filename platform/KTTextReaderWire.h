#pragma once
// What the program and KTTextReader, the process that tries formatted text for it, say to each
// other: one request on the reader's standard input, one answer on its standard output, each a
// QDataStream of the fields below after a mark of its own. Either side reads what the other wrote
// as outside bytes: a wrong mark, a short or a long stream is refused (no answer).

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace KTTextReaderWire {

// The most bytes of a request (the longest HTML read, as UTF-16, with room) and of an answer (the
// pictures of the most pages drawn).
constexpr qint64 maxRequestBytes = qint64(40) << 20;
constexpr qint64 maxAnswerBytes = qint64(256) << 20;

// Where the text will be shown: a view of `width` points (pixels of a 72-dpi device when
// `pointDevice`), paged when `pageSize` has a height (the root frame then has `frameMargins`, and
// each page's drawing is `sheetHeight` tall), in `font` unless the text says otherwise.
struct Geometry {
    qreal width = 0;
    QSizeF pageSize;
    QMarginsF frameMargins;
    qreal sheetHeight = 0;
    QFont font;
    bool pointDevice = false;
};

struct Request {
    QString text;
    bool plain = false;
    Geometry geometry;
    // A read and layout within this many milliseconds needs no pictures; past it the reader draws
    // the pages (at most maxPages, at `scale` dots per point) when the text is paged.
    int budgetMs = 250;
    int maxPages = 200;
    qreal scale = 2;
};

struct Answer {
    // Within the bounds of the sealed reader (KTSealedTextDocument::boundedHtml()).
    bool withinBounds = false;
    int readMs = 0;
    int layoutMs = 0;
    qreal height = 0;
    int pages = 0;
    // Past the height a layout holds (KTSealedTextDocument::pastLayoutHeight()).
    bool tooTall = false;
    // PNG of each page when the layout took longer than the budget (none when it has more pages
    // than the request's most).
    QList<QByteArray> pictures;
};

QByteArray write(const Request& request);
std::optional<Request> readRequest(const QByteArray& bytes);
QByteArray write(const Answer& answer);
std::optional<Answer> readAnswer(const QByteArray& bytes);

}  // namespace KTTextReaderWire
