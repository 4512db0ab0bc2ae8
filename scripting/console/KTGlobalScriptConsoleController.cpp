/*
 * Keeps the live run log, draws it in the console window and moves it to and from disk. A new
 * session or line is appended to the log and drawn directly, while a change of filter, search text
 * or selected document goes through reloadData(), which filters a copy of the log and redraws the
 * page and the document list from the result. Widgets and the live log are handled on the main
 * thread; worker threads get a set of their own, and a loaded log comes back through the event
 * loop. Futures of loads and saves are held in a list, which is waited on before the last save and
 * before destruction.
 */
#include "scripting/console/KTGlobalScriptConsoleController.h"

#include "platform/KTBackgroundThreads.h"
#include "platform/KTEnvironment.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTConsoleSession.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>

namespace {
// The least width of the document list; as the splitter's children cannot collapse, dragging the
// divider stops here.
constexpr int kDividerMinimum = 137;

// The title does double duty: it is the button's text before translation and the object name by
// which currentRequest() finds the button again.
struct DateItem {
    const char* title;
    double limit;  // seconds; 0 for no limit
};
// The limits are plain spans counted back from now, not calendar units: "Today" is the last 24
// hours, "This Week" 7 * 86400 s, "This Month" 30 days and "This Year" 365 days.
constexpr DateItem kDateItems[] = {{"Any Date", 0},          {"Today", 86400.0},       {"48 Hours", 172800.0},
                                   {"This Week", 604800.0},  {"This Month", 2592000.0}, {"This Year", 31536000.0}};

// The console window: closing it only hides it; the split view keeps the document list
// between 137 points and half the window's width.
class ConsoleWindow : public QWidget {
public:
    // Null until buildWindow() has made the splitter; resizeEvent() does nothing before that.
    QSplitter* split = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        hide();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!split)
            return;
        const QList<int> sizes = split->sizes();
        // The handle takes part of the splitter's width but is not counted in sizes(), so it is
        // left out of what the two panes share.
        const int total = split->width() - split->handleWidth();
        if (sizes.size() != 2 || total <= 0)
            return;
        int left = sizes.at(0);
        // The list gives way only when it is wider than the page. With a splitter of 400, a handle
        // of 4 and a list of 220, the page has 176, so the list is set to 200 - 1 = 199 and the
        // page gets 197.
        if (total - left < left)
            left = int(std::floor(split->width() / 2.0)) - 1;
        split->setSizes({left, total - left});
    }
};

// A QPointer, so it turns null if the controller is deleted, and the ending hook then has nothing
// to wait for.
QPointer<KTGlobalScriptConsoleController> gSharedConsole;
}  // namespace

KTGlobalScriptConsoleController* KTGlobalScriptConsoleController::sharedController()
{
    // The lock keeps two callers from each making a console. The first call builds widgets, so it
    // has to come from the main thread. The flag is separate from the pointer: once the console
    // has been deleted, later calls answer null and do not make a second one.
    static std::mutex lock;
    static bool made = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!made) {
        made = true;
        gSharedConsole = new KTGlobalScriptConsoleController;
        // The shared console lives as long as the program; its loads and saves run on threads
        // of their own, which must end before the application object and the statics go.
        KTBackgroundThreads::addEndingHook([] {
            if (gSharedConsole)
                gSharedConsole->waitForBackgroundWork();
        });
    }
    return gSharedConsole.data();
}

KTGlobalScriptConsoleController::KTGlobalScriptConsoleController()
{
    buildWindow();
    // An unchecked location button excludes its runs, so all three are checked at the start. Each
    // change here already runs reloadData(), which is why buildWindow() has to come first.
    for (const QString& item : itemsOfGroup(KTGlobalScriptConsoleController_LocationGroup))
        setItemSelected(KTGlobalScriptConsoleController_LocationGroup, item, true);
    setItemSelected(KTGlobalScriptConsoleController_DateGroup, QStringLiteral("Any Date"), true);
    loadFromPersistent();

    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setInterval(600 * 1000);
    connect(autosaveTimer_, &QTimer::timeout, this, &KTGlobalScriptConsoleController::saveToPersistent);
    // The first save comes after 300 s and only then starts the repeating timer, so saves fall at
    // 300 s, 900 s, 1500 s and so on.
    QTimer::singleShot(300 * 1000, this, [this] {
        saveToPersistent();
        autosaveTimer_->start();
    });
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &KTGlobalScriptConsoleController::saveNow);
}

