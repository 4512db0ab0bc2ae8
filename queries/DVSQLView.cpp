/*
 * Puts an SQL console on screen, either as a tab with a text box and a result grid or as a
 * one-line command sheet, and runs what is typed on a worker thread. Both forms lead to start(),
 * which hands the text to a DVSQLRunner on a new thread; the thread's end brings the Result back
 * to runEnded() on the window's thread. The object is also the grid's model: it keeps the last
 * Result and reveals its rows in batches. running_ admits one run at a time, and the buttons,
 * timer and label follow it through setRunning(). Text that may change the database passes a
 * question first in the tab, while the sheet runs it unasked.
 */
#include "queries/DVSQLView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTModalAlert.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <sqlite3.h>

namespace {
// These captions are also the answers: alertDidEnd() compares the clicked button's text with the
// first one, so the button and the comparison must go on sharing the constant.
const QString kCompletelySure = QStringLiteral("Completely Sure");
const QString kTakeMeOut = QStringLiteral("Take me out of this death trap!");
}  // namespace

void DVSQLView::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVSQLView"), [](const DVTabControllerRequest& r) -> QObject* {
        if (r.mini)
            return openCommandSheet(r.database, r.window, r.document);
        return new DVSQLView(r.database, r.window, false, r.document);
    });
}

DVSQLView* DVSQLView::openCommandSheet(KTDatabase* database, QWidget* window, QObject* document)
{
    // A sheet has no tab to hold it and deletes itself in endMini(), so the returned pointer is
    // good only until the command has ended or been cancelled.
    return new DVSQLView(database, window, true, document);
}

DVSQLView::DVSQLView(KTDatabase* database, QWidget* window, bool mini, QObject* document)
    : database_(database), window_(window), document_(document), isMini_(mini)
{
    tick_ = new QTimer(this);
    // Four ticks a second keep the label, which counts whole seconds, at most about a quarter of a
    // second behind. The timer runs only between setRunning(true) and setRunning(false).
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, &DVSQLView::showProgress);
    if (isMini_)
        buildMini();
    else
        buildTab();
    // Comes last because it hands out the widgets the two build methods make: the grid gets its
    // model here and the sheet is opened from here.
    awakeFromNib();
}

DVSQLView::~DVSQLView()
{
    // A statement still running is stopped; should it not end at once, its thread finishes on
    // its own (it holds the runner and its connection) and nothing of the console is touched.
    if (job_ && runner_) {
        // The stop goes first so that the wait is normally short; the wait is bounded because it
        // blocks the window's thread.
        runner_->stop();
        job_->wait(QDeadlineTimer(kCloseWaitMs));
    }
    DVIdentifiedView::deleteUnplacedView(this, view_);
    if (miniWindow_)
        miniWindow_->deleteLater();
}

void DVSQLView::buildTab()
{
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("sqlView"));
    view_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, view);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 8, 8, 4);
    textView_ = new KTBoundedPlainTextEdit(top);
    textView_->setObjectName(QStringLiteral("textView"));
    textView_->setPlaceholderText(QStringLiteral("SELECT * FROM ..."));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    textView_->setFont(mono);
    topLayout->addWidget(textView_, 1);
    auto* buttons = new QHBoxLayout;
    progressBar_ = new QProgressBar(top);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 0);  // busy: how long a statement runs is not known
    progressBar_->setMaximumWidth(160);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    buttons->addWidget(progressBar_);
    statusLabel_ = new QLabel(top);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setTextFormat(Qt::PlainText);
    buttons->addWidget(statusLabel_, 1);
    stopButton_ = new QPushButton(QStringLiteral("Stop"), top);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    // A disabled button does not react to its shortcut, so Escape is taken by the console only
    // while a statement runs.
    stopButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    stopButton_->setEnabled(false);
    connect(stopButton_, &QPushButton::clicked, this, &DVSQLView::stop);
    buttons->addWidget(stopButton_);
    executeButton_ = new QPushButton(QStringLiteral("Execute"), top);
    executeButton_->setObjectName(QStringLiteral("executeButton"));
    executeButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(executeButton_, &QPushButton::clicked, this, &DVSQLView::execute);
    buttons->addWidget(executeButton_);
    topLayout->addLayout(buttons);
    tableView_ = new QTableView(splitter);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setWordWrap(true);
    tableView_->setItemDelegate(new KTShownTextDelegate(tableView_));
    tableView_->setAlternatingRowColors(true);
    tableView_->verticalHeader()->setDefaultSectionSize(18);
    tableView_->horizontalHeader()->setStretchLastSection(true);
    splitter->addWidget(top);
    splitter->addWidget(tableView_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);
}

