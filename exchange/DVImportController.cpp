/*
 * Takes a CSV or TSV file from the open panel to a new table of the document. setFile reads the
 * first records on a separate thread, and fileWasRead turns them into proposed columns, kept in
 * parallel lists with one entry per file column, which the sheet edits. import makes design_ and
 * request_ from those lists; storeRows then starts a reader and a job, and pump carries batches
 * from one to the other in short slices on the window's thread. At the end of the file the rows
 * may be rolled back and read again with settled number forms. The job must be finished and
 * dropped before finishImport reports the result.
 */
#include "exchange/DVImportController.h"
#include "core/data/KTTableName.h"

#include <algorithm>

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVCSVRecordReader.h"
#include "exchange/DVExchangeSheet.h"
#include "platform/KTBackgroundThreads.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTFilePanel.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QThread>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// The header is read besides these, so setFile asks for 8 + 1 = 9 records.
constexpr int kPreviewRecords = 8;
constexpr qint64 kPreviewBytes = 16 * 1024 * 1024;  // read at most for them
constexpr int kMaxColumns = 1999;  // SQLite's 2000 columns, less the key

// How long one slice of storing rows may keep the window's thread.
constexpr qint64 kSliceMs = 15;

// An import cancelled before its rows were stored.
DVCSVImportJob::Result cancelledImport()
{
    // While a number question stands the first job is already rolled back and gone, so there is
    // none to give a result and one is made here. finishImport picks its message by the cancelled
    // flag.
    DVCSVImportJob::Result result;
    result.cancelled = true;
    result.error = QStringLiteral("The import was cancelled.");
    return result;
}

