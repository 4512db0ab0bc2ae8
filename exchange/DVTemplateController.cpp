/*
 * Runs the window that lists templates by category, downloads the chosen one and merges its
 * objects into a document. Category replies fill the catalogue, from which both the rows on show
 * and the category of a chosen row are worked out. A download passes from the request to a worker
 * thread that unpacks it, then by a queued call back to the controller, which does the merge. The
 * busy flag spans that whole path and keeps a second download from starting. The window owns the
 * controller, while the document is watched through a guarded pointer because it can go away
 * first.
 */
#include "exchange/DVTemplateController.h"

#include "core/data/KTDocumentServices.h"
#include "exchange/DVTemplateBackgroundView.h"
#include "exchange/DVTemplateWindow.h"
#include "exchange/DVTemplateZipArchive.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateMerge.h"
#include "exchange/KTTemplateRequest.h"
#include "exchange/KTTemplateService.h"
#include "platform/KTBackgroundThreads.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTFileSystem.h"
#include "platform/KTKeyedArchive.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {
const QString kTemplatesPath = QStringLiteral("/kelto/Templates/");
const QStringList kCategories = {QStringLiteral("Home"), QStringLiteral("Business"), QStringLiteral("Education")};

// An empty string here means no override, and templatesFolder() then uses the application's data
// folder.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The windows open now, one per document.
QList<DVTemplateController*>& openControllers()
{
    // The constructor adds a controller and the destructor takes it out, so forDocument() does not
    // meet deleted ones.
    static QList<DVTemplateController*> list;
    return list;
}

// What the worker thread hands back. Either error is set and staging is empty, or staging names a
// folder that the receiver has to pass to keepPackage().
struct Unpacked {
    QString staging;     // the folder the archive was unpacked into (removed by the receiver)
    QString package;     // the package's name
    QByteArray objects;  // the package's "Objects" file
    QString error;       // why nothing can be added
};

// Unpacks the archive into a fresh folder inside the templates folder and reads the package's
// objects. Runs on a worker thread: it touches only files.
Unpacked unpackTemplate(const QString& archivePath, const QString& templatesFolder)
{
    Unpacked result;
    if (templatesFolder.isEmpty()) {
        result.error = QStringLiteral("The folder of templates could not be made.");
        return result;
    }
    // Placed inside the templates folder so that keeping the package is a rename next door and not
    // a copy. Until auto-removal is switched off below, each early return deletes the folder with
    // whatever was unpacked.
    QTemporaryDir staging(templatesFolder + QStringLiteral("/.incoming-XXXXXX"));
    if (!staging.isValid()) {
        result.error = QStringLiteral("The folder of templates cannot be written.");
        return result;
    }
    const DVTemplateZipArchive::Result unpacked = DVTemplateZipArchive::unpack(archivePath, staging.path());
    if (!unpacked.ok) {
        result.error = unpacked.message;
        return result;
    }
    // Exactly one top-level folder ending in ".kelto" is accepted: none, or two of them, is
    // refused, since there would be no telling which to add. A plain file with that ending does
    // not count.
    QStringList packages;
    for (const QString& item : unpacked.topLevel)
        if (item.endsWith(QLatin1String(".kelto")) && QFileInfo(staging.filePath(item)).isDir())
            packages << item;
    if (packages.size() != 1) {
        result.error = QStringLiteral("The template archive holds no Kelto document.");
        return result;
    }
    QString why;
    if (!KTFileSystem::readPlainFile(staging.filePath(packages.first()) + QStringLiteral("/Objects"),
                                     KTTemplateDownloader::kMaxTemplateBytes, &result.objects, &why)) {
        result.error = QStringLiteral("The template's objects cannot be read: %1").arg(why);
        return result;
    }
    // This comes after the last check that can fail. From here the folder outlives this function
    // and belongs to the receiver of the result.
    staging.setAutoRemove(false);
    result.staging = staging.path();
    result.package = packages.first();
    return result;
}

// Keeps the package of an added template in the templates folder under its own name (one of
// that name already there stays as it was), then removes the unpacked folder.
void keepPackage(const Unpacked& unpacked, bool keep)
{
    // A failed unpacking has already removed its own folder, so there is nothing to keep or
    // delete.
    if (unpacked.staging.isEmpty())
        return;
    // The parent of the staging folder is the templates folder: "T/.incoming-Ab12Cd" with package
    // "Kitchen.kelto" gives "T/Kitchen.kelto".
    const QString kept = QFileInfo(unpacked.staging).path() + QLatin1Char('/') + unpacked.package;
    if (keep && !QFileInfo::exists(kept))
        QDir().rename(unpacked.staging + QLatin1Char('/') + unpacked.package, kept);  // failing only means not kept
    // Must follow the rename, which moves a kept package out of the folder before everything left
    // in it is deleted.
    QDir(unpacked.staging).removeRecursively();
}
}  // namespace