// Leaves textView_, tableView_, statusLabel_, stopButton_ and executeButton_ unset. The methods
// shared with the tab therefore test those pointers before they use them.
void DVSQLView::buildMini()
{
    miniWindow_ = new QDialog(window_);
    miniWindow_->setObjectName(QStringLiteral("miniWindow"));
    miniWindow_->setWindowTitle(QStringLiteral("Run SQL Command"));
    miniWindow_->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(miniWindow_);
    layout->addWidget(new QLabel(QStringLiteral("SQL command:"), miniWindow_));
    miniTextField_ = new QLineEdit(miniWindow_);
    miniTextField_->setObjectName(QStringLiteral("miniTextField"));
    miniTextField_->setMinimumWidth(380);
    layout->addWidget(miniTextField_);
    auto* buttons = new QHBoxLayout;
    progressBar_ = new QProgressBar(miniWindow_);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 0);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    buttons->addWidget(progressBar_, 1);
    buttons->addStretch(1);
    miniCancel_ = new QPushButton(QStringLiteral("Cancel"), miniWindow_);
    miniCancel_->setObjectName(QStringLiteral("miniCancelButton"));
    miniOK_ = new QPushButton(QStringLiteral("OK"), miniWindow_);
    miniOK_->setObjectName(QStringLiteral("miniOKButton"));
    // Return in the text field presses the default button, so a command can be typed and run
    // without the mouse.
    miniOK_->setDefault(true);
    buttons->addWidget(miniCancel_);
    buttons->addWidget(miniOK_);
    layout->addLayout(buttons);
    connect(miniOK_, &QPushButton::clicked, this, &DVSQLView::miniOKButton);
    connect(miniCancel_, &QPushButton::clicked, this, &DVSQLView::miniCancelButton);
    // Escape (or closing the sheet) is Cancel, and Stop while the command runs.
    connect(miniWindow_.data(), &QDialog::rejected, this, [this] {
        if (running_) {
            // QDialog hides itself before it emits rejected. The sheet is brought back so that it
            // stays visible until the stopped command has really ended and runEnded() closes it.
            if (miniWindow_)
                miniWindow_->show();
            stop();
        } else if (miniWindow_ && miniWindow_->isVisible()) {
            miniCancelButton();
        }
    });
}

// Raises the warning on every opening of a console. open() does not block, so the code below runs
// while the warning is still on screen.
void DVSQLView::awakeFromNib()
{
    QMessageBox* warning = showAlert(QStringLiteral("Warning - unsupported feature"),
                                     QStringLiteral("SQL View is an unsupported development feature. Use at your own risk."),
                                     {QStringLiteral("OK")});
    if (view_) {
        view_->setIdentifier(DVTabType::SQL);
        view_->setController(this);
        tableView_->setModel(this);
        // No statement has run yet, so this gives the grid its single unnamed column.
        rebuildColumns();
    }
    // The sheet waits for the warning to be closed, whichever way that happens, so the two dialogs
    // never compete for the same window.
    if (isMini_)
        connect(warning, &QDialog::finished, this, [this] {
            if (miniWindow_)
                miniWindow_->open();
        });
}

