#include "reports/print/DVReportTextView.h"

#include "platform/KTSealedTextDocument.h"
#include "platform/KTFilePanel.h"
#include "platform/KTWorkHold.h"
#include "reports/print/DVReportLayoutJob.h"
#include "reports/print/DVReportNSTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextBlock>
#include <QTextLayout>
#include <optional>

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

// The default font of a text laid out on the point device. At 72 dots per inch a font has the
// pixel size that another point size has on the screen (12 points there are 9 on a 96-dpi
// screen); Qt's font cache tells fonts apart by pixel size, not by resolution, and would hand
// the report's engine to the program's own texts, which then came out in the report's size (every
// menu, from the first report on). A style strategy of their own keeps the report's fonts apart;
// it changes nothing of how a scalable font looks, and the stored text never names it.
QFont layoutDefaultFont(QFont font)
{
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

// The layout's page is a sheet plus the gap below it, and the root frame's margins are the page
// setup's (the bottom one with the gap), so that the text of page k lies at the text frame of
// sheet k: y = k x (paper height + gap) + top margin.
QSizeF layoutPageSize(const DVReportPageSetup& setup)
{
    return QSizeF(setup.paperSize.width(), setup.paperSize.height() + DVReportTextView::betweenPagesMargin);
}

// The layout takes frame margins in pixels of the desktop's standard resolution and scales them
// to its device; this is what a point is in those pixels (measured once, on a scratch text).
double marginScale()
{
    static const double scale = [] {
        QTextDocument probe;
        probe.setDefaultFont(layoutDefaultFont(probe.defaultFont()));
        probe.documentLayout()->setPaintDevice(pointDevice());
        probe.setPlainText(QStringLiteral("x"));  // (setting the text resets the frame's margins)
        QTextFrameFormat format = probe.rootFrame()->frameFormat();
        format.setMargin(0);
        format.setTopMargin(720);
        probe.rootFrame()->setFrameFormat(format);
        const double top = probe.documentLayout()->blockBoundingRect(probe.begin()).top();
        return top > 1 ? 720.0 / top : 1.0;
    }();
    return scale;
}

QMarginsF frameMargins(const DVReportPageSetup& setup)
{
    const QMarginsF& m = setup.margins;
    return QMarginsF(m.left(), m.top(), m.right(), m.bottom() + DVReportTextView::betweenPagesMargin) * marginScale();
}

bool hasPageGeometry(const QTextDocument* document, const DVReportPageSetup& setup)
{
    const QTextFrameFormat format = document->rootFrame()->frameFormat();
    const QMarginsF m = frameMargins(setup);
    return document->pageSize() == layoutPageSize(setup) && format.leftMargin() == m.left()
           && format.topMargin() == m.top() && format.rightMargin() == m.right()
           && format.bottomMargin() == m.bottom();
}

}  // namespace

DVReportTextView::DVReportTextView(QWidget* parent) : QWidget(parent), storage_(new KTSealedTextDocument(this))
{
    storage_->setDefaultFont(layoutDefaultFont(storage_->defaultFont()));
    storage_->documentLayout()->setPaintDevice(pointDevice());
    editor_ = new DVReportNSTextView(this);
    editor_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    editor_->setLineWrapColumnOrWidth(int(std::ceil(printInfo().paperSize.width())));
    editor_->setDocument(storage_);
    applyPageGeometry(printInfo());
    connect(storage_->documentLayout(), &QAbstractTextDocumentLayout::pageCountChanged, this,
            [this](int) { syncPageCount(); });
    // Replacing the whole text (HTML read in, a cleared text) gives the root frame default
    // margins; the pages take theirs back at once.
    connect(storage_, &QTextDocument::contentsChanged, this, [this] {
        if (!hasPageGeometry(storage_, printInfo()))
            applyPageGeometry(printInfo());
    });
    // Typing changes the pages once the edit is done (the layout runs on demand).
    connect(storage_, &QTextDocument::contentsChanged, this, &DVReportTextView::syncPageCount, Qt::QueuedConnection);
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &DVReportTextView::keepCursorVisible);
    addPageAtBottom();
    syncPageCount();
}