// "All" takes row 0, so category number i of kCategories stands in row i + 1; templateNames() and
// categoryOfRow() rely on that shift.
QStringList DVTemplateController::categoryNames() { return QStringList{QStringLiteral("All")} + kCategories; }

QStringList DVTemplateController::templateNames(const Catalogue& catalogue, int categoryRow)
{
    // The lists are joined in the order of kCategories, not in the map's key order.
    // categoryOfRow() walks the same order to undo the join, so the two must change together.
    if (categoryRow == 0) {
        QStringList all;
        for (const QString& category : kCategories)
            all += catalogue.value(category);
        return all;
    }
    if (categoryRow < 1 || categoryRow > kCategories.size())
        return {};
    return catalogue.value(kCategories[categoryRow - 1]);
}

void DVTemplateController::setComponentsFromReply(const QString& category, const std::optional<QByteArray>& reply,
                                                  Catalogue& catalogue)
{
    // No reply is not the same as an empty one: here the names already known for the category
    // stay.
    if (!reply)
        return;
    QStringList names;
    const QStringList items = QString::fromUtf8(*reply).split(QStringLiteral(", "));
    // Splitting an empty reply gives one empty item; skipping it is what makes the stored list
    // empty. For "Home", the item "Home_Kitchen" has 12 characters, at least 4 + 1, and becomes
    // "Kitchen", while the item "Home" stays whole.
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        // Each name begins with its category and one separator ("Home_Kitchen"); the beginning
        // is cut by length, not compared. A name too short to carry it stays whole.
        names << (item.size() >= category.size() + 1 ? item.mid(category.size() + 1) : item);
    }
    catalogue.insert(category, names);
}

