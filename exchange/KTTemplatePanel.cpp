/*
 * Runs the templates window: it searches the template service, lists the results beside the
 * templates already downloaded, adds a chosen one to a document and uploads a new one. Its pages
 * share one area and slide sideways, and `page_` says which of them is at rest. The list is
 * rebuilt from two lists of names, and names are turned back into uids when a template is shown,
 * downloaded or reported. An add goes through a downloader that keeps its own target document and
 * reports back when it ends. An upload runs from choosing objects to the form to a single request,
 * and administrator rights are checked both at its start and just before sending.
 */
#include "exchange/KTTemplatePanel.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/NSData_Base64.h"
#include "core/util/DVWindowHelpers.h"
#include "exchange/DVObjectSelectionPanel.h"
#include "exchange/KTTemplateRequest.h"
#include "exchange/KTTemplateService.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/window/DVMenuCommands.h"
#include "toolkit/animation/Effects.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTShownTextDelegate.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/animation/Rasterizing.h"

#include <QAbstractAnimation>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <mutex>

namespace {
// The two headings of the list. reloadList() also recognises the downloaded group by this text
// when it looks up whether the group was open, so heading and comparison must stay the same
// string.
const QString kSearchResults = QStringLiteral("SEARCH RESULTS");
const QString kDownloaded = QStringLiteral("DOWNLOADED");
// Key of the stored setting that makes upOkButton() skip the terms of use.
const QString kNoAgreement = QStringLiteral("Don't show template agreement");

// Null when there is no document controller. Callers have to test the result, since the panel can
// be open with no document to act on.
KTDocumentServices* currentDocument()
{
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    return controller ? KTDocumentServices::of(controller->currentDocument()) : nullptr;
}

// Built from the host of the website address, so the contact shown in the upload messages follows
// that address when it changes.
QString supportAddress() { return QStringLiteral("contact@") + QUrl(DVWebsiteURL()).host(); }
}  // namespace

// Makes the panel on the first call and brings the same one back on later calls, which works
// because closing only hides it. The lock covers the creation alone; what follows are widget calls
// and belongs on the GUI thread. The status line is worked out again on each call, as the
// service's state may differ from the last time.
KTTemplatePanel* KTTemplatePanel::sharedPanel()
{
    static std::mutex lock;
    static KTTemplatePanel* shared = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!shared) {
            shared = new KTTemplatePanel;
            DVCenterWindow(shared, false);
        }
    }
    shared->sayWhyTheListIsEmpty();
    // Its whole frame on the screen, title bar included.
    KTEnvironment::fitWindowOnScreen(shared);
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}

// The order matters: the builders move their pages into `pageArea_`, placePages() needs the pages,
// and refreshDownloadedList() ends in reloadList(), which uses the tree, the card and the buttons
// made by buildBrowser().
KTTemplatePanel::KTTemplatePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("templatePanel"));
    setWindowTitle(QStringLiteral("Templates"));
    resize(560, 420);
    // The pages lie side by side in the page area, placed by hand so that they can slide.
    pageArea_ = new QWidget(this);
    pageArea_->setObjectName(QStringLiteral("pageArea"));
    pageArea_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageArea_);
    buildBrowser();
    buildForm();
    placePages();
    refreshDownloadedList();
}

// Null for the selection page except while an upload has one: uploadButton() enters it and
// placePages() takes it out again.
QWidget* KTTemplatePanel::pageWidget(Page page) const { return pages_[page]; }

// Position 0 is the visible place, and each step moves one width sideways. In an area 560 wide,
// position 1 starts at x = 560 and position -1 at x = -560, both outside the visible part.
QRect KTTemplatePanel::frameForPosition(int n) const { return pageArea_->rect().translated(n * pageArea_->width(), 0); }

// The pages are in no layout, so a resize of the area has to place them again. During a slide it
// is left alone, because placing the pages would cut across the animation; the placePages() at the
// slide's end uses the size the area has by then. The event is passed on in either case.
bool KTTemplatePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pageArea_ && event->type() == QEvent::Resize
        && !(pageAnimation_ && pageAnimation_->state() == QAbstractAnimation::Running))
        placePages();
    return QWidget::eventFilter(watched, event);
}

// Puts the panel into its resting state: every existing page fills the area and only `page_` is
// visible. It can be called at any time outside a slide, and showPage() relies on it to tidy up
// after one.
void KTTemplatePanel::placePages()
{
    for (int p = Browser; p <= Form; ++p) {
        QWidget* page = pages_[p];
        if (!page)
            continue;
        page->setGeometry(frameForPosition(0));
        page->setVisible(p == page_);
    }
    // Back on the browser the upload is over: its choice of objects goes (the next upload makes
    // a new one).
    if (page_ == Browser && selection_) {
        // Deleted later, not at once: with animations off this runs inside the selectionCancelled
        // signal of this very widget, which must outlive its own signal. The entry in `pages_` is
        // cleared with it, so that no loop over the pages meets a dying widget.
        selection_->deleteLater();
        selection_ = nullptr;
        pages_[Selection] = nullptr;
    }
}