// Shows the box and returns at once; the answer arrives later by signal. Callers may connect after
// the call, since no click is handled before control returns to the event loop. The box deletes
// itself when closed, so the pointer must not be kept as if it lasted.
QMessageBox* DVSQLView::showAlert(const QString& message, const QString& informative, const QStringList& buttons)
{
    QWidget* parent = window_ ? window_.data() : (view_ ? view_->window() : nullptr);
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, parent);
    // The database's messages are shown as they are: never read as markup or as a format.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    for (int i = 0; i < buttons.size(); ++i) {
        // The first caption accepts and is the default button; the ones after it reject.
        QPushButton* b = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0)
            box->setDefaultButton(b);
    }
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    KTModalAlert::styleAlert(box);
    alert_ = box;
    box->open();
    return box;
}

void DVSQLView::cleanUp()
{
    // A statement may go on running while another tab is shown: it holds no row open, and its
    // result waits here for the tab's return.
    if (KTDatabase* db = database())
        db->save();
}

// The document given at construction is asked first, and the window serves when that yields no
// services. The result may be null, so callers test it.
KTDocumentServices* DVSQLView::documentServices() const
{
    if (KTDocumentServices* document = KTDocumentServices::of(document_))
        return document;
    return KTDocumentServices::forWindow(window_);
}

// Asked anew at each use instead of being kept, and may return null. The database given at
// construction serves only when no document services are found.
KTDatabase* DVSQLView::database() const
{
    // A revert gives the document a new database on a new working copy.
    if (KTDocumentServices* document = documentServices())
        return document->database();
    return database_;
}

// Looks at the opening characters alone: "SELECT 1" and "select 1" pass, while a leading blank, a
// comment or WITH leads to the question. Passing proves nothing about later statements, which is
// why execute() starts such text unconfirmed.
bool DVSQLView::looksLikeSelect(const QString& text)
{
    return text.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

void DVSQLView::execute()
{
    if (!textView_ || running_)
        return;
    const QString text = textView_->toPlainText();
    if (!looksLikeSelect(text)) {
        askBeforeRunning();
        return;
    }
    // The runner answers first whether a later statement of the text changes the database.
    start(text, false);
}

void DVSQLView::askBeforeRunning()
{
    QMessageBox* box = showAlert(
        QStringLiteral("Are you sure you know what you are doing?"),
        QStringLiteral("This query doesn't seem to be a SELECT statement. It will probably corrupt your database so I "
                       "hope that's what you want."),
        {kCompletelySure, kTakeMeOut});
    connect(box, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) { alertDidEnd(button->text()); });
}

void DVSQLView::alertDidEnd(const QString& answer)
{
    // The text is read again when the answer comes, so what runs is what the box holds at that
    // moment. Any other button, or a run already going on, leaves everything as it was.
    if (answer == kCompletelySure && textView_ && !running_)
        start(textView_->toPlainText(), true);
}

// Only raises the runner's flag and changes the label. The run is still going on when this
// returns; running_ falls in runEnded(), once the thread has finished.
void DVSQLView::stop()
{
    if (!running_ || !runner_)
        return;
    runner_->stop();
    stopping_ = true;
    showProgress();
}

