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

#include "reports/print/DVReportPageSetup.h"

#include <QList>
#include <QRectF>
#include <QTextFrame>
#include <QWidget>
#include <optional>

class DVReportNSTextView;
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
    void setTextStorage(const QTextDocument* text);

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
    // Answers the number of pages printed.
    int printTo(QPagedPaintDevice* device);
    // Prints to a PDF file; false when the file cannot be written.
    bool printToPdf(const QString& path, QString* error = nullptr);
    // The standard print command: the print dialog, then printing (parent for the dialog).
    void superPrint();

    // Follows the width of the widget it is placed in; the height stays the pages' height.
    void followSuperviewWidth();

protected:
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
    void drawPageText(QPainter& painter, int page, const QRectF& target, QTextFrame::iterator* resume) const;

    QTextDocument* storage_ = nullptr;
    DVReportNSTextView* editor_ = nullptr;
    QList<QRectF> pageFrames_;
    std::optional<DVReportPageSetup> pinfo_;
    bool editable_ = true;
    bool syncing_ = false;
    bool applyingGeometry_ = false;
};