void KTTemplatePanel::showPage(Page to)
{
    // A slide still playing ends first, in its end state.
    if (pageAnimation_ && pageAnimation_->state() == QAbstractAnimation::Running)
        pageAnimation_->stop();
    // Changed only after the stop above. Stopping calls the handler at the end of this method
    // directly, and its placePages() must still find the old page in `page_`; otherwise it would
    // jump to the new page before the slide begins.
    const Page from = page_;
    page_ = to;
    // Asking for the page already shown plays nothing, but still settles the pages and their
    // visibility.
    if (from == to) {
        placePages();
        return;
    }
    // Every page between the two slides across: page p lies (p - shown) widths to the right.
    const int low = std::min<int>(from, to);
    // Going from page 2 to page 0, the pages 0, 1 and 2 start at positions -2, -1 and 0 and end at
    // 0, 1 and 2, so everything moves to the right and page 1 passes through. A page that does not
    // exist at the moment is skipped and leaves a gap.
    const int high = std::max<int>(from, to);
    for (int p = low; p <= high; ++p)
        if (QWidget* page = pages_[p]) {
            page->setGeometry(frameForPosition(p - from));
            page->show();
        }
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(pageSeconds);
    for (int p = low; p <= high; ++p)
        if (QWidget* page = pages_[p])
            RNViewAnimation::blockAnimator(page)->setGeometry(frameForPosition(p - to));
    RNBlockAnimator::endBlock();
    // With "Animations" off the pages are in place already, and nothing of this slide runs.
    pageAnimation_ = RNAnimator::animationsEnabled() && RNBlockAnimator::isAnimating()
                         ? RNBlockAnimator::currentAnimation()
                         : nullptr;
    // Without an animation no state change will ever arrive, so the hiding of the other pages has
    // to happen here.
    if (!pageAnimation_) {
        placePages();
        return;
    }
    // The pages that slid out are hidden once the slide has played.
    QPointer<QAbstractAnimation> slide = pageAnimation_;
    // Listens to stateChanged, not finished(), because a slide cut short by stop() does not emit
    // finished(). The comparison with `pageAnimation_` keeps an older slide from placing the pages
    // while a newer one is playing.
    connect(slide, &QAbstractAnimation::stateChanged, this, [this, slide](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped && slide == pageAnimation_)
            placePages();
    });
}

// Builds the first page from top to bottom: search field, list beside the card, status line,
// buttons. The page is only entered in `pages_` here; placePages() gives it its size and shows it.
void KTTemplatePanel::buildBrowser()
{
    auto* browser = new QWidget(this);
    auto* layout = new QVBoxLayout(browser);
    search_ = new QLineEdit(browser);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(QStringLiteral("Search Templates"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::returnPressed, this, [this] { searchField(search_->text()); });
    // Typing alone sends nothing; a search waits for Return. Only emptying the field acts at once,
    // so that the clear button also takes the old results away from the panel's search. This fires
    // for text set by the program too, as in uploadFinished().
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            searchField(text);
    });
    layout->addWidget(search_);

    auto* split = new QSplitter(browser);
    split->setObjectName(QStringLiteral("mainSplit"));
    source_ = new QTreeView(split);
    source_->setObjectName(QStringLiteral("source"));
    source_->setHeaderHidden(true);
    source_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new QStandardItemModel(this);
    source_->setModel(model_);
    // A template's name from the service may be millions of characters long: a row draws and
    // is measured by what its room shows.
    source_->setItemDelegate(new KTShownTextDelegate(source_));
    // Connected after setModel(), because the view gets a new selection model with each model it
    // is given and a connection to the earlier one would never fire.
    connect(source_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    // Only rows below a heading have a parent, so a double click on a heading does not start a
    // download.
    connect(source_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.parent().isValid())
            downloadAndInsertTemplateWithUID();
    });

    card_ = new QWidget(split);
    card_->setObjectName(QStringLiteral("card"));
    card_->setAutoFillBackground(true);
    card_->setStyleSheet(QStringLiteral("#card { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                        "stop:0 rgb(181, 207, 242), stop:1 rgb(165, 187, 234)); }"));
    auto* cardLayout = new QVBoxLayout(card_);
    curName_ = new QLabel(card_);
    curName_->setObjectName(QStringLiteral("curName"));
    curName_->setTextFormat(Qt::PlainText);  // a template's name is outside text, never markup
    QFont big = curName_->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    curName_->setFont(big);
    curName_->setStyleSheet(QStringLiteral("color: rgb(40, 92, 205);"));
    curCur_ = new QTextBrowser(card_);
    curCur_->setObjectName(QStringLiteral("curCur"));
    curCur_->setStyleSheet(QStringLiteral("background: transparent; color: rgb(40, 92, 205); border: none;"));
    // A click on a link in the card leads nowhere: the browser neither navigates nor opens
    // anything by itself.
    curCur_->setOpenLinks(false);
    cardLayout->addWidget(curName_);
    cardLayout->addWidget(curCur_, 1);
    card_->hide();
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* bar = new QHBoxLayout;
    actionButton_ = new QToolButton(browser);
    actionButton_->setObjectName(QStringLiteral("actionButton"));
    actionButton_->setText(QStringLiteral("Actions"));
    actionButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(actionButton_);
    downloadItem_ = menu->addAction(QStringLiteral("Download Only"), this, [this] { downloadToLocalMenuItem(); });
    installItem_ = menu->addAction(QStringLiteral("Install"), this, [this] { downloadAndInsertTemplateWithUID(); });
    reportItem_ = menu->addAction(QStringLiteral("Report as Spam\u2026"), this, [this] { report(); });
    // The text and state of the install item depend on which document is current, so they are
    // worked out each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { validateInstallItem(); });
    actionButton_->setMenu(menu);
    uploadButton_ = new QPushButton(QStringLiteral("Upload\u2026"), browser);
    uploadButton_->setObjectName(QStringLiteral("uploadButton"));
    connect(uploadButton_, &QPushButton::clicked, this, [this] { uploadButton(); });
    progressInd_ = new QProgressBar(browser);
    progressInd_->setObjectName(QStringLiteral("progressInd"));
    // A range of 0 to 0 makes the bar a busy indicator: it shows that something is running, not
    // how far it has come.
    progressInd_->setRange(0, 0);
    progressInd_->setMaximumWidth(120);
    progressInd_->hide();
    cancelDownloadButton_ = new QPushButton(QStringLiteral("Cancel"), browser);
    cancelDownloadButton_->setObjectName(QStringLiteral("cancelDownloadButton"));
    cancelDownloadButton_->hide();
    connect(cancelDownloadButton_, &QPushButton::clicked, this, [this] {
        if (downloader_)
            downloader_->sheetCancelButton();
    });
    addToDocButton_ = new QPushButton(QStringLiteral("Add to Document"), browser);
    addToDocButton_->setObjectName(QStringLiteral("addToDocButton"));
    // This button, the menu item and the double click all pass no uid, which makes the method take
    // the selected row.
    connect(addToDocButton_, &QPushButton::clicked, this, [this] { downloadAndInsertTemplateWithUID(); });
    bar->addWidget(actionButton_);
    bar->addWidget(uploadButton_);
    // The status has a line of its own above the buttons, wrapped: beside them a sentence would
    // be cut at the panel's edge.
    status_ = new QLabel(browser);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    bar->addStretch();
    bar->addWidget(progressInd_);
    bar->addWidget(cancelDownloadButton_);
    bar->addWidget(addToDocButton_);
    layout->addWidget(status_);
    layout->addLayout(bar);
    browser->setObjectName(QStringLiteral("browserPage"));
    browser->setParent(pageArea_);
    pages_[Browser] = browser;
}

