/*
 * Runs an export sheet: it lists the tables or reports the login may read, keeps the option
 * controls and the options record in step, and writes the chosen object to a file. Control goes
 * from the save panel to exportToPath(), which opens a QSaveFile, lets exportToDevice() pick and
 * run the writer, and commits only if the place still looks as agreed. Table writers run on the
 * window's thread and let events in through reportProgress(), so exporting_ locks the controls
 * meanwhile and cancel_ carries the wish to stop. A successful export closes the sheet and deletes
 * the controller with it.
 */
#include "exchange/DVExportController.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVExchangeSheet.h"
#include "exchange/DVHTMLImporterExporter.h"
#include "exchange/DVReportImporterExporter.h"
#include "exchange/DVSQLImporterExporter.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTFilePanel.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTImage.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTWorkHold.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/window/KTReportEvaluation.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The sheet takes waiting events at most this often while a writer runs (milliseconds).
constexpr qint64 kPumpInterval = 15;

}  // namespace

// ---- Formats --------------------------------------------------------------------------------

bool DVExportController::offersReports() { return KTReportEvaluation::hasEvaluator(); }

QStringList DVExportController::tableFormats()
{
    // The position in this list is the format's number. extensionFor(), formatDidChange() and the
    // switch in exportToDevice() rely on it (2 is the SQL script in all three), so an insertion or
    // a new order has to be made in each of them.
    return {QStringLiteral("CSV (Comma Separated)"), QStringLiteral("TSV (Tab Separated)"), QStringLiteral("SQL Script"),
            QStringLiteral("HTML Table")};
}

QStringList DVExportController::reportFormats()
{
    // The positions are passed to DVReportImporterExporter::formatForIndex(), so the order here
    // has to match that mapping.
    return {QStringLiteral("Word Document (.docx)"), QStringLiteral("Rich Text (RTF)"), QStringLiteral("Plain Text"),
            QStringLiteral("OpenDocument Text"), QStringLiteral("HTML")};
}

QString DVExportController::extensionFor(Pane pane, int format)
{
    // In the order of tableFormats(). value() answers an empty string for an index outside the
    // list, -1 for no choice included: 2 gives "sql", 4 gives nothing.
    static const QStringList tables{QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("sql"), QStringLiteral("html")};
    if (pane == Tables)
        return tables.value(format);
    // The name of a report file says what the report writer puts in it (Word as .docx).
    if (format < 0 || format >= reportFormats().size())
        return QString();
    return DVReportImporterExporter::fileExtension(DVReportImporterExporter::formatForIndex(format));
}

QStringList DVExportController::sqlTargets()
{
    // The options record stores these texts, not their positions, and the combo box finds its
    // entry again by text. A changed spelling here therefore has to be matched wherever the value
    // is read.
    return {QStringLiteral("MySQL"), QStringLiteral("PostgreSQL"), QStringLiteral("MS SQL Server"), QStringLiteral("SQLite")};
}

QStringList DVExportController::htmlDoctypes()
{
    return {QStringLiteral("HTML 4 Transitional"), QStringLiteral("HTML 4 Strict"), QStringLiteral("XHTML 1.0 Transitional"),
            QStringLiteral("XHTML 1.1"), QStringLiteral("XHTML 1.0 Strict"), QStringLiteral("Just <table>")};
}

// ---- The sheet ------------------------------------------------------------------------------

DVExportController::DVExportController(KTDocumentServices* document, QWidget* window)
    : document_(document), mainWindow_(window), options_(KTExportOptions::defaults())
{
    // The order matters: buildSheet() creates the widgets the other two write to, and the
    // preselection searches the list that switchToTables() has filled.
    buildSheet();
    switchToTables();
    preselectShownObject();
}

void DVExportController::preselectShownObject()
{
    // The table or report the window shows is the one chosen first.
    TBTabManager* tabs = document_ ? document_->tabManager() : nullptr;
    KTTabViewItem* shown = tabs && tabs->tabview() ? tabs->tabview()->selectedTabViewItem() : nullptr;
    if (!shown)
        return;
    // The tab view knows only its item, so the identifier that owns the same item is looked up to
    // learn the type and name of what is shown.
    for (TBTabItemIdentifier* ident : tabs->openItems()) {
        if (ident->item() != shown)
            continue;
        const QString type = ident->type();
        const QString name = ident->name();
        // For tables a type that merely starts with "Table" is enough, while a report's type has
        // to match as a whole. Case does not matter in either.
        if (type.startsWith(QLatin1String("Table"), Qt::CaseInsensitive)) {
            if (objectNames().contains(name))
                selectObject(name);
        } else if (type.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0 && offersReports()) {
            // The pane has to change first, because objectNames() reads the list of the pane being
            // shown. If the report is not listed, the Reports pane stays with its first entry
            // chosen.
            switchToReports();
            if (objectNames().contains(name))
                selectObject(name);
        }
        // One identifier at most belongs to the shown item, so the search ends here, also for
        // types that cannot be exported.
        return;
    }
}

