#include "reports/editor/DVReportView.h"
#include "reports/editor/DVReportTemplateStyle.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTAttributedString.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"
#include "platform/KTToolbarItem.h"
#include "platform/KTWorkHold.h"
#include "platform/KTTabViewItem.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVReportTextTableWindow.h"
#include "reports/language/DVReportEvaluationJob.h"
#include "reports/language/DVReportParser.h"
#include "reports/print/DVReportNSTextView.h"
#include "reports/print/DVReportTextView.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/window/DVStandardToolbarItems.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QToolButton>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("Name");
const QString kText = QStringLiteral("Attributed String");
const QString kPrintInfo = QStringLiteral("Print Info");
const QString kContentTable = QStringLiteral("Content Table");
const QString kNone = QStringLiteral("None");
}  // namespace

DVReportView::DVReportView(KTDocumentServices* document, KTDatabase* database, QWidget* window, const KTDict& record)
    : document_(document), database_(database), window_(window), dictionary_(record.isNull() ? KTDict::make() : record)
{
    buildLayout();
    // The template bar reports its first template; the still empty text takes its style.
    templateBar_->awakeFromNib();

    QStringList tables;
    if (document_)
        for (const KTDict& table : document_->tables().dicts())
            tables.append(table.string(kName));
    tables.append(kNone);
    mainField_->addItems(tables);
    mainField_->setCurrentText(kNone);

    if (dictionary_.contains(kName)) {
        bool own = false;
        const DVReportPageSetup setup = DVReportPageSetup::fromVariant(dictionary_.value(kPrintInfo), &own);
        setPageSetup(own ? std::optional<DVReportPageSetup>(setup) : std::nullopt);
        showRecordText();
    } else {
        dictionary_.set(kText, storedText(*pages_->textStorage()));
        dictionary_.set(QStringLiteral("Meta: Creator"), (DVReportParser::valueForAddressBookKey(QStringLiteral("First Name")) + QLatin1Char(' ') + DVReportParser::valueForAddressBookKey(QStringLiteral("Last Name"))).trimmed());
        const QDateTime now = QDateTime::currentDateTime();
        dictionary_.set(QStringLiteral("Meta: Date Created"), now);
        dictionary_.set(QStringLiteral("Meta: Date Modified"), now);
        rememberStoredState();
        newInstance_ = true;
        nameField_->clear();
        nameWindow_->open();
    }
}

struct DVReportView::ReadResult {
    QString plainInstead;  // the text past the bounds, as shown instead
    QList<KTAttributedString::Run> runs;  // of a formatted text read whole
    bool formatted = false;
};

DVReportView::~DVReportView()
{
    reading_.reset();     // a read still going is given up
    evaluation_.reset();  // a running evaluation stops first
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVReportView::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVReportView"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVReportView(KTDocumentServices::of(r.document), r.database, r.window, r.record);
    });
}

DVIdentifiedView* DVReportView::view() { return view_; }

void DVReportView::buildLayout()
{
    view_ = new DVIdentifiedView;
    view_->setIdentifier(QStringLiteral("Report"));
    view_->setController(this);
    view_->resize(900, 600);
    auto* outer = new QVBoxLayout(view_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The preview strip: a 20-point bar above the pages, shown while previewing.
    previewBar_ = new DVReportPreviewBar(view_);
    previewBar_->setFixedHeight(20);
    previewBar_->hide();
    connect(previewBar_, &DVReportPreviewBar::cancelRequested, this, [this] {
        if (evaluation_) {
            evaluation_->cancel();
        } else if (pages_->isPrinting()) {
            pages_->cancelPrinting();
        } else if (pages_->isLayingOut() && inPreviewMode_) {
            // Cancel returns to the text being edited.
            pages_->cancelLayout();
            leavePreview();
            updatePreviewToggle();
        }
    });
    outer->addWidget(previewBar_);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row, 1);

    // The pages, edited in place, in a scroll view of the pages' background colour.
    pagesScroll_ = new QScrollArea;
    pagesScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(69, 69, 71); border: none; }"));
    pagesScroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pages_ = new DVReportTextView;
    // A long preview is laid out off the window's thread, as is the same text again after a new
    // page setup: the bar shows how far, with its Cancel.
    connect(pages_, &DVReportTextView::layoutProgress, this, [this](float p) {
        previewBar_->setProgress(p);
        previewBar_->update();
    });
    connect(pages_, &DVReportTextView::layoutEnded, this, &DVReportView::previewLayoutEnded);
    // Pages drawn by a reader for another page setup are read again for the one chosen.
    connect(pages_, &DVReportTextView::pagesWanted, this, [this] {
        if (inPreviewMode_) {
            leavePreview();
            updatePreviewToggle();
        }
        showRecordText(false);
    });
    // A text shown read-only is replaced whole, or emptied, by the person (Select All, then
    // Delete or Paste).
    connect(pages_, &DVReportTextView::replacementAsked, this, &DVReportView::replaceRecordText);
    // Pastes are tried at the pages' geometry; one the editor does not lay out at once is stored
    // whole in the record and shown as the record's text is.
    pages_->editor()->setPasteGeometry([this] { return pages_->readerGeometry(); });
    pages_->editor()->setPasteKeeper(
        [this](const QTextCursor& at, const QTextDocument* formatted, const QString& plain) { keepPaste(at, formatted, plain); });
    connect(pages_->editor(), &KTBoundedTextEdit::pasted, this, [this] {
        if (pages_->editor()->isPasting())
            return;
        storeKeptText();
        // What waited for the paste is done now that it is in.
        if (std::exchange(switchAfterPaste_, false))
            switchMode();
        if (std::exchange(templateAfterPaste_, false))
            templateBarDidSelectTemplate(templateName_, templateHtml_);
    });
    connect(pages_, &DVReportTextView::printProgress, this, [this](float p) {
        previewBar_->setProgress(p);
        previewBar_->update();
    });
    pagesScroll_->setWidget(pages_);
    pages_->followSuperviewWidth();
    row->addWidget(pagesScroll_, 1);
    textStorageWithFormulas_ = new KTSealedTextDocument(this);

    auto* templateScroll = new QScrollArea;
    templateScroll->setFixedWidth(int(DVTemplateBar::sidePadding * 2 + DVTemplateBar::thumbMaxWidth) + 14);
    templateScroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: rgb(171, 176, 189); }"));
    templateBar_ = new DVTemplateBar;
    templateBar_->setDelegate(this);
    templateBar_->setScrollView(templateScroll);
    templateScroll->setWidget(templateBar_);
    templateScroll->setWidgetResizable(false);
    templateBar_->resize(int(DVTemplateBar::sidePadding * 2 + DVTemplateBar::thumbMaxWidth), templateBar_->sizeHint().height());
    row->addWidget(templateScroll);

    // The name sheet.
    nameWindow_ = new QDialog(window_ ? window_->window() : view_.data());
    nameWindow_->setWindowModality(Qt::WindowModal);
    nameWindow_->setWindowTitle(QStringLiteral("Report"));
    auto* form = new QFormLayout(nameWindow_);
    nameField_ = new QLineEdit;
    mainField_ = new QComboBox;
    form->addRow(QStringLiteral("Name:"), nameField_);
    form->addRow(QStringLiteral("Content Table:"), mainField_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { nameSheetEnded(); });
    // A name typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(nameField_, [this] {
        const QString typed = nameField_->text();
        if (!nameIsAcceptable(typed, document_ ? document_->reports() : KTList(), dictionary_))
            return QStringLiteral("There is already a report named \u201C%1\u201D.").arg(typed);
        nameSheetEnded();
        return nameWindow_->isVisible() ? QStringLiteral("The report was not named \u201C%1\u201D.").arg(typed) : QString();
    }, this, [this] { return nameWindow_->isVisible(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { askForNameCancelButton(); });
    // Escape and closing the sheet count as Cancel; OK closes only an accepted name.
    connect(nameWindow_, &QDialog::rejected, this, [this] {
        if (newInstance_)
            askForNameCancelButton();
    });

    textTableController_ = new DVReportTextTableWindow(database_, view_);
    textTableController_->setInserter([this](const QString& formula) { insertIntoTextViews(formula); });
}