// Builds the last page of an upload. Its fields are read only in upload(), and selectionOk()
// empties them, apart from the e-mail address, each time the page is reached.
void KTTemplatePanel::buildForm()
{
    form_ = new QWidget(this);
    auto* layout = new QVBoxLayout(form_);
    auto* fields = new QFormLayout;
    upNameField_ = new QLineEdit(form_);
    upDesc_ = new KTBoundedPlainTextEdit(form_);
    upToken_ = new QLineEdit(form_);
    upToken_->setPlaceholderText(QStringLiteral("keywords, separated by commas"));
    upSubEmail_ = new QLineEdit(form_);
    upSubName_ = new QLineEdit(form_);
    // This field takes the password, which upload() hands to the request right after the e-mail
    // address, so its characters are masked.
    upSubName_->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("Name:"), upNameField_);
    fields->addRow(QStringLiteral("Description:"), upDesc_);
    fields->addRow(QStringLiteral("Keywords:"), upToken_);
    fields->addRow(QStringLiteral("E-mail:"), upSubEmail_);
    fields->addRow(QStringLiteral("Password:"), upSubName_);
    layout->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("?"), form_);
    help->setObjectName(QStringLiteral("upHelpButton"));
    help->setToolTip(QStringLiteral("Help on uploading templates"));
    connect(help, &QPushButton::clicked, this, [this] { upHelpButton(); });
    buttons->addWidget(help);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), form_);
    upOkButton_ = new QPushButton(QStringLiteral("Upload"), form_);
    upOkButton_->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, [this] { upCancelButton(); });
    connect(upOkButton_, &QPushButton::clicked, this, [this] { upOkButton(); });
    buttons->addWidget(cancel);
    buttons->addWidget(upOkButton_);
    layout->addLayout(buttons);
    form_->setObjectName(QStringLiteral("formPage"));
    form_->setParent(pageArea_);
    pages_[Form] = form_;
}

// Chooses between adding to the current document and making a new one. The flag is read when an
// add starts, so a switch here does not redirect a download already under way.
void KTTemplatePanel::setAddsToNewDocument(bool addsToNew)
{
    addsToNew_ = addsToNew;
    setWindowTitle(addsToNew ? QStringLiteral("New from Template") : QStringLiteral("Templates"));
    addToDocButton_->setText(addsToNew ? QStringLiteral("New Document") : QStringLiteral("Add to Document"));
}

void KTTemplatePanel::sayWhyTheListIsEmpty()
{
    // An empty list says why: nothing searched for yet, or a service that cannot be reached.
    static const QStringList said{emptyListText(false), emptyListText(true)};
    // The first branch needs both an empty list and an empty search field; a search without
    // results keeps whatever searchField() wrote. The second branch clears only the two sentences
    // this method writes itself, so a message such as a failed search is not wiped out when the
    // list is reloaded.
    if (model_->rowCount() == 0 && search_ && search_->text().isEmpty())
        status_->setText(emptyListText(serviceOutOfReach()));
    else if (said.contains(status_->text()))
        status_->clear();
}

