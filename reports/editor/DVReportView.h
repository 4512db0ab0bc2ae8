#pragma once
// The editor of one report, shown in a "Report" tab: the report's rich text with its formulas,
// a strip of style templates beside it, a name sheet (name and content table), a preview that
// evaluates the formulas into paginated pages with a progress strip above them, page setup and
// printing. It edits the report record in place; the document owns the record.
//
// The record keeps its text under "Attributed String" as display text whose attributes hold the
// rich text as HTML ("HTML"), so readers that want plain text still find it. Rich text read from
// a Mac document (runs of the platform's attributes) is shown as it is and stays in that form
// until it is edited. A clean-up stores the text only when it changed, so that opening and
// leaving a report does not mark the document changed.

#include "reports/editor/DVTemplateBar.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"
#include "platform/KTToolbarDelegate.h"
#include "reports/print/DVReportPageSetup.h"
#include "shell/tabs/DVTabController.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <memory>

class KTSealedTextDocument;
class KTTextReadJob;
class DVIdentifiedView;
class DVReportEvaluationJob;
class DVReportTemplateStyle;
class DVReportPreviewBar;
class DVReportTextTableWindow;
class DVReportTextView;
class KTDatabase;
class KTDocumentServices;
class KTToolbar;
class KTToolbarItem;
class QAbstractButton;
class QComboBox;
class QDialog;
class QLineEdit;
class QMimeData;
class QTextCursor;
class QScrollArea;
class QTextDocument;
class QTextEdit;