void DVReportTextView::applyPageGeometry(const DVReportPageSetup& setup)
{
    if (applyingGeometry_ || hasPageGeometry(storage_, setup))
        return;
    applyingGeometry_ = true;
    const int width = int(std::ceil(setup.paperSize.width()));
    if (editor_->lineWrapColumnOrWidth() != width)
        editor_->setLineWrapColumnOrWidth(width);  // sets a page size of its own: set ours after it
    QTextFrameFormat format = storage_->rootFrame()->frameFormat();
    const QMarginsF m = frameMargins(setup);
    format.setLeftMargin(m.left());
    format.setTopMargin(m.top());
    format.setRightMargin(m.right());
    format.setBottomMargin(m.bottom());
    storage_->setPageSize(layoutPageSize(setup));
    storage_->rootFrame()->setFrameFormat(format);
    applyingGeometry_ = false;
}

void DVReportTextView::setEditable(bool editable)
{
    editable_ = editable;
    editor_->setReadOnly(!editable);
    editor_->setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// The scroll area the view lies in keeps the insertion point in sight.
void DVReportTextView::keepCursorVisible()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            const QRect at = editor_->cursorRect().translated(editor_->pos());
            scroll->ensureVisible(at.center().x(), at.center().y(), 20, at.height());
            return;
        }
    }
}

void DVReportTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeEditor();
}

// The text view covers the column of sheets from the top to the bottom of the view (a hidden
// view gets its resize events only when shown, so every resize places it at once too).
void DVReportTextView::placeEditor()
{
    const int textHeight = int(std::ceil(storage_->documentLayout()->documentSize().height()));
    const QRect frame(int(mainLeftMargin), 0, int(std::ceil(printInfo().paperSize.width())), std::max(height(), textHeight));
    if (editor_->geometry() != frame)
        editor_->setGeometry(frame);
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
    // Pages drawn for another setup are drawn again by their reader.
    if (showsPages() && !(picturesSetup_ == setup)) {
        if (printing_)
            relayoutAfterPrint_ = true;
        else
            emit pagesWanted();
        return;
    }
    // A finished text printing keeps the pages it prints; they follow the setup once it is done.
    if (finished_ && !(finishedSetup_ == setup) && printing_)
        relayoutAfterPrint_ = true;
    // A finished text is laid out again (off the window's thread) only for another page setup.
    if (finished_ && !(finishedSetup_ == setup) && !printing_) {
        // Laid out again on another thread, which takes over its fonts from the last one.
        QThread* laidOutOn = finished_.get_deleter().keeper;
        std::unique_ptr<QTextDocument> text(finished_.release());
        pageStarts_.clear();
        startLayout(std::move(text), laidOutOn);
        return;
    }
    if (finished_) {
        updateFrameWithPrintInfo(finishedSetup_);
        return;
    }
    applyPageGeometry(setup);
    syncPageCount();
    updateFrameWithPrintInfo(setup);
}

void DVReportTextView::setTextStorage(const QTextDocument* text)
{
    showTextStorage();
    QTextCursor cursor(storage_);
    cursor.select(QTextCursor::Document);
    if (text) {
        cursor.insertFragment(QTextDocumentFragment(text));
        storage_->setDefaultFont(layoutDefaultFont(text->defaultFont()));
        startPagesAtFormFeeds();
    } else {
        cursor.removeSelectedText();
    }
    relayoutPages();
}

namespace {

// A form feed (between the pages of a mail merge) ends its page: the text after it starts on a
// new page.
void breakPagesAtFormFeeds(QTextDocument* text, const std::function<bool()>& cancelled)
{
    QTextCursor found = text->find(QStringLiteral("\f"));
    while (!found.isNull() && !(cancelled && cancelled())) {
        found.removeSelectedText();
        found.insertBlock();
        QTextBlockFormat format = found.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        found.setBlockFormat(format);
        found = text->find(QStringLiteral("\f"), found);
    }
}

void setPageGeometry(QTextDocument* text, const DVReportPageSetup& setup)
{
    QTextFrameFormat format = text->rootFrame()->frameFormat();
    const QMarginsF m = frameMargins(setup);
    format.setLeftMargin(m.left());
    format.setTopMargin(m.top());
    format.setRightMargin(m.right());
    format.setBottomMargin(m.bottom());
    // The margins first: the page size starts the layout, which a later margin would start anew.
    text->rootFrame()->setFrameFormat(format);
    text->setPageSize(layoutPageSize(setup));
}

}  // namespace