QTextEdit* DVReportView::textView() const { return pages_->editor(); }

void DVReportView::setPageSetup(const std::optional<DVReportPageSetup>& setup)
{
    pages_->setPrintInfo(setup);
    // A long plain text shown is laid out again off the window's thread: the bar says so.
    if (!inPreviewMode_ && pages_->isLayingOut())
        showLayingOutBar();
}

bool DVReportView::nameIsAcceptable(const QString& name, const KTList& reports, const KTDict& self)
{
    if (name.isEmpty())
        return false;
    if (self.string(kName) == name && self.contains(kName))
        return true;
    for (const KTDict& report : reports.dicts()) {
        if (report.string(kName) == name)
            return false;
    }
    return true;
}

bool DVReportView::readRecordText(const QVariant& stored, QTextDocument* into)
{
    QString plain;
    if (readRecordText(stored, into, &plain))
        return true;
    into->setPlainText(plain);
    return false;
}

bool DVReportView::readRecordText(const QVariant& stored, QTextDocument* into, QString* plainInstead)
{
    if (stored.userType() == qMetaTypeId<KTAttributedString>())
        return stored.value<KTAttributedString>().writeToDocument(into, plainInstead);
    return KTSealedTextDocument::setBoundedPlainText(into, stored.toString(), plainInstead);
}

// The text a reader process tries for the stored text: its HTML, else its characters.
KTTextReadJob::Text DVReportView::textToTry(const QVariant& stored)
{
    if (stored.userType() == qMetaTypeId<KTAttributedString>()) {
        const KTAttributedString text = stored.value<KTAttributedString>();
        if (text.attributes().contains(QStringLiteral("HTML")))
            return {text.attributes().string(QStringLiteral("HTML")), false};
        return {text.string(), true};
    }
    return {stored.toString(), true};
}

// The stored text is tried first by a reader process at the pages' geometry, the pages standing
// empty and read-only meanwhile with the bar saying so: one it read and laid out within the
// editing budget is read again here (off the window's thread) and edited; a costly one is shown
// read-only from the pages the reader drew; one past the bounds, the height a layout holds or the
// deadline, or one the reader could not read, as plain text.
void DVReportView::showRecordText(bool tell)
{
    // A text read again as it was (the tab shown again) is shown without its word again.
    const QString shown = textToTry(dictionary_.value(kText)).characters;
    tellAfterRead_ = tell && !(toldFor_ && *toldFor_ == shown);
    toldFor_ = shown;
    reading_.reset();  // a read still going is given up
    longText_.reset();
    shownPages_.clear();
    pages_->setTextStorage(nullptr);
    textWhole_ = false;
    plainShown_.clear();
    rememberStoredState();
    pages_->setEditable(false);
    showReadingBar();
    const QVariant stored = dictionary_.value(kText);
    auto read = std::make_shared<ReadResult>();
    read_ = read;
    reading_ = std::make_unique<KTTextReadJob>(
        textToTry(stored), pages_->readerGeometry(),
        [stored, read](QTextDocument* into) {
            const bool whole = readRecordText(stored, into, &read->plainInstead);
            if (whole && stored.userType() == qMetaTypeId<KTAttributedString>()) {
                const KTAttributedString text = stored.value<KTAttributedString>();
                read->formatted = text.attributes().contains(QStringLiteral("HTML"));
                if (read->formatted)
                    read->runs = KTAttributedString::runsOf(*into, text.string().size());
            }
            return whole;
        });
    connect(reading_.get(), &KTTextReadJob::finished, this, &DVReportView::recordTextRead);
    reading_->start();
    updatePreviewToggle();
}

void DVReportView::showReadingBar()
{
    // The read tells no progress: the bar moves on towards its end while it lasts, so that its
    // words show and the person sees it at work.
    previewBar_->setProgress(0.3);
    previewBar_->setStringValue(DVReportPreviewBar::readingText());
    previewBar_->setToolTip(QString());
    previewBar_->setCancelShown(false);
    previewBar_->show();
    previewBar_->update();
    auto* moving = new QTimer(previewBar_);
    connect(moving, &QTimer::timeout, previewBar_, [this, moving] {
        if (!reading_) {
            moving->deleteLater();
            return;
        }
        previewBar_->setProgress(previewBar_->progress() + (0.9 - previewBar_->progress()) * 0.1);
        previewBar_->update();
    });
    moving->start(100);
}

