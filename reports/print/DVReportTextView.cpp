#include "reports/print/DVReportTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Lays text out at 72 dots per inch, so that a layout unit is a point on screen and on paper.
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

void prepareLayout(QTextDocument* document, const QSizeF& content)
{
    document->documentLayout()->setPaintDevice(pointDevice());
    document->setDocumentMargin(0);
    document->setPageSize(content);
}

}  // namespace

DVReportTextView::DVReportTextView(QWidget* parent) : QWidget(parent), storage_(new QTextDocument(this))
{
    prepareLayout(storage_, printInfo().contentSize());
    connect(storage_->documentLayout(), &QAbstractTextDocumentLayout::pageCountChanged, this,
            [this](int) { syncPageCount(); });
    // Typing changes the pages once the edit is done (the layout runs on demand).
    connect(storage_, &QTextDocument::contentsChanged, this, &DVReportTextView::syncPageCount, Qt::QueuedConnection);
    addPageAtBottom();
    syncPageCount();
}

int DVReportTextView::numberOfPages()
{
    syncPageCount();
    return int(pageFrames_.size());
}

DVReportTextView::~DVReportTextView() = default;

DVReportPageSetup DVReportTextView::printInfo() const
{
    return pinfo_ ? *pinfo_ : DVReportPageSetup::applicationDefault();
}

void DVReportTextView::setPrintInfo(const std::optional<DVReportPageSetup>& setup)
{
    pinfo_ = setup;
    relayoutPages();
}

void DVReportTextView::relayoutPages()
{
    const DVReportPageSetup setup = printInfo();
    if (storage_->pageSize() != setup.contentSize())
        storage_->setPageSize(setup.contentSize());
    syncPageCount();
    updateFrameWithPrintInfo(setup);
}

void DVReportTextView::setTextStorage(const QTextDocument* text)
{
    QTextCursor cursor(storage_);
    cursor.select(QTextCursor::Document);
    if (text) {
        cursor.insertFragment(QTextDocumentFragment(text));
        storage_->setDefaultFont(text->defaultFont());
        startPagesAtFormFeeds();
    } else {
        cursor.removeSelectedText();
    }
    relayoutPages();
}

// A form feed (between the pages of a mail merge) ends its page: the text after it starts on a
// new page.
void DVReportTextView::startPagesAtFormFeeds()
{
    QTextCursor found = storage_->find(QStringLiteral("\f"));
    while (!found.isNull()) {
        found.removeSelectedText();
        found.insertBlock();
        QTextBlockFormat format = found.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        found.setBlockFormat(format);
        found = storage_->find(QStringLiteral("\f"), found);
    }
}

QRectF DVReportTextView::frameAfter(int index, const DVReportPageSetup& setup) const
{
    const QSizeF content = setup.contentSize();
    const QMarginsF m = setup.margins;
    const double y = index == 0 ? -betweenPagesMargin : pageFrames_[index - 1].bottom() + m.bottom();
    return QRectF(mainLeftMargin + m.left(), betweenPagesMargin + y + m.top(), content.width(), content.height());
}

void DVReportTextView::addPageAtBottom()
{
    pageFrames_.append(QRectF());
    pageFrames_.last() = frameAfter(int(pageFrames_.size()) - 1, printInfo());
    updateHeight(false);
}

void DVReportTextView::removePageAtBottom()
{
    if (pageFrames_.size() <= 1)
        return;
    pageFrames_.removeLast();
    updateHeight(false);
}

// The layout tells us how many pages the text fills; pages follow it one at a time. A view
// always keeps at least one page.
void DVReportTextView::syncPageCount()
{
    if (syncing_)
        return;
    syncing_ = true;
    const int wanted = std::max(1, storage_->documentLayout()->pageCount());
    while (pageFrames_.size() < wanted)
        addPageAtBottom();
    while (pageFrames_.size() > wanted)
        removePageAtBottom();
    syncing_ = false;
    update();
}

void DVReportTextView::updateFrameWithPrintInfo(const DVReportPageSetup& setup)
{
    for (int i = 0; i < pageFrames_.size(); ++i)
        pageFrames_[i] = frameAfter(i, setup);
    updateHeight(true);
    update();
}