void DVReportTextView::startPagesAtFormFeeds()
{
    breakPagesAtFormFeeds(storage_, {});
}

void DVReportTextView::preparePageText(QTextDocument* text, const DVReportPageSetup& setup,
                                       const std::function<bool()>& cancelled)
{
    // Before the page size: a text without one is not laid out while it changes.
    text->setUndoRedoEnabled(false);
    text->setDefaultFont(layoutDefaultFont(text->defaultFont()));
    // Words wrap as in the text view that edits the pages.
    QTextOption option = text->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setDefaultTextOption(option);
    text->documentLayout()->setPaintDevice(pointDevice());
    breakPagesAtFormFeeds(text, cancelled);
    setPageGeometry(text, setup);
}

bool DVReportTextView::laysOutAtOnce(const QTextDocument& text)
{
    return text.characterCount() <= atOnceCharacters
           && KTSealedTextDocument::formatRuns(text, KTSealedTextDocument::laidOutRuns) <= KTSealedTextDocument::laidOutRuns;
}

void DVReportTextView::showFinishedText(std::unique_ptr<QTextDocument> text)
{
    startLayout(std::move(text), nullptr);
}

void DVReportTextView::startLayout(std::unique_ptr<QTextDocument> text, QThread* retire)
{
    cancelLayout();
    if (!text)
        return;
    setEditable(false);
    layoutJob_ = std::make_unique<DVReportLayoutJob>(std::move(text), printInfo(), nullptr, retire);
    connect(layoutJob_.get(), &DVReportLayoutJob::progressChanged, this, &DVReportTextView::layoutProgress);
    connect(layoutJob_.get(), &DVReportLayoutJob::finished, this, &DVReportTextView::finishedLayoutEnded);
    layoutJob_->start();
}

void DVReportTextView::finishedLayoutEnded()
{
    if (!layoutJob_)
        return;
    // The job is the sender: it goes once its signal has returned.
    DVReportLayoutJob* job = layoutJob_.release();
    job->deleteLater();
    DVReportLayoutJob::LaidOutText text = job->takeText();
    if (!text) {
        emit layoutEnded(false);
        return;
    }
    // Another page setup was chosen while it was laid out: laid out again, with the setup now
    // in force (the thread that laid it out keeps its fonts until then).
    if (!(job->pageSetup() == printInfo())) {
        QThread* laidOutOn = text.get_deleter().keeper;
        startLayout(std::unique_ptr<QTextDocument>(text.release()), laidOutOn);
        return;
    }
    printCancelled_ = true;  // a print of the text shown before stops
    finished_ = std::move(text);
    finishedSetup_ = job->pageSetup();
    pageStarts_ = job->pageStarts();
    editor_->hide();
    setFocusPolicy(Qt::StrongFocus);
    setPageCount(job->pageCount(), finishedSetup_);
    update();
    emit layoutEnded(true);
}

void DVReportTextView::cancelLayout()
{
    layoutJob_.reset();
}