QString nameFilter()
{
    QStringList patterns;
    // Gives *.csv *.CSV *.tsv *.TSV: both cases are listed because name patterns can be matched
    // case-sensitively.
    for (const QString& type : DVImportController::types())
        patterns << QStringLiteral("*.") + type << QStringLiteral("*.") + type.toUpper();
    return QStringLiteral("CSV and TSV text (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// The icon of the file's kind, told by its name alone (the file is not looked at for it).
QIcon iconOfFileName(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // An icon theme need not have an icon for the exact type, nor for its generic kind, so the
    // plain file icon is the last resort.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    return icon;
}

QPixmap statusImage(bool good)
{
    QPixmap named = KTImage::named(good ? QStringLiteral("Good") : QStringLiteral("Bad"));
    // Qt prints a warning when a null pixmap is scaled, so a missing image is returned as it is.
    return named.isNull() ? named : named.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Made this way, the controller asks for the file itself and calls deleteLater on itself when no
// usable file is picked, so it has to be created with new.
DVImportController::DVImportController(KTDocumentServices* document, QWidget* window)
    : document_(document)
    , mainWindow_(window)
{
    startSheet();
}

// Skips the open panel. The sheet is built in either case, because setFile writes into its
// widgets; with asSheet false it is filled but not shown.
DVImportController::DVImportController(KTDocumentServices* document, QWidget* window, const QString& path, bool asSheet)
    : document_(document)
    , mainWindow_(window)
    , asSheet_(asSheet)
{
    buildSheet();
    if (asSheet_)
        showSheet();
    setFile(path);
}

DVImportController::~DVImportController()
{
    // The order counts: the document is told first that the import is over, then the reader stops
    // so that no more batches come, and after that the job goes, which works on the document's
    // database.
    countImport(false);
    reader_.reset();  // stops the worker
    if (job_ && !document_)
        (void)job_.release();  // the database went with its document: nothing to roll back
    job_.reset();         // an unfinished import is rolled back
    delete importWindow_.data();
}

QStringList DVImportController::types() { return {QStringLiteral("csv"), QStringLiteral("tsv")}; }

// The order is that of the entries in each type box, and the index a box reports is looked up
// here. fileWasRead and readAgainForNumbers compare or store "Text" and "Number" as plain strings,
// so a renamed type has to change there too.
const QStringList& DVImportController::columnTypeNames()
{
    static const QStringList names{QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("Date"),
                                   QStringLiteral("Yes/No"), QStringLiteral("File Path")};
    return names;
}

bool DVImportController::tableNameIsOK(const QString& name, const QStringList& tables)
{
    return tableNameProblem(name, tables).isEmpty();
}

// Judges a column name, where tableNameProblem judges a table name. A null answer from namedIn
// means that no name in the list matches, hence the test for null and not for empty.
bool DVImportController::stringIsOK(const QString& name, const QStringList& others)
{
    if (name.isEmpty() || !KTTableName::namedIn(others, name).isNull())
        return false;
    return DBDatabase::followsNameRule(name);
}

// Returns the first problem found, as the text to show, or an empty string for a good name;
// tableNameIsOK and nameDidChange both take emptiness as the verdict. A clash is named with the
// existing table's own spelling, which may differ from what was typed.
QString DVImportController::tableNameProblem(const QString& name, const QStringList& tables)
{
    if (name.isEmpty())
        return QStringLiteral("Type a name for the new table.");
    const QString existing = KTTableName::namedIn(tables, name);
    if (!existing.isNull())
        return QStringLiteral("A table named “%1” exists in this document: choose another name.").arg(existing);
    if (KTTableName::isBookkeeping(name))
        return QStringLiteral("“%1” is a name the document keeps for its own bookkeeping: choose another name.").arg(name);
    if (!KTTableName::isSuitable(name))
        return QStringLiteral("A table name holds only letters, digits, spaces, underscores and hyphens.");
    return QString();
}

// ---- The open panel and the sheet ---------------------------------------------------------------

void DVImportController::startSheet()
{
    auto* panel = new KTFilePanel(mainWindow_, QStringLiteral("Import"), KTFilePanel::OpenFile);
    panel->setObjectName(QStringLiteral("ImportOpenPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setNameFilter(nameFilter());
    // Without a main window there is no window to be modal to, so the panel blocks the whole
    // program instead.
    panel->setWindowModality(mainWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        // A dismissed panel and an empty selection both end up as an empty path, since value(0) of
        // an empty list is an empty string.
        const QString path = result == QDialog::Accepted ? panel->selectedFiles().value(0) : QString();
        if (path.isEmpty()) {
            deleteLater();
            return;
        }
        // The name filter only narrows what the panel lists, so the suffix of the file that came
        // back is tested again, in lower case: "DATA.CSV" passes.
        if (!types().contains(QFileInfo(path).suffix().toLower())) {
            KTEnvironment::beep();
            deleteLater();
            return;
        }
        buildSheet();
        setFile(path);
        // The reading has already begun when the sheet appears 200 ms later. With this as the
        // timer's context, the call is dropped if the controller is deleted first.
        QTimer::singleShot(200, this, [this] { showSheet(); });
    });
    panel->open();
}

void DVImportController::buildSheet()
{
    // Calling this again keeps the sheet and what it holds, so the constructor, showSheet and
    // setFile can each make sure of it.
    if (importWindow_)
        return;
    QDialog* sheet = DVExchangeSheet::make(mainWindow_, QStringLiteral("Import"));
    importWindow_ = sheet;
    sheet->resize(640, 540);
    auto* layout = new QVBoxLayout(sheet);

    auto* fileRow = new QHBoxLayout;
    fileIcon_ = new QLabel;
    fileIcon_->setObjectName(QStringLiteral("fileIcon"));
    fileIcon_->setFixedSize(32, 32);
    fileName_ = new QLabel;
    fileName_->setObjectName(QStringLiteral("fileName"));
    QFont bold = fileName_->font();
    bold.setBold(true);
    fileName_->setFont(bold);
    fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chooseFile_ = new QPushButton(QStringLiteral("Choose…"));
    chooseFile_->setObjectName(QStringLiteral("chooseFile"));
    fileRow->addWidget(fileIcon_);
    fileRow->addWidget(fileName_, 1);
    fileRow->addWidget(chooseFile_);
    layout->addLayout(fileRow);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Table name:")));
    tableName_ = new QLineEdit;
    tableName_->setObjectName(QStringLiteral("tableName"));
    tableName_->setEnabled(false);
    tableNameStatus_ = new QLabel;
    tableNameStatus_->setObjectName(QStringLiteral("tableNameStatus"));
    tableNameStatus_->setFixedSize(18, 18);
    tableNameStatus_->hide();
    nameRow->addWidget(tableName_, 1);
    nameRow->addWidget(tableNameStatus_);
    layout->addLayout(nameRow);
    // Why the name cannot be taken, under it, while the red mark stands.
    tableNameProblem_ = new QLabel;
    tableNameProblem_->setObjectName(QStringLiteral("tableNameProblem"));
    tableNameProblem_->setWordWrap(true);
    tableNameProblem_->hide();
    layout->addWidget(tableNameProblem_);

    layout->addWidget(new QLabel(QStringLiteral("Columns:")));
    tableView_ = new QTableWidget(0, 3);
    tableView_->setObjectName(QStringLiteral("columns"));
    tableView_->setHorizontalHeaderLabels({QStringLiteral("Import"), QStringLiteral("Name"), QStringLiteral("Type")});
    tableView_->verticalHeader()->hide();
    tableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tableView_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tableView_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    tableView_->setColumnWidth(2, 130);
    tableView_->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(tableView_, 3);

    layout->addWidget(new QLabel(QStringLiteral("First records:")));
    previewView_ = new QTableWidget(0, 0);
    previewView_->setObjectName(QStringLiteral("preview"));
    previewView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewView_->setSelectionMode(QAbstractItemView::NoSelection);
    previewView_->verticalHeader()->setDefaultSectionSize(22);
    layout->addWidget(previewView_, 2);

    const DVExchangeSheet::Foot foot =
        DVExchangeSheet::addFoot(layout, QStringLiteral("cancel"), QStringLiteral("Import"), QStringLiteral("import"));
    message_ = foot.message;
    progress_ = foot.progress;
    cancelButton_ = foot.cancel;
    importButton_ = foot.action;
    // Push buttons in a dialog are auto-default in Qt, so Return could otherwise open the file
    // panel.
    chooseFile_->setAutoDefault(false);
    importButton_->setEnabled(false);

    connect(tableName_, &QLineEdit::textChanged, this, [this] { nameDidChange(); });
    connect(importButton_, &QPushButton::clicked, this, [this] { import(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    // The dialog is already hidden when this signal arrives, which is why cancel() opens it again
    // while an import has yet to stop.
    connect(sheet, &QDialog::rejected, this, [this] { cancel(); });  // Escape
    connect(tableView_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged is also sent for changes made by code. Without this flag, filling the table
        // would come back here as if the person had edited each cell.
        if (reloading_)
            return;
        const int row = item->row();
        if (item->column() == 0) {
            setColumnEnabled(row, item->checkState() == Qt::Checked);
        } else if (item->column() == 1 && !setColumnName(row, item->text())) {
            // A refused name is replaced by the one still in columnNames_. That changes the item
            // once more, so the flag keeps this handler from answering its own change.
            reloading_ = true;
            item->setText(columnNames_.value(row));
            reloading_ = false;
        }
    });
    connect(chooseFile_, &QPushButton::clicked, this, [this] {
        auto* panel = new KTFilePanel(importWindow_, QStringLiteral("Import"), KTFilePanel::OpenFile);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setNameFilter(nameFilter());
        panel->setWindowModality(Qt::WindowModal);
        // fileSelected comes only when a file is accepted, so dismissing this panel leaves the
        // present file and its columns alone. The type is not tested here, as setFile does that
        // and shows the reason in the sheet.
        connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) { setFile(path); });
        panel->open();
    });
}

void DVImportController::showSheet()
{
    if (!importWindow_)
        buildSheet();
    tableName_->setEnabled(true);
    tableNameStatus_->show();
    importWindow_->open();
}

// ---- Reading the file ---------------------------------------------------------------------------

QChar DVImportController::delimiter() const
{
    // Chosen by the suffix alone, which setFile has put in lower case; the content is not
    // examined. Other suffixes would give a comma, but updateButtons and import() let only csv and
    // tsv through.
    return fileType_ == QLatin1String("tsv") ? QLatin1Char('\t') : QLatin1Char(',');
}

// What the sheet's first reading of a file found.
struct DVImportController::FirstReading {
    // Tells which call of setFile the reading answers. The default 0 is for a file refused without
    // being read: setFile puts 0 in reading_ too, so fileWasRead accepts it.
    quint64 number = 0;
    QList<QStringList> records;  // the header first
    QString problem;             // the file not read: why
    QString unreadable;          // the file ends inside a quote: where it opened
};

void DVImportController::setFile(const QString& path)
{
    if (!importWindow_)
        buildSheet();
    filePath_ = path;
    const QFileInfo info(path);  // (names only: nothing here looks at the file)
    fileType_ = info.suffix().toLower();
    fileIcon_->setPixmap(iconOfFileName(path).pixmap(32, 32));
    fileIcon_->show();
    fileName_->setText(info.fileName());
    tableName_->setEnabled(true);
    tableNameStatus_->show();
    message_->hide();

    // Emptied before the reading starts, so that nothing of the previous file can be edited or
    // imported meanwhile: with no ticked column the Import button stays off.
    columnNames_.clear();
    columnTypes_.clear();
    columnEnabled_.clear();
    preview_.clear();
    reloadColumns();
    reloadPreview();
    tableView_->setEnabled(false);
    if (!types().contains(fileType_)) {
        FirstReading none;
        none.problem = fileType_ == QLatin1String("xls")
                           ? QStringLiteral("Excel files cannot be read. Save the sheet as CSV or TSV text and import that.")
                           : QStringLiteral("Only CSV and TSV files can be imported.");
        reading_ = 0;  // (an earlier file's reading is forgotten)
        fileWasRead(none);
        return;
    }

    // The reading goes on while the window does: a file whose reading waits (a slow disk) holds
    // nothing but its own thread, which ends by itself if the sheet goes first (the program
    // waits for it before it ends).
    const quint64 number = ++readings_;
    reading_ = number;
    message_->setText(QStringLiteral("Reading \u201c%1\u201d\u2026").arg(info.fileName()));
    message_->show();
    updateButtons();
    // The thread works on copies and touches no member of the controller, which may be changed or
    // deleted while a slow file is read.
    const QChar delimiter = this->delimiter();
    const QPointer<DVImportController> sheet(this);
    QThread* thread = QThread::create([sheet, number, path, delimiter] {
        FirstReading reading;
        reading.number = number;
        QFile file;
        if (DVCSVRecordReader::openPlainFile(file, path, &reading.problem))
            reading.records = DVCSVImportJob::readRecords(file, delimiter, kPreviewRecords + 1, kPreviewBytes, &reading.unreadable);
        // The result is posted to the application object and not to the sheet, which could be
        // deleted between a test on this thread and the call. Queued there, the test and the call
        // both run on the window's thread, where the sheet lives.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [sheet, reading] {
                    if (sheet)
                        sheet->fileWasRead(reading);
                },
                Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KTBackgroundThreads::track(thread);
    thread->start();
}

void DVImportController::fileWasRead(const FirstReading& reading)
{
    if (reading.number != reading_)
        return;  // the reading of a file set before the one shown
    reading_ = 0;
    message_->hide();
    QString problem = reading.problem;
    if (problem.isEmpty()) {
        QList<QStringList> records = reading.records;
        // An empty file counts as a header with one empty field, which the loop below turns into
        // the single column "untitled0". Otherwise the header is taken off and the remaining
        // records are the preview.
        QStringList header = records.isEmpty() ? QStringList{QString()} : records.takeFirst();
        preview_ = records;
        if (!reading.unreadable.isEmpty()) {
            // The file ended inside a quote: whatever records it has are not the ones its
            // writer meant, and nothing is offered to import.
            problem = reading.unreadable;
            // With no header the loop below adds no column, so readable becomes false and the
            // Import button stays off.
            header.clear();
            preview_.clear();
        } else if (header.size() > kMaxColumns) {
            // A table holds at most this many columns besides its key.
            header = header.mid(0, kMaxColumns);
            problem = QStringLiteral("The file has more columns than a table can hold: only the first %1 are offered.")
                          .arg(kMaxColumns);
        }
        // A heading "Name,id,,Name" gives Name, untitled1 (left out), untitled2 and untitled3: the
        // number is the column's position counted from 0. Headings that already begin with
        // "untitled" are replaced as well, or a file's own "untitled2" could clash with the name
        // made for the column at position 2.
        for (int i = 0; i < header.size(); ++i) {
            const QString field = header.at(i).trimmed();
            const bool key = field.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
            const bool refused = field.isEmpty() || field.startsWith(QLatin1String("untitled")) || key ||
                                 !stringIsOK(field, columnNames_);
            columnNames_.append(refused ? QStringLiteral("untitled%1").arg(i) : field);
            columnTypes_.append(QStringLiteral("Text"));
            // A column headed "id" holds another table's keys (the program's own export
            // writes them first): the new table numbers its records itself, so that column
            // starts left out and the person may tick it to keep it as text.
            columnEnabled_.append(!key);
        }
    }
    const bool readable = columnNames_.size() > 0;
    tableView_->setEnabled(readable);
    if (!problem.isEmpty()) {
        message_->setText(problem);
        message_->show();
    }
    reloadColumns();
    reloadPreview();

    if (readable) {
        const QStringList tables = document_ && document_->database() ? document_->database()->tablesList() : QStringList();
        // Only the last suffix is dropped, so "a.b.csv" proposes "a.b". A name that cannot be
        // taken gives way to the first free one of "untitled 1", "untitled 2" and so on.
        QString proposed = QFileInfo(filePath_).completeBaseName();
        if (!tableNameIsOK(proposed, tables)) {
            proposed.clear();
            for (int i = 1; i < 999999; ++i) {
                const QString candidate = QStringLiteral("untitled %1").arg(i);
                if (tableNameIsOK(candidate, tables)) {
                    proposed = candidate;
                    break;
                }
            }
        }
        if (!proposed.isEmpty())
            setTableName(proposed);
        // Also run when no name could be proposed, so that the mark and the buttons fit whatever
        // the name field holds.
        nameDidChange();
    } else {
        updateButtons();
    }
    // Sent for refused and unreadable files too: it says that the reading is over, not that it
    // went well. Outdated readings returned above without it.
    emit fileRead();
}

void DVImportController::reloadColumns()
{
    // Placing items makes the table send itemChanged; the flag keeps those signals from being
    // taken for edits.
    reloading_ = true;
    tableView_->setRowCount(int(columnNames_.size()));
    for (int row = 0; row < columnNames_.size(); ++row) {
        auto* use = new QTableWidgetItem;
        use->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        use->setCheckState(columnEnabled_.at(row) ? Qt::Checked : Qt::Unchecked);
        tableView_->setItem(row, 0, use);
        auto* name = new QTableWidgetItem(columnNames_.at(row));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
        tableView_->setItem(row, 1, name);
        auto* type = new QComboBox;
        type->addItems(columnTypeNames());
        // Set before the signal is connected, so filling the box does not call setColumnType. The
        // row captured below stays right because a new file rebuilds all rows and their boxes.
        type->setCurrentText(columnTypes_.at(row));
        type->setObjectName(QStringLiteral("type%1").arg(row));
        connect(type, &QComboBox::currentIndexChanged, this, [this, row](int index) {
            setColumnType(row, columnTypeNames().value(index));
        });
        tableView_->setCellWidget(row, 2, type);
    }
    reloading_ = false;
}

void DVImportController::reloadPreview()
{
    previewView_->clear();
    previewView_->setColumnCount(int(columnNames_.size()));
    previewView_->setHorizontalHeaderLabels(columnNames_);
    previewView_->setRowCount(int(preview_.size()));
    // A record shorter than the header gives empty cells, as value() returns an empty string past
    // the end, and fields beyond the header are not shown. Cells are made for left-out columns
    // too, so ticking one only has to unhide it. The cut to 200 characters affects the display
    // alone.
    for (int row = 0; row < preview_.size(); ++row)
        for (int column = 0; column < columnNames_.size(); ++column)
            previewView_->setItem(row, column, new QTableWidgetItem(preview_.at(row).value(column).left(200)));
    for (int column = 0; column < columnNames_.size(); ++column)
        previewView_->setColumnHidden(column, !columnEnabled_.at(column));
}

// ---- Editing ------------------------------------------------------------------------------------

bool DVImportController::setColumnName(int row, const QString& name)
{
    if (row < 0 || row >= columnNames_.size())
        return false;
    const QString current = columnNames_.at(row);
    // The list contains this column's own name, so an unchanged name would be found as taken; it
    // is let through before that check. "id" is refused in any case of letters, as fileWasRead
    // does with headings.
    if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 || (name != current && !stringIsOK(name, columnNames_))) {
        KTEnvironment::beep();
        return false;
    }
    columnNames_[row] = name;
    if (previewView_ && row < previewView_->columnCount())
        previewView_->setHorizontalHeaderItem(row, new QTableWidgetItem(name));
    return true;
}

void DVImportController::setColumnType(int row, const QString& type)
{
    if (row < 0 || row >= columnTypes_.size() || !columnTypeNames().contains(type))
        return;
    columnTypes_[row] = type;
    // Setting the box sends its signal, which calls this method again. By then the box shows the
    // new type, so the comparison stops the second call from going round once more.
    if (auto* box = tableView_ ? qobject_cast<QComboBox*>(tableView_->cellWidget(row, 2)) : nullptr; box && box->currentText() != type)
        box->setCurrentText(type);
}

void DVImportController::setColumnEnabled(int row, bool enabled)
{
    if (row < 0 || row >= columnEnabled_.size())
        return;
    columnEnabled_[row] = enabled;
    if (previewView_ && row < previewView_->columnCount())
        previewView_->setColumnHidden(row, !enabled);
    // At least one column has to be ticked for an import, so each tick can turn the Import button
    // on or off.
    updateButtons();
}

QString DVImportController::tableName() const { return tableName_ ? tableName_->text() : QString(); }

void DVImportController::setTableName(const QString& name)
{
    if (tableName_)
        tableName_->setText(name);
    // setText sends no signal when the text stays the same, but the document's tables may have
    // changed since, so the name is judged here in either case.
    nameDidChange();
}

// Asks for the table list afresh each time and keeps the verdict in tableNameIsGood_, which
// updateButtons and import() rely on without checking the name again.
void DVImportController::nameDidChange()
{
    const QStringList tables = document_ && document_->database() ? document_->database()->tablesList() : QStringList();
    const QString problem = tableNameProblem(tableName(), tables);
    tableNameIsGood_ = problem.isEmpty();
    if (tableNameStatus_) {
        tableNameStatus_->setPixmap(statusImage(tableNameIsGood_));
        tableNameStatus_->setToolTip(problem);
    }
    if (tableName_)
        tableName_->setToolTip(problem);
    if (tableNameProblem_) {
        tableNameProblem_->setText(problem);
        tableNameProblem_->setVisible(!tableNameIsGood_);
    }
    updateButtons();
}

void DVImportController::updateButtons()
{
    if (!importButton_)
        return;
    // Brings together the conditions import() tests for itself, so whatever changes one of them
    // has to call this afterwards.
    importButton_->setEnabled(tableNameIsGood_ && !isImporting() && !isReadingFile() && columnEnabled_.contains(true) &&
                              types().contains(fileType_));
}

// ---- Importing ----------------------------------------------------------------------------------

void DVImportController::import()
{
    if (isImporting() || isReadingFile() || !document_)
        return;
    KTDatabase* db = document_->database();
    if (!tableNameIsGood_) {
        DVExchangeSheet::showAlert(importWindow_, QString(), QStringLiteral("Table name already exists"),
                                   QStringLiteral("The table name you chose already exists. Please choose another one."));
        return;
    }
    if (!db || !types().contains(fileType_) || !columnEnabled_.contains(true))
        return;

    const QString table = tableName();
    design_ = DVCSVImporterExporter::designForImport(table, columnNames_, columnTypes_, columnEnabled_);
    request_ = DVCSVImporterExporter::requestForImport(table, columnNames_, columnTypes_, columnEnabled_, db, delimiter());
    // A null columnsSql is how a request that could not be made shows. No job exists yet, so a
    // result is filled in by hand to take the usual way out.
    if (request_.columnsSql.isNull()) {
        DVCSVImportJob::Result refused;
        refused.error = QStringLiteral("The columns of the table cannot be made from these names and types.");
        finishImport(refused, design_);
        return;
    }
    // One entry per column of the file, left-out ones included, so the list is indexed by file
    // position. Either lets both readings be tried and counted in the first pass.
    request_.numberForms = QList<DVCSVImportJob::NumberForm>(columnNames_.size(), DVCSVImportJob::NumberForm::Either);

    // The flag is still set after a cancelled import, and the same sheet can start another one.
    cancel_ = false;
    message_->hide();
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->show();
    // Locked until finishImport, because storeRows and readAgainForNumbers go on using the column
    // lists and the file path while the import runs.
    tableName_->setEnabled(false);
    tableView_->setEnabled(false);
    chooseFile_->setEnabled(false);
    // Counted before storeRows, which can fail at once and call finishImport, where the count is
    // taken back.
    countImport(true);

    // Each value of a Number column is read the way that reads it, Kelto's first, and how the two
    // readings fare is counted meanwhile: where a column reads as different numbers the two ways
    // and its one way is not what was stored, the rows are taken back at the end and read again
    // that way (asked where the counts do not tell).
    formsChosen_ = false;
    storeRows();
}

// Called when the file has been read to its end without error, to decide whether the stored rows
// stand. True means that the reader and job were dropped and a second pass or a question has
// begun, so the caller must return without touching them.
bool DVImportController::readAgainForNumbers()
{
    // formsChosen_ allows one second pass at most: its rows were read with forms already settled.
    if (formsChosen_ || !reader_)
        return false;
    const std::vector<DVCSVImportJob::NumberReadings> readings = reader_->numberReadings();
    asked_.clear();
    bool again = false;
    size_t kept = 0;
    // Readings exist only for ticked columns, while position runs over all of them, so kept counts
    // the ticked ones, whatever their type. With ticks yes, no, yes, readings[0] belongs to
    // position 0 and readings[1] to position 2.
    for (int position = 0; position < columnEnabled_.size() && kept < readings.size(); ++position) {
        if (!columnEnabled_.at(position))
            continue;
        const DVCSVImportJob::NumberReadings& r = readings[kept++];
        if (columnTypes_.value(position) != QLatin1String("Number"))
            continue;
        // The rows stored read each value Kelto's way first, else the locale's: as the one way
        // the column is read where that is Kelto's and no value was read the locale's way.
        const std::optional<DVCSVImportJob::NumberForm> form = DVCSVImportJob::formFor(r);
        if (!form)
            asked_.append({position, r});
        else
            request_.numberForms[position] = *form;
        // The rows stand if no column has to be asked about, none is to be read the locale's way,
        // and no column read Kelto's way holds a value stored by the locale's reading. An Own
        // column with localeOnly at 2 has two such values, so the file is read again.
        again = again || !form || *form == DVCSVImportJob::NumberForm::Locale
                || (*form == DVCSVImportJob::NumberForm::Own && r.localeOnly > 0);
    }
    if (!again)
        return false;
    // The rows stored are taken back (nothing of them was committed) and read again.
    waiting_ = false;
    reader_.reset();
    (void)job_->finish(QString(), true);
    job_.reset();
    formsChosen_ = true;
    progress_->hide();  // shown again once the rows are stored again
    askNextNumberForm();
    return true;
}

// Asks about one column at a time: each answer removes the first entry and calls this again, and
// once the list is empty the rows are stored anew.
void DVImportController::askNextNumberForm()
{
    if (asked_.isEmpty()) {
        storeRows();
        return;
    }
    const int position = asked_.first().position;
    const DVCSVImportJob::NumberReadings readings = asked_.first().readings;
    // The two numbers as the person's locale writes numbers, without grouping.
    QLocale shown;
    // Grouping would hide the difference. In a German locale "1.234" is either 1234 or 1.234,
    // shown as "1234" and "1,234"; with grouping the first would read "1.234", just like the text
    // in the file.
    shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
    const QString asLocale = shown.toString(readings.localeValue, 'g', QLocale::FloatingPointShortest);
    const QString asOwn = shown.toString(readings.ownValue, 'g', QLocale::FloatingPointShortest);
    auto* box = new QMessageBox(QMessageBox::Question, QString(),
                                QStringLiteral("How should the numbers of \u201c%1\u201d be read?").arg(columnNames_.value(position)),
                                QMessageBox::NoButton, importWindow_);
    box->setObjectName(QStringLiteral("ImportNumbersQuestion"));
    // All four values go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside the file's own text is not taken for a place.
    box->setInformativeText(
        QStringLiteral("\u201c%1\u201d is %2 as numbers are written in %3, or %4 as Kelto writes numbers (1234.5). Every "
                       "number of the column is read the way you choose.")
            .arg(readings.example, asLocale, QLocale::languageToString(QLocale().language()), asOwn));
    QPushButton* locale = box->addButton(QStringLiteral("Read as %1").arg(asLocale), QMessageBox::AcceptRole);
    QPushButton* own = box->addButton(QStringLiteral("Read as %1").arg(asOwn), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(locale);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    KTModalAlert::styleAlert(box);
    connect(box, &QMessageBox::finished, this, [this, box, locale, own, position] {
        // stopBeforeStoring clears question_ before it closes the box, so a box closed that way
        // ends here and the import is not finished twice.
        if (question_ != box)
            return;  // the import was cancelled meanwhile
        question_ = nullptr;
        QAbstractButton* chosen = box->clickedButton();
        // Everything but the two reading buttons counts as cancelling, a box closed with no button
        // clicked included.
        if (chosen != locale && chosen != own) {
            finishImport(cancelledImport(), design_);
            return;
        }
        request_.numberForms[position] = chosen == locale ? DVCSVImportJob::NumberForm::Locale : DVCSVImportJob::NumberForm::Own;
        asked_.removeFirst();
        askNextNumberForm();
    });
    // Set before the box opens, since cancel() and abandon() tell by it that an import stands at a
    // question with no job.
    question_ = box;
    box->open();
}

void DVImportController::storeRows()
{
    // Fetched again on each pass, because the document may have gone while a question was open.
    KTDatabase* db = document_ ? document_->database() : nullptr;
    if (!db) {
        DVCSVImportJob::Result gone;
        gone.error = QStringLiteral("The document has no database.");
        finishImport(gone, design_);
        return;
    }
    job_ = std::make_unique<DVCSVImportJob>(*db, request_);
    if (!job_->begin()) {
        const DVCSVImportJob::Result result = job_->finish();
        job_.reset();
        finishImport(result, design_);
        return;
    }
    progress_->setValue(0);
    progress_->show();
    reader_ = std::make_unique<DVCSVRecordReader>(filePath_, delimiter(), int(columnNames_.size()), request_.maxFieldLength,
                                                  std::make_unique<DVCSVImportJob::Converter>(request_));
    // The handler may run on the reader's thread. The exchange lets one call through for each time
    // the pump marked itself waiting, and the queued call moves the work to the window's thread.
    reader_->setReadyHandler([this] {
        if (waiting_.exchange(false))
            QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
    });
    waiting_ = false;
    // The timer is made once and used again by a second pass or a later import.
    if (!pump_) {
        pump_ = new QTimer(this);
        pump_->setSingleShot(true);
        connect(pump_, &QTimer::timeout, this, [this] { pump(); });
    }
    reader_->start();
    pump_->start(0);
    updateButtons();
}

void DVImportController::stopBeforeStoring()
{
    asked_.clear();
    if (QMessageBox* box = question_) {
        // Cleared first, so that the box's finished handler sees it is no longer the current
        // question.
        question_ = nullptr;
        box->close();
    }
}

void DVImportController::pump()
{
    // The timer, the ready handler and cancel() can each ask for a run; stopping the timer keeps
    // one already due from following this run for nothing.
    pump_->stop();
    // A queued call can arrive after the import ended or while a question is open, when there is
    // nothing to carry.
    if (!job_ || !reader_)
        return;
    if (!document_) {  // the document closed under the sheet
        reader_.reset();
        (void)job_.release();
        return;
    }
    // Ends the import from within the pump. The reader stops before the job is finished, and job_
    // is empty before finishImport runs, whose signals and alerts can lead back into this
    // controller. The caller has to return straight after it, as the sheet may be closed by then.
    auto end = [this](const QString& failure, bool cancelled) {
        waiting_ = false;
        reader_.reset();
        const DVCSVImportJob::Result result = job_->finish(failure, cancelled);
        job_.reset();
        finishImport(result, design_);
    };
    if (cancel_) {
        end(QString(), true);
        return;
    }
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        // The time is looked at between batches, not within one, so a slow batch can overrun the
        // 15 ms.
        if (slice.elapsed() >= kSliceMs) {
            pump_->start(0);  // the window's turn; the rows go on after it
            break;
        }
        // Marked before asking, so that a batch coming right after the question wakes the pump.
        waiting_ = true;
        // No batch means either the end of the file or that the reader has nothing ready yet. In
        // the second case the loop is left with waiting_ still true, which lets the ready handler
        // start the pump again.
        if (!reader_->take(&batch_)) {
            if (reader_->atEnd()) {
                if (reader_->error().isEmpty() && readAgainForNumbers())
                    return;
                end(reader_->error(), false);
                return;
            }
            break;  // the reader's next batch starts the pump again
        }
        // A batch came, so the pump is running and needs no waking.
        waiting_ = false;
        if (!job_->store(batch_)) {
            end(job_->error(), false);
            return;
        }
        // Whoever receives rowsStored may cancel the import or delete the controller, so alive is
        // tested before any member is read.
        const QPointer<DVImportController> alive(this);
        emit rowsStored(job_->rows());
        if (!alive || !job_ || !reader_)
            return;
    }
    // An empty file has a total of 0, which must not be divided by. The bar runs from 0 to 1000:
    // 500 of 2000 bytes read put it at 250.
    const qint64 total = reader_->totalBytes();
    if (total > 0)
        progress_->setValue(int(reader_->bytesRead() * 1000 / total));
}

// Keeps beginImport and endImport in pairs: countedIn_ remembers the document that was told, so a
// repeated start or end does nothing. That lets both finishImport and the destructor end the
// count.
void DVImportController::countImport(bool running)
{
    if (!running) {
        if (countedIn_)
            countedIn_->endImport();
        countedIn_.clear();
        return;
    }
    KTDocumentBase* base = document_ ? document_->documentBase() : nullptr;
    if (!base || countedIn_)
        return;
    countedIn_ = base;
    base->beginImport();
    // The connections outlast the import and are asked for at each one, hence UniqueConnection.
    // Between imports abandon() finds neither question nor job and returns.
    connect(base, &KTDocumentBase::willClose, this, &DVImportController::abandon, Qt::UniqueConnection);
    connect(base, &KTDocumentBase::willRevert, this, &DVImportController::abandon, Qt::UniqueConnection);
}

// Runs when the document is about to close or revert. The job is rolled back here and now and not
// in the next slice, because the database may be gone by then.
void DVImportController::abandon()
{
    if (question_) {
        stopBeforeStoring();
        finishImport(cancelledImport(), design_);
        return;
    }
    if (!job_)
        return;
    waiting_ = false;
    if (pump_)
        pump_->stop();
    reader_.reset();
    const DVCSVImportJob::Result result = job_->finish(QString(), true);
    job_.reset();
    finishImport(result, design_);
}

// Where an import ends, well or not. On success the table is adopted and the sheet closed;
// otherwise the sheet stays with its choices, so the person can change them and try again.
void DVImportController::finishImport(const DVCSVImportJob::Result& result, const KTDict& design)
{
    countImport(false);
    if (progress_)
        progress_->hide();
    if (tableName_) {
        tableName_->setEnabled(true);
        tableView_->setEnabled(true);
        chooseFile_->setEnabled(true);
    }
    KTDatabase* db = document_ ? document_->database() : nullptr;
    if (result.ok && db) {
        const QString table = design.string(QStringLiteral("Name"));
        // The open tabs keep their unsaved work through the refresh below, and through the
        // switch to the imported table, which is not the person's leaving of their tab.
        document_->beginChangeElsewhere();
        document_->cleanUpAll();
        DVCSVImporterExporter::adoptImportedTable(design, db);
        document_->setChanged(true);
        document_->refreshAll();
        if (KTNewSourceList* list = document_->sourceList()) {
            list->reloadData();
            list->setRootWithPattern(QStringLiteral("table*"), true);
        }
        emit importFinished(true, QString());
        // Closing the sheet may also end this controller, so from closeSheet() on only local
        // values and the result are used, no members.
        KTDocumentServices::Pointer document = document_;
        closeSheet();
        if (document && db->tablesList().contains(table))
            document->switchToTableEditView(table);
        if (document)
            document->endChangeElsewhere();
        // Dates and numbers the import could not read were left empty, and rows were filled or
        // cut to the file's columns: the person hears which, by their rows.
        const bool unread = result.unreadDates > 0 || result.unreadNumbers > 0;
        if (document && (unread || result.paddedRecords > 0 || result.cutRecords > 0) && document->mainWindow()) {
            // With both counts at zero this says "dates", but the text that uses it is chosen only
            // when unread is true. Three unread dates and no unread numbers also give "dates".
            const QString what = result.unreadNumbers == 0 ? QStringLiteral("dates")
                : result.unreadDates == 0                  ? QStringLiteral("numbers")
                                                           : QStringLiteral("dates and numbers");
            DVExchangeSheet::showAlert(document->mainWindow(), QStringLiteral("ImportUnreadValuesAlert"),
                                       unread ? QStringLiteral("Some %1 of “%2” could not be read.").arg(what, table)
                                              : QStringLiteral("Some rows of “%1” had more or fewer fields than the file has "
                                                               "columns.")
                                                    .arg(table),
                                       result.unreadNote);
        }
        return;
    }
    updateButtons();
    if (message_) {
        message_->setText(result.cancelled ? QStringLiteral("The import was cancelled: nothing was added.")
                                           : QStringLiteral("Nothing was imported. %1").arg(result.error));
        message_->show();
    }
    // A cancelled import gets only the line in the sheet, as the person asked for it; a failure
    // also raises an alert with its reason.
    if (!result.cancelled && importWindow_) {
        DVExchangeSheet::showAlert(importWindow_, QStringLiteral("ImportFailedAlert"),
                                     QStringLiteral("The table could not be imported."), result.error);
    }
    emit importFinished(false, result.error);
}

// Acts by state: at a question it ends the import on the spot, as no job is left; during storing
// it only asks for a stop; otherwise it closes the sheet.
void DVImportController::cancel()
{
    if (question_) {
        stopBeforeStoring();
        finishImport(cancelledImport(), design_);
        if (importWindow_ && !importWindow_->isVisible())
            importWindow_->open();  // Escape closed it: it stays, the import not begun
        return;
    }
    if (isImporting()) {
        // The pump ends the import, not this method. The flag is read at the start of its next
        // run, and the timer started below brings that run about even if the pump was waiting for
        // a batch.
        cancel_ = true;
        if (reader_)
            reader_->cancel();
        if (pump_)
            pump_->start(0);
        if (importWindow_ && !importWindow_->isVisible())
            importWindow_->open();  // Escape closed it: it stays until the import stops
        return;
    }
    closeSheet();
}

void DVImportController::closeSheet()
{
    DVExchangeSheet::close(importWindow_, this);
}
