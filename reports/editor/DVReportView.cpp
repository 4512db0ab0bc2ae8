#include "reports/editor/DVReportView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTAttributedString.h"
#include "platform/KTTabViewItem.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVReportTextTableWindow.h"
#include "reports/language/DVReportParser.h"
#include "reports/print/DVReportTextView.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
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
        readRecordText(dictionary_.value(kText), textView_->document());
        bool own = false;
        const DVReportPageSetup setup = DVReportPageSetup::fromVariant(dictionary_.value(kPrintInfo), &own);
        setPageSetup(own ? std::optional<DVReportPageSetup>(setup) : std::nullopt);
    } else {
        dictionary_.set(kText, storedText(*textView_->document()));
        dictionary_.set(QStringLiteral("Meta: Creator"), (DVReportParser::valueForAddressBookKey(QStringLiteral("First Name")) + QLatin1Char(' ') + DVReportParser::valueForAddressBookKey(QStringLiteral("Last Name"))).trimmed());
        const QDateTime now = QDateTime::currentDateTime();
        dictionary_.set(QStringLiteral("Meta: Date Created"), now);
        dictionary_.set(QStringLiteral("Meta: Date Modified"), now);
        newInstance_ = true;
        nameField_->clear();
        nameWindow_->open();
    }
}

DVReportView::~DVReportView()
{
    if (view_ && !view_->parent())
        delete view_.data();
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

    auto* toolbar = new QToolBar(view_);
    toolbar->addAction(QStringLiteral("Bold"), this, [this] {
        textView_->setFontWeight(textView_->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    });
    toolbar->addAction(QStringLiteral("Italic"), this, [this] { textView_->setFontItalic(!textView_->fontItalic()); });
    toolbar->addAction(QStringLiteral("Underline"), this, [this] { textView_->setFontUnderline(!textView_->fontUnderline()); });
    toolbar->addSeparator();
    QAction* preview = toolbar->addAction(QStringLiteral("Preview"), this, [this] { switchMode(); });
    preview->setCheckable(true);
    preview->setObjectName(QStringLiteral("Formulas"));
    toolbar->addSeparator();
    toolbar->addAction(QStringLiteral("Rename"), this, [this] { askForNameOpenButton(); });
    toolbar->addAction(QStringLiteral("Delete"), this, [this] { deleteMe(); });
    toolbar->addAction(QStringLiteral("Page Setup…"), this, [this] { startPageLayoutSheet(); });
    toolbar->addAction(QStringLiteral("Print…"), this, [this] { printReport(); });
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addAction(QStringLiteral("Insert Text Table"), this, [this] { textTableController_->showSheet(); });
    outer->addWidget(toolbar);

    previewBar_ = new DVReportPreviewBar(view_);
    previewBar_->setFixedHeight(20);
    previewBar_->hide();
    outer->addWidget(previewBar_);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row, 1);
    stack_ = new QStackedWidget;
    row->addWidget(stack_, 1);

    const QString background = QStringLiteral("background: rgb(69, 69, 71);");
    auto* editorArea = new QScrollArea;
    editorArea->setStyleSheet(QStringLiteral("QScrollArea { %1 border: none; }").arg(background));
    editorArea->setWidgetResizable(true);
    auto* editorHolder = new QWidget;
    editorHolder->setStyleSheet(background);
    auto* holderLayout = new QHBoxLayout(editorHolder);
    holderLayout->setContentsMargins(8, 8, 8, 8);
    textView_ = new QTextEdit;
    textView_->setStyleSheet(QStringLiteral("QTextEdit { background: white; color: black; border: 1px solid rgb(201, 201, 201); }"));
    textView_->setAcceptRichText(true);
    holderLayout->addWidget(textView_);
    holderLayout->addStretch(0);
    editorArea->setWidget(editorHolder);
    stack_->addWidget(editorArea);

    pagesScroll_ = new QScrollArea;
    pagesScroll_->setStyleSheet(QStringLiteral("QScrollArea { %1 border: none; }").arg(background));
    pages_ = new DVReportTextView;
    pagesScroll_->setWidget(pages_);
    stack_->addWidget(pagesScroll_);
    fitEditorToPage();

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
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { askForNameCancelButton(); });
    // Escape and closing the sheet count as Cancel; OK closes only an accepted name.
    connect(nameWindow_, &QDialog::rejected, this, [this] {
        if (newInstance_)
            askForNameCancelButton();
    });

    textTableController_ = new DVReportTextTableWindow(database_, view_);
    textTableController_->setInserter([this](const QString& formula) { insertIntoTextViews(formula); });
}

void DVReportView::fitEditorToPage()
{
    const double width = pages_->printInfo().contentSize().width();
    textView_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    textView_->setLineWrapColumnOrWidth(int(width));
    textView_->setFixedWidth(int(width) + 2 * textView_->frameWidth() + 24);
}