bool DVReportTextView::waitForLayout(QObject* context)
{
    if (layoutJob_) {
        QEventLoop loop;
        QPointer<DVReportTextView> self(this);
        connect(this, &DVReportTextView::layoutEnded, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        const KTWorkHold hold(context ? context : this, [self, &loop] {
            if (self)
                self->cancelLayout();
            loop.quit();
        });
        loop.exec(QEventLoop::AllEvents);
        if (!self)
            return false;
    }
    return finished_ != nullptr;
}

void DVReportTextView::showTextStorage()
{
    cancelLayout();
    if (!finished_ && !showsPages() && !editor_->isHidden())
        return;
    printCancelled_ = true;
    finished_.reset();
    pagePictures_.clear();
    pictures_.clear();
    wholeSelected_ = false;
    pageStarts_.clear();
    editor_->show();
    syncPageCount();
    updateFrameWithPrintInfo(printInfo());
}

void DVReportTextView::showPages(QList<QByteArray> pages)
{
    cancelLayout();
    printCancelled_ = true;  // a print of the text shown before stops
    finished_.reset();
    pageStarts_.clear();
    pictures_.clear();
    pagePictures_ = std::move(pages);
    picturesSetup_ = printInfo();
    wholeSelected_ = false;
    setFocusPolicy(Qt::StrongFocus);
    setEditable(false);
    editor_->hide();
    setPageCount(int(pagePictures_.size()), picturesSetup_);
    update();
}

const QImage* DVReportTextView::pagePicture(int page)
{
    if (page < 0 || page >= pagePictures_.size())
        return nullptr;
    if (QImage* image = pictures_.object(page))
        return image;
    auto* image = new QImage(QImage::fromData(pagePictures_.at(page), "PNG"));
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    pictures_.insert(page, image);
    return pictures_.object(page);
}

KTTextReaderWire::Geometry DVReportTextView::readerGeometry(const QFont* font) const
{
    return readerGeometry(printInfo(), font ? *font : storage_->defaultFont());
}

KTTextReaderWire::Geometry DVReportTextView::readerGeometry(const DVReportPageSetup& setup, const QFont& font)
{
    KTTextReaderWire::Geometry geometry;
    geometry.width = setup.paperSize.width();
    geometry.pageSize = layoutPageSize(setup);
    geometry.frameMargins = frameMargins(setup);
    geometry.sheetHeight = setup.paperSize.height();
    geometry.font = layoutDefaultFont(font);
    geometry.pointDevice = true;
    return geometry;
}

// The pages of a finished text, in one pass.
void DVReportTextView::setPageCount(int pages, const DVReportPageSetup& setup)
{
    pageFrames_.clear();
    pageFrames_.reserve(std::max(1, pages));
    for (int i = 0; i < std::max(1, pages); ++i)
        pageFrames_.append(frameAfter(i, setup));
    updateHeight(true);
}

QList<QTextFrame::iterator> DVReportTextView::pageStartsOf(const QTextDocument& text, const DVReportPageSetup& setup,
                                                           int pages, const std::function<bool()>& cancelled)
{
    QList<QTextFrame::iterator> starts;
    starts.reserve(pages);
    QTextFrame::iterator at = text.rootFrame()->begin();
    for (int i = 0; i < pages && !(cancelled && cancelled()); ++i) {
        starts.append(at);
        drawPageText(text, setup, nullptr, i, QRectF(), &at);
    }
    return starts;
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
    if (syncing_ || finished_ || showsPages())
        return;
    syncing_ = true;
    const int wanted = std::max(1, storage_->documentLayout()->pageCount());
    const qsizetype before = pageFrames_.size();
    while (pageFrames_.size() < wanted)
        addPageAtBottom();
    while (pageFrames_.size() > wanted)
        removePageAtBottom();
    syncing_ = false;
    // Only a change of the pages is drawn again: asking for a drawing every time the pages are
    // counted would, from a drawing, ask for the next one without end.
    if (pageFrames_.size() != before)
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
    placeEditor();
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
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        resize(std::max(parentWidget()->width(), int(std::ceil(printInfo().paperSize.width()))), height());
        placeEditor();
    }
    return QWidget::eventFilter(watched, event);
}