KTGlobalScriptConsoleController::~KTGlobalScriptConsoleController()
{
    // Ends the worker threads before the members go, as the futures in work_ belong to this
    // object.
    waitForBackgroundWork();
    // The window has no parent to delete it, so it is deleted here; the QPointer gives null if it
    // has gone already.
    delete window_.data();
}

// ---- Window -----------------------------------------------------------------------------------

void KTGlobalScriptConsoleController::buildWindow()
{
    auto* window = new ConsoleWindow;
    window_ = window;
    window->setObjectName(QStringLiteral("GlobalScriptConsole"));
    window->setWindowTitle(tr("Console"));
    window->setWindowFlag(Qt::Window);
    window->resize(900, 560);

    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The filter bar: the two groups, the search field at its right end.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("filterBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->setSpacing(4);
    // Builds the label and one checkable button per item. The object name keeps the untranslated
    // item, because isItemSelected() and setItemSelected() look buttons up by it; only the visible
    // text goes through tr().
    auto addGroup = [&](int group, QList<QToolButton*>& buttons) {
        auto* label = new QLabel(labelOfGroup(group) + QLatin1Char(':'));
        barLayout->addWidget(label);
        for (const QString& item : itemsOfGroup(group)) {
            auto* b = new QToolButton;
            b->setText(tr(qPrintable(item)));
            b->setObjectName(item);
            b->setCheckable(true);
            b->setAutoRaise(true);
            barLayout->addWidget(b);
            buttons.append(b);
        }
        barLayout->addSpacing(12);
    };
    addGroup(KTGlobalScriptConsoleController_LocationGroup, locationButtons_);
    addGroup(KTGlobalScriptConsoleController_DateGroup, dateButtons_);
    // Makes the dates exclude one another. The location buttons stay outside the group, so they
    // can be combined freely.
    dateGroup_ = new QButtonGroup(bar);
    dateGroup_->setExclusive(true);
    for (QToolButton* b : dateButtons_)
        dateGroup_->addButton(b);
    barLayout->addStretch(1);
    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setMinimumWidth(180);
    barLayout->addWidget(searchField_);
    outer->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("splitView"));
    split->setChildrenCollapsible(false);
    sourceList_ = new QListWidget;
    sourceList_->setObjectName(QStringLiteral("sourceList"));
    sourceList_->setMinimumWidth(kDividerMinimum);
    sourceList_->setIconSize(QSize(16, 16));
    page_ = new KTConsolePage;
    split->addWidget(sourceList_);
    split->addWidget(page_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});
    // Holds a dragged divider at the middle: in a splitter 900 wide with a handle of 4, a drag to
    // 600 is put back to 450 for the list and 446 for the page. setSizes() does not emit
    // splitterMoved, so this does not call itself.
    connect(split, &QSplitter::splitterMoved, this, [split](int pos, int) {
        const int half = split->width() / 2;
        if (pos > half)
            split->setSizes({half, split->width() - half - split->handleWidth()});
    });
    // From here on the window's resizeEvent() also limits the list's width.
    window->split = split;
    splitView_ = split;
    outer->addWidget(split, 1);

    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("bottomBar"));
    bottom->setFixedHeight(29);
    outer->addWidget(bottom);

    for (QToolButton* b : locationButtons_)
        connect(b, &QToolButton::toggled, this, [this] { reloadData(); });
    // Choosing another date toggles two buttons, the old one off and the new one on; reacting only
    // to the one switched on gives a single reload.
    for (QToolButton* b : dateButtons_)
        connect(b, &QToolButton::toggled, this, [this](bool on) {
            if (on)
                reloadData();
        });
    connect(searchField_, &QLineEdit::textChanged, this, [this] { reloadData(); });
    // applyReload() clears and refills the list, which changes the current row too; only a change
    // from outside it may start a reload.
    connect(sourceList_, &QListWidget::currentRowChanged, this, [this] {
        if (!applyingReload_)
            reloadData();
    });
    auto* closeKey = new QShortcut(QKeySequence::Close, window);
    connect(closeKey, &QShortcut::activated, window, &QWidget::hide);
}