QUrl DVTemplateController::categoryAddress(const QString& category)
{
    // The text is already percent-escaped, so it is parsed as encoded; parsing it as plain text
    // could change the escapes.
    const QByteArray text = (KTTemplateService::baseAddress() + kTemplatesPath).toUtf8()
        + "templatenames.php5?type=" + KTTemplateService::percentEscape(category);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// Puts back the category and underscore that the displayed name lost in setComponentsFromReply():
// "Home" and "Kitchen" ask for "Ups/Home_Kitchen".
QUrl DVTemplateController::archiveAddress(const QString& category, const QString& name)
{
    // Both parts are escaped, so a name with "/", "?" or "#" stays one path step.
    const QByteArray text = (KTTemplateService::baseAddress() + kTemplatesPath).toUtf8() + "Ups/"
        + KTTemplateService::percentEscape(category) + '_' + KTTemplateService::percentEscape(name);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QString DVTemplateController::categoryOfRow(const Catalogue& catalogue, int categoryRow, int templateRow)
{
    // With a single category chosen the template row is not looked at, so even -1 gives that
    // category.
    if (categoryRow >= 1 && categoryRow <= kCategories.size())
        return kCategories[categoryRow - 1];
    if (categoryRow != 0 || templateRow < 0)
        return QString();
    // Takes each list's length off the row until the row falls inside a list. With 3, 2 and 4
    // names, row 4 is not below 3, becomes 1, is below 2 and so belongs to "Business". A row past
    // the last name gives an empty string.
    for (const QString& category : kCategories) {
        const int count = int(catalogue.value(category).size());
        if (templateRow < count)
            return category;
        templateRow -= count;
    }
    return QString();
}

void DVTemplateController::setTemplatesFolderOverride(const QString& folder) { folderOverride() = folder; }

QString DVTemplateController::templatesFolder()
{
    QString folder = folderOverride();
    if (folder.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty())
            return QString();
        folder = data + QStringLiteral("/Templates");
    }
    // mkpath also succeeds when the folder is already there, so this can be called each time the
    // folder is needed.
    return QDir().mkpath(folder) ? folder : QString();
}

DVTemplateController* DVTemplateController::forDocument(const KTDocumentServices* document)
{
    // The address alone is not enough: a new document may be given the address of a deleted one.
    // The guarded pointer is null once the old document is gone, which rules out such a stale
    // match.
    for (DVTemplateController* controller : std::as_const(openControllers()))
        if (controller->document_ == document && controller->documentObject_)
            return controller;
    return nullptr;
}

DVTemplateController* DVTemplateController::open(KTDocumentServices* document)
{
    // The main window becomes the parent of the template window, so a document without one cannot
    // be served.
    if (!document || !document->mainWindow())
        return nullptr;
    DVTemplateController* controller = forDocument(document);
    if (!controller)
        controller = new DVTemplateController(document);
    controller->window_->show();
    controller->window_->raise();
    controller->window_->activateWindow();
    return controller;
}

// The window has to be built before the catalogue is fetched, because refreshCatalogue() writes to
// the status label at once and its replies reload the lists.
DVTemplateController::DVTemplateController(KTDocumentServices* document)
    : documentObject_(document->documentBase())
    , document_(document)
{
    openControllers().append(this);
    buildWindow();
    refreshCatalogue();
}

DVTemplateController::~DVTemplateController()
{
    openControllers().removeAll(this);
    // Without this, a request that finishes later could still call into a controller that is being
    // taken apart.
    if (download_)
        download_->disconnect(this);
}

void DVTemplateController::buildWindow()
{
    // All positions are fixed for a window of 480 by 240. The right-hand part starts 8 pixels
    // after the column and ends 8 before the edge, which makes it 480 - 182 - 16 = 282 wide.
    QWidget* main = document_->mainWindow();
    window_ = new DVTemplateWindow(QRect(200, 200, 480, 240), main);
    window_->setObjectName(QStringLiteral("DVTemplateWindow"));
    window_->setWindowTitle(DVTemplateBackgroundView::title());
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // The window owns the controller: closing it (or its document window) ends both.
    setParent(window_);

    auto* background = new DVTemplateBackgroundView(window_);
    background->setGeometry(0, 0, 480, 240);
    const int top = DVTemplateBackgroundView::kTitleHeight + 1;
    const int column = DVTemplateBackgroundView::kColumnWidth;

    auto* close = new QPushButton(QStringLiteral("×"), background);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setGeometry(480 - 26, 1, 24, 24);
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; font-size: 16px; }"));
    connect(close, &QPushButton::clicked, window_, &QWidget::close);

    // The member is set before the view gets its data source, since numberOfRowsInList() and
    // valueForRow() tell the two lists apart by comparing with it.
    sourceView_ = new DVTemplateObjectView(background);
    sourceView_->setObjectName(QStringLiteral("sourceView"));
    sourceView_->setGeometry(0, top + 6, column, 240 - top - 6);
    sourceView_->setSourceView(true);
    sourceView_->setDatasource(this);
    connect(sourceView_, &DVTemplateObjectView::clicked, this, &DVTemplateController::sourceListAction);
    // The download button is made further down; a selection change before that finds a null
    // pointer here.
    connect(sourceView_, &DVTemplateObjectView::selectionDidChange, this, [this] {
        if (downloadButton_)
            validateDownloadButton();
    });

    auto* scroll = new QScrollArea(background);
    scroll->setGeometry(column + 8, top + 6, 480 - column - 16, 122);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Made without a parent because setWidget() below hands it to the scroll area. As the area is
    // told not to resize it, the view keeps the width given here, 282 - 14 = 268.
    objectView_ = new DVTemplateObjectView;
    objectView_->setObjectName(QStringLiteral("objectView"));
    objectView_->resize(scroll->width() - 14, 0);
    objectView_->setDatasource(this);
    connect(objectView_, &DVTemplateObjectView::selectionDidChange, this, &DVTemplateController::validateDownloadButton);
    scroll->setWidget(objectView_);
    scroll->setWidgetResizable(false);

    status_ = new QLabel(background);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setGeometry(column + 8, top + 132, 480 - column - 16, 34);
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 200);"));
    progress_ = new QProgressBar(background);
    progress_->setGeometry(column + 8, 240 - 62, 480 - column - 16, 10);
    // A thousand steps, matching the factor applied to the request's progress fraction.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->hide();

    partsButton_ = new QComboBox(background);
    partsButton_->setObjectName(QStringLiteral("partsButton"));
    partsButton_->addItem(QStringLiteral("All Objects"));
    partsButton_->setToolTip(QStringLiteral("The objects added from the template"));
    partsButton_->setGeometry(column + 8, 240 - 40, 130, 28);
    downloadButton_ = new QPushButton(QStringLiteral("Download"), background);
    downloadButton_->setObjectName(QStringLiteral("downloadButton"));
    downloadButton_->setGeometry(480 - 100, 240 - 40, 92, 28);
    downloadButton_->setDefault(true);
    connect(downloadButton_, &QPushButton::clicked, this, &DVTemplateController::downloadButton);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), background);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setGeometry(480 - 196, 240 - 40, 92, 28);
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, &DVTemplateController::cancel);

    window_->centreOver(main);
    // The template list starts empty, while the category rows come from a constant and show before
    // any reply is in.
    catalogue_ = templates();
    objectView_->reloadData();
    sourceView_->reloadData();
    validateDownloadButton();
}