DVExportController::~DVExportController()
{
    // The sheet may already be gone, deleted with its parent window or by closeSheet(), hence the
    // test.
    if (exportWindow_)
        delete exportWindow_.data();
}

void DVExportController::show()
{
    // open() does not wait for the sheet to close; the outcome of an export is told later by
    // exportFinished.
    if (exportWindow_)
        exportWindow_->open();
}

void DVExportController::buildSheet()
{
    QDialog* sheet = DVExchangeSheet::make(mainWindow_, QStringLiteral("Export"));
    exportWindow_ = sheet;
    sheet->setMinimumWidth(460);
    auto* layout = new QVBoxLayout(sheet);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the sheet grows and shrinks with its options

    toolbar_ = new QToolBar(QStringLiteral("KTExportToolbar"));
    toolbar_->setObjectName(QStringLiteral("KTExportToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setMovable(false);
    // The toolbar's first 92 points stay free beside the header image.
    auto* nameSpacer = new QWidget;
    nameSpacer->setObjectName(QStringLiteral("ExportName"));
    nameSpacer->setFixedSize(92, 10);
    toolbar_->addWidget(nameSpacer);
    // An action group is exclusive by default, so checking one pane's button unchecks the other.
    // That is why the switch methods only ever check their own.
    auto* group = new QActionGroup(toolbar_);
    tableItem_ = toolbar_->addAction(KTImage::icon(QStringLiteral("Tables med")), QStringLiteral("Table"));
    tableItem_->setObjectName(QStringLiteral("Table"));
    tableItem_->setCheckable(true);
    group->addAction(tableItem_);
    reportItem_ = toolbar_->addAction(KTImage::icon(QStringLiteral("Reports med")), QStringLiteral("Report"));
    reportItem_->setObjectName(QStringLiteral("Report"));
    reportItem_->setCheckable(true);
    group->addAction(reportItem_);
    // Reports are offered only where they can be evaluated.
    reportItem_->setVisible(offersReports());
    layout->addWidget(toolbar_);
    // The header image sits over the sheet's top left corner, 12 points in and 14 down, outside
    // the layout so it stays there while the sheet grows with its options.
    const QPixmap header = KTImage::named(QStringLiteral("KTExportHeaderImage"));
    headerImage_ = new QLabel(sheet);
    headerImage_->setObjectName(QStringLiteral("KTExportHeaderImage"));
    headerImage_->setPixmap(header);
    headerImage_->setFixedSize(KTImage::pointSize(header));
    headerImage_->setScaledContents(true);
    headerImage_->move(12, 14);
    headerImage_->raise();

    auto* form = new QFormLayout;
    itemTypeLabel_ = new QLabel(QStringLiteral("Table:"));
    objects_ = new QComboBox;
    objects_->setObjectName(QStringLiteral("miniTable"));
    objects_->setMinimumWidth(260);
    formats_ = new QComboBox;
    formats_->setObjectName(QStringLiteral("miniFileFormat"));
    form->addRow(itemTypeLabel_, objects_);
    form->addRow(QStringLiteral("Format:"), formats_);
    layout->addLayout(form);

    // The options views: none (a small gap), the SQL writer's, the HTML writer's.
    optionsArea_ = new QStackedWidget;
    optionsArea_->setObjectName(QStringLiteral("parentView"));
    auto* none = new QWidget;
    none->setFixedHeight(5);
    // Pages are addressed by the order in which they are added: 0 none, 1 SQL, 2 HTML, 3
    // delimited. formatDidChange() and shownOptions() use these numbers.
    optionsArea_->addWidget(none);

    auto* sqlView = new QWidget;
    sqlView->setObjectName(QStringLiteral("sqlOptionsView"));
    auto* sqlForm = new QFormLayout(sqlView);
    sqlTarget_ = new QComboBox;
    sqlTarget_->setObjectName(QStringLiteral("sqlTarget"));
    sqlTarget_->addItems(sqlTargets());
    sqlForm->addRow(QStringLiteral("Target database:"), sqlTarget_);
    optionsArea_->addWidget(sqlView);

    auto* htmlView = new QWidget;
    htmlView->setObjectName(QStringLiteral("htmlOptionsView"));
    auto* htmlForm = new QFormLayout(htmlView);
    htmlDoctype_ = new QComboBox;
    htmlDoctype_->setObjectName(QStringLiteral("htmlDoctype"));
    htmlDoctype_->addItems(htmlDoctypes());
    htmlStylesheet_ = new QCheckBox(QStringLiteral("Add a stylesheet"));
    htmlStylesheet_->setObjectName(QStringLiteral("htmlAddStylesheet"));
    htmlFormatData_ = new QCheckBox(QStringLiteral("Format numbers, dates and check boxes as shown"));
    htmlFormatData_->setObjectName(QStringLiteral("htmlFormatData"));
    htmlForm->addRow(QStringLiteral("Document type:"), htmlDoctype_);
    htmlForm->addRow(QString(), htmlStylesheet_);
    htmlForm->addRow(QString(), htmlFormatData_);
    optionsArea_->addWidget(htmlView);

    auto* delimitedView = new QWidget;
    delimitedView->setObjectName(QStringLiteral("delimitedOptionsView"));
    auto* delimitedForm = new QFormLayout(delimitedView);
    delimitedFieldNames_ = new QCheckBox(QStringLiteral("First line names the fields"));
    delimitedFieldNames_->setObjectName(QStringLiteral("delimitedFieldNames"));
    delimitedFormatData_ = new QCheckBox(QStringLiteral("Write values as the table shows them"));
    delimitedFormatData_->setObjectName(QStringLiteral("delimitedFormatData"));
    delimitedForm->addRow(QString(), delimitedFieldNames_);
    delimitedForm->addRow(QString(), delimitedFormatData_);
    optionsArea_->addWidget(delimitedView);
    layout->addWidget(optionsArea_);

    // The option controls show the record and write into it.
    sqlTarget_->setCurrentText(options_.value(KTExportOptions::kSQLTarget).toString());
    htmlDoctype_->setCurrentText(options_.value(KTExportOptions::kHTMLDoctype).toString());
    htmlStylesheet_->setChecked(options_.boolValue(KTExportOptions::kHTMLAddStylesheet));
    htmlFormatData_->setChecked(options_.boolValue(KTExportOptions::kHTMLFormatData));
    // Connected only after the control has its starting value, so that showing the record does not
    // write to it. From here on a change lands in options_ at once, and exportToDevice() needs no
    // look at the controls.
    connect(sqlTarget_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { options_.set(KTExportOptions::kSQLTarget, text); });
    connect(htmlDoctype_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { options_.set(KTExportOptions::kHTMLDoctype, text); });
    connect(htmlStylesheet_, &QCheckBox::toggled, this,
            [this](bool on) { options_.set(KTExportOptions::kHTMLAddStylesheet, on); });
    connect(htmlFormatData_, &QCheckBox::toggled, this, [this](bool on) { options_.set(KTExportOptions::kHTMLFormatData, on); });
    delimitedFieldNames_->setChecked(options_.boolValue(KTExportOptions::kDelimitedFieldNames));
    delimitedFormatData_->setChecked(options_.boolValue(KTExportOptions::kDelimitedFormatData));
    connect(delimitedFieldNames_, &QCheckBox::toggled, this,
            [this](bool on) { options_.set(KTExportOptions::kDelimitedFieldNames, on); });
    connect(delimitedFormatData_, &QCheckBox::toggled, this,
            [this](bool on) { options_.set(KTExportOptions::kDelimitedFormatData, on); });

    const DVExchangeSheet::Foot foot =
        DVExchangeSheet::addFoot(layout, QStringLiteral("miniCancel"), QStringLiteral("Next"), QStringLiteral("miniNext"));
    message_ = foot.message;
    progress_ = foot.progress;
    cancelButton_ = foot.cancel;
    nextButton_ = foot.action;

    // triggered comes from a click, not from setChecked(), so the switch methods can check their
    // button without being called again.
    connect(tableItem_, &QAction::triggered, this, [this] { switchToTables(); });
    connect(reportItem_, &QAction::triggered, this, [this] { switchToReports(); });
    // Also fires when setFormatIndex() changes the index, so a choice made by code updates the
    // options page just as one made by hand.
    connect(formats_, &QComboBox::currentIndexChanged, this, [this] { formatDidChange(); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { next(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(sheet, &QDialog::rejected, this, [this] { cancel(); });  // Escape or the close box
}

void DVExportController::fillObjects(const QStringList& names)
{
    // Filling an empty combo box makes its first entry current. With no names nothing is current,
    // and updateButtons() then disables Next. The message of an earlier export is hidden, as it
    // concerned another choice.
    objects_->clear();
    objects_->addItems(names);
    message_->hide();
    updateButtons();
}

void DVExportController::switchToTables()
{
    // Clicks can arrive while a writer runs, because its progress calls take waiting events. The
    // pane and its lists must not change under it.
    if (exporting_)
        return;
    pane_ = Tables;
    tableItem_->setChecked(true);
    itemTypeLabel_->setText(QStringLiteral("Table:"));
    // Clearing and refilling would each move the current index and run formatDidChange() on a
    // half-built list. It is called once by hand at the end instead, when formats and objects are
    // both in place.
    formats_->blockSignals(true);
    formats_->clear();
    formats_->addItems(tableFormats());
    formats_->setCurrentIndex(0);
    formats_->blockSignals(false);
    KTDatabase* database = document_ ? document_->database() : nullptr;
    // Only the tables the login may read (the gate under the database refuses the others).
    QStringList names;
    // Without a document or database the list is empty, which leaves Next disabled.
    for (const QString& name : database ? database->tablesList() : QStringList())
        if (KTDocumentRights::may(document_, KTDocumentRights::Right::Open, QStringLiteral("Table"), name))
            names.append(name);
    fillObjects(names);
    formatDidChange();
}

void DVExportController::switchToReports()
{
    // The toolbar button is hidden when reports cannot be evaluated, but preselectShownObject()
    // and other callers come here without it, so the condition is tested again.
    if (exporting_ || !offersReports())
        return;
    pane_ = Reports;
    reportItem_->setChecked(true);
    itemTypeLabel_->setText(QStringLiteral("Report:"));
    formats_->blockSignals(true);
    formats_->clear();
    formats_->addItems(reportFormats());
    // A format the report writer cannot write stays in its place but cannot be chosen.
    int first = -1;
    for (int i = 0; i < formats_->count(); ++i) {
        const bool available = DVReportImporterExporter::isAvailable(DVReportImporterExporter::formatForIndex(i));
        // The items of a combo box can be disabled only through its model, which is a
        // QStandardItemModel unless another was set; the cast guards that case. Keeping the entry,
        // rather than removing it, leaves the later positions valid as format numbers.
        if (auto* model = qobject_cast<QStandardItemModel*>(formats_->model()))
            model->item(i)->setEnabled(available);
        if (available && first < 0)
            first = i;
    }
    // The first format that can be written is chosen: if 0 and 1 are unavailable, first is 2 and
    // "Plain Text" is shown. With none available first stays -1, and qMax makes it 0.
    formats_->setCurrentIndex(qMax(0, first));
    formats_->blockSignals(false);
    // Only the reports the login may open: a report over a table it may not read is left out.
    QStringList names;
    if (document_) {
        const KTList reports = document_->reports();
        for (int i = 0; i < reports.count(); ++i) {
            const QString name = reports.dictAt(i).value(QStringLiteral("Name")).toString();
            if (KTDocumentRights::mayOpenReport(document_, name))
                names.append(name);
        }
    }
    fillObjects(names);
    formatDidChange();
}

QStringList DVExportController::objectNames() const
{
    // Read from the combo box, not from the database, so the answer holds only what the login was
    // offered in the current pane.
    QStringList names;
    for (int i = 0; i < objects_->count(); ++i)
        names.append(objects_->itemText(i));
    return names;
}

QString DVExportController::selectedObject() const { return objects_->currentText(); }
// The text has to match exactly, case included. A name that is not listed leaves the choice as it
// was.
void DVExportController::selectObject(const QString& name) { objects_->setCurrentText(name); }
int DVExportController::formatIndex() const { return formats_->currentIndex(); }
void DVExportController::setFormatIndex(int index) { formats_->setCurrentIndex(index); }

QString DVExportController::shownOptions() const
{
    // The numbers are the positions of the pages added in buildSheet(); page 0 has no options and
    // gives an empty text.
    switch (optionsArea_->currentIndex()) {
    case 1:
        return QStringLiteral("SQL");
    case 2:
        return QStringLiteral("HTML");
    case 3:
        return QStringLiteral("Delimited");
    default:
        return QString();
    }
}

void DVExportController::formatDidChange()
{
    // Page 0 stands for all report formats and for no choice at all. For tables the format
    // decides: 2 (SQL) shows page 1, 3 (HTML) shows page 2, and 0 or 1 (CSV, TSV) share page 3.
    int view = 0;
    if (pane_ == Tables && formatIndex() == 2)
        view = 1;
    else if (pane_ == Tables && formatIndex() == 3)
        view = 2;
    else if (pane_ == Tables && (formatIndex() == 0 || formatIndex() == 1))
        view = 3;
    // Only the page shown takes room: the sheet's height follows the options.
    for (int i = 0; i < optionsArea_->count(); ++i)
        optionsArea_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == view ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    optionsArea_->setCurrentIndex(view);
    // A stacked widget asks for the room of its largest page, but pages with the Ignored policy do
    // not count. The policies therefore have to be set before the size is worked out anew.
    optionsArea_->adjustSize();
    updateButtons();
}

bool DVExportController::nextEnabled() const { return nextButton_->isEnabled(); }

void DVExportController::updateButtons()
{
    // An empty extension means that the chosen format has no file to offer, so it blocks Next just
    // as an empty object list does.
    nextButton_->setEnabled(!exporting_ && objects_->count() > 0 && !selectedFileExtension().isEmpty());
    for (QWidget* control : {static_cast<QWidget*>(objects_), static_cast<QWidget*>(formats_), static_cast<QWidget*>(optionsArea_)})
        control->setEnabled(!exporting_);
    // Cancel is deliberately left out of what gets disabled here: it is the one control that has
    // to work during an export.
    toolbar_->setEnabled(!exporting_);
}

// ---- Writing --------------------------------------------------------------------------------

void DVExportController::next()
{
    // Tested here as well as on the button, since the method can be called without a click. The
    // steps below rely on a chosen object and a non-empty extension.
    if (!nextEnabled())
        return;
    const QString extension = selectedFileExtension();
    auto* panel = new KTFilePanel(exportWindow_, QStringLiteral("Export"), KTFilePanel::SaveFile);
    panel->setObjectName(QStringLiteral("ExportSavePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setNameFilter(QStringLiteral("%1 (*.%2)").arg(formats_->currentText(), extension));
    panel->setDefaultSuffix(extension);
    // The suggested name is the object's own, for example "Orders.csv" for the table Orders as
    // CSV.
    panel->selectFile(selectedObject() + QLatin1Char('.') + extension);
    panel->setWindowModality(Qt::WindowModal);
    // Only a differing suffix leads to an addition: "Orders.txt" becomes "Orders.txt.csv", while
    // "Orders.CSV" stays. An altered path is not the one the panel asked about, so its stamp is
    // taken afresh.
    connect(panel, &QFileDialog::fileSelected, this, [this, panel, extension](const QString& chosen) {
        // The one extension offered is the one written.
        QString path = chosen;
        if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
            path += QLatin1Char('.') + extension;
        // What the file may replace: the file the person agreed to replace, as the panel's
        // question showed it.
        const KTFileStamp agreed = path == chosen ? panel->chosenStamp() : KTFileStamp::ofPath(path);
        // Started from the event loop, after the panel has finished with its signal, because the
        // export takes events itself. Path and stamp are captured by value, as the panel deletes
        // itself on closing, and with this as context the call is dropped if the controller goes
        // first.
        QTimer::singleShot(0, this, [this, path, agreed] { exportToPath(path, agreed); });
    });
    panel->open();
}

void DVExportController::exportToPath(const QString& path, const KTFileStamp& agreed)
{
    if (exporting_)
        return;
    // Without an agreed stamp the file as it is now becomes the reference, so a change made during
    // the export is still noticed below.
    const KTFileStamp known = agreed.isNull() ? KTFileStamp::ofPath(path) : agreed;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so until then
    // whatever stands at path is untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString error = QStringLiteral("“%1” cannot be written: %2").arg(QFileInfo(path).fileName(), file.errorString());
        showError(error);
        emit exportFinished(false, error);
        return;
    }
    const KTExportResult result = exportToDevice(&file);
    if (!result.ok()) {
        file.cancelWriting();  // nothing of a cancelled or failed export reaches the disk
        return;
    }
    // Written by someone else while the export ran (or while the person was asked): not
    // replaced unless the person agrees again, to what is there then.
    if (!KTReplaceChangedQuestion::isAsSeen(path, known)) {
        // The finished output is thrown away before the question is put. A yes runs the whole
        // export again, so the file then holds the data of that later moment.
        file.cancelWriting();
        // The answer comes after this method has returned, when the controller may be deleted; the
        // guarded pointer turns null in that case.
        QPointer<DVExportController> self(this);
        KTReplaceChangedQuestion::ask(exportWindow_ && exportWindow_->isVisible() ? exportWindow_.data() : mainWindow_.data(),
                                      QStringLiteral("Export"), path, this, [self, path](bool replace, const KTFileStamp& seen) {
                                          if (!self)
                                              return;
                                          if (replace) {
                                              // What the person saw when asked becomes the new
                                              // agreed state. If the file changes once more during
                                              // this second run, the question comes again.
                                              self->exportToPath(path, seen);
                                              return;
                                          }
                                          const QString error = QStringLiteral("“%1” was changed by another application or "
                                                                               "person; it was not replaced.")
                                                                    .arg(QFileInfo(path).fileName());
                                          emit self->exportFinished(false, error);
                                      });
        return;
    }
    // commit() also fails when an earlier write to the file failed, for instance on a full disk,
    // so write errors the writer did not notice surface here.
    if (!file.commit()) {
        const QString error = QStringLiteral("“%1” cannot be written: %2").arg(QFileInfo(path).fileName(), file.errorString());
        showError(error);
        emit exportFinished(false, error);
        return;
    }
    // Announced before closing, while the controller and its sheet are still whole for the
    // receivers.
    emit exportFinished(true, QString());
    closeSheet();
}

KTExportResult DVExportController::exportToDevice(QIODevice* device)
{
    KTExportResult result;
    KTDatabase* database = document_ ? document_->database() : nullptr;
    const QString name = selectedObject();
    // A second call during a running export ends here, before any of the shared flags, the bar or
    // the message are touched.
    if (exporting_ || !database || name.isEmpty()) {
        result.status = KTExportResult::Failed;
        result.error = QStringLiteral("There is nothing to export.");
        return result;
    }
    // Set before any event can run: from here on cancel() only asks for a stop instead of closing
    // the sheet, and the pane switches and exportToPath() return at once.
    exporting_ = true;
    // The document stays open until the writer is done with its database: the window's events
    // run between the slices (a close asked then is refused; one that comes all the same
    // cancels the export and waits for it).
    const KTWorkHold hold(dynamic_cast<KTDocumentBase*>(document_.get()), [this] { cancel_ = true; });
    // The sheet stays open after a cancelled export, so the flag may still be set from the last
    // run and would end this one at its first progress call.
    cancel_ = false;
    // Zero lies far in the past, so the first progress call takes events without waiting for the
    // interval.
    lastPump_ = 0;
    message_->hide();
    progress_->setValue(0);
    progress_->show();
    nextButton_->setEnabled(false);
    updateButtons();
    // Told back by the writer every few hundred rows: updates the bar and takes the events
    // waiting (Cancel among them) at most every few milliseconds.
    const KTExportProgress progress = [this](qint64 rows, qint64 total) { return reportProgress(rows, total); };
    const KTDict options = options_;
    // The object's name, the options and the format are all read before the writer starts, as
    // events run while it works.
    const int format = formatIndex();
    if (pane_ == Tables) {
        switch (format) {
        case 0:
            DVCSVImporterExporter::setSepValsSeparator(QStringLiteral(","));
            result = DVCSVImporterExporter::exportTable(name, database, QLatin1Char(','), device, progress, options);
            break;
        case 1:
            result = DVCSVImporterExporter::exportTable(name, database, QLatin1Char('\t'), device, progress, options);
            break;
        case 2:
            result = DVSQLImporterExporter::exportTable(name, database, options, device, progress);
            break;
        case 3:
            result = DVHTMLImporterExporter::exportTable(name, database, options, device, progress);
            break;
        default:
            // Reached also with index -1, when no format is chosen.
            result.status = KTExportResult::Failed;
            result.error = QStringLiteral("This format cannot be written.");
        }
    } else if (offersReports()) {
        // The report is evaluated off the window's thread, which shows the progress and takes
        // Cancel meanwhile.
        QString error;
        bool refused = false;
        const KTReportEvaluation::Progress evaluation = [this](float done) {
            // The share done, 0 to 1, is scaled to the bar's range: 0.25 becomes 250. Values
            // outside are clamped first.
            progress_->setValue(int(qBound(0.0f, done, 1.0f) * 1000));
            return !cancel_ && document_;
        };
        if (!DVReportImporterExporter::exportReport(name, document_.get(), DVReportImporterExporter::formatForIndex(format),
                                                    device, &error, evaluation, &refused)) {
            // The three ways to fail are told apart in this order: a refusal is flagged on its
            // own, an empty error text means the evaluation was stopped, and a text means it went
            // wrong.
            result.status = refused ? KTExportResult::Refused
                            : error.isEmpty() ? KTExportResult::Cancelled
                                              : KTExportResult::Failed;
            result.error = error;
        }
    } else {
        result.status = KTExportResult::Failed;
        result.error = QStringLiteral("Reports cannot be exported.");
    }
    // A cancel asked for in the last slice counts even when the writer had just finished.
    if (result.ok() && cancel_)
        result.status = KTExportResult::Cancelled;
    // Cleared before the controls are updated and before anything is signalled, so that Next comes
    // back and a receiver of exportFinished may start another export.
    exporting_ = false;
    progress_->hide();
    updateButtons();
    if (result.status == KTExportResult::Cancelled) {
        message_->setText(QStringLiteral("The export was cancelled: no file was written."));
        message_->show();
        // The empty text is how a receiver tells a cancel from a failure. Success is not signalled
        // in this method, because exportToPath() still has to commit the file.
        emit exportFinished(false, QString());
    } else if (result.status == KTExportResult::Failed) {
        showError(result.error);
        emit exportFinished(false, result.error);
    } else if (result.status == KTExportResult::Refused) {
        // The document's "Not Allowed" has said so: the sheet only notes it.
        message_->setText(QStringLiteral("%1 No file was written.").arg(result.error));
        message_->show();
        emit exportFinished(false, result.error);
    }
    return result;
}

bool DVExportController::reportProgress(qint64 rows, qint64 total)
{
    // An unknown total (0) leaves the bar where it is and avoids a division by zero. Otherwise 500
    // of 2000 rows give 250, and the cap holds the bar at 1000 if more rows come than were
    // counted.
    if (total > 0)
        progress_->setValue(int(qMin<qint64>(1000, rows * 1000 / total)));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastPump_ >= kPumpInterval) {
        // Noted before the events are taken, so the time spent on them counts towards the
        // interval. With calls 3 ms apart, about every fifth one takes events.
        lastPump_ = now;
        // A click on Cancel is delivered inside this call and sets cancel_, which the return below
        // hands to the writer as false. The time limit keeps a steady stream of events from
        // holding up the export.
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(kPumpInterval));
    }
    // The document going away under the sheet ends the export too.
    return !cancel_ && document_;
}

void DVExportController::showError(const QString& text)
{
    message_->setText(QStringLiteral("The export failed: %1").arg(text));
    message_->show();
    // An export started without showing the sheet gets no alert; the message line is set either
    // way, and the callers signal the error.
    if (!exportWindow_ || !exportWindow_->isVisible())
        return;
    DVExchangeSheet::showAlert(exportWindow_, QStringLiteral("ExportFailedAlert"), QStringLiteral("The export failed."), text);
}

void DVExportController::cancel()
{
    // A running writer cannot be broken off from here. The flag is seen at its next progress call,
    // after which exportToDevice() reports the cancel and the sheet stays open for another try.
    if (exporting_) {
        cancel_ = true;
        if (exportWindow_ && !exportWindow_->isVisible())
            exportWindow_->open();  // Escape closed it: it stays until the export stops
        return;
    }
    closeSheet();
}

void DVExportController::closeSheet()
{
    // The controller goes with its sheet, so nobody may keep using it after a successful export or
    // a cancel while idle. Deletion waits for the event loop, which lets the methods still on the
    // stack return first.
    DVExchangeSheet::close(exportWindow_, this);
}