QString KTTemplatePanel::tooLargeAnswerText()
{
    return QStringLiteral("The template service answered with more than Kelto reads: no templates are shown.");
}

QString KTTemplatePanel::emptyListText(bool outOfReach)
{
    return outOfReach ? QStringLiteral("The template service could not be reached: no templates can be found.")
                      : QStringLiteral("Type a word in the search field to find templates.");
}

// Tells from the availability flag and the configured address whether searching makes sense. One
// sign is enough: the service is marked unavailable, the address has no host, or the host ends in
// the reserved name checked below.
bool KTTemplatePanel::serviceOutOfReach()
{
    // The program's own address for a service that is not set up names a host that never exists.
    const QString host = QUrl(KTTemplateService::baseAddress()).host();
    return !KTTemplateInfo::serviceAvailable() || host.isEmpty() || host.endsWith(QLatin1String(".invalid"));
}

void KTTemplatePanel::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the panel, as the title bar's close does (it is hidden, not gone).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KTTemplatePanel::closeEvent(QCloseEvent* event)
{
    hide();  // the panel lives on: closing only hides it
    // An ignored close event makes Qt leave the window as it is, which is why hide() is called
    // explicitly. The panel keeps its list, its downloader and a running upload this way.
    event->ignore();
}

// ---- the list ---------------------------------------------------------------------------------

void KTTemplatePanel::reloadList()
{
    // Remembered by name, because clearing the model destroys the items and with them every index.
    const QString selected = selectedName();
    // Stays true when the group was not listed before, so its first appearance is open.
    bool downloadedExpanded = true;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->item(i)->text() == kDownloaded)
            downloadedExpanded = source_->isExpanded(model_->index(i, 0));
    // The reset empties the selection without emitting selectionChanged, so this method calls
    // selectionChanged() itself further down; otherwise the card would go on showing a template
    // that is no longer selected.
    model_->clear();
    const struct {
        QString title;
        QStringList names;
    } groups[] = {{kSearchResults, searchResults_}, {kDownloaded, downloaded_}};
    // An empty group gets no heading. sayWhyTheListIsEmpty() depends on this: no rows at all means
    // there is nothing to show.
    for (const auto& group : groups) {
        if (group.names.isEmpty())
            continue;
        auto* heading = new QStandardItem(group.title);
        // Enabled but not selectable, so a heading can be opened and closed but never counts as a
        // chosen template.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        for (const QString& name : group.names) {
            auto* item = new QStandardItem(name);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            heading->appendRow(item);
        }
        model_->appendRow(heading);
        // Only possible once the heading is in the model, since before that it has no valid index.
        // Search results are opened on every reload, while the downloaded group stays as the user
        // left it.
        source_->setExpanded(heading->index(), group.title != kDownloaded || downloadedExpanded);
    }
    if (!selected.isEmpty())
        selectName(selected);
    selectionChanged();
    sayWhyTheListIsEmpty();
    emit listReloaded();
}

// The list as plain text in display order, with two spaces in front of each template: a heading
// "DOWNLOADED" with one template "Invoices" gives "DOWNLOADED" and "  Invoices".
QStringList KTTemplatePanel::rows() const
{
    QStringList rows;
    for (int i = 0; i < model_->rowCount(); ++i) {
        QStandardItem* group = model_->item(i);
        rows << group->text();
        for (int j = 0; j < group->rowCount(); ++j)
            rows << QStringLiteral("  ") + group->child(j)->text();
    }
    return rows;
}

// Selects the first row with this name. A template that is both found and downloaded is therefore
// selected under the search results, which come first. When no row matches, the selection is left
// alone and the result is false.
bool KTTemplatePanel::selectName(const QString& name)
{
    for (int i = 0; i < model_->rowCount(); ++i) {
        QStandardItem* group = model_->item(i);
        for (int j = 0; j < group->rowCount(); ++j)
            if (group->child(j)->text() == name) {
                source_->selectionModel()->select(group->child(j)->index(), QItemSelectionModel::ClearAndSelect);
                return true;
            }
    }
    return false;
}

// Empty when nothing or only a heading is selected; the other methods take an empty name to mean
// that there is no template to act on.
QString KTTemplatePanel::selectedName() const
{
    const QModelIndexList selected = source_->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !selected.first().parent().isValid())
        return QString();
    return selected.first().data().toString();
}

