// KTTextReader: tries one formatted text for the program, which starts it beside itself for every
// text from outside (KTTextReadJob) and kills it when it takes too long or too much memory. It
// reads the request from its standard input (KTTextReaderWire), reads the text as the program
// would (the bounded reader first, then Qt's), lays it out at the geometry it will be shown with,
// and answers on its standard output how long the read and the layout took (in its processor
// time, which a busy machine does not lengthen), how tall the text is, and, when the layout was
// costly, each page drawn (a title: its picture). Whatever the text does to Qt happens here: the
// program's window never waits for it.
#include "platform/KTAttributedString.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTPointDevice.h"
#include "platform/KTTextReaderWire.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextFrame>

#include <cmath>
#include <ctime>
#include <unistd.h>

namespace {

// The processor time of this thread, where Qt reads and lays the text out, in milliseconds.
double processorMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

QByteArray readAll(int fd, qint64 most)
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(chunk, got);
        if (bytes.size() > most)
            return QByteArray();
    }
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 at = 0;
    while (at < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
    }
    return true;
}

void applyGeometry(QTextDocument* text, const KTTextReaderWire::Geometry& g)
{
    if (g.pointDevice)
        text->documentLayout()->setPaintDevice(KTPointDevice::device());
    if (g.title) {
        text->setTextWidth(text->idealWidth());
    } else if (g.pageSize.height() > 0) {
        text->setPageSize(g.pageSize);
        QTextFrameFormat format = text->rootFrame()->frameFormat();
        format.setLeftMargin(g.frameMargins.left());
        format.setTopMargin(g.frameMargins.top());
        format.setRightMargin(g.frameMargins.right());
        format.setBottomMargin(g.frameMargins.bottom());
        text->rootFrame()->setFrameFormat(format);
    } else {
        text->setTextWidth(g.width);
    }
}

QByteArray pagePicture(QTextDocument* text, const KTTextReaderWire::Request& request, int page)
{
    const KTTextReaderWire::Geometry& g = request.geometry;
    const QSize size(int(std::ceil(g.pageSize.width() * request.scale)), int(std::ceil(g.sheetHeight * request.scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(request.scale, request.scale);
        const qreal top = page * g.pageSize.height();
        painter.translate(0, -top);
        const QRectF clip(0, top, g.pageSize.width(), g.sheetHeight);
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        text->documentLayout()->draw(&painter, context);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80);  // little compression: the pages are drawn within the deadline
    return png;
}

// The title as the program draws it: its top-left part of at most a picture's area.
QImage titlePicture(QTextDocument* text)
{
    const QSizeF area = KTTextReaderWire::titlePictureArea(text->size());
    const qreal scale = KTTextReaderWire::titlePictureScale(area);
    QImage image(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    const QRectF clip(QPointF(0, 0), area);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    text->documentLayout()->draw(&painter, context);
    painter.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80);
    return bytes;
}

// The text in runs of attributes that the request holds archived, read as the program reads it:
// within the bounds (false otherwise, the document then holding its plain characters).
bool readAttributed(const QByteArray& archived, QTextDocument* into, bool* read)
{
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(archived);
    const QVariant text = top ? top->value(QStringLiteral("text")) : QVariant();
    *read = text.userType() == qMetaTypeId<KTAttributedString>();
    return *read && text.value<KTAttributedString>().writeToDocument(into);
}

}  // namespace

int main(int argc, char** argv)
{
    // Nothing but the answer goes to the standard output: a library's message goes to the error.
    const int output = dup(STDOUT_FILENO);
    if (output < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::optional<KTTextReaderWire::Request> request =
        KTTextReaderWire::readRequest(readAll(STDIN_FILENO, KTTextReaderWire::maxRequestBytes));
    if (!request)
        return 3;
    KTTextReaderWire::Answer answer;
    KTSealedTextDocument text;
    text.setUndoRedoEnabled(false);
    text.setDefaultFont(request->geometry.font);
    if (request->geometry.title)
        KTTextReaderWire::titleDocument(&text);
    const double started = processorMs();
    if (!request->attributed.isEmpty()) {
        bool read = false;
        answer.withinBounds = readAttributed(request->attributed, &text, &read);
        if (!read)
            return 3;  // no text in runs: nonsense
    } else if (request->plain) {
        text.setPlainText(request->text);
        answer.withinBounds = true;
    } else if (const std::optional<QString> html = KTSealedTextDocument::boundedHtml(request->text)) {
        text.setHtml(*html);
        answer.withinBounds = true;
    }
    if (!answer.withinBounds)
        return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
    const double read = processorMs();
    answer.readMs = int(std::ceil(read - started));  // any work counts: none is within no budget
    // Asked before any layout: Qt lays a first part out as soon as the text has a layout.
    if (KTSealedTextDocument::asksPastLayoutHeight(text)) {
        answer.tooTall = true;
        return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
    }
    applyGeometry(&text, request->geometry);
    answer.pages = text.documentLayout()->pageCount();
    answer.width = text.documentLayout()->documentSize().width();
    answer.height = text.documentLayout()->documentSize().height();
    answer.layoutMs = int(std::ceil(processorMs() - read));
    answer.tooTall = KTSealedTextDocument::pastLayoutHeight(text);
    if (request->geometry.title && !answer.tooTall) {
        // A title is laid out and drawn at every showing of its form, in fonts the program holds
        // already: what counts is a layout with its fonts loaded, and its drawing.
        const double again = processorMs();
        text.markContentsDirty(0, text.characterCount());
        text.setTextWidth(text.idealWidth());
        const QImage picture = titlePicture(&text);
        answer.layoutMs = int(std::ceil(processorMs() - again));
        if (answer.readMs + answer.layoutMs > request->budgetMs)
            answer.pictures.append(png(picture));
        return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
    }
    if (!answer.tooTall && answer.readMs + answer.layoutMs > request->budgetMs && request->geometry.pageSize.height() > 0
        && answer.pages <= request->maxPages)
        for (int page = 0; page < answer.pages; ++page)
            answer.pictures.append(pagePicture(&text, *request, page));
    return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
}
