#pragma once
// A report text shown as a column of page sheets, 8 points apart, the first at the top edge, and
// edited on them. The one text (a QTextDocument laid out at 72 dots per inch, so a unit is a
// point) is paginated at the sheets' pitch with the page setup's margins, so every page's text
// lies on its sheet; one text view (DVReportNSTextView) over the column edits it. Pages are added
// and removed as the layout needs them, one at a time as it grows, in one pass when the text ends
// earlier.
//
// The view also prints: every page of the text, laid out completely first, each page's text area
// placed inside the page setup's margins.
//
// A finished text that is only shown and printed (a report's preview) may be too long to lay out
// on the window's thread: Qt lays a table out as a whole, and a report table of 100,000 rows
// takes it a minute. Such a text is laid out off the window's thread (DVReportLayoutJob) and then
// shown read-only, each page's text drawn by this view; the window answers meanwhile, hears of
// the progress and may cancel. It is printed a few pages at a time between the window's events.

#include "reports/print/DVReportLayoutJob.h"
#include "reports/print/DVReportPageSetup.h"

#include "platform/KTTextReaderWire.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QTextFrame>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DVReportNSTextView;
class QKeyEvent;
class QMimeData;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

class DVReportTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr double mainLeftMargin = 0.0;
    static constexpr double betweenPagesMargin = 8.0;

    explicit DVReportTextView(QWidget* parent = nullptr);
    ~DVReportTextView() override;

    // The one text of the report; it stays the same object for the life of the view.
    QTextDocument* textStorage() const { return storage_; }
    // Copies the given text into the storage and lays the pages out; a form feed starts a page.
    // The view shows its storage again (a finished text shown goes).
    void setTextStorage(const QTextDocument* text);

    // Shows a finished text, not editable, once it is laid out off the window's thread; until
    // then the view shows what it showed. layoutProgress() tells how far the layout is, and
    // layoutEnded() its end (a cancel ends it unshown). A form feed starts a page.
    void showFinishedText(std::unique_ptr<QTextDocument> text);
    // Stops a layout that runs; the view keeps showing what it showed.
    void cancelLayout();
    bool isLayingOut() const { return layoutJob_ != nullptr; }
    // Runs the window's events until a layout that runs has ended; true when the text is shown.
    // What the layout serves (context: the window it prints for, else this view) stays
    // meanwhile; a close that comes all the same cancels the layout.
    bool waitForLayout(QObject* context = nullptr);
    // The finished text shown (null while the view shows its storage).
    const QTextDocument* finishedText() const { return finished_.get(); }
    // Shows the storage again, dropping a finished text or pages shown, or a text being laid out.
    void showTextStorage();
    // Shows the pages of a text as KTTextReader drew them (PNG, at the geometry readerGeometry()
    // gave for this view's page setup), not editable; they are printed as they are drawn. Another
    // page setup chosen meanwhile asks for them again (pagesWanted()).
    void showPages(QList<QByteArray> pages);
    bool showsPages() const { return !pagePictures_.isEmpty(); }
    // Where a text of this view is shown, for the reader process: the pages of the setup, the
    // point device, the font (the storage's unless given).
    KTTextReaderWire::Geometry readerGeometry(const QFont* font = nullptr) const;
    static KTTextReaderWire::Geometry readerGeometry(const DVReportPageSetup& setup, const QFont& font);
    // Whether a text is short enough to be laid out at once on the window's thread (Qt lays
    // out some 250,000 characters a second), in few enough runs of one format
    // (KTSealedTextDocument::laidOutRuns); another is shown with showFinishedText().
    static bool laysOutAtOnce(const QTextDocument& text);
    static constexpr int atOnceCharacters = 60000;

    // The page geometry of a text laid out as this view lays its pages out (its default font,
    // the point device, the page size and margins of the setup, a page break at each form feed).
    static void preparePageText(QTextDocument* text, const DVReportPageSetup& setup,
                                const std::function<bool()>& cancelled = {});
    // For each of the pages of a text laid out so, the first part of the text that reaches onto it.
    static QList<QTextFrame::iterator> pageStartsOf(const QTextDocument& text, const DVReportPageSetup& setup, int pages,
                                                    const std::function<bool()>& cancelled = {});

    DVReportPageSetup printInfo() const;
    void setPrintInfo(const std::optional<DVReportPageSetup>& setup);
    bool hasOwnPrintInfo() const { return pinfo_.has_value(); }
    void relayoutPages();

    // Lays out what the layout has not yet reached, then answers the pages.
    int numberOfPages();
    // Page n's (0-based) text area, in the view's coordinates.
    QRectF pageFrame(int n) { numberOfPages(); return pageFrames_.value(n); }
    // The sheet of page n: its text area with the margins around it.
    QRectF pageSheet(int n);
    // 1-based, like a print dialog's page numbers: the text area of page n.
    QRectF rectForPage(int n) { return pageFrame(n - 1); }

    // Editable applies to the view as a whole, so pages added later follow it.
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    // The text view the pages are edited in.
    DVReportNSTextView* editor() const { return editor_; }

    // The completions offered for any partial word in a report page.
    static QStringList completions() { return {QStringLiteral("@@A"), QStringLiteral("@@B"), QStringLiteral("@@C")}; }

    // Prints every page to the device (a QPrinter, or a PDF writer) with this view's page setup.
    // Answers the number of pages printed (none when cancelled). A finished text is printed a few
    // pages at a time, the window's events running between them (printProgress() tells how far).
    int printTo(QPagedPaintDevice* device);
    bool isPrinting() const { return printing_; }
    void cancelPrinting() { printCancelled_ = true; }
    // Prints to a PDF file; false when the file cannot be written.
    bool printToPdf(const QString& path, QString* error = nullptr);
    // The standard print command: the print dialog on the window of `parent` (else this view's
    // window), then printing. What the print serves stays until it is done: the document of that
    // window refuses to close meanwhile, and the tab that shows this view.
    void superPrint(QWidget* parent = nullptr);
    // Tests stand in for the person at the print dialog: the responder sets the printer up (a
    // file to print to) and answers whether Print was chosen. Empty: the real dialog.
    using PrintPanelResponder = std::function<bool(QPrinter& printer)>;
    static void setPrintPanelResponder(PrintPanelResponder responder);

    // Follows the width of the widget it is placed in; the height stays the pages' height.
    void followSuperviewWidth();

    // The keys by which the person replaces a text shown read-only, whole: true when the key was
    // taken. `whole`: the whole text is selected (Select All is taken only when `selects`).
    bool takeReadOnlyKey(QKeyEvent* event, bool whole, bool selects);
    // Whether the key is one of those while the text is read-only (the menus leave it to the view).
    bool takesReadOnlyKey(const QKeyEvent* key) const;