// Shows the card in two steps: at once with what is already known about the template, then again
// when the completed record arrives. Without a selected template the card is hidden and the add
// button disabled.
void KTTemplatePanel::selectionChanged()
{
    const QString name = selectedName();
    card_->setVisible(!name.isEmpty());
    addToDocButton_->setEnabled(!name.isEmpty());
    if (name.isEmpty())
        return;
    const QString uid = KTTemplateInfo::sharedManager()->uidForName(name);
    const auto show = [this, name](const KTDict& record) {
        // The completed record may arrive after the user has moved on, and must not overwrite the
        // card of another template.
        if (selectedName() != name)
            return;
        // Shown as far as their room shows them (the service's texts may be megabytes long).
        curName_->setText(KTShownText::cut(record.isNull() ? name : record.string(QStringLiteral("Name")), KTShownText::kWidest));
        // The description is set as plain text, so markup in it appears as typed. Up to the
        // preview limit it is shown whole, beyond that as a shortened preview.
        const QString description = record.string(QStringLiteral("Description"));
        curCur_->setPlainText(description.size() <= KTShownText::kPreview ? description : KTShownText::editorPreview(description));
    };
    show(KTTemplateInfo::sharedManager()->infoForUid(uid));
    KTTemplateInfo::sharedManager()->completeInfoForUid(uid, this, show);
}

// Starts a search and drops the one before it. The earlier request is disconnected first, so that
// a slow answer to an old word cannot replace the results for a newer one.
void KTTemplatePanel::searchField(const QString& text)
{
    if (searchRequest_) {
        searchRequest_->disconnect();
        searchRequest_->deleteLater();
    }
    status_->clear();
    searchRequest_ = KTTemplateInfo::sharedManager()->search(
        text, this, [this](const KTTemplateInfo::Found& found, bool reached, const QString& failure) {
            // The status is written before reloadList(), because that ends in
            // sayWhyTheListIsEmpty(), which may replace it when the search field is empty. A
            // failed search also passes through here, so the list then shows whatever names came
            // with it.
            searchResults_ = found.values();
            // An answer past the bound is told as such: the service was reached.
            status_->setText(reached ? QString()
                             : failure == KTTemplateRequest::tooLargeText()
                                 ? tooLargeAnswerText()
                                 : QStringLiteral("The template service could not be reached."));
            reloadList();
        });
}

void KTTemplatePanel::refreshDownloadedList()
{
    const QString key = QStringLiteral("Downloaded Templates");
    // Makes sure the setting exists, as an empty list, before the downloaded templates are read.
    if (!KTSettings::standard().hasStoredValue(key))
        KTSettings::standard().setValue(key, QVariantList());
    // Rebuilds the names shown from the stored templates and brings `records_` up to date. A
    // record whose template is gone stays in `records_`; only `downloaded_` decides what the list
    // shows.
    downloaded_.clear();
    for (const KTDict& record : KTTemplateInfo::sharedManager()->downloadedTemplates().dicts()) {
        const QString name = record.string(QStringLiteral("Name"));
        KTDict known;
        for (const KTDict& mine : records_.dicts())
            if (mine.string(QStringLiteral("Name")) == name)
                known = mine;
        if (known.isNull()) {
            // A deep copy, so that later changes to the manager's record do not reach the panel's
            // own.
            records_.append(record.deepCopy());
        } else {
            // The dictionary shares its contents with the entry in `records_`, so emptying and
            // refilling it updates that entry in place. Clearing first removes keys the new record
            // no longer has.
            known.clear();
            known.addEntries(record.deepCopy());
        }
        downloaded_ << name;
    }
    reloadList();
}

// ---- adding, downloading, reporting ------------------------------------------------------------

void KTTemplatePanel::downloadAndInsertTemplateWithUID(const QString& requested)
{
    // A uid given by the caller wins; without one the selected row's name is looked up. If neither
    // gives a uid, nothing happens.
    QString uid = requested;
    if (uid.isEmpty())
        uid = KTTemplateInfo::sharedManager()->uidForName(selectedName());
    if (uid.isEmpty())
        return;
    if (downloader_)
        letGo(downloader_);
    // Each add gets a downloader of its own, because the target document belongs to the
    // downloader: an earlier download still running must finish into the document it was started
    // for. Without a target document the template goes into a new one.
    downloader_ = new KTTemplateDownloader(this);
    downloader_->setDelegate(this);
    downloader_->setDocument(addsToNew_ ? nullptr : currentDocument());
    addToDocButton_->hide();
    progressInd_->show();
    KTDocumentServices* target = downloader_->document();
    QPointer<QWidget> window = target ? target->mainWindow() : nullptr;
    downloader_->downloadAndInsertTemplateWithUID(uid);
    // Has to follow the start of the download, since offerCancel() looks for the running request
    // and does nothing without one.
    offerCancel(true);
    flyCard(window);
    // Once the card has flown (at once without a flight) the add control is back; a download
    // still under way goes on into its document, with the panel's Cancel beside the control.
    progressInd_->hide();
    addToDocButton_->show();
}

void KTTemplatePanel::letGo(KTTemplateDownloader* downloader)
{
    // A download still under way finishes into its document; its downloader goes afterwards.
    KTTemplateRequest* running = downloader->currentDownload();
    // The queued connection puts the deletion behind the handlers that run directly on finished().
    // Until then the downloader still reports to the panel, and downloadOrInsertDidEnd() tells it
    // apart from the current one.
    if (running && running->outcome() == KTTemplateRequest::Outcome::Running)
        connect(running, &KTTemplateRequest::finished, downloader, &QObject::deleteLater, Qt::QueuedConnection);
    else
        downloader->deleteLater();
}