void DVSQLView::start(const QString& sql, bool confirmed)
{
    // The runner is kept between runs so that its connection, and temporary objects made on it,
    // last from one run to the next. A different path, as after a revert, calls for a new runner,
    // and a closed database drops the old one.
    KTDatabase* db = database();
    if (!db || !db->isOpen())
        runner_.reset();
    else if (!runner_ || runner_->path() != db->path())
        runner_ = std::make_shared<DVSQLRunner>(db->path());
    if (!runner_) {
        DVSQLRunner::Result closed;
        closed.errorCode = SQLITE_MISUSE;
        closed.error = QStringLiteral("The database is not open.");
        // Failure takes the same way out as a finished run, so the tab shows the error and the
        // sheet closes itself.
        runEnded(closed);
        return;
    }
    // A stop holds until it is cleared, so without this the run after a stopped one would end at
    // once.
    runner_->clearStop();
    // The console writes on a connection of its own: a grid's half-read statement on the
    // document's connection would keep its read lock and lock the console's write out.
    db->releaseOpenReaders();
    // Shared by the worker and the finished handler: should the view be destroyed first, the
    // worker still has valid memory to write to. The handler reads it only after the thread is
    // done, so no lock is needed.
    auto result = std::make_shared<DVSQLRunner::Result>();
    QThread* job = QThread::create([runner = runner_, result, sql, confirmed]() mutable {
        *result = runner->run(sql, confirmed);
        runner.reset();  // the last owner closes the connection here, off the window's thread
    });
    job->setObjectName(QStringLiteral("SQL console"));
    // The view lives on the window's thread, so the signal from the worker is queued there and
    // runEnded() may touch widgets. With the view as context, the handler is dropped if the view
    // is gone.
    connect(job, &QThread::finished, this, [this, result] { runEnded(*result); });
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    job_ = job;
    setRunning(true);
    job->start();
}

// The one place where running_ changes. It also clears stopping_, so a stop asked of one run never
// colours the label of the next.
void DVSQLView::setRunning(bool running)
{
    running_ = running;
    stopping_ = false;
    if (running) {
        runTime_.start();
        tick_->start();
    } else {
        tick_->stop();
    }
    if (progressBar_)
        progressBar_->setVisible(running);
    if (stopButton_)
        stopButton_->setEnabled(running);
    if (executeButton_)
        executeButton_->setEnabled(!running);
    if (miniOK_)
        miniOK_->setEnabled(!running);
    if (miniTextField_)
        miniTextField_->setEnabled(!running);
    if (miniCancel_)
        miniCancel_->setText(running ? QStringLiteral("Stop") : QStringLiteral("Cancel"));
    showProgress();
}

void DVSQLView::showProgress()
{
    if (!statusLabel_ || !running_)
        return;
    // Whole-number division drops the fraction: 1999 ms reads as 1 s.
    statusLabel_->setText(stopping_ ? QStringLiteral("Stopping…")
                                    : QStringLiteral("Running… %1 s").arg(runTime_.elapsed() / 1000));
}

// Called on the window's thread for each run that ends, and directly by start() when the database
// is not open. The run is marked as over before anything else, since the question or alert that
// follows may lead to a new one.
void DVSQLView::runEnded(const DVSQLRunner::Result& result)
{
    job_ = nullptr;
    setRunning(false);
    if (result.needsConfirmation) {
        // Nothing ran: the text changes the database, so it is asked about first.
        if (statusLabel_)
            statusLabel_->clear();
        // Reached only from execute(), the one caller that starts text unconfirmed. Returning here
        // leaves the earlier result in the grid.
        askBeforeRunning();
        return;
    }
    KTDocumentServices* document = documentServices();
    // Looked at before the error: if a first statement commits and a second fails, the document
    // has still changed and must be marked so.
    if (result.changedData && document)
        document->setChanged(true);
    // A table gone from the database leaves the document as a delete from the source list does.
    for (const QString& table : result.droppedTables)
        if (document)
            document->tableWasDropped(table);
    if (isMini_) {
        // The command sheet reports nothing.
        endMini();
        return;
    }
    // The rows and the count shown must change together inside the reset, or the grid could ask
    // for rows the new result lacks.
    beginResetModel();
    result_ = result;
    shownRows_ = std::min<int>(kBatch, int(result_.rows.size()));
    endResetModel();
    rebuildColumns();
    if (statusLabel_) {
        // Stays empty after a failure, which the alert below tells. A note is then added behind a
        // lone blank, which trimmed() removes.
        QString status;
        if (result_.stopped)
            status = QStringLiteral("Stopped.");
        else if (result_.errorCode == 0)
            status = !result_.hasResult        ? QStringLiteral("Done.")
                     : result_.rows.size() == 1 ? QStringLiteral("1 row.")
                                                : QStringLiteral("%1 rows.").arg(result_.rows.size());
        if (!result_.note.isEmpty())
            status += QLatin1Char(' ') + result_.note;
        statusLabel_->setText(status.trimmed());
    }
    // A stop may come back with an error code too; the label already says "Stopped.", so no alert
    // is raised for it.
    if (result_.errorCode != 0 && !result_.stopped)
        showAlert(QStringLiteral("There was an error when executing the query"), result_.error, {QStringLiteral("OK")});
    if (KTDatabase* db = database())
        db->save();
}