void DVReportView::recordTextRead()
{
    if (!reading_)
        return;
    // The job is the sender: it goes once its signal has returned.
    KTTextReadJob* job = reading_.release();
    job->deleteLater();
    previewBar_->hide();
    // Preview is offered again once it is known what it would evaluate.
    QTimer::singleShot(0, this, [this] { updatePreviewToggle(); });
    const QVariant stored = dictionary_.value(kText);
    std::unique_ptr<KTSealedTextDocument> text = job->takeDocument();
    if (text && read_->formatted) {
        // The runs of its HTML, found with the read, are archived at the next Save as they are.
        const KTAttributedString attributed = stored.value<KTAttributedString>();
        dictionary_.set(kText, QVariant::fromValue(attributed.withHtmlRuns(read_->runs)));
    }
    if (job->outcome() == KTTextReadJob::Outcome::Editable && text) {
        if (KTSealedTextDocument::laysOutAtOnce(*text)) {
            textWhole_ = true;
            pages_->setTextStorage(text.get());
            pages_->setEditable(true);
            rememberStoredState();
            return;
        }
        // Cheap to lay out, but longer than the editor takes: shown with its formatting,
        // read-only, laid out off the window's thread.
        longText_ = std::move(text);
        showPlainText();
        rememberStoredState();
        tellTextShownReadOnly();
        return;
    }
    if (job->outcome() == KTTextReadJob::Outcome::Costly) {
        shownPages_ = job->takePages();
        if (!shownPages_.isEmpty()) {
            // Shown read-only as the reader drew it; the text read here (when its read was short)
            // is what the preview evaluates.
            longText_ = std::move(text);
            pages_->showPages(shownPages_);
            rememberStoredState();
            if (tellAfterRead_)
                tellTextShownReadOnly();
            return;
        }
    }
    // Past the bounds, the height a layout holds or the deadline, or not read: the plain
    // characters, in pieces.
    plainShown_ = KTSealedTextDocument::boundedPlainText(stored.userType() == qMetaTypeId<KTAttributedString>()
                                                             ? stored.value<KTAttributedString>().string()
                                                             : stored.toString());
    showPlainText();
    rememberStoredState();
    if (!tellAfterRead_)
        return;
    switch (job->outcome()) {
    case KTTextReadJob::Outcome::TooTall:
        tellReport(QStringLiteral("ReportTooTallAlert"), QStringLiteral("The report \u201c%1\u201d is too tall to be laid out."),
                   QStringLiteral("Its formatting asks for more height than a page layout holds. It is shown as plain "
                                  "text, read-only, and its stored text stays as it is."));
        break;
    case KTTextReadJob::Outcome::Failed:
        tellReport(QStringLiteral("ReportNotReadAlert"), QStringLiteral("The report \u201c%1\u201d could not be read."),
                   QStringLiteral("Reading its formatting failed. It is shown as plain text, read-only, and its stored "
                                  "text stays as it is."));
        break;
    default:
        tellTextShownPlain();
    }
}

bool DVReportView::showsPlainTextApart() const
{
    return !textWhole_ && (longText_ || plainShown_.size() > DVReportTextView::atOnceCharacters);
}

std::unique_ptr<KTSealedTextDocument> DVReportView::plainDocument() const
{
    if (longText_)
        return KTSealedTextDocument::copyOf(*longText_);
    auto text = std::make_unique<KTSealedTextDocument>();
    text->setDefaultFont(pages_->textStorage()->defaultFont());
    text->setPlainText(plainShown_);
    return text;
}

void DVReportView::showLayingOutBar()
{
    previewBar_->setProgress(0);
    previewBar_->setStringValue(DVReportPreviewBar::layingOutText());
    previewBar_->setToolTip(QString());
    previewBar_->setCancelShown(false);
    previewBar_->show();
    previewBar_->update();
}

// A text past what the editor takes is shown as plain text, read-only. A long one (four million
// characters take Qt seconds) is laid out off the window's thread, as a long preview is; until it
// is shown the pages stand empty and the bar says how far the layout is.
void DVReportView::showPlainText()
{
    if (!shownPages_.isEmpty()) {
        pages_->showPages(shownPages_);
        return;
    }
    if (!showsPlainTextApart()) {
        pages_->showTextStorage();
        pages_->textStorage()->setPlainText(plainShown_);
        return;
    }
    pages_->setTextStorage(nullptr);
    showLayingOutBar();
    pages_->showFinishedText(plainDocument());
}

void DVReportView::tellReport(const QString& objectName, const QString& title, const QString& informative)
{
    QWidget* parent = window_ ? window_->window() : view_.data();
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), title.arg(dictionary_.string(kName)), QMessageBox::Ok, parent);
    alert->setObjectName(objectName);
    alert->setInformativeText(informative);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    KTModalAlert::styleAlert(alert);
    alert->open();
}

void DVReportView::tellTextShownReadOnly()
{
    tellReport(QStringLiteral("ReportShownReadOnlyAlert"), QStringLiteral("The report \u201c%1\u201d is shown read-only."),
               QStringLiteral("Its formatting takes longer to lay out than the editor can take at once. It is shown "
                              "with its formatting, read-only, and its stored text stays as it is. Select All, then "
                              "Delete or Paste, replaces it."));
}

void DVReportView::tellTextShownPlain()
{
    tellReport(QStringLiteral("ReportShownPlainAlert"), QStringLiteral("The report \u201c%1\u201d is shown as plain text."),
               QStringLiteral("Its formatting is more than the editor can show at once. It is shown read-only, and its "
                              "stored text stays as it is. Select All, then Delete or Paste, replaces it."));
}