void DVTemplateController::refreshCatalogue()
{
    // Both counters are set before the first request starts, so no reply can bring the pending
    // count to zero early. Pending falls with each ending, answered rises with successes: if two
    // categories answer and one fails, they end at 0 and 2, and the status line is cleared.
    pendingCategories_ = int(kCategories.size());
    answeredCategories_ = 0;
    status_->setText(QStringLiteral("Looking for templates…"));
    for (const QString& category : kCategories) {
        KTTemplateRequest* request = KTTemplateRequest::get(categoryAddress(category), this);
        // Naming this object as the context drops the connection when the controller is destroyed,
        // so a late reply does not reach it. The request and category are captured by value
        // because the loop moves on.
        connect(request, &KTTemplateRequest::finished, this, [this, request, category] {
            request->deleteLater();
            if (request->succeeded()) {
                ++answeredCategories_;
                setComponentsFromReply(category, request->body(), catalogue_);
            }
            // Done after each reply, failed ones too, so that names appear as they come in without
            // waiting for the slowest category.
            objectView_->reloadData();
            validateDownloadButton();
            if (--pendingCategories_ > 0)
                return;
            // A download can be started before the last category has answered; its message then
            // owns the status line and must not be overwritten.
            if (!busy_)
                status_->setText(answeredCategories_ == 0
                                     ? QStringLiteral("The template service could not be reached.")
                                     : QString());
            emit catalogueLoaded();
        });
    }
}

int DVTemplateController::numberOfRowsInList(DVTemplateObjectView* list)
{
    // The template list's length depends on the row chosen in the other list, so it has to be
    // reloaded whenever that choice or the catalogue changes.
    if (list == sourceView_)
        return int(categoryNames().size());
    return int(templateNames(catalogue_, sourceView_->selectedRow()).size());
}

QString DVTemplateController::valueForRow(DVTemplateObjectView* list, int row)
{
    if (list == sourceView_)
        return categoryNames().value(row);
    // An index outside the list gives an empty string, so a row left over from a longer list does
    // no harm here.
    return templateNames(catalogue_, sourceView_->selectedRow()).value(row);
}

void DVTemplateController::sourceListAction()
{
    objectView_->reloadData();
    validateDownloadButton();
}

void DVTemplateController::validateDownloadButton()
{
    // Download stands enabled only with a template chosen: with none (no service, an empty
    // category, nothing selected) there is nothing to download.
    if (!downloadButton_ || !objectView_ || !sourceView_)
        return;
    // The selected row is compared with the current length because the list may have shrunk
    // beneath it: row 5 is no choice in a category of three templates.
    const int row = objectView_->selectedRow();
    downloadButton_->setEnabled(!busy_ && sourceView_->selectedRow() >= 0 && row >= 0
                                && row < numberOfRowsInList(objectView_));
}

void DVTemplateController::downloadButton()
{
    const int row = objectView_->selectedRow();
    // Checked again although the button is disabled in these cases, since this is public and can
    // be called without a click.
    if (busy_ || row < 0 || sourceView_->selectedRow() < 0) {
        KTEnvironment::beep();
        return;
    }
    downloadTemplateNamed(objectView_->valueAt(row), partsButton_->currentText());
}

void DVTemplateController::setBusy(bool busy, const QString& message)
{
    // The flag has to change before the button is validated, because validateDownloadButton()
    // reads it.
    busy_ = busy;
    validateDownloadButton();
    cancelButton_->setVisible(busy);
    progress_->setVisible(busy);
    progress_->setValue(0);
    status_->setText(message);
}

// The category comes from the rows selected now, not from the name, so the name must belong to
// that selection. With "All" chosen and no template row selected there is no category, and the
// call ends without a message or signal.
void DVTemplateController::downloadTemplateNamed(const QString& name, const QString&)
{
    // The parts pop-up offers every object of the template; its choice adds nothing more.
    const QString category = categoryOfRow(catalogue_, sourceView_->selectedRow(), objectView_->selectedRow());
    if (busy_ || category.isEmpty())
        return;
    // Holds the archive until the merge step or a failed download resets it.
    downloadFolder_ = std::make_unique<QTemporaryDir>();
    if (!downloadFolder_->isValid()) {
        status_->setText(QStringLiteral("There is no room for the download."));
        emit requestEnded(false);
        return;
    }
    setBusy(true, QStringLiteral("Downloading “%1”…").arg(name));
    KTTemplateRequest* request =
        KTTemplateRequest::get(archiveAddress(category, name), this, downloadFolder_->filePath(QStringLiteral("template.zip")));
    // Remembers which request is current: cancel() acts on it and downloadEnded() compares against
    // it.
    download_ = request;
    connect(request, &KTTemplateRequest::progress, this,
            [this](double fraction) { progress_->setValue(int(fraction * 1000)); });
    connect(request, &KTTemplateRequest::finished, this, [this, request, name] { downloadEnded(request, name); });
}