QWidget* KTGlobalScriptConsoleController::consoleWindow() const { return window_.data(); }

void KTGlobalScriptConsoleController::toggle(QObject* sender)
{
    if (window_ && window_->isVisible())
        hide(sender);
    else
        show(sender);
}

namespace {
// The title bar's height where the window system has not told it yet (before the first show).
constexpr int kAssumedTitleBar = 30;

// Keeps the whole window, frame included, on the screen's free area: shrinks it to that area
// and moves it back inside; the first time it is centred there.
void fitOnScreen(QWidget* window, bool centre)
{
    const QRect screen = KTEnvironment::screenRect();
    if (screen.isEmpty())
        return;
    // Before the first show the frame can measure the same as the content, which would give 0
    // here; a visible window's own measure is taken as it is.
    int decoration = window->frameGeometry().height() - window->height();
    if (decoration <= 0 && !window->isVisible())
        decoration = kAssumedTitleBar;
    const int sides = qMax(0, window->frameGeometry().width() - window->width());
    // The limits are for the content, so the frame is taken off first: on a free area 580 high
    // with a title bar of 30, a window of 560 shrinks to 550.
    const QSize size(qMin(window->width(), screen.width() - sides), qMin(window->height(), screen.height() - decoration));
    if (size != window->size())
        window->resize(size);
    // For a top-level window pos() is the frame's corner, not the content's, so this rectangle and
    // the later move() both speak of the frame.
    QRect frame(window->pos(), QSize(size.width() + sides, size.height() + decoration));
    if (centre)
        frame.moveCenter(screen.center());
    // The frame is no larger than the free area by now, so pushing it in from one edge cannot push
    // it out at the opposite one.
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    if (frame.bottom() > screen.bottom())
        frame.moveBottom(screen.bottom());
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    if (frame.top() < screen.top())
        frame.moveTop(screen.top());
    if (frame.topLeft() != window->pos())
        window->move(frame.topLeft());
}
}  // namespace