QString DVReportView::textHtml(const QTextDocument& text)
{
    // The root frame's margins are the pages' (the text view sets them from the page setup):
    // written out they would wrap the text in a table, which read back (or restyled) puts an
    // empty paragraph before the text, one more on every round.
    const QTextFrameFormat root = text.rootFrame()->frameFormat();
    QTextFrameFormat plain;
    plain.setMargin(text.documentMargin());
    if (root.leftMargin() == plain.leftMargin() && root.topMargin() == plain.topMargin()
        && root.rightMargin() == plain.rightMargin() && root.bottomMargin() == plain.bottomMargin())
        return text.toHtml();
    const std::unique_ptr<QTextDocument> copy = KTSealedTextDocument::copyOf(text);
    QTextFrameFormat format = root;
    format.setMargin(text.documentMargin());
    copy->rootFrame()->setFrameFormat(format);
    return copy->toHtml();
}

QVariant DVReportView::storedText(const QTextDocument& text)
{
    // The runs the archive keeps beside the HTML are the document's own: the HTML is not read again.
    const QString plain = text.toPlainText();
    return QVariant::fromValue(KTAttributedString(plain, KTDict{{QStringLiteral("HTML"), textHtml(text)}})
                                   .withHtmlRuns(KTAttributedString::runsOf(text, plain.size())));
}

bool DVReportView::restyle(QTextDocument* text, const QString& templateHtml, const QStringList& templatesBefore)
{
    if (!templateHtml.contains(QLatin1String("$$STYLE$$")) || !templateHtml.contains(QLatin1String("$$BODY$$")))
        return false;
    const std::optional<QString> restyled = restyledHtml(htmlToRestyle(*text, DVReportTemplateStyle(templatesBefore)), templateHtml);
    if (!restyled)
        return false;
    text->setHtml(*restyled);
    return true;
}

QString DVReportView::htmlToRestyle(const QTextDocument& text, const DVReportTemplateStyle& templates)
{
    return textHtml(*templates.unstyledCopy(text));
}

std::optional<QString> DVReportView::restyledHtml(const QString& html, const QString& templateHtml)
{
    const std::optional<QString> source = restyledSource(html, templateHtml);
    if (!source)
        return std::nullopt;
    return KTSealedTextDocument::boundedHtml(*source);
}