void DVSQLView::rebuildColumns()
{
    beginResetModel();
    // Keeps the rows shown within the rows held, as fetchMore() and data() rely on.
    shownRows_ = std::min<int>(shownRows_, int(result_.rows.size()));
    // The grid has at least one column: a statement without a result gets a single one with an
    // empty title.
    columns_ = result_.hasResult && !result_.columns.isEmpty() ? result_.columns : QStringList{QString()};
    endResetModel();
    if (!tableView_)
        return;
    QHeaderView* header = tableView_->horizontalHeader();
    header->setStretchLastSection(true);
    // Fits each column to its title but not below 40 pixels: a hint of 25 gives 40, a hint of 120
    // stays 120. The last section stretches to fill what is left.
    for (int c = 0; c < columns_.size(); ++c)
        header->resizeSection(c, std::max(header->sectionSizeHint(c), 40));
    tableView_->viewport()->update();
}

void DVSQLView::miniOKButton()
{
    if (running_)
        return;
    const QString text = miniTextField_ ? miniTextField_->text() : QString();
    // An empty field counts as Cancel: the sheet closes and no thread is started.
    if (text.isEmpty()) {
        endMini();
        return;
    }
    // No warning and no report; the sheet stays, with Stop, while the command runs.
    start(text, true);
}

void DVSQLView::miniCancelButton()
{
    if (running_) {
        stop();
        return;
    }
    endMini();
}

// Ends the sheet and this object with it. Both deletions are deferred because the call comes from
// a slot of the dialog's own buttons or from runEnded(), whose code is still on the stack.
void DVSQLView::endMini()
{
    if (miniWindow_) {
        miniWindow_->hide();
        miniWindow_->deleteLater();
    }
    deleteLater();
}

int DVSQLView::rowCount(const QModelIndex& parent) const
{
    // Counts the rows revealed so far, not the rows held. A valid parent means a cell, and cells
    // of a table have no children.
    return parent.isValid() ? 0 : shownRows_;
}

int DVSQLView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DVSQLView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const QString value = result_.value(index.row(), index.column());
    return role == Qt::ToolTipRole ? KTShownText::forToolTip(value) : value;
}

QVariant DVSQLView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row titles count from 1, so section 0 reads 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return columns_.value(section);
}

bool DVSQLView::canFetchMore(const QModelIndex& parent) const
{
    // True while rows are held back; the view then calls fetchMore() as it nears the end of what
    // it shows.
    return !parent.isValid() && shownRows_ < result_.rows.size();
}

void DVSQLView::fetchMore(const QModelIndex& parent)
{
    // The rows are here already; the grid learns of them a batch at a time as it scrolls.
    if (parent.isValid())
        return;
    // With 30 rows shown of 45 and a batch of at least 15, added is 15.
    const int added = std::min<int>(kBatch, int(result_.rows.size()) - shownRows_);
    if (added <= 0)
        return;
    // The last index is inclusive, hence the minus one: 15 rows added after 30 are announced as 30
    // to 44. The count may change only between the begin and end calls.
    beginInsertRows(QModelIndex(), shownRows_, shownRows_ + added - 1);
    shownRows_ += added;
    endInsertRows();
}