// This asks the request to stop and leaves the window as it is; downloadEnded() resets it when the
// request reports its end. During unpacking download_ is null, so the call does nothing.
void DVTemplateController::cancel()
{
    if (download_)
        download_->cancel();
}

void DVTemplateController::downloadEnded(KTTemplateRequest* request, const QString& name)
{
    // Deletion is deferred because this runs inside the request's own signal, and its outcome is
    // still read below.
    request->deleteLater();
    // The end of a request that is no longer the current one must not reset the state of the one
    // that replaced it.
    if (request != download_)
        return;
    download_ = nullptr;
    if (!request->succeeded()) {
        const bool cancelled = request->outcome() == KTTemplateRequest::Outcome::Cancelled;
        setBusy(false, cancelled ? QStringLiteral("The download was cancelled.")
                                 : QStringLiteral("“%1” could not be downloaded. Nothing was added.").arg(name));
        downloadFolder_.reset();
        emit requestEnded(false);
        return;
    }
    // Unpacking is file work that grows with the archive: it runs off the window's thread.
    cancelButton_->hide();
    // The window stays busy here, so Download remains disabled until unpacked() has run.
    status_->setText(QStringLiteral("Unpacking “%1”…").arg(name));
    const QString archive = downloadFolder_->filePath(QStringLiteral("template.zip"));
    // Worked out before the thread starts, so the worker receives a finished path and does not
    // read the shared override.
    const QString folder = templatesFolder();
    QPointer<DVTemplateController> guard(this);
    QThread* thread = QThread::create([guard, archive, folder, name] {
        const Unpacked result = unpackTemplate(archive, folder);
        QObject* c = guard.data();
        if (!c) {
            keepPackage(result, false);
            return;
        }
        QMetaObject::invokeMethod(
            c, [guard, result, name] {
                if (guard)
                    guard->unpacked(name, result.objects, result.error);
                // Has to come after unpacked(), which sets lastAdded_. The guard is tested a
                // second time because a receiver of requestEnded may have closed the window in
                // between.
                keepPackage(result, guard && guard->lastAdded_);
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KTBackgroundThreads::track(thread);  // an unpacking under way finishes before the program ends
    thread->start();
}

void DVTemplateController::unpacked(const QString& name, const QByteArray& objects, const QString& error)
{
    // The archive has been unpacked, so its temporary folder can go whatever the outcome.
    downloadFolder_.reset();
    // Cleared first, so that each failing return below leaves the package to be deleted and not
    // kept.
    lastAdded_ = false;
    // Trimming removes the blank left after the full stop when the reason is empty, as it is when
    // the merge has shown its own message.
    auto fail = [&](const QString& why) {
        setBusy(false, QStringLiteral("“%1” was not added. %2").arg(name, why).trimmed());
        emit requestEnded(false);
    };
    if (!error.isEmpty())
        return fail(error);
    // document_ is a plain pointer that does not notice the document's end, so this guarded one
    // has to be tested before the merge uses it.
    if (!documentObject_)
        return fail(QStringLiteral("Its document is closed."));
    // Decoding gets the same size bound as the reading of the "Objects" file.
    KTKeyedArchive::Limits limits;
    limits.maxBytes = KTTemplateDownloader::kMaxTemplateBytes;
    QString why;
    const std::optional<KTDict> archive = KTKeyedArchive::unarchive(objects, &why, limits);
    if (!archive)
        return fail(QStringLiteral("Its objects are damaged: %1").arg(why));
    // The merge shows its own refusals (a name in use, a forbidden name, a failed table).
    if (!KTTemplateMerge::merge(*archive, document_))
        return fail(QString());
    // Reached with the merge complete, so a refused template does not mark the document as
    // changed.
    document_->setChanged(true);
    KTTemplateMerge::finishMerge(document_);
    lastAdded_ = true;
    setBusy(false, QStringLiteral("The objects of “%1” were added.").arg(name));
    // Sent last, with the busy flag already cleared: a receiver may start the next download or
    // close the window, and no member is touched here afterwards.
    emit requestEnded(true);
}