QRectF KTTemplatePanel::flightTarget(QWidget* documentWindow)
{
    // The middle of the window's title bar, where a document's icon would stand (the title bar of
    // this desktop shows none); the top edge of a window without one.
    const QRect frame = documentWindow->frameGeometry();
    const QRect client = documentWindow->geometry();
    // With a frame from y = 100 and contents from y = 130 the target lies at 115, the middle of
    // the title bar. For a frame 800 wide starting at x = 200 the middle is x = 600, and the
    // result is a square of one unit around that point.
    const double y = client.top() > frame.top() ? (frame.top() + client.top()) / 2.0 : frame.top();
    const QPointF middle(frame.left() + frame.width() / 2.0, y);
    return RNGeometry::macScreenRect(QRectF(middle - QPointF(0.5, 0.5), QSizeF(1, 1)));
}

void KTTemplatePanel::flyCard(QWidget* documentWindow)
{
    // The flight is an animation: none with "Animations" off, nor without a window to fly to
    // (a template going into a new document) or a card to show.
    if (!RNAnimator::animationsEnabled() || !documentWindow || !documentWindow->isVisible() || !card_->isVisible())
        return;
    // A picture of the card, over the card, lifted into a window of its own above every other.
    QLabel* picture = Effects::imageViewValue(Rasterizing::alphaImage(card_));
    // Placed exactly over the card before it is lifted out, so the flight starts where the user
    // sees the card. The card itself stays where it is.
    picture->setParent(card_->parentWidget());
    picture->setGeometry(card_->geometry());
    picture->show();
    picture->raise();
    // Held weakly, because closing the window also deletes it and the animation may do that before
    // this method ends.
    QPointer<QWidget> flight = RNViewAnimation::promoteToWindowAndRedisplay(picture, true, false);
    if (!flight)
        return;
    flight->setObjectName(QStringLiteral("templateCardFlight"));
    flight->setAttribute(Qt::WA_DeleteOnClose);
    flight->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    flight->setAttribute(Qt::WA_ShowWithoutActivating);
    // Needed although the window may have been visible already: changing a window flag hides a
    // widget. It is shown without activation, so the keyboard focus stays where it was.
    flight->show();
    flight->raise();
    // Into a point: the genie closes the window at its end and leaves nothing on the title bar.
    RNViewAnimation::singleAnimator(flight)->genieToRect(flightTarget(documentWindow), flightSeconds);
    // Covers a flight that is still there after the call; closing it also deletes it, so no
    // picture stays on the screen.
    if (flight)
        flight->close();
}

// Shows Cancel and the busy bar for the download in progress. A request that has already ended
// gets neither, as no finished() would follow to hide them again.
void KTTemplatePanel::offerCancel(bool inserting)
{
    KTTemplateRequest* request = downloader_ ? downloader_->currentDownload() : nullptr;
    if (!request || request->outcome() != KTTemplateRequest::Outcome::Running)
        return;
    cancelDownloadButton_->show();
    progressInd_->show();
    QPointer<KTTemplateRequest> ended = request;
    connect(request, &KTTemplateRequest::finished, this, [this, inserting, ended] {
        // The end of a download the panel no longer follows (a later add replaced it) leaves
        // the controls to the later one.
        if (downloader_ && downloader_->currentDownload() && downloader_->currentDownload() != ended)
            return;
        cancelDownloadButton_->hide();
        // For an add the bar is not touched here; downloadOrInsertDidEnd() hides it when the whole
        // add is over.
        if (!inserting)
            progressInd_->hide();
    });
}

// Called by the downloader as its delegate. Only the current downloader may change the controls,
// but a replaced one still gets its document told. The document is taken from the downloader, as
// the user may have switched to another window during the download.
void KTTemplatePanel::downloadOrInsertDidEnd(KTTemplateDownloader* downloader, const QString&)
{
    if (downloader == downloader_) {
        progressInd_->hide();
        cancelDownloadButton_->hide();
        addToDocButton_->show();
    }
    KTDocumentServices* document = downloader ? downloader->document() : nullptr;
    if (!document)
        return;
    document->templateHasLoaded();
    if (document->sourceList())
        document->sourceList()->expandAll();
}

void KTTemplatePanel::downloadToLocalMenuItem()
{
    const QString name = selectedName();
    QString uid;
    // The panel's own records are searched first, by name; they cover the downloaded templates
    // without asking the manager.
    for (const KTDict& record : records_.dicts())
        if (record.string(QStringLiteral("Name")) == name) {
            uid = record.string(QStringLiteral("Uid"));
            break;
        }
    // A search result is downloaded as well, through a downloader of its own when the panel has
    // none yet.
    if (uid.isEmpty())
        uid = KTTemplateInfo::sharedManager()->uidForName(name);
    if (uid.isEmpty())
        return;
    if (!downloader_) {
        downloader_ = new KTTemplateDownloader(this);
        downloader_->setDelegate(this);
        downloader_->setDocument(currentDocument());
    }
    downloader_->downloadTemplateWithUID(uid, false);
    offerCancel(false);
}