void DVReportTextView::updateHeight(bool atLeastSuperview)
{
    if (pageFrames_.isEmpty())
        return;
    double height = pageFrames_.last().bottom() + printInfo().margins.bottom();
    if (atLeastSuperview && parentWidget())
        height = std::max<double>(height, parentWidget()->height());
    const QSizeF content = printInfo().contentSize();
    const int width = std::max<int>(this->width(), int(std::ceil(mainLeftMargin + printInfo().paperSize.width())));
    Q_UNUSED(content);
    resize(width, int(std::ceil(height)));
}

QRectF DVReportTextView::pageSheet(int n)
{
    const QMarginsF m = printInfo().margins;
    return pageFrame(n).marginsAdded(m);
}

void DVReportTextView::followSuperviewWidth()
{
    if (parentWidget())
        parentWidget()->installEventFilter(this);
}

bool DVReportTextView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resize(std::max(parentWidget()->width(), int(std::ceil(printInfo().paperSize.width()))), height());
    return QWidget::eventFilter(watched, event);
}

// Draws what lies on one page. Lines of the report's paragraphs are drawn one by one, each on the
// page that holds it, so that a paragraph running over a page break is not drawn (clipped, but
// still present in a PDF's text) on both pages. Tables are drawn clipped to the page.
void DVReportTextView::drawPageText(QPainter& painter, int page, const QRectF& target) const
{
    const QSizeF content = storage_->pageSize();
    const double top = page * content.height(), bottom = top + content.height();
    painter.save();
    painter.translate(target.topLeft());
    painter.translate(0, -top);
    const QRectF clip(0, top, content.width(), content.height());
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setPen(Qt::black);
    QAbstractTextDocumentLayout* layout = storage_->documentLayout();
    QTextFrame* root = storage_->rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF rect = layout->frameBoundingRect(frame);
            if (!rect.intersects(clip))
                continue;
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = rect & clip;
            context.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(&painter, context);
            painter.restore();
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const QRectF blockRect = layout->blockBoundingRect(block);
        if (blockRect.bottom() < top || blockRect.top() >= bottom)
            continue;
        QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        for (int l = 0; l < lines->lineCount(); ++l) {
            const QTextLine line = lines->lineAt(l);
            const double y = blockRect.top() + line.y();
            if (y >= top - 0.5 && y < bottom - 0.5)
                line.draw(&painter, blockRect.topLeft());
        }
    }
    painter.restore();
}

void DVReportTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(0.27f, 0.27f, 0.28f, 1.0f));
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < pageFrames_.size(); ++i) {
        const QRectF sheet = pageSheet(i);
        if (!sheet.adjusted(-8, -8, 8, 8).intersects(event->rect()))
            continue;
        // A soft shadow below and to the right, then the sheet and a thin frame round the text.
        for (int k = 6; k >= 1; --k)
            painter.fillRect(sheet.translated(3, 3).adjusted(-k / 2.0, -k / 2.0, k / 2.0, k / 2.0),
                             QColor::fromRgbF(0, 0, 0, 0.6f / 8));
        painter.fillRect(sheet, QColor::fromRgbF(1, 1, 1, 0.97f));
        painter.setPen(QPen(QColor::fromRgbF(0.79f, 0.79f, 0.79f), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pageFrames_[i].adjusted(-1, -1, 1, 1));
        drawPageText(painter, i, pageFrames_[i]);
    }
}

int DVReportTextView::printTo(QPagedPaintDevice* device)
{
    const DVReportPageSetup setup = printInfo();
    device->setPageLayout(setup.pageLayout());
    // Lay the whole text out before counting pages, so nothing is cut off.
    relayoutPages();
    const int pages = numberOfPages();
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    // The painter starts at the top left of the paintable area (inside the margins); one point is
    // resolution / 72 device dots.
    const double scale = device->logicalDpiX() / 72.0;
    painter.scale(scale, device->logicalDpiY() / 72.0);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device->newPage();
        drawPageText(painter, i, QRectF(QPointF(0, 0), setup.contentSize()));
    }
    painter.end();
    return pages;
}

bool DVReportTextView::printToPdf(const QString& path, QString* error)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = probe.errorString();
            return false;
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Kelto"));
    return printTo(&writer) > 0;
}

void DVReportTextView::superPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printInfo().pageLayout());
    printer.setFromTo(1, numberOfPages());
    QPrintDialog dialog(&printer, window());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(&printer);
}