signals:
    void layoutProgress(float progress);
    void layoutEnded(bool shown);
    // The pages shown (showPages()) were drawn for another page setup than the one now chosen.
    void pagesWanted();
    // The person replaces the whole of a text shown read-only (Select All, then Delete or
    // Backspace: none; or Paste: what was pasted).
    void replacementAsked(const QMimeData* replacement);
    void printProgress(float progress);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addPageAtBottom();
    void removePageAtBottom();
    void syncPageCount();
    void startPagesAtFormFeeds();
    void updateFrameWithPrintInfo(const DVReportPageSetup& setup);
    void updateHeight(bool atLeastSuperview);
    void applyPageGeometry(const DVReportPageSetup& setup);
    void keepCursorVisible();
    void placeEditor();
    QRectF frameAfter(int index, const DVReportPageSetup& setup) const;
    void startLayout(std::unique_ptr<QTextDocument> text, QThread* retire);
    void setPageCount(int pages, const DVReportPageSetup& setup);
    void finishedLayoutEnded();
    int printPages(QPagedPaintDevice* device);
    // Draws the part of a text laid out with setup that lies on one page's text area (painter:
    // none to only find where the next page starts).
    static void drawPageText(const QTextDocument& text, const DVReportPageSetup& setup, QPainter* painter, int page,
                             const QRectF& target, QTextFrame::iterator* resume);

    QTextDocument* storage_ = nullptr;
    DVReportNSTextView* editor_ = nullptr;
    QList<QRectF> pageFrames_;
    std::optional<DVReportPageSetup> pinfo_;
    bool editable_ = true;
    // Select All over pages shown without the text view (a finished text, a reader's pages).
    bool wholeSelected_ = false;
    bool syncing_ = false;
    bool applyingGeometry_ = false;
    // A finished text shown, the page setup it is laid out with and where its pages start.
    DVReportLayoutJob::LaidOutText finished_;
    DVReportPageSetup finishedSetup_;
    QList<QTextFrame::iterator> pageStarts_;
    // The pages drawn by the reader process, the setup they were drawn for, and the last few read.
    QList<QByteArray> pagePictures_;
    DVReportPageSetup picturesSetup_;
    QCache<int, QImage> pictures_{8};
    const QImage* pagePicture(int page);
    std::unique_ptr<DVReportLayoutJob> layoutJob_;
    bool printing_ = false;
    bool printCancelled_ = false;
    // A page setup chosen while a print runs: the pages follow it once the print is done.
    bool relayoutAfterPrint_ = false;
};