void KTTemplatePanel::validateInstallItem()
{
    // Opened by File ▸ New from Template…, the panel installs into a new document.
    if (addsToNew_) {
        installItem_->setText(QStringLiteral("Install in New Document"));
        installItem_->setEnabled(true);
        return;
    }
    KTDocumentServices* document = currentDocument();
    QWidget* window = document ? document->mainWindow() : nullptr;
    // The document's name as its window shows it, without the title's change-mark placeholder.
    KTDocumentBase* base = document ? document->documentBase() : nullptr;
    // The document's own name comes first, then the window title without its marker: a title
    // "Orders[*]" gives "Install in Orders". Without a window the item keeps its plain text and is
    // disabled.
    const QString title = base ? base->displayName() : window ? window->windowTitle().remove(QStringLiteral("[*]")) : QString();
    installItem_->setText(window ? QStringLiteral("Install in %1").arg(title) : QStringLiteral("Install"));
    installItem_->setEnabled(window != nullptr);
}

void KTTemplatePanel::report()
{
    const QString uid = KTTemplateInfo::sharedManager()->uidForName(selectedName());
    if (uid.isEmpty())
        return;
    const QString answer = KTModalAlert::runModal(
        QStringLiteral("Are you sure you want to report this template to a moderator?"),
        QStringLiteral("Are you sure you want to report this template to a moderator?"),
        QStringLiteral("If you think a template is spam, reporting it will flag it for review by a moderator. We "
                       "remind users that we are not responsible for the content of templates."),
        {QStringLiteral("Report"), QStringLiteral("Cancel")}, this);
    // The alert returns the text of the chosen button, so the comparison must match the label
    // above exactly. Any other answer sends nothing.
    if (answer != QLatin1String("Report"))
        return;
    KTTemplateRequest* request = KTTemplateService::reportSpam(uid, this);
    // The request deletes itself when it ends; its result is not looked at, and the user is told
    // neither success nor failure.
    connect(request, &KTTemplateRequest::finished, request, &QObject::deleteLater);
}

// ---- uploading ----------------------------------------------------------------------------------

void KTTemplatePanel::uploadButton(KTDocumentServices* document)
{
    // An upload sends the designs of the document's objects away, as Save As Template does:
    // an administrator's right.
    KTDocumentServices* source = document ? document : currentDocument();
    if (!source || !KTDocumentRights::check(source, KTDocumentRights::Right::Administer))
        return;
    // Fixed for the whole upload, so that switching to another document on the way does not change
    // whose objects and rights are meant.
    uploadDocument_ = source;
    // A selection page can still be there when an upload is started again before the panel has
    // returned to the browser.
    if (selection_)
        selection_->deleteLater();
    selection_ = new DVObjectSelectionPanel(source, this);
    connect(selection_, &DVObjectSelectionPanel::selectionAccepted, this, &KTTemplatePanel::selectionOk);
    connect(selection_, &DVObjectSelectionPanel::selectionCancelled, this, &KTTemplatePanel::selectionCancel);
    selection_->setParent(pageArea_);
    selection_->hide();
    // Entered before showPage(), which skips pages that are missing from the array.
    pages_[Selection] = selection_;
    showPage(Selection);
}

// Moves on to the form only when something was chosen. The count covers these five kinds; anything
// else in the dictionary does not make a template on its own.
void KTTemplatePanel::selectionOk(const KTDict& objects)
{
    int count = 0;
    for (const char* kind : {"Tables", "Queries", "Forms", "Reports", "Scripts"})
        count += objects.list(QLatin1String(kind)).count();
    if (count == 0) {
        KTModalAlert::runModal(QStringLiteral("Please select one or more items"),
                               QStringLiteral("Please select one or more items"),
                               QStringLiteral("Templates must contain at least one item. Please select more items and "
                                              "try again."),
                               {QStringLiteral("OK")}, this);
        return;
    }
    // Kept until upload() archives it; the form page itself never touches the chosen objects.
    selectionObjects_ = objects;
    for (QLineEdit* field : {upNameField_, upToken_, upSubName_})
        field->clear();
    upDesc_->clear();
    showPage(Form);
}

// Returning to the browser is what ends the choosing: placePages() removes the selection page once
// the browser is at rest. Neither cancel method touches a request that has already been sent, so
// its answer still arrives in uploadFinished().
void KTTemplatePanel::selectionCancel() { showPage(Browser); }
void KTTemplatePanel::upCancelButton() { showPage(Browser); }

QString KTTemplatePanel::uploadHelpAddress()
{
    return KTTemplateService::baseAddress() + QStringLiteral("/kelto/Documentation/index.php5?UploadingTemplates");
}

void KTTemplatePanel::upHelpButton() { DVMenuCommands::openBrowserWindow(uploadHelpAddress()); }

void KTTemplatePanel::upOkButton()
{
    if (uploadRequest_)
        return;  // one upload at a time
    // Asks for agreement before each upload until the user chooses not to be asked again. Agreeing
    // once lets only this upload through, and any answer other than the two agreements sends
    // nothing.
    if (!KTSettings::standard().boolValue(kNoAgreement)) {
        const QString agree = QStringLiteral("I agree, Upload");
        const QString always = QStringLiteral("Agree and Don't Ask Again");
        const QString answer = KTModalAlert::runModal(
            QStringLiteral("Terms of Use"), QStringLiteral("Terms of Use"),
            QStringLiteral("You are responsible for the contents of any templates you upload. Quarnel reserves the "
                           "right to remove templates without reason or justification. Please don't spam the template "
                           "system. Offending users may be blocked."),
            {agree, always, QStringLiteral("Cancel")}, this);
        if (answer == always)
            KTSettings::standard().setValue(kNoAgreement, true);
        else if (answer != agree)
            return;
    }
    upload();
}