// Draws what lies on one page's text area, the target's top left being the text frame's. Lines
// of the report's paragraphs are drawn one by one, each on the page that holds it, so that a
// paragraph running over a page break is not drawn (clipped, but still present in a PDF's text)
// on both pages. Tables are drawn clipped to the page.
void DVReportTextView::drawPageText(const QTextDocument& text, const DVReportPageSetup& setup, QPainter* painter,
                                    int page, const QRectF& target, QTextFrame::iterator* resume)
{
    const QSizeF content = setup.contentSize();
    const double top = page * layoutPageSize(setup).height() + setup.margins.top();
    const double bottom = top + content.height();
    const QRectF clip(setup.margins.left(), top, content.width(), content.height());
    if (painter) {
        painter->save();
        painter->translate(target.topLeft());
        painter->translate(-setup.margins.left(), -top);
        painter->setClipRect(clip, Qt::IntersectClip);
        painter->setPen(Qt::black);
    }
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    QTextFrame* root = text.rootFrame();
    QTextFrame::iterator it = resume && !resume->atEnd() ? *resume : root->begin();
    std::optional<QTextFrame::iterator> next;  // the first item that reaches past this page
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF rect = layout->frameBoundingRect(frame);
            if (rect.bottom() > bottom && !next)
                next = it;
            if (rect.top() >= bottom)
                break;
            if (!rect.intersects(clip) || !painter)
                continue;
            painter->save();
            painter->setClipRect(rect, Qt::IntersectClip);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = rect & clip;
            context.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(painter, context);
            painter->restore();
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const QRectF blockRect = layout->blockBoundingRect(block);
        QTextLayout* lines = block.layout();
        // A line the layout moved to the next page lies below the block's own rectangle, so the
        // block's extent is taken from its lines.
        double blockBottom = blockRect.bottom();
        if (lines && lines->lineCount() > 0) {
            const QTextLine last = lines->lineAt(lines->lineCount() - 1);
            blockBottom = std::max(blockBottom, blockRect.top() + last.y() + last.height());
        }
        if (blockBottom > bottom && !next)
            next = it;
        if (blockRect.top() >= bottom)
            break;
        if (blockBottom < top || !lines || !painter)
            continue;
        for (int l = 0; l < lines->lineCount(); ++l) {
            const QTextLine line = lines->lineAt(l);
            const double y = blockRect.top() + line.y();
            if (y >= top - 0.5 && y < bottom - 0.5)
                line.draw(painter, blockRect.topLeft());
        }
    }
    if (resume)
        *resume = next ? *next : it;
    if (painter)
        painter->restore();
}

bool DVReportTextView::takeReadOnlyKey(QKeyEvent* event, bool whole, bool selects)
{
    if (editable_)
        return false;
    if (selects && event->matches(QKeySequence::SelectAll)) {
        wholeSelected_ = true;
        update();
        return true;
    }
    if (!whole)
        return false;
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        wholeSelected_ = false;
        emit replacementAsked(nullptr);
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        wholeSelected_ = false;
        emit replacementAsked(QGuiApplication::clipboard()->mimeData());
        return true;
    }
    return false;
}

bool DVReportTextView::event(QEvent* event)
{
    // The keys of a text shown read-only without the text view are this view's, not the menus'.
    if (event->type() == QEvent::ShortcutOverride && takesReadOnlyKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool DVReportTextView::takesReadOnlyKey(const QKeyEvent* key) const
{
    return !editable_
           && (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Delete)
               || key->key() == Qt::Key_Backspace);
}

void DVReportTextView::keyPressEvent(QKeyEvent* event)
{
    if (takeReadOnlyKey(event, wholeSelected_, true))
        return;
    QWidget::keyPressEvent(event);
}

void DVReportTextView::mousePressEvent(QMouseEvent* event)
{
    if (editor_->isHidden()) {
        setFocus(Qt::MouseFocusReason);
        if (wholeSelected_) {
            wholeSelected_ = false;
            update();
        }
    }
    QWidget::mousePressEvent(event);
}

void DVReportTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(0.27f, 0.27f, 0.28f, 1.0f));
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing shows the pages as they are: it lays nothing out and changes nothing that would
    // ask for another drawing.
    const QMarginsF margins = printInfo().margins;
    for (int i = 0; i < pageFrames_.size(); ++i) {
        const QRectF sheet = pageFrames_[i].marginsAdded(margins);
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
        // Pages drawn by the reader are drawn onto their sheets.
        if (const QImage* picture = showsPages() ? pagePicture(i) : nullptr)
            painter.drawImage(sheet, *picture);
        // Select All over pages shown without the text view tints the text areas.
        if (wholeSelected_ && editor_->isHidden())
            painter.fillRect(pageFrames_[i], QColor::fromRgbF(0.25f, 0.5f, 1.0f, 0.25f));
        // A finished text is drawn here, page by page; the text view on top draws the storage.
        if (finished_) {
            QTextFrame::iterator start = pageStarts_.value(i, finished_->rootFrame()->begin());
            drawPageText(*finished_, finishedSetup_, &painter, i, pageFrames_[i], &start);
        }
    }
}