std::optional<QString> DVReportView::restyledSource(const QString& html, const QString& templateHtml)
{
    if (!templateHtml.contains(QLatin1String("$$STYLE$$")) || !templateHtml.contains(QLatin1String("$$BODY$$")))
        return std::nullopt;
    // Qt writes and reads its HTML as Unicode text, so nothing beyond ASCII is lost on the way.
    static const QRegularExpression styleExpr(QStringLiteral("<style type=\"text/css\">(.+?)</style>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bodyExpr(QStringLiteral("<body[^>]*>(.+)</body>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch style = styleExpr.match(html);
    const QRegularExpressionMatch body = bodyExpr.match(html);
    if (!style.hasMatch() || !body.hasMatch())
        return std::nullopt;
    // One pass over the template, so a body that holds "$$STYLE$$" stays as written.
    QString result;
    static const QRegularExpression placeholders(QStringLiteral("\\$\\$(STYLE|BODY)\\$\\$"));
    qsizetype from = 0;
    for (auto it = placeholders.globalMatch(templateHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += templateHtml.mid(from, m.capturedStart() - from);
        result += m.captured(1) == QLatin1String("BODY") ? body.captured(1) : style.captured(1);
        from = m.capturedEnd();
    }
    result += templateHtml.mid(from);
    return result;
}

void DVReportView::templateBarDidSelectTemplate(const QString& name, const QString& html)
{
    templateName_ = name;
    templateHtml_ = html;
    // A paste still coming in goes into the text first; the template follows it.
    if (pages_->editor()->isPasting()) {
        templateAfterPaste_ = true;
        return;
    }
    templateAfterPaste_ = false;
    // The template restyles the text on screen; in the preview that is the evaluated text only,
    // and a long one, laid out off the window's thread, stays as it is. A text shown read-only
    // is not the one edited: it stays as it is shown.
    if (pages_->finishedText() || pages_->showsPages() || pages_->isLayingOut() || isEvaluating() || reading_ || !textWhole_)
        return;
    if (!html.contains(QLatin1String("$$STYLE$$")) || !html.contains(QLatin1String("$$BODY$$")))
        return;
    // The text as Qt writes it, without what the templates gave it (the one chosen before, or
    // any other a stored text was styled with), so that the template's rules apply.
    if (!templateStyle_) {
        QStringList templates;
        for (const DVTemplateBar::StyleTemplate& t : templateBar_->templates())
            templates.append(t.html);
        templateStyle_ = std::make_unique<DVReportTemplateStyle>(templates);
    }
    const QString written = htmlToRestyle(*pages_->textStorage(), *templateStyle_);
    // A template is outside text: the restyled text is tried by a reader process first, the
    // pages read-only meanwhile; a text past the bounds, too costly to edit, or still read at the
    // deadline, stays as it is.
    // An empty text (a new report) only takes the template's styles: restyled at once, so that
    // what is typed next is in them.
    if (pages_->textStorage()->isEmpty()) {
        if (const std::optional<QString> restyled = restyledHtml(written, html)) {
            pages_->textStorage()->setHtml(*restyled);
            pages_->relayoutPages();
        }
        return;
    }
    const std::optional<QString> source = restyledSource(written, html);
    if (!source)
        return;
    pages_->setEditable(false);
    showReadingBar();
    reading_ = std::make_unique<KTTextReadJob>(KTTextReadJob::Text{*source, false}, pages_->readerGeometry(),
                                               [source](QTextDocument* into) {
                                                   const std::optional<QString> restyled = KTSealedTextDocument::boundedHtml(*source);
                                                   if (!restyled)
                                                       return false;
                                                   into->setHtml(*restyled);
                                                   return true;
                                               });
    connect(reading_.get(), &KTTextReadJob::finished, this, &DVReportView::restyleRead);
    reading_->start();
}

void DVReportView::restyleRead()
{
    if (!reading_)
        return;
    // The job is the sender: it goes once its signal has returned.
    KTTextReadJob* job = reading_.release();
    job->deleteLater();
    previewBar_->hide();
    // Put in as one edit, which Undo takes back (unless the template made it more than the editor
    // lays out at once: then the text stays as it was, and the person is told).
    const std::unique_ptr<KTSealedTextDocument> text = job->takeDocument();
    if (job->outcome() == KTTextReadJob::Outcome::Editable && text && KTSealedTextDocument::laysOutAtOnce(*text)) {
        QTextCursor edit(pages_->textStorage());
        edit.beginEditBlock();
        pages_->setTextStorage(text.get());
        edit.endEditBlock();
    } else {
        tellReport(QStringLiteral("TemplateNotAppliedAlert"), QStringLiteral("The template was not applied to \u201c%1\u201d."),
                   QStringLiteral("The report in the template's style would take longer to lay out than the editor can "
                                  "take at once. The report stays as it was."));
    }
    pages_->setEditable(!inPreviewMode_);
}

// A paste the editor does not lay out at once goes whole into a copy of the text at its place
// (laid out nowhere); once no paste is coming in any more, the record takes that text and it is
// shown as a stored text is (storeKeptText()). The pages stay read-only meanwhile, so that the
// places of the pastes still coming in stay as they were.
void DVReportView::keepPaste(const QTextCursor& at, const QTextDocument* formatted, const QString& plain)
{
    if (!keptText_) {
        keptText_ = KTSealedTextDocument::copyOf(*pages_->textStorage());
        keptShifts_.clear();
        pages_->setEditable(false);
    }
    auto moved = [this](int position) {
        int shifted = position;
        for (const auto& [from, by] : keptShifts_)
            if (from <= position)
                shifted += by;
        return std::clamp(shifted, 0, keptText_->characterCount() - 1);
    };
    QTextCursor into(keptText_.get());
    into.setPosition(moved(at.selectionStart()));
    into.setPosition(moved(at.selectionEnd()), QTextCursor::KeepAnchor);
    const int before = keptText_->characterCount();
    if (formatted)
        into.insertFragment(QTextDocumentFragment(formatted));
    else
        into.insertText(plain);
    keptShifts_.append({at.selectionStart(), keptText_->characterCount() - before});
}

void DVReportView::storeKeptText()
{
    if (!keptText_)
        return;
    const std::unique_ptr<QTextDocument> text = std::move(keptText_);
    keptShifts_.clear();
    dictionary_.set(kText, storedText(*text));
    if (document_)
        document_->setChanged(true);
    showRecordText();
}

// The person replaces the whole of a text shown read-only: with nothing (Delete), or with what
// is pasted, stored as it was pasted; it is then shown as any stored text is.
void DVReportView::replaceRecordText(const QMimeData* replacement)
{
    if (inPreviewMode_ || reading_ || textWhole_)
        return;
    QVariant text;
    if (!replacement) {
        KTSealedTextDocument empty;
        empty.setDefaultFont(pages_->textStorage()->defaultFont());
        text = storedText(empty);
    } else {
        const QString qtRichText = QStringLiteral("application/x-qrichtext");
        const std::unique_ptr<QMimeData> plain = KTSealedTextDocument::pastedData(replacement, false);
        QString html;
        if (replacement->hasFormat(qtRichText))
            html = QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") + QString::fromUtf8(replacement->data(qtRichText));
        else if (replacement->hasHtml())
            html = replacement->html();
        const QString characters = plain->hasText() ? plain->text() : KTSealedTextDocument::plainOfHtml(html);
        text = html.isEmpty() ? QVariant::fromValue(KTAttributedString(characters, KTDict()))
                              : QVariant::fromValue(KTAttributedString(characters, KTDict{{QStringLiteral("HTML"), html}}));
    }
    dictionary_.set(kText, text);
    if (document_)
        document_->setChanged(true);
    showRecordText();
}

void DVReportView::updatePreviewToggle()
{
    if (previewToggle_) {
        previewToggle_->setChecked(inPreviewMode_);
        previewToggle_->setEnabled(inPreviewMode_ || mayPreview());
    }
}

void DVReportView::switchMode()
{
    if (reading_)
        return;  // nothing to preview yet
    // A paste still coming in goes into the formula text first: the preview follows it.
    if (!inPreviewMode_ && pages_->editor()->isPasting()) {
        switchAfterPaste_ = true;
        return;
    }
    // Pages a reader drew of a text not read here have nothing to evaluate.
    if (!inPreviewMode_ && !mayPreview())
        return;
    if (!inPreviewMode_) {
        inPreviewMode_ = true;
        // Keep the formula text exactly as it is on screen; the preview replaces it.
        textStorageWithFormulas_->deleteLater();
        // A long plain text is not in the pages' storage: the preview evaluates it as shown.
        textStorageWithFormulas_ = showsPlainTextApart() ? plainDocument().release()
                                                         : KTSealedTextDocument::copyOf(*pages_->textStorage()).release();
        textStorageWithFormulas_->setParent(this);
        previewBar_->setProgress(0);
        previewBar_->setStringValue(DVReportPreviewBar::evaluatingText());
        previewBar_->setToolTip(QString());
        previewBar_->setCancelShown(true);
        previewBar_->show();
        previewBar_->update();
        pages_->setEditable(false);
        // The window stays live while the formulas are evaluated on a worker thread.
        evaluation_ = std::make_unique<DVReportEvaluationJob>(*textStorageWithFormulas_, dictionary_.string(kContentTable),
                                                              database_);
        connect(evaluation_.get(), &DVReportEvaluationJob::progressChanged, this, [this](float p) {
            previewBar_->setProgress(p);
            previewBar_->update();
        });
        connect(evaluation_.get(), &DVReportEvaluationJob::finished, this, &DVReportView::evaluationFinished);
        evaluation_->start();
    } else {
        leavePreview();
    }
    updatePreviewToggle();
}

QVariant DVReportView::ownPrintInfo() const
{
    return pages_->hasOwnPrintInfo() ? QVariant(pages_->printInfo().toDict()) : QVariant();
}

void DVReportView::rememberStoredState()
{
    const QTextDocument* text = inPreviewMode_ ? textStorageWithFormulas_ : pages_->textStorage();
    // A text shown as plain text is never written back: there is nothing to compare.
    storedHtml_ = textWhole_ ? text->toHtml() : QString();
    storedDefaultFont_ = text->defaultFont();
    storedPrintInfo_ = ownPrintInfo();
}

bool DVReportView::textDiffersFromStored(const QTextDocument& text) const
{
    if (text.defaultFont() == storedDefaultFont_)
        return text.toHtml() != storedHtml_;
    const std::unique_ptr<QTextDocument> copy = KTSealedTextDocument::copyOf(text);
    copy->setDefaultFont(storedDefaultFont_);
    return copy->toHtml() != storedHtml_;
}

void DVReportView::leavePreview()
{
    evaluation_.reset();  // an evaluation still running is cancelled
    previewReading_.reset();  // and so is its reader
    previewBar_->setCancelShown(false);
    previewBar_->setProgress(0);
    previewBar_->hide();
    pages_->setEditable(textWhole_);
    inPreviewMode_ = false;
    if (showsPlainTextApart())
        showPlainText();
    else
        pages_->setTextStorage(textStorageWithFormulas_);
}

void DVReportView::evaluationFinished()
{
    if (!evaluation_)
        return;
    // The job is the sender: it goes once its signal has returned.
    DVReportEvaluationJob* job = evaluation_.release();
    job->deleteLater();
    previewBar_->setCancelShown(false);
    if (job->interruption() == DVReportParser::Interruption::Cancelled) {
        // Cancel returns to the text being edited.
        leavePreview();
        updatePreviewToggle();
        return;
    }
    std::unique_ptr<QTextDocument> output = job->takeOutput();
    // A report stopped by its time limit shows what was evaluated, and says so.
    previewMessage_ = job->message();
    if (!output && !DVReportTextView::laysOutAtOnce(*textStorageWithFormulas_))
        output = KTSealedTextDocument::copyOf(*textStorageWithFormulas_);
    if (!shownPages_.isEmpty()) {
        // The evaluated text of a report shown from a reader's pages is laid out by a reader too.
        previewPages(output ? std::move(output) : KTSealedTextDocument::copyOf(*textStorageWithFormulas_));
        return;
    }
    if (output && !DVReportTextView::laysOutAtOnce(*output)) {
        // Too long to lay out at once here: laid out off the window's thread, shown when done.
        previewBar_->setProgress(0);
        previewBar_->setStringValue(DVReportPreviewBar::layingOutText());
        previewBar_->setCancelShown(true);
        previewBar_->update();
        pages_->showFinishedText(std::move(output));
        return;
    }
    pages_->setTextStorage(output ? output.get() : textStorageWithFormulas_);
    previewLayoutEnded(true);
}

bool DVReportView::isEvaluating() const
{
    return evaluation_ != nullptr || previewReading_ != nullptr || pages_->isLayingOut();
}

bool DVReportView::mayPreview() const { return !reading_ && (shownPages_.isEmpty() || longText_); }

// The evaluated text of a report shown from a reader's pages: tried by a reader at the pages'
// geometry, and shown from its pages; one cheap to lay out is shown in the pages' storage, and
// one the reader did not lay out as plain text.
void DVReportView::previewPages(std::unique_ptr<QTextDocument> output)
{
    previewBar_->setProgress(0);
    previewBar_->setStringValue(DVReportPreviewBar::layingOutText());
    previewBar_->setCancelShown(true);
    previewBar_->update();
    const QFont font = output->defaultFont();
    previewReading_ = std::make_unique<KTTextReadJob>(KTTextReadJob::Text{textHtml(*output), false},
                                                      pages_->readerGeometry(&font), KTTextReadJob::Read());
    QTextDocument* text = output.release();
    text->setParent(previewReading_.get());
    connect(previewReading_.get(), &KTTextReadJob::finished, this, [this, text] {
        KTTextReadJob* job = previewReading_.release();
        job->deleteLater();  // the sender, and the evaluated text with it
        if (!inPreviewMode_)
            return;
        switch (job->outcome()) {
        case KTTextReadJob::Outcome::Editable:
            pages_->setTextStorage(text);
            break;
        case KTTextReadJob::Outcome::Costly:
            if (QList<QByteArray> pictures = job->takePages(); !pictures.isEmpty()) {
                pages_->showPages(std::move(pictures));
                break;
            }
            [[fallthrough]];
        default: {
            auto plain = std::make_unique<KTSealedTextDocument>();
            plain->setDefaultFont(text->defaultFont());
            plain->setPlainText(KTSealedTextDocument::boundedPlainText(text->toPlainText()));
            previewMessage_ = job->outcome() == KTTextReadJob::Outcome::TooTall
                                  ? QStringLiteral("The preview is too tall to be laid out: it is shown as plain text.")
                                  : QStringLiteral("The preview is shown as plain text.");
            if (DVReportTextView::laysOutAtOnce(*plain)) {
                pages_->setTextStorage(plain.get());
            } else {
                pages_->showFinishedText(std::move(plain));
                return;
            }
        }
        }
        previewLayoutEnded(true);
    });
    previewReading_->start();
}

void DVReportView::previewLayoutEnded(bool shown)
{
    if (!inPreviewMode_) {
        // A long plain text (showPlainText()) is shown, or its layout given up.
        if (!pages_->isPrinting()) {
            previewBar_->setCancelShown(false);
            previewBar_->hide();
        }
        return;
    }
    if (!shown)
        return;
    previewBar_->setCancelShown(false);
    previewBar_->setProgress(1);
    previewBar_->setStringValue(previewMessage_.isEmpty() ? DVReportPreviewBar::previewText() : previewMessage_);
    previewBar_->setToolTip(previewMessage_);
    previewBar_->update();
}

void DVReportView::cleanUp()
{
    if (cancelling_)
        return;
    // Pastes still coming in are kept: their characters go into the text now.
    if (pages_->editor()->isPasting())
        pages_->editor()->keepPastes();
    // The record keeps the formula text, also while the preview is shown.
    const QTextDocument& text = inPreviewMode_ ? *textStorageWithFormulas_ : *pages_->textStorage();
    const QVariant printInfo = ownPrintInfo();
    if (!textWhole_) {
        // The text shown is not the stored one whole: the record keeps its own.
        if (printInfo == storedPrintInfo_)
            return;
        if (printInfo.isValid())
            dictionary_.set(kPrintInfo, printInfo);
        storedPrintInfo_ = printInfo;
        if (document_)
            document_->setChanged(true);
        return;
    }
    // A report only looked at keeps its record (and the document its saved state).
    if (!textDiffersFromStored(text) && printInfo == storedPrintInfo_)
        return;
    dictionary_.set(kText, storedText(text));
    if (printInfo.isValid())
        dictionary_.set(kPrintInfo, printInfo);
    rememberStoredState();
    if (document_)
        document_->setChanged(true);
}

void DVReportView::refresh()
{
    if (cancelling_)
        return;
    // Revert: pastes still coming in, and what waited for them, are given up.
    pages_->editor()->cancelPastes();
    keptText_.reset();
    keptShifts_.clear();
    switchAfterPaste_ = templateAfterPaste_ = false;
    if (inPreviewMode_) {
        evaluation_.reset();
        previewBar_->setCancelShown(false);
        previewBar_->setProgress(0);
        previewBar_->hide();
        inPreviewMode_ = false;
        updatePreviewToggle();
    }
    pages_->showTextStorage();
    bool own = false;
    const DVReportPageSetup setup = DVReportPageSetup::fromVariant(dictionary_.value(kPrintInfo), &own);
    setPageSetup(own ? std::optional<DVReportPageSetup>(setup) : std::nullopt);
    showRecordText();
    relabelTab(dictionary_.string(kName));
}

void DVReportView::relabelTab(const QString& name)
{
    if (!document_ || !document_->tabManager() || name.isEmpty())
        return;
    if (TBTabItemIdentifier* item = document_->tabManager()->itemWithView(view_)) {
        if (item->item())
            item->item()->setLabel(name);
        item->refreshTabBar();
    }
}

void DVReportView::askForNameOpenButton()
{
    newInstance_ = false;
    nameField_->setText(dictionary_.string(kName));
    const QString table = dictionary_.string(kContentTable);
    mainField_->setCurrentText(mainField_->findText(table) >= 0 ? table : kNone);
    nameWindow_->open();
}

void DVReportView::nameSheetEnded()
{
    const QString name = nameField_->text();
    const KTList reports = document_ ? document_->reports() : KTList();
    if (!nameIsAcceptable(name, reports, dictionary_)) {
        QApplication::beep();
        return;
    }
    const bool naming = newInstance_;
    const QString oldName = dictionary_.string(kName);
    if (document_ && !naming && !oldName.isEmpty() && name != oldName) {
        // A stored report is renamed by the document: the right, the permission switches, the
        // other tabs.
        if (!document_->renameObject(QStringLiteral("Reports"), dictionary_, name, this)) {
            QApplication::beep();
            return;
        }
    }
    newInstance_ = false;
    dictionary_.set(kName, name);
    dictionary_.set(kContentTable, mainField_->currentText());
    nameWindow_->hide();
    pages_->editor()->setFocus();
    relabelTab(name);
    if (document_) {
        if (naming || oldName.isEmpty())  // a rename told the other tabs already
            document_->itemDidRename(QStringLiteral("Reports"), oldName, name, this);
        document_->setChanged(true);
        // The source list shows the named report at once, under its opened heading.
        if (KTNewSourceList* list = document_->sourceList()) {
            list->reloadData();
            list->setRootWithPattern(QStringLiteral("report*"), true);
        }
    }
}

void DVReportView::askForNameCancelButton()
{
    if (newInstance_) {
        newInstance_ = false;
        cancelling_ = true;
        if (document_) {
            document_->withdrawObject(QStringLiteral("Reports"), dictionary_);
            if (document_->tabManager())
                if (TBTabItemIdentifier* item = document_->tabManager()->itemWithView(view_))
                    item->close();
        }
    }
    nameWindow_->hide();
}

void DVReportView::deleteMe()
{
    if (!document_)
        return;
    cancelling_ = true;
    if (document_->removeReportNamed(dictionary_.string(kName))) {
        if (document_->tabManager())
            if (TBTabItemIdentifier* item = document_->tabManager()->itemWithView(view_))
                item->close();
        return;
    }
    cancelling_ = false;
    KTModalAlert::runModal(QString(), QStringLiteral("Report not deleted"), QStringLiteral("The report was not deleted."),
                           {QStringLiteral("OK")}, view_);
}

void DVReportView::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind == QLatin1String("Reports")) {
        if (newName == dictionary_.string(kName)) {
            nameField_->setText(newName);
            relabelTab(newName);
        }
    } else if (kind == QLatin1String("Tables")) {
        const int index = mainField_->findText(oldName);
        if (index >= 0)
            mainField_->setItemText(index, newName);
    }
}

void DVReportView::itemDidDelete(const QString& kind, const QString& name)
{
    if (kind != QLatin1String("Tables") && kind != QLatin1String("Table"))
        return;
    const int index = mainField_->findText(name);
    if (index < 0)
        return;
    const bool selected = mainField_->currentIndex() == index;
    mainField_->removeItem(index);
    if (selected)
        mainField_->setCurrentText(kNone);
}

void DVReportView::startPageLayoutSheet()
{
    // Only this report's page setup changes; the application-wide default stays as it was.
    QPrinter printer;
    printer.setPageLayout(pages_->printInfo().pageLayout());
    // The dialog waits for the person while the window's events run: this tab and its document
    // stay meanwhile. Not on the stack: a view gone all the same takes its children along.
    const QPointer<DVReportView> self(this);
    bool accepted = false;
    {
        const KTWorkHold hold(view_);
        const QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(&printer, view_);
        accepted = dialog->exec() == QDialog::Accepted && dialog;
        delete dialog.data();
    }
    if (!accepted || !self)
        return;
    setPageSetup(DVReportPageSetup::fromPageLayout(printer.pageLayout()));
}

bool DVReportView::mayPrintNow() const { return !reading_ && !pages_->isPrinting() && !pages_->isLayingOut(); }

void DVReportView::printReport()
{
    if (!mayPrintNow())
        return;
    // A long preview prints a few pages at a time; the bar shows how far, with its Cancel.
    // So does a long text shown as plain text, the bar shown for the while.
    const bool inSlices = pages_->finishedText() != nullptr;
    const QString said = previewBar_->stringValue();
    const bool barHidden = previewBar_->isHidden();
    if (inSlices) {
        previewBar_->setProgress(0);
        previewBar_->setStringValue(DVReportPreviewBar::printingText());
        previewBar_->setCancelShown(true);
        previewBar_->show();
        previewBar_->update();
    }
    const QPointer<DVReportTextView> pages(pages_);
    pages_->superPrint();
    if (inSlices && pages) {
        previewBar_->setCancelShown(false);
        previewBar_->setProgress(1);
        previewBar_->setStringValue(said);
        previewBar_->setHidden(barHidden);
        previewBar_->update();
        // A page setup chosen while it printed: the pages are laid out with it now.
        if (!inPreviewMode_ && pages_->isLayingOut())
            showLayingOutBar();
    }
}

void DVReportView::insertIntoTextViews(const QString& text)
{
    // All pages share one text and one selection: the text lands at the insertion point.
    if (!pages_->isEditable())
        return;
    pages_->editor()->textCursor().insertText(text);
    pages_->editor()->setFocus();
}

// ---- Formatting -----------------------------------------------------------------------------
// The commands act on the text view's selection (or the typing format at the insertion point),
// as the Bold, Italic and Underline menu commands of a text view do.

void DVReportView::boldCurrent()
{
    QTextEdit* text = textView();
    text->setFontWeight(text->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
}

void DVReportView::italicCurrent()
{
    textView()->setFontItalic(!textView()->fontItalic());
}

void DVReportView::underline()
{
    textView()->setFontUnderline(!textView()->fontUnderline());
}

void DVReportView::showTextTableSheet()
{
    textTableController_->showSheet();
}

void DVReportView::orderFrontColorPanel()
{
    QTextEdit* text = textView();
    const KTWorkHold hold(view_);  // the tab stays while the dialog waits for the person
    const QColor colour = QColorDialog::getColor(text->textColor(), view_, QStringLiteral("Colors"));
    if (colour.isValid())
        text->setTextColor(colour);
}

void DVReportView::orderFrontFontPanel()
{
    QTextEdit* text = textView();
    bool ok = false;
    const KTWorkHold hold(view_);  // the tab stays while the dialog waits for the person
    const QFont font = QFontDialog::getFont(&ok, text->currentFont(), view_, QStringLiteral("Fonts"));
    if (ok)
        text->setCurrentFont(font);
}

// ---- Toolbar --------------------------------------------------------------------------------

namespace {
const QString kShowColors = QStringLiteral("NSToolbarShowColorsItem");
const QString kShowFonts = QStringLiteral("NSToolbarShowFontsItem");
}  // namespace

KTToolbarItem* DVReportView::toolbarItemForItemIdentifier(KTToolbar*, const QString& identifier, bool)
{
    if (KTToolbarItem* shared = DVStandardToolbarItems::standardItemForIdentifier(identifier, document_ ? document_->documentBase() : nullptr))
        return shared;
    struct Spec {
        const char* id;
        const char* label;
        const char* palette;
        const char* image;
        const char* action;
    };
    static const Spec specs[] = {
        {"Bold", "Bold", "Bold", "Bold", "boldCurrent"},
        {"Italic", "Italic", "Italic", "Italic", "italicCurrent"},
        {"Underline", "Underline", "Underline", "Underline", "underline"},
        {"Rename", "Rename", "Rename", "Rename", "askForNameOpenButton"},
        {"Delete", "Delete", "Delete", "TB_Delete", "deleteMe"},
        {"Text Table", "Text Table", "Insert Text Table", "TextTable", "showTextTableSheet"},
        {"NSToolbarShowColorsItem", "Colors", "Colors", "Colors", "orderFrontColorPanel"},
        {"NSToolbarShowFontsItem", "Fonts", "Fonts", "Fonts", "orderFrontFontPanel"},
    };
    auto* item = new KTToolbarItem(identifier);
    if (identifier == QLatin1String("Formulas")) {
        item->setLabel(QStringLiteral("Preview"));
        item->setPaletteLabel(QStringLiteral("Preview"));
        auto* toggle = new QToolButton;
        toggle->setCheckable(true);
        toggle->setChecked(inPreviewMode_);
        toggle->setIcon(QIcon(KTImage::named(QStringLiteral("NSQuickLookTemplate"))));
        toggle->setFixedSize(45, 25);
        toggle->setToolTip(QStringLiteral("Preview"));
        connect(toggle, &QToolButton::clicked, this, [this] { switchMode(); });
        previewToggle_ = toggle;
        item->setView(toggle);
        item->setMinSize(QSize(45, 25));
        item->setMaxSize(QSize(45, 25));
        return item;
    }
    for (const Spec& spec : specs) {
        if (identifier != QLatin1String(spec.id))
            continue;
        item->setLabel(QString::fromLatin1(spec.label));
        item->setPaletteLabel(QString::fromLatin1(spec.palette));
        item->setImage(KTImage::named(QString::fromLatin1(spec.image)));
        item->setTarget(this);
        item->setAction(QByteArray(spec.action));
        if (identifier == QLatin1String("Italic"))
            item->setTag(1);
        break;
    }
    return item;
}

QStringList DVReportView::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(
        {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"), QStringLiteral("Formulas"),
         QStringLiteral("Rename"), QStringLiteral("Delete"), QStringLiteral("Text Table"), kShowColors, kShowFonts});
}

QStringList DVReportView::toolbarDefaultItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(
        {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"), QStringLiteral("NSToolbarSpaceItem"),
         kShowColors, kShowFonts, QStringLiteral("Formulas"), QStringLiteral("NSToolbarSpaceItem"),
         QStringLiteral("Rename"), QStringLiteral("Delete"), QStringLiteral("NSToolbarFlexibleSpaceItem"),
         QStringLiteral("Text Table")});
}
