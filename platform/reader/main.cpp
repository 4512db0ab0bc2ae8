// KTTextReader: tries one formatted text for the program, which starts it beside itself for every
// text from outside (KTTextReadJob) and kills it when it takes too long or too much memory. It
// reads the request from its standard input (KTTextReaderWire), reads the text as the program
// would (the bounded reader first, then Qt's), lays it out at the geometry it will be shown with,
// and answers on its standard output how long the read and the layout took, how tall the text is,
// and, when the layout was costly, each page drawn. Whatever the text does to Qt happens here:
// the program's window never waits for it.
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReaderWire.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextFrame>

#include <unistd.h>

namespace {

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

// The 72-dpi device the report pages are laid out on.
QPaintDevice* pointDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(72.0 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

void applyGeometry(QTextDocument* text, const KTTextReaderWire::Geometry& g)
{
    if (g.pointDevice)
        text->documentLayout()->setPaintDevice(pointDevice());
    if (g.pageSize.height() > 0) {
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
    QElapsedTimer clock;
    clock.start();
    if (request->plain) {
        text.setPlainText(request->text);
        answer.withinBounds = true;
    } else if (const std::optional<QString> html = KTSealedTextDocument::boundedHtml(request->text)) {
        text.setHtml(*html);
        answer.withinBounds = true;
    }
    if (!answer.withinBounds)
        return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
    answer.readMs = int(clock.restart());
    // Asked before any layout: Qt lays a first part out as soon as the text has a layout.
    if (KTSealedTextDocument::asksPastLayoutHeight(text)) {
        answer.tooTall = true;
        return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
    }
    applyGeometry(&text, request->geometry);
    answer.pages = text.documentLayout()->pageCount();
    answer.height = text.documentLayout()->documentSize().height();
    answer.layoutMs = int(clock.elapsed());
    answer.tooTall = KTSealedTextDocument::pastLayoutHeight(text);
    if (!answer.tooTall && answer.readMs + answer.layoutMs > request->budgetMs && request->geometry.pageSize.height() > 0
        && answer.pages <= request->maxPages)
        for (int page = 0; page < answer.pages; ++page)
            answer.pictures.append(pagePicture(&text, *request, page));
    return writeAll(output, KTTextReaderWire::write(answer)) ? 0 : 4;
}