void KTTemplatePanel::upload()
{
    // Without an accepted choice of objects there is nothing to archive.
    if (selectionObjects_.isNull())
        return;
    // The login may have changed while the form was filled in.
    if (!uploadDocument_ || !KTDocumentRights::check(uploadDocument_, KTDocumentRights::Right::Administer))
        return;
    QStringList keywords;
    // Empty and blank parts are dropped and the rest trimmed: "invoice, , tax ," gives "invoice"
    // and "tax".
    for (const QString& word : upToken_->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!word.trimmed().isEmpty())
            keywords << word.trimmed();
    // Copied now, because the search after a successful upload must use the name that was sent,
    // even if the field is edited in the meantime.
    const QString name = upNameField_->text();
    // The objects are archived and then written as Base64, which is pure ASCII, so the conversion
    // to Latin-1 loses nothing.
    const QByteArray archive =
        NSData_Base64::base64Val(FDControlArchiver::archiveControl(QVariant::fromValue(selectionObjects_))).toLatin1();
    const QByteArray body = KTTemplateService::uploadBody(name, upDesc_->toPlainText(), keywords, upSubEmail_->text(),
                                                          upSubName_->text(), archive);
    uploadRequest_ = KTTemplateService::upload(body, this);
    if (!uploadRequest_) {
        KTEnvironment::beep();
        KTModalAlert::runModal(QStringLiteral("Could not connect to the server."),
                               QStringLiteral("Could not connect to the server."),
                               QStringLiteral("Kelto sends your e-mail address and password only over a secure "
                                              "connection, and the template service's address is not one."),
                               {QStringLiteral("OK")}, this);
        // Emitted on this path as well, so that whoever waits for the end of an upload is not left
        // waiting when no request was made. The returns further up come before any attempt and
        // emit nothing.
        emit uploadEnded();
        return;
    }
    upOkButton_->setEnabled(false);
    // A local copy for the handler, because the member is cleared before the answer has been read.
    KTTemplateRequest* request = uploadRequest_;
    connect(request, &KTTemplateRequest::finished, this, [this, request, name] {
        request->deleteLater();
        // The member and the button are reset before the result is shown: uploadFinished() may
        // open an alert that holds things up until it is answered, and the user must be able to
        // upload again afterwards.
        uploadRequest_ = nullptr;
        upOkButton_->setEnabled(true);
        // A failed request is passed on as an empty reply, so that uploadReply() sorts every
        // outcome in one place.
        uploadFinished(request->succeeded() ? request->body() : QByteArray(), name);
        emit uploadEnded();
    });
}

// On success the panel goes back to the browser and searches for the new template. Every other
// outcome ends in an alert and leaves the form open with its entries, so the user can correct them
// and send again.
void KTTemplatePanel::uploadFinished(const QByteArray& reply, const QString& name)
{
    QString title;
    QString message;
    switch (KTTemplateService::uploadReply(reply)) {
    case KTTemplateService::UploadReply::Stored:
        upCancelButton();
        search_->setText(name);
        // Called explicitly, since setting a text in the search field starts a search only when
        // the text is empty.
        searchField(name);
        return;
    case KTTemplateService::UploadReply::Unreachable:
        title = QStringLiteral("Could not connect to the server.");
        message = QStringLiteral("Please check your internet connection and try again later.");
        break;
    case KTTemplateService::UploadReply::NoData:
        title = QStringLiteral("The server did not recieve any data.");
        message = QStringLiteral("Please ensure you are connected to the internet and Kelto is up to date and try "
                                 "again. If the error persists and you are sure you are connected to the internet, "
                                 "please inform us at %1.")
                      .arg(supportAddress());
        break;
    case KTTemplateService::UploadReply::TooLarge:
        title = QStringLiteral("The template is too large.");
        message = QStringLiteral("Templates have a maximum size of 10MB. Please delete any superfluous items and try "
                                 "again.");
        break;
    case KTTemplateService::UploadReply::BadLogin:
        title = QStringLiteral("Invalid Email Address or Password.");
        message = QStringLiteral("The email address or password you entered was incorrect. Please check it and try "
                                 "again.");
        break;
    case KTTemplateService::UploadReply::NameInUse:
        title = QStringLiteral("Name already in use.");
        message = QStringLiteral("The template name you entered is already in use by another template. Please change "
                                 "it and try again.");
        break;
    case KTTemplateService::UploadReply::OtherError:
        title = QStringLiteral("An unknown error occurred.");
        message = QStringLiteral("An unknown error occurred. Please try again later and contact quarnel at %1 if it "
                                 "persists.")
                      .arg(supportAddress());
        break;
    }
    KTEnvironment::beep();
    KTModalAlert::runModal(title, title, message, {QStringLiteral("OK")}, this);
}