int DVReportTextView::printTo(QPagedPaintDevice* device)
{
    if (printing_)
        return 0;
    // A finished text is laid out already; the storage is laid out wholly first, so that nothing
    // is cut off.
    if (showsPages())
        return printPages(device);
    if (!finished_)
        relayoutPages();
    const QTextDocument* text = finished_ ? finished_.get() : storage_;
    const DVReportPageSetup setup = finished_ ? finishedSetup_ : printInfo();
    device->setPageLayout(setup.pageLayout());
    const int pages = numberOfPages();
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    // The painter starts at the top left of the paintable area (inside the margins); one point is
    // resolution / 72 device dots.
    const double scale = device->logicalDpiX() / 72.0;
    painter.scale(scale, device->logicalDpiY() / 72.0);
    // Pages are drawn in order, each starting where the last one's text ran past its end. A
    // finished text may be long: the window's events run between pages now and then, and may
    // cancel (or replace the text, which cancels too).
    const bool inSlices = finished_ != nullptr;
    const QPointer<DVReportTextView> self(this);
    // What it prints stays until it is done (the tab that shows it, its document).
    std::optional<KTWorkHold> hold;
    if (inSlices)
        hold.emplace(this, [self] {
            if (self)
                self->cancelPrinting();
        });
    printing_ = true;
    printCancelled_ = false;
    QElapsedTimer slice;
    slice.start();
    QTextFrame::iterator resume = text->rootFrame()->begin();
    int printed = 0;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device->newPage();
        drawPageText(*text, setup, &painter, i, QRectF(QPointF(0, 0), setup.contentSize()), &resume);
        printed = i + 1;
        if (inSlices && (slice.elapsed() >= 50 || (i + 1) % 16 == 0) && i + 1 < pages) {
            emit printProgress(float(i + 1) / float(pages));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (!self || printCancelled_) {
                printed = 0;
                break;
            }
            slice.restart();
        }
    }
    painter.end();
    if (!self)
        return 0;
    printing_ = false;
    if (inSlices && printed > 0)
        emit printProgress(1.0f);
    // A page setup chosen meanwhile: the pages take it now.
    if (relayoutAfterPrint_) {
        relayoutAfterPrint_ = false;
        relayoutPages();
    }
    return printed;
}

// The pages the reader drew, each onto a page of the device over the whole sheet.
int DVReportTextView::printPages(QPagedPaintDevice* device)
{
    device->setPageLayout(picturesSetup_.pageLayout());
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    printing_ = true;
    const double scale = device->logicalDpiX() / 72.0;
    painter.scale(scale, device->logicalDpiY() / 72.0);
    const QRectF sheet(QPointF(-picturesSetup_.margins.left(), -picturesSetup_.margins.top()), picturesSetup_.paperSize);
    int printed = 0;
    for (int i = 0; i < pagePictures_.size(); ++i) {
        if (i > 0)
            device->newPage();
        if (const QImage* picture = pagePicture(i))
            painter.drawImage(sheet, *picture);
        printed = i + 1;
    }
    painter.end();
    printing_ = false;
    if (relayoutAfterPrint_) {
        relayoutAfterPrint_ = false;
        relayoutPages();
    }
    return printed;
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

namespace {
DVReportTextView::PrintPanelResponder& printPanelResponder()
{
    static DVReportTextView::PrintPanelResponder responder;
    return responder;
}
}  // namespace

void DVReportTextView::setPrintPanelResponder(PrintPanelResponder responder)
{
    printPanelResponder() = std::move(responder);
}

void DVReportTextView::superPrint(QWidget* parent)
{
    QWidget* on = parent ? parent->window() : window();
    const QPointer<DVReportTextView> self(this);
    // The dialog waits for the person, and the print lets the window's events run: the window,
    // its document and the tab of this view stay until both are done (a close that comes all
    // the same cancels the print).
    bool stopped = false;
    const KTWorkHold hold(parent ? static_cast<QObject*>(parent) : this, [self, &stopped] {
        stopped = true;
        if (self)
            self->cancelPrinting();
    });
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printInfo().pageLayout());
    printer.setFromTo(1, numberOfPages());
    bool accepted = false;
    if (printPanelResponder()) {
        accepted = printPanelResponder()(printer);
    } else {
        // Not on the stack: a window gone meanwhile takes its children along.
        const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, on);
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
        accepted = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
    }
    if (!accepted || !self || stopped)
        return;
    // A file typed into the dialog is written where no panel chose it: never into a document.
    if (printer.outputFormat() == QPrinter::PdfFormat && KTFilePanel::refusesWriting(printer.outputFileName(), on))
        return;
    printTo(&printer);
}