class DVReportView : public QObject,
                     public DVTabController,
                     public DVTabCleanUp,
                     public DVTabRefresh,
                     public DVTabItemRename,
                     public DVTabItemDelete,
                     public DVTabPageLayout,
                     public DVTabPrint,
                     public KTToolbarDelegate,
                     public DVTemplateBarDelegate {
    Q_OBJECT
    Q_PROPERTY(bool reading READ isReading)
public:
    DVReportView(KTDocumentServices* document, KTDatabase* database, QWidget* window, const KTDict& record);
    ~DVReportView() override;

    static void registerWithTabs();

    // The name rule: not empty, and no other report carries exactly this name (letter case
    // counts). The report's own current name is allowed.
    static bool nameIsAcceptable(const QString& name, const KTList& reports, const KTDict& self);

    // The record's text as rich text, and rich text in the record's stored form. Reading answers
    // false when the text is past the bounds of what is handed to Qt (KTSealedTextDocument): it
    // is then shown as plain text, long paragraphs in pieces, and is no copy of the stored one.
    static bool readRecordText(const QVariant& stored, QTextDocument* into);
    // The same, except that a text past the bounds leaves the document as it is: the plain text
    // that would be shown goes to plainInstead.
    static bool readRecordText(const QVariant& stored, QTextDocument* into, QString* plainInstead);
    static QVariant storedText(const QTextDocument& text);
    // What a reader process tries for a stored text (KTTextReadJob): its HTML, else its characters.
    static KTTextReadJob::Text textToTry(const QVariant& stored);
    // The text as HTML without the pages' margins (which belong to the page setup).
    static QString textHtml(const QTextDocument& text);

    // Restyles rich text with a template's HTML ("$$STYLE$$" and "$$BODY$$"); false (and the text
    // unchanged) when the template or the text lacks either part, or the result is past the
    // bounds of the HTML read (KTSealedTextDocument). What the templates given (those that may
    // have styled the text before) gave the text is taken off it first (DVReportTemplateStyle),
    // so that the template's rules apply.
    static bool restyle(QTextDocument* text, const QString& templateHtml, const QStringList& templatesBefore = {});
    // The text's HTML to restyle: textHtml() of the text without what the templates gave it.
    static QString htmlToRestyle(const QTextDocument& text, const DVReportTemplateStyle& templates);
    // The text's HTML (textHtml()) restyled with a template's HTML, as the bounded reader writes
    // it again for Qt; none when either lacks a part or the result is past the bounds.
    static std::optional<QString> restyledHtml(const QString& textHtml, const QString& templateHtml);
    // The same before the bounded reader: the template's parts filled in with the text's.
    static std::optional<QString> restyledSource(const QString& textHtml, const QString& templateHtml);

    DVIdentifiedView* view() override;
    void cleanUp() override;
    void refresh() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;
    void itemDidDelete(const QString& kind, const QString& name) override;
    void templateBarDidSelectTemplate(const QString& name, const QString& html) override;

    // Into the preview: the formulas are evaluated off the window's thread while the bar shows
    // the progress and a Cancel button (Cancel, or switching back, returns to the editable
    // text). Out of the preview: the formula text again.
    Q_INVOKABLE void switchMode();
    bool inPreviewMode() const { return inPreviewMode_; }
    // True while the preview's formulas are being evaluated, or its pages laid out (a long
    // evaluated text is laid out off the window's thread, with the bar's progress and Cancel).
    bool isEvaluating() const;
    // False while the text shown is not the stored one whole (readRecordText): it is shown
    // read-only with a word, and the record keeps its own text.
    bool holdsTextWhole() const { return textWhole_; }
    // True while the stored text is being read off the window's thread: the pages stand empty
    // and read-only meanwhile, the bar saying so.
    bool isReading() const { return reading_ != nullptr; }
    // The most characters of a stored text edited in place: a longer one, or one in more runs of
    // one format than a text view lays out at once (KTSealedTextDocument::laysOutAtOnce()), is
    // laid out off the window's thread and shown read-only, with its formatting.
    static constexpr int editableCharacters = int(KTSealedTextDocument::laidOutChars);
    Q_INVOKABLE void askForNameOpenButton();
    void nameSheetEnded();            // OK of the name sheet
    void askForNameCancelButton();
    void startPageLayoutSheet() override;
    void printView() override { printReport(); }
    // Not while the report is read, laid out or printed: the print would have no pages to take.
    bool mayPrintNow() const override;
    Q_INVOKABLE void printReport();
    void insertIntoTextViews(const QString& text);
    Q_INVOKABLE void deleteMe();
    Q_INVOKABLE void boldCurrent();
    Q_INVOKABLE void italicCurrent();
    Q_INVOKABLE void underline();
    Q_INVOKABLE void showTextTableSheet();
    Q_INVOKABLE void orderFrontColorPanel();
    Q_INVOKABLE void orderFrontFontPanel();

    // The tab's own toolbar ("Report Toolbar").
    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;

    KTDict dictionary() const { return dictionary_; }
    // The text view the report is edited in: the pages' own.
    QTextEdit* textView() const;
    DVReportTextView* pagesView() const { return pages_; }
    DVReportPreviewBar* previewBar() const { return previewBar_; }
    DVTemplateBar* templateBar() const { return templateBar_; }
    QDialog* nameWindow() const { return nameWindow_; }
    QLineEdit* nameField() const { return nameField_; }
    QComboBox* mainField() const { return mainField_; }
    QString templateName() const { return templateName_; }

    void setPageSetup(const std::optional<DVReportPageSetup>& setup);

private:
    void buildLayout();
    void relabelTab(const QString& name);
    void updatePreviewToggle();
    // The page setup as the record keeps it: nothing while the report has none of its own.
    QVariant ownPrintInfo() const;
    // What the record holds from now on, so that a clean-up sees whether anything changed.
    void rememberStoredState();
    // Whether the text differs from the one last read or stored (the view's font, which is the
    // text's default font, is no part of the report).
    bool textDiffersFromStored(const QTextDocument& text) const;
    void evaluationFinished();
    void previewLayoutEnded(bool shown);
    void leavePreview();
    void tellTextShownPlain();
    void showRecordText(bool tell = true);
    bool mayPreview() const;
    void previewPages(std::unique_ptr<QTextDocument> output);
    void keepPaste(const QTextCursor& at, const QTextDocument* formatted, const QString& plain);
    void storeKeptText();
    void replaceRecordText(const QMimeData* replacement);
    void showPlainText();
    // Whether the plain text shown is too long for the pages' storage: it is then laid out, and
    // shown, as a document of its own (plainDocument()).
    bool showsPlainTextApart() const;
    std::unique_ptr<KTSealedTextDocument> plainDocument() const;
    void showLayingOutBar();
    void recordTextRead();
    void tellTextShownReadOnly();
    void tellReport(const QString& objectName, const QString& title, const QString& informative);
    // The bar while the text is read: it moves on towards its end while the read lasts.
    void showReadingBar();
    void restyleRead();

    KTDocumentServices* document_ = nullptr;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    KTDict dictionary_;
    QPointer<DVIdentifiedView> view_;
    DVReportTextView* pages_ = nullptr;
    QScrollArea* pagesScroll_ = nullptr;
    // The formula text while the preview shows the evaluated one.
    QTextDocument* textStorageWithFormulas_ = nullptr;
    QPointer<QAbstractButton> previewToggle_;
    std::unique_ptr<DVReportEvaluationJob> evaluation_;
    // The read of the stored text (or of the text restyled), and what it found besides the document.
    std::unique_ptr<KTTextReadJob> reading_;
    struct ReadResult;
    std::shared_ptr<ReadResult> read_;
    // A long formatted text shown read-only, laid out as a document of its own; or the text of the
    // pages a reader process drew (shownPages_), read here only when its read was short.
    std::unique_ptr<QTextDocument> longText_;
    QList<QByteArray> shownPages_;
    // The preview of a text shown from a reader's pages, being laid out by a reader.
    std::unique_ptr<KTTextReadJob> previewReading_;
    // Pastes kept whole, not yet stored: the text with them in, and where each went (position in
    // the pages' text, characters it added).
    std::unique_ptr<QTextDocument> keptText_;
    QList<QPair<int, int>> keptShifts_;
    bool tellAfterRead_ = true;
    std::optional<QString> toldFor_;

    DVReportPreviewBar* previewBar_ = nullptr;
    DVTemplateBar* templateBar_ = nullptr;
    QDialog* nameWindow_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QComboBox* mainField_ = nullptr;
    DVReportTextTableWindow* textTableController_ = nullptr;
    bool inPreviewMode_ = false;
    bool newInstance_ = false;
    bool cancelling_ = false;
    // A template chosen, or Preview, while a paste was still coming in: done once it is in.
    bool templateAfterPaste_ = false;
    bool switchAfterPaste_ = false;
    // What the bar says once the preview's pages are laid out.
    QString previewMessage_;
    bool textWhole_ = true;
    // The plain text shown while the text is not the stored one whole.
    QString plainShown_;
    QString templateHtml_, templateName_;
    // What the bar's templates give a text (read at the first restyle).
    std::unique_ptr<DVReportTemplateStyle> templateStyle_;
    // The text (as HTML) and page setup last read from or stored in the record.
    QString storedHtml_;
    QFont storedDefaultFont_;
    QVariant storedPrintInfo_;
};