void KTGlobalScriptConsoleController::show(QObject*)
{
    if (!window_)
        return;
    // Centred on the first show only; later calls just correct a place that no longer fits the
    // screen.
    fitOnScreen(window_, !placed_);
    placed_ = true;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KTGlobalScriptConsoleController::hide(QObject*)
{
    if (window_)
        window_->hide();
}

QStringList KTGlobalScriptConsoleController::itemsOfGroup(int group)
{
    // These three texts are also the location values that filter() compares with and the names
    // currentRequest() asks for, so a change here has to be made there too.
    if (group == KTGlobalScriptConsoleController_LocationGroup)
        return {QStringLiteral("Form"), QStringLiteral("Editor"), QStringLiteral("Other")};
    if (group == KTGlobalScriptConsoleController_DateGroup) {
        QStringList items;
        for (const DateItem& d : kDateItems)
            items.append(QString::fromLatin1(d.title));
        return items;
    }
    return {};
}

QString KTGlobalScriptConsoleController::labelOfGroup(int group)
{
    if (group == KTGlobalScriptConsoleController_LocationGroup)
        return QStringLiteral("Location");
    if (group == KTGlobalScriptConsoleController_DateGroup)
        return QStringLiteral("Date");
    return QString();
}

bool KTGlobalScriptConsoleController::isItemSelected(int group, const QString& item) const
{
    // A group other than the location group is looked up among the date buttons; an item found in
    // neither reads as not selected.
    const QList<QToolButton*>& buttons = group == KTGlobalScriptConsoleController_LocationGroup ? locationButtons_ : dateButtons_;
    for (QToolButton* b : buttons) {
        if (b->objectName() == item)
            return b->isChecked();
    }
    return false;
}

void KTGlobalScriptConsoleController::setItemSelected(int group, const QString& item, bool selected)
{
    const QList<QToolButton*>& buttons = group == KTGlobalScriptConsoleController_LocationGroup ? locationButtons_ : dateButtons_;
    for (QToolButton* b : buttons) {
        // A real change emits toggled and so reloads; setting the state a button already has does
        // nothing. In the exclusive date group the checked button cannot be switched off, only
        // replaced by selecting another.
        if (b->objectName() == item)
            b->setChecked(selected);
    }
}

// The reload comes from the field's textChanged signal, so setting the same text again does not
// cause one.
void KTGlobalScriptConsoleController::setSearchText(const QString& text) { searchField_->setText(text); }

void KTGlobalScriptConsoleController::selectSourceListRow(int row) { sourceList_->setCurrentRow(row); }

QString KTGlobalScriptConsoleController::rowTitle(int row) const
{
    // Rows outside the list give an empty title, which differs from the "Untitled" of a row whose
    // key is empty.
    if (row < 0 || row >= sourceListItems_.size())
        return QString();
    const QString key = sourceListItems_.at(row);
    // A document never saved is filed under its name.
    const QString name = KTConsoleSession::isUnsavedKey(key) ? key : QFileInfo(key).completeBaseName();
    // A key "/docs/a.b.ext" gives "a.b", since only the last suffix is dropped, and "Untitled 2"
    // stays as it is. An empty key holds no "/", so it comes through as an empty name and ends up
    // here.
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

// ---- Log operations ---------------------------------------------------------------------------

void KTGlobalScriptConsoleController::perform(const KTConsoleCall& call)
{
    if (page_)
        page_->perform(call);
}

QString KTGlobalScriptConsoleController::addSessionToConsole(const KTConsoleSessionRef& session)
{
    if (!session)
        return QString();
    // The log keeps the caller's own session object, so lines added to it later belong to the log
    // without another step. The session is drawn whatever the filters say; they apply to it from
    // the next reload.
    set_.sessions().append(session);
    perform(KTConsoleRendering::sessionCall(*session));
    return session->uid();
}

QString KTGlobalScriptConsoleController::addMessage(const KTConsoleMessage& message, const KTConsoleSessionRef& session)
{
    const KTConsoleCall call = KTConsoleRendering::messageCall(message, session.get());
    // Changes a session that set_ shares, which is why a save on another thread works from
    // snapshot() and not from copy().
    if (session)
        session->appendMessage(message);
    perform(call);
    return call.statement();
}

// Both clear calls act on the page alone. The log keeps its sessions, so the next reload draws
// those that pass the filters again.
void KTGlobalScriptConsoleController::clearCurrentConsole() { perform({KTConsoleCall::ClearCurrentSession, {}}); }

void KTGlobalScriptConsoleController::clearAllConsole() { perform({KTConsoleCall::ClearAllSessions, {}}); }

// ---- Reload -----------------------------------------------------------------------------------

KTGlobalScriptConsoleController::ReloadRequest KTGlobalScriptConsoleController::currentRequest() const
{
    ReloadRequest r;
    // A list of its own over the same session objects: filter() can remove entries from it without
    // touching the live log.
    r.destSet = set_.copy();
    for (const DateItem& d : kDateItems) {
        // "Any Date" has the limit 0 and is skipped, which leaves the interval unset and the age
        // test off.
        if (d.limit > 0 && isItemSelected(KTGlobalScriptConsoleController_DateGroup, QString::fromLatin1(d.title))) {
            r.exclusionTimeInterval = d.limit;
            break;
        }
    }
    r.locationDisallowForm = !isItemSelected(KTGlobalScriptConsoleController_LocationGroup, QStringLiteral("Form"));
    r.locationDisallowEditor = !isItemSelected(KTGlobalScriptConsoleController_LocationGroup, QStringLiteral("Editor"));
    r.locationDisallowOther = !isItemSelected(KTGlobalScriptConsoleController_LocationGroup, QStringLiteral("Other"));
    r.searchQuery = searchField_ ? searchField_->text() : QString();
    const int row = sourceList_ ? sourceList_->currentRow() : -1;
    // The document is remembered by its key and not by its row, as rows can shift when the list is
    // rebuilt.
    if (row >= 0 && row < sourceListItems_.size())
        r.selectedSourceListPath = sourceListItems_.at(row);
    return r;
}

// Uses nothing but the request and the given time. Location, age and query are tested first, the
// remaining documents are gathered, and only then is the result narrowed to the selected document.
KTGlobalScriptConsoleController::ReloadResult KTGlobalScriptConsoleController::filter(ReloadRequest request, double now)
{
    ReloadResult result;
    const QRegularExpression pattern = KTConsoleSession::patternForQuery(request.searchQuery);
    QList<KTConsoleSessionRef>& sessions = request.destSet.sessions();
    // The predicate also collects the document keys of the sessions that stay, each once and in
    // order of first appearance.
    sessions.removeIf([&](const KTConsoleSessionRef& s) {
        const QString location = s->location();
        // A session whose location is none of the three names passes this test whatever is
        // checked.
        if ((location == QLatin1String("Form") && request.locationDisallowForm)
            || (location == QLatin1String("Editor") && request.locationDisallowEditor)
            || (location == QLatin1String("Other") && request.locationDisallowOther))
            return true;
        // Age counts from the end of a run, or from its start while it has no end date. With an
        // instant of 1000 and the "Today" limit, a session drops out once now is past 87400.
        const double instant = s->endDate() ? *s->endDate() : s->startDate();
        if (request.exclusionTimeInterval && now > instant + *request.exclusionTimeInterval)
            return true;
        if (!s->matchesQuery(pattern))
            return true;
        if (!result.newSourceListPaths.contains(s->documentPath()))
            result.newSourceListPaths.append(s->documentPath());
        return false;
    });
    // Done after the keys are gathered, so the list still offers the other documents. A selection
    // that did not get through the filters is ignored here, and the sessions of all remaining
    // documents are shown.
    if (request.selectedSourceListPath && result.newSourceListPaths.contains(*request.selectedSourceListPath)) {
        const QString path = *request.selectedSourceListPath;
        sessions.removeIf([&](const KTConsoleSessionRef& s) { return s->documentPath() != path; });
    }
    result.calls = KTConsoleRendering::setCalls(request.destSet);
    result.selectedSourceListPath = request.selectedSourceListPath;
    return result;
}

void KTGlobalScriptConsoleController::reloadData()
{
    // Stops the reload that the list's own row changes would otherwise start from within
    // applyReload().
    if (applyingReload_ || !page_)
        return;
    ReloadResult result;
    {
        // The mutex is not recursive, so it covers the filtering only and is released before
        // applyReload() emits reloaded(), whose slots may reload again.
        std::lock_guard<std::mutex> guard(reloadData_threaded_lock_);
        result = filter(currentRequest(), KTConsoleNow());
    }
    applyReload(result);
}

void KTGlobalScriptConsoleController::applyReload(const ReloadResult& result)
{
    applyingReload_ = true;
    // Set before the rows are built, because rowTitle() reads its keys from here.
    sourceListItems_ = result.newSourceListPaths;
    QList<KTConsoleCall> calls;
    calls.reserve(result.calls.size() + 1);
    // The clearing call leads the same batch as the new content, so the page replaces what it
    // showed and does not add to it.
    calls.append(KTConsoleCall{KTConsoleCall::ClearAllSessions, {}});
    calls.append(result.calls);
    page_->perform(calls);

    sourceList_->clear();
    const QIcon icon = sourceList_->style()->standardIcon(QStyle::SP_FileIcon);
    for (int row = 0; row < sourceListItems_.size(); ++row) {
        auto* item = new QListWidgetItem(icon, rowTitle(row));
        item->setToolTip(sourceListItems_.at(row));
        if (KTConsoleSession::isUnsavedKey(sourceListItems_.at(row))) {
            QFont slanted = sourceList_->font();
            slanted.setItalic(true);
            item->setFont(slanted);
        }
        sourceList_->addItem(item);
    }
    // Finds the selected document's new row; -1, for no selection or a document that was filtered
    // out, leaves no row current.
    const int row = result.selectedSourceListPath ? int(sourceListItems_.indexOf(*result.selectedSourceListPath)) : -1;
    sourceList_->setCurrentRow(row);
    // Reset before the signal, or a reload asked for by a slot of reloaded() would be dropped.
    applyingReload_ = false;
    emit reloaded();
}

// ---- Load and save ----------------------------------------------------------------------------

void KTGlobalScriptConsoleController::loadFromPersistent()
{
    QPointer<KTGlobalScriptConsoleController> self(this);
    // The future has to be kept: one made by std::async blocks in its destructor, so dropping it
    // here would make the caller wait for the file.
    work_.push_back(std::async(std::launch::async, [self] {
        KTConsoleSet loaded;
        loaded.readFromRepresentationOnDisk();
        // Queued to the application object, so the log is adopted on the main thread, and only if
        // the controller still exists by then.
        QMetaObject::invokeMethod(qApp, [self, loaded] {
            if (self)
                self->adoptLoadedSet(loaded);
        }, Qt::QueuedConnection);
    }));
}

void KTGlobalScriptConsoleController::adoptLoadedSet(const KTConsoleSet& loaded)
{
    QSet<QString> uids;
    QList<KTConsoleSessionRef> merged = loaded.sessions();
    for (const KTConsoleSessionRef& s : merged) {
        if (!s->uid().isEmpty())
            uids.insert(s->uid());
    }
    for (const KTConsoleSessionRef& s : set_.sessions()) {
        // Loaded A and B with live B and C give A, B, C, where B is the loaded one. Sessions
        // without a uid cannot be compared, so the live ones are all kept.
        if (s->uid().isEmpty() || !uids.contains(s->uid()))
            merged.append(s);
    }
    set_.setSessions(merged);
    loaded_ = true;
    reloadData();
}

void KTGlobalScriptConsoleController::saveToPersistent()
{
    // Finished saves leave the list.
    work_.remove_if([](std::future<void>& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const double halfLife = KTConsoleSet::halfLife();
    // The worker prunes and writes this snapshot, so sessions too old for the file still stay in
    // the live log. The lambda is mutable because pruning changes its captured set.
    KTConsoleSet snapshot = set_.snapshot();
    work_.push_back(std::async(std::launch::async, [snapshot, halfLife]() mutable {
        snapshot.updateRepresentationOnDisk(halfLife);
    }));
}

bool KTGlobalScriptConsoleController::saveNow()
{
    // Waiting comes first, so that an earlier save still running cannot put its older snapshot
    // over the file written here.
    waitForBackgroundWork();
    KTConsoleSet snapshot = set_.snapshot();
    return snapshot.updateRepresentationOnDisk();
}

void KTGlobalScriptConsoleController::waitForBackgroundWork()
{
    for (std::future<void>& f : work_) {
        // Waiting on a future without a shared state is undefined, hence the test.
        if (f.valid())
            f.wait();
    }
    // Leaves an empty list, so a further call, such as the destructor's after saveNow(), returns
    // at once.
    work_.clear();
}