void DVReportView::setPageSetup(const std::optional<DVReportPageSetup>& setup)
{
    pages_->setPrintInfo(setup);
    fitEditorToPage();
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

void DVReportView::readRecordText(const QVariant& stored, QTextDocument* into)
{
    if (stored.userType() == qMetaTypeId<KTAttributedString>()) {
        const KTAttributedString text = stored.value<KTAttributedString>();
        const QString html = text.attributes().isNull() ? QString() : text.attributes().string(QStringLiteral("HTML"));
        if (!html.isEmpty())
            into->setHtml(html);
        else
            into->setPlainText(text.string());
        return;
    }
    into->setPlainText(stored.toString());
}

QVariant DVReportView::storedText(const QTextDocument& text)
{
    return QVariant::fromValue(KTAttributedString(text.toPlainText(), KTDict{{QStringLiteral("HTML"), text.toHtml()}}));
}

bool DVReportView::restyle(QTextDocument* text, const QString& templateHtml)
{
    if (!templateHtml.contains(QLatin1String("$$STYLE$$")) || !templateHtml.contains(QLatin1String("$$BODY$$")))
        return false;
    // Qt writes and reads its HTML as Unicode text, so nothing beyond ASCII is lost on the way.
    const QString html = text->toHtml();
    static const QRegularExpression styleExpr(QStringLiteral("<style type=\"text/css\">(.+?)</style>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bodyExpr(QStringLiteral("<body[^>]*>(.+)</body>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch style = styleExpr.match(html);
    const QRegularExpressionMatch body = bodyExpr.match(html);
    if (!style.hasMatch() || !body.hasMatch())
        return false;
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
    text->setHtml(result);
    return true;
}

void DVReportView::templateBarDidSelectTemplate(const QString& name, const QString& html)
{
    templateName_ = name;
    templateHtml_ = html;
    // In the preview the template restyles the evaluated text on screen only.
    if (inPreviewMode_) {
        if (restyle(pages_->textStorage(), html))
            pages_->relayoutPages();
    } else {
        restyle(textView_->document(), html);
    }
}

void DVReportView::showEditor(bool pagesShown)
{
    stack_->setCurrentIndex(pagesShown ? 1 : 0);
}

void DVReportView::switchMode()
{
    if (!inPreviewMode_) {
        inPreviewMode_ = true;
        previewBar_->setProgress(0);
        previewBar_->setStringValue(DVReportPreviewBar::evaluatingText());
        previewBar_->show();
        previewBar_->repaint();
        DVReportParser parser(*textView_->document(), dictionary_.string(kContentTable), database_);
        parser.setProgressHandler([this](float p) {
            previewBar_->setProgress(p);
            previewBar_->repaint();
        });
        parser.parse();
        previewBar_->setProgress(1);
        previewBar_->setStringValue(DVReportPreviewBar::previewText());
        previewBar_->repaint();
        pages_->setTextStorage(parser.output());
        pages_->setEditable(false);
        showEditor(true);
    } else {
        previewBar_->setProgress(0);
        previewBar_->hide();
        pages_->setEditable(true);
        inPreviewMode_ = false;
        showEditor(false);
    }
}

void DVReportView::cleanUp()
{
    if (cancelling_)
        return;
    // The editor's text is the formula text also while the preview is shown.
    dictionary_.set(kText, storedText(*textView_->document()));
    if (pages_->hasOwnPrintInfo())
        dictionary_.set(kPrintInfo, pages_->printInfo().toDict());
    if (document_)
        document_->setChanged(true);
}

void DVReportView::refresh()
{
    if (cancelling_)
        return;
    if (inPreviewMode_)
        switchMode();
    readRecordText(dictionary_.value(kText), textView_->document());
    bool own = false;
    const DVReportPageSetup setup = DVReportPageSetup::fromVariant(dictionary_.value(kPrintInfo), &own);
    setPageSetup(own ? std::optional<DVReportPageSetup>(setup) : std::nullopt);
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
    newInstance_ = false;
    const QString oldName = dictionary_.string(kName);
    dictionary_.set(kName, name);
    dictionary_.set(kContentTable, mainField_->currentText());
    nameWindow_->hide();
    relabelTab(name);
    if (document_) {
        document_->itemDidRename(QStringLiteral("Reports"), oldName, name, this);
        document_->setChanged(true);
    }
}

void DVReportView::askForNameCancelButton()
{
    if (newInstance_) {
        newInstance_ = false;
        cancelling_ = true;
        if (document_) {
            KTList reports = document_->reports();
            reports.removeIdentical(dictionary_);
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
    QPageSetupDialog dialog(&printer, view_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setPageSetup(DVReportPageSetup::fromPageLayout(printer.pageLayout()));
}

void DVReportView::printReport()
{
    if (!inPreviewMode_)
        pages_->setTextStorage(textView_->document());
    pages_->superPrint();
}

void DVReportView::insertIntoTextViews(const QString& text)
{
    QTextEdit* target = textView_;
    target->textCursor().insertText(text);
}
