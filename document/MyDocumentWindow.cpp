// The document window of MyDocument: its layout and set-up, the split view's rules, hiding and
// showing the source list and the tab bar, the search field, and what clicks in the source
// list and the bottom bar do.
#include "document/MyDocument.h"

#include "core/util/DVListFunctions.h"
#include "panels/info/KTInfoController.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTSettings.h"
#include "platform/KTTargetAction.h"
#include "platform/KTToolbar.h"
#include "queries/DVSearchMenuWindow.h"
#include "services/DVFastAccessController.h"
#include "services/DVFastAccessWindow.h"
#include "shell/bars/DVBottomBackdrop.h"
#include "shell/bars/DVBottomButton.h"
#include "shell/bars/KTBottomPopUpButtonUnhidden.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/sourcelist/KTSourceListScrollView.h"
#include "shell/sourcelist/KTNewSourceListRootGroup.h"
#include "shell/tabs/TBButton.h"
#include "shell/tabs/TBPopupButton.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "platform/KTTabView.h"
#include "shell/window/DVDocumentWindow.h"
#include "shell/window/DVSplitView.h"
#include "shell/window/DVStandardToolbar.h"
#include "document/DVModeTableModel.h"
#include "shell/sourcelist/SourceListTableView.h"
#include "shell/window/KTAlphaBarController.h"
#include "security/DVMasterController.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The first two size the source list's bottom bar and its buttons. The tab bar height doubles as
// the width of the add-tab and overflow buttons, which makes them square, so changing it also
// moves where the tabs end.
const int kBottomBarHeight = 23;
const int kButtonWidth = 31;
const int kTabBarHeight = 24;

// The tab bar's place until tabs are shown in it: the bar look across the top of the tab area.
class TabBarPlace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient runs over the current height, so it keeps its full range of greys at any
        // size. The darker line takes the last pixel row, height() - 1, and is painted after the
        // gradient so that it stays on top.
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor::fromRgbF(0.86, 0.86, 0.86, 1));
        g.setColorAt(1, QColor::fromRgbF(0.74, 0.74, 0.74, 1));
        p.fillRect(rect(), g);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgbF(0.52, 0.52, 0.52, 1));
    }
};

// Keeps a child laid out by a function whenever its parent changes size.
class ResizeFollower : public QObject {
public:
    // The follower is a child of the widget it watches, so it goes when that widget goes and
    // callers keep no pointer to it. The layout function does not run here, only on a later
    // resize, so callers set a starting geometry themselves where they need one.
    ResizeFollower(QWidget* watched, std::function<void()> layout)
        : QObject(watched)
        , layout_(std::move(layout))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            layout_();
        // Returning false lets the watched widget, and any other filter on it, still get the
        // resize event.
        return false;
    }

private:
    std::function<void()> layout_;
};

}  // namespace

// Adapts a factory that takes a MyDocument to the base class, which stores one taking
// KTDocumentServices. The cast gives the factory a null document if the object is not a
// MyDocument.
void MyDocument::setLoginWindowFactory(std::function<QWidget*(MyDocument*, const KTList&)> factory)
{
    // An empty factory has to be passed on as null. Wrapped in the lambda it would look like a set
    // one, pass the loginFactory test in windowControllerDidLoadNib, and throw when called.
    if (!factory) {
        KTDocumentServices::setLoginWindowFactory(nullptr);
        return;
    }
    KTDocumentServices::setLoginWindowFactory([factory](KTDocumentServices* document, const KTList& users) {
        return factory(dynamic_cast<MyDocument*>(document), users);
    });
}

DVDocumentWindow* MyDocument::window() const
{
    // The pointer is set at the start of windowControllerDidLoadNib, not by loadDocumentWindow,
    // which only returns the window it builds.
    return window_;
}

QWidget* MyDocument::mainWindow() const
{
    return window_;
}

QMenu* MyDocument::addMenu() const
{
    // Null until loadDocumentWindow has made the add pop-up, so callers have to test the result,
    // as fillAddMenu does.
    return sourceListAddButton_ ? sourceListAddButton_->menu() : nullptr;
}

DVBottomButton* MyDocument::bottomButton(int index) const
{
    // Positions run from 0 to 3, left to right; any other index gives null instead of reading past
    // the array.
    return index >= 0 && index < 4 ? bottomButtons_[index] : nullptr;
}

// ---- layout ---------------------------------------------------------------------------------

DVDocumentWindow* MyDocument::loadDocumentWindow()
{
    // Builds the widgets at provisional positions and hands the window back. The split view, the
    // toolbar and the list's contents come later, in windowControllerDidLoadNib, which relies on
    // the members set here.
    auto* window = new DVDocumentWindow(this);
    window->setObjectName(QStringLiteral("MyDocument"));
    (new KTAlphaBarController(window))->awakeFromNib();
    // Wide enough that the widest toolbars (the records' grid and form) keep the search field,
    // where the screen has the room: on a smaller screen it takes the available area, its title
    // bar and borders included (it is placed whole on the screen when it first shows, but a
    // desktop may tell the window's borders only after that).
    constexpr int kBorderAllowance = 4;
    const QSize room = KTEnvironment::screenRect().size().shrunkBy(
        QMargins(kBorderAllowance, KTEnvironment::titleBarAllowance, kBorderAllowance, kBorderAllowance));
    // The floor is applied last, so it wins over the screen's room. On a screen area 1024 wide the
    // room is 1024 - 4 - 4 = 1016, and the window opens 1016 wide; with a room of 600 it would
    // still be 700. The floor equals the minimum size set in windowControllerDidLoadNib.
    window->resize(QSize(1180, 660).boundedTo(room).expandedTo(QSize(700, 400)));
    auto* content = new QWidget;
    window->setCentralWidget(content);

    // Left pane: the source list over its bottom bar, on the grey pane that edges it (a line
    // along its right side, darker while the window is the active one).
    buttonContainer_ = new KTSourceListScrollView(content);
    buttonContainer_->setObjectName(QStringLiteral("sourceListPane"));
    buttonContainer_->setGeometry(0, 0, 200, 560);
    auto* column = new QVBoxLayout(buttonContainer_);
    // The one pixel left free on the right is where the pane's edge line shows; without it the
    // list and the bar would cover the line.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    source_ = new KTNewSourceList;
    source_->setDocument(this);
    // The popover of the rows' hover buttons.
    source_->setInfoController(new KTInfoController(window));
    column->addWidget(source_, 1);
    auto* bar = new DVBottomBackdrop;
    bar->setFixedHeight(kBottomBarHeight);
    bar->setProperty("flipped", true);
    column->addWidget(bar);
    // The names are those of this class's four button methods, and their order is the index order
    // of bottomButtons_. outlineDidSelectRow later changes the first two actions for saved
    // queries, so a position does not stand for a fixed operation.
    const QByteArray actions[4] = {"addButton", "removeButton", "designButton", "editButton"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new DVBottomButton(bar);
        // Collapsed buttons wait one width to the left of their place in the bar.
        button->setGeometry((i - 1) * kButtonWidth, 0, kButtonWidth, kBottomBarHeight);
        button->setTarget(this);
        button->setAction(actions[i]);
        button->awakeFromNib();
        bottomButtons_[i] = button;
    }
    sourceListAddButton_ = new KTBottomPopUpButtonUnhidden(bar);
    sourceListAddButton_->setImage(KTImage::named(QStringLiteral("SB2_Plus")));
    sourceListAddButton_->setToolTip(QStringLiteral("New object"));
    // Lays out the bar from the right: 16 pixels stay free for the split view's extra drag corner,
    // then comes the pop-up, 34 wide. The drag corner is computed in
    // splitViewAdditionalEffectiveRectOfDivider, so the two have to change together.
    new ResizeFollower(bar, [bar, this] {
        sourceListAddButton_->setGeometry(bar->width() - 16 - 34, 0, 34, kBottomBarHeight);
        // The four buttons keep clear of the add pop-up: on a narrow source list they narrow.
        const int width = qBound(18, (bar->width() - 16 - 34) / 4, kButtonWidth);
        for (int i = 0; i < 4; ++i) {
            DVBottomButton* b = bottomButtons_[i];
            if (!b)
                continue;
            b->setFixedHeight(kBottomBarHeight);
            // A button is placed again only when its width changes, so an ordinary resize leaves
            // its position alone. The collapsed state has to go into the new position: at width
            // 21, button 2 goes to 42 when expanded and to 21 when collapsed, which keeps later
            // slides of one width landing in the right place.
            if (b->width() != width)
                b->setGeometry((i - (b->isCollapsed() ? 1 : 0)) * width, 0, width, kBottomBarHeight);
        }
    });

    // Right pane: the tab bar's parent view over the tab view.
    auto* tabs = new KTTabView(content);
    tabs->setObjectName(QStringLiteral("tabView"));
    // The pane to the left is 200 wide, so starting at 201 leaves one pixel for the divider.
    // installSplitView reads this geometry and the bar's to work out the size of the right pane.
    tabs->setGeometry(201, kTabBarHeight, 759, 560 - kTabBarHeight);
    tabArea_ = tabs;
    tabBarParentView_ = new TabBarPlace(content);
    tabBarParentView_->setObjectName(QStringLiteral("tabBarParentView"));
    tabBarParentView_->setGeometry(201, 0, 759, kTabBarHeight);
    auto* tabBar = new TBView(tabBarParentView_);
    // The add-tab button sits between the tabs and the overflow pop-up.
    auto* addTab = new TBButton(tabBarParentView_);
    addTab->setObjectName(QStringLiteral("addTabButton"));
    addTab->setImage(KTImage::named(QStringLiteral("SB2_Plus")));
    addTab->setToolTip(QStringLiteral("New Tab"));
    auto* overflow = new TBPopupButton(tabBarParentView_);
    // The one-point line along the top of the tab area: as wide as the area, one point high,
    // and never in the way of the mouse.
    topLineView_ = new QWidget(tabBarParentView_);
    topLineView_->setObjectName(QStringLiteral("topLineView"));
    topLineView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    topLineView_->setGeometry(0, 0, tabBarParentView_->width(), 1);
    new ResizeFollower(tabBarParentView_, [tabBar, addTab, overflow, this] {
        // Two squares are taken off the right end and the tabs get the rest. At 759 wide the tabs
        // take 711, the add button starts at 711 and the overflow button at 735. Below 48 the
        // tabs' width stops at 0 instead of turning negative.
        const int w = tabBarParentView_->width();
        tabBar->setGeometry(0, 0, qMax(0, w - 2 * kTabBarHeight), kTabBarHeight);
        addTab->setGeometry(w - 2 * kTabBarHeight, 0, kTabBarHeight, kTabBarHeight);
        overflow->setGeometry(w - kTabBarHeight, 0, kTabBarHeight, kTabBarHeight);
        topLineView_->setGeometry(0, 0, w, 1);
    });
    tabBar->setTabView(tabs);
    tabBar->setOverflowButton(overflow);
    tabBar->setAddTabButton(addTab);
    tabBar->setDocument(this);
    // Runs after the tab view, both buttons and the document have been handed over, so that the
    // bar has them all when it wakes.
    tabBar->awakeFromNib();
    auto* manager = new TBTabManager(this);
    manager->setDocument(this);
    manager->setTabbar(tabBar);
    manager->setTabview(tabs);
    // The document keeps its own references to the manager, the tab view and the bar, apart from
    // those the manager holds, so replacing one of them means updating both sides.
    setTabManager(manager);
    setTabView(tabs);
    setTabBar2(tabBar);

    // The mode table belongs to the layout but is not placed in the window: the source list
    // shows the same six sections. Its selection follows the kind of the shown tab.
    modeTable_ = new SourceListTableView(window);
    modeTable_->setObjectName(QStringLiteral("sourceList"));
    modeTableModel_ = new DVModeTableModel(this, modeTable_);
    modeTable_->setModel(modeTableModel_);
    // The table stays hidden but still carries a selection: reloadModeTable and
    // openFastObjectAccessWindow read the selected row through the window.
    modeTable_->hide();
    window->setModeTable(modeTable_);
    return window;
}

void MyDocument::buildHeadings()
{
    // Clearing first lets the headings be built again without doubling them. The groups are owned
    // by this list, so pointers handed out earlier by sourceListRootGroups() may dangle after a
    // rebuild.
    sourceListRootGroups_.clear();
    const struct {
        const char *name, *key, *button, *image;
        bool add;
    } headings[] = {
        {"Tables", "source_tables", "New Table", "Tables small", true},
        {"Queries", "source_queries", "New Query", "Queries small", false},
        {"Forms", "source_forms", "New Form", "Forms small", true},
        {"Reports", "source_reports", "New Report", "Reports small", true},
        {"Scripts", "source_scripts", "New Script", "Scripts small", true},
    };
    for (const auto& h : headings) {
        auto group = std::make_shared<KTNewSourceListRootGroup>();
        group->setName(QLatin1String(h.name));
        // This key is what sourceListArrayForKey compares to find the records under a heading. A
        // key changed here but not there would leave the heading without an answer.
        group->setRootGroupKey(QLatin1String(h.key));
        group->buttonDict().set(KTNewSourceList_Type, QLatin1String(h.button));
        group->setChildImage(KTImage::named(QLatin1String(h.image)));
        // Queries is the one heading without an add button, in line with the add menu and
        // addButton, which make no queries either.
        group->setHasAddButton(h.add);
        group->setDocument(this);
        sourceListRootGroups_.push_back(std::move(group));
    }
}

void MyDocument::fillAddMenu()
{
    // Entries are appended, so a second call would list each of them twice. Every entry goes
    // through performObjectOperation, the same route that addButton takes for the selected kind.
    QMenu* menu = addMenu();
    if (!menu)
        return;
    const struct {
        const char *title, *action, *image;
    } items[] = {{"Table", "add_table", "Tables small"},
                 {"Form", "add_form", "Forms small"},
                 {"Report", "add_report", "Reports small"},
                 {"Script", "add_script", "Scripts small"}};
    // "Query" would go after "Table" if adding queries here were allowed; it never is.
    for (const auto& item : items) {
        QAction* a = menu->addAction(KTImage::icon(QLatin1String(item.image)), QLatin1String(item.title));
        const QByteArray action(item.action);
        // The action name is captured by value because the lambda runs long after this loop has
        // ended. Using the document as context drops the connection when the document is
        // destroyed.
        connect(a, &QAction::triggered, this, [this, action] { performObjectOperation(action, QString()); });
    }
}

void MyDocument::installSplitView()
{
    // Moves the two panes built by loadDocumentWindow into a split view. It needs window_, the
    // source list pane and the tab widgets to exist already.
    QWidget* content = window_->centralWidget();
    splitView_ = new DVSplitView(content->rect(), content);
    splitView_->setDelegate(this);
    splitView_->setAutosaveName(QStringLiteral("MainWindowNSSplitView"));
    // Read before the pane goes into the split view, which takes over its geometry from then on;
    // setSizes below needs the width from the layout.
    const int leftWidth = buttonContainer_->width();
    splitView_->addWidget(buttonContainer_);
    auto* right = new QWidget;
    // The union of both frames is the right pane's size, and its top is the new origin. The bar at
    // y 0, 24 high, and the tab view at y 24, 536 high, give a pane 560 high, in which the tab
    // view keeps its offset of 24.
    const QRect tabFrame = tabArea_->geometry().united(tabBarParentView_->geometry());
    right->resize(tabFrame.size());
    tabArea_->setParent(right);
    tabArea_->move(0, tabArea_->y() - tabFrame.y());
    tabBarParentView_->setParent(right);
    tabBarParentView_->move(0, tabBarParentView_->y() - tabFrame.y());
    splitView_->addWidget(right);
    // With stretch 0 on the left and 1 on the right, widening the window gives the extra width to
    // the tabs and leaves the source list as wide as the user set it.
    splitView_->setStretchFactor(0, 0);
    splitView_->setStretchFactor(1, 1);
    // One pixel is taken off for the divider: a content width of 1180 with a source list of 200
    // leaves 979 for the right pane.
    splitView_->setSizes({leftWidth, qMax(0, content->width() - leftWidth - 1)});
    // The tab area follows its pane; the split view follows the window's content.
    new ResizeFollower(right, [this, right] {
        const int w = right->width(), h = right->height();
        const int barH = tabBarParentView_->height();
        // Both states have to be handled here, or the first resize after hiding the tab bar would
        // bring it back. A hidden bar is parked just above the pane, where the parent clips it,
        // and it keeps its height so that it can slide back.
        if (tabBarHidden_) {
            tabBarParentView_->setGeometry(0, -barH, w, barH);
            tabArea_->setGeometry(0, 0, w, h);
        } else {
            tabBarParentView_->setGeometry(0, 0, w, barH);
            tabArea_->setGeometry(0, barH, w, h - barH);
        }
    });
    new ResizeFollower(content, [this, content] {
        // While an animation runs it is the one moving the split view, and setting the geometry
        // here would fight it.
        if (RNBlockAnimator::isAnimating())
            return;
        // A hidden source list is not removed; the whole split view is shifted left by the pane
        // and its one-pixel divider and made wider by the same amount. With a pane of 200 and a
        // content width of 1180 it sits at x -201 and is 1381 wide, so the right pane still covers
        // the 1180 that can be seen.
        const int hiddenWidth = sourceListHidden_ ? buttonContainer_->width() + 1 : 0;
        splitView_->setGeometry(-hiddenWidth, 0, content->width() + hiddenWidth, content->height());
    });
    splitView_->show();
}

void MyDocument::installStandardToolbar()
{
    // The visibility of the toolbar being replaced is carried over, so a toolbar the user has
    // hidden does not come back. With no toolbar before, the new one is shown.
    KTToolbar* previous = window_->toolbar();
    const bool visible = previous ? previous->isVisible() : true;
    auto* standard = new DVStandardToolbar(this);
    standard->toolbar()->setVisible(visible);
    window_->setToolbar(standard->toolbar());
}

void MyDocument::windowControllerDidLoadNib(DVDocumentWindow* window)
{
    // Set first, because the steps below, among them installSplitView and installStandardToolbar,
    // reach the window through this member and not through the parameter.
    window_ = window;
    // The template sheet, when a template is being inserted, on the next pass of the loop.
    if (KTTargetAction::respondsTo(this, "nibDidLoadWindow"))
        QTimer::singleShot(0, this, [this] { KTTargetAction::send(this, "nibDidLoadWindow"); });
    tabBarHidden_ = false;
    const LoginWindowFactory& loginFactory = loginWindowFactory();
    // The master login covers the window's content until the master password is typed; it
    // comes when the window is shown (after the users' login, when there is one).
    if (hasMasterPassword()) {
        // The flag goes up before publishRules so that the rules sent out already count the login
        // as pending. The callback does the same in reverse: it clears the flag, then publishes
        // again.
        masterLoginPending_ = true;
        // The digest is handed over as a function, so masterPassword_ is read when the function is
        // called and not fixed at this moment.
        publishRules();
        // The typed password is checked against the stored digest on a worker.
        masterLogin_ = new DVMasterController(window, DVMasterController::StoredDigest([this] { return masterPassword_; }),
                                              [this] {
                                                  masterLoginPending_ = false;
                                                  publishRules();
                                              },
                                              this);
    }
    // An unsecured document opens without the users' login.
    if (securityLevel_ != 1 && !users_.isNull() && users_.count() > 0 && loginFactory) {
        loginWindow_ = loginFactory(this, users_);
        loginWindowShown_ = loginWindow_ != nullptr;
        // Only the login window is seen until a login succeeds: the document window stays
        // hidden from the start (showWindows() shows the login window instead).
        if (loginWindowShown_) {
            awaitingLogin_ = true;
            publishRules();
            window->hide();
        }
    }
    // Users renamed while the document was read are told of once its window is there (after
    // the login, when there is one).
    if (!awaitingLogin_)
        QTimer::singleShot(0, this, [this] { tellRenamedUsers(); });
    // The headings have to exist before didLoadNib at the end of this method, which loads the list
    // and expands it.
    buildHeadings();
    fillAddMenu();
    // The document is the timer's context, so the call is dropped if the document is destroyed
    // within the 200 milliseconds. The isClosed() test covers one that is closed but still exists.
    QTimer::singleShot(200, this, [this] {
        // Not once the document has gone: closed meanwhile (its login left at once), it has
        // brought the welcome window back as the program's only window, which then stays.
        if (isClosed())
            return;
        if (QWidget* welcome = DVDocumentWindow::welcomeWindow())
            welcome->close();
    });
    installSplitView();
    window->setMinimumSize(700, 400);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.94, 0.94, 0.94, 1));
    window->setPalette(pal);
    installStandardToolbar();
    // The first page is opened after the split view and the toolbar are in place. The flag reaches
    // switchToOverview unchanged.
    performObjectOperation("switchToOverview", QString(), true);
    didLoadNib();
}

void MyDocument::didLoadNib()
{
    // Reload comes first: expanding acts on the rows present at that moment, so the other order
    // would leave freshly loaded headings closed.
    source_->reloadData();
    source_->expandAll();
}

QList<KTNewSourceListRootGroup*> MyDocument::sourceListRootGroups()
{
    QList<KTNewSourceListRootGroup*> list;
    // The caller gets plain pointers, while ownership stays with sourceListRootGroups_. They hold
    // until buildHeadings runs again.
    for (auto& g : sourceListRootGroups_)
        list << g.get();
    return list;
}

KTList MyDocument::sourceListArrayForKey(const QString& key, bool* answered)
{
    *answered = true;
    // The flag tells an unknown key from a section that has no records, since both may come back
    // as an empty list. It is written without a test, so the pointer must not be null.
    if (key == QLatin1String("source_tables"))
        return tables_;
    if (key == QLatin1String("source_queries"))
        return queries_;
    if (key == QLatin1String("source_forms"))
        return forms_;
    if (key == QLatin1String("source_reports"))
        return reports_;
    if (key == QLatin1String("source_scripts"))
        return scripts_;
    *answered = false;
    return KTList();
}

KTList MyDocument::sourceListArrayForItemTypeName(const QString& type)
{
    KTList list;
    const std::pair<const char*, KTList> kinds[] = {{"Table*", tables_},   {"Quer*", queries_},   {"Form*", forms_},
                                                    {"Report*", reports_}, {"Script*", scripts_}, {"Group*", KTList()}};
    // The patterns take the singular and the plural alike: "Quer*" fits both "Query" and
    // "Queries". The loop runs to the end, so with overlapping patterns the last match would win;
    // these do not overlap. Groups and unknown types give an empty list.
    for (const auto& [pattern, l] : kinds)
        if (DVIsCaseInsensitiveLike(type, QLatin1String(pattern)))
            list = l;
    return list;
}

// ---- split view ------------------------------------------------------------------------------

double MyDocument::splitViewConstrainMinCoordinate(DVSplitView*, double, int divider)
{
    // The source list cannot be dragged narrower than 137, the width at which the bottom bar still
    // has room for its four narrowed buttons and the add pop-up.
    return divider == 0 ? 137 : 0;
}

double MyDocument::splitViewConstrainMaxCoordinate(DVSplitView* split, double, int divider)
{
    // The source list may take at most half the split view. resizedPanes keeps to the same half
    // when the window shrinks, so the two limits should be changed together.
    return divider == 0 ? split->width() / 2.0 : 0;
}

QRectF MyDocument::splitViewAdditionalEffectiveRectOfDivider(DVSplitView* split, int)
{
    if (split->count() < 1)
        return QRectF();
    const QWidget* left = split->widget(0);
    // The bottom right corner of the source-list pane, beside the add pop-up.
    return QRectF(left->width() - 16, left->height() - 23, 16, 23).translated(0, 0);
}

QList<QRectF> MyDocument::resizedPanes(const QSizeF& s, QRectF left, QRectF right, double d)
{
    // The left pane keeps its width and the right one takes what remains after the divider; both
    // get the full height. At 1180 wide with a left pane of 200 and a divider of 1, the right pane
    // starts at 201 and is 979 wide.
    left = QRectF(0, 0, left.width(), s.height());
    right = QRectF(left.width() + d, right.y(), s.width() - left.width() - d, s.height());
    if (d > right.width()) {
        left.setWidth(s.width() - d);
        right.setWidth(s.width() - left.width() - d);
    }
    // When the left pane would be the wider one, both go to about half. At 701 wide the left pane
    // gets 350 - 1 = 349 and the right one 351, starting at 350: together with a divider of 1 that
    // is 701 again. Rounding one half down and the other up is what makes odd widths add up.
    if (left.width() > right.width()) {
        left.setWidth(std::floor(s.width() / 2) - 1);
        right.setWidth(std::ceil(s.width() / 2));
        right.moveLeft(std::floor(s.width() / 2));
    }
    return {left, right};
}

QList<QRectF> MyDocument::splitViewResizeSubviews(DVSplitView* split, const QSizeF&)
{
    // With fewer than two panes there is nothing to share out, and the empty list also avoids
    // asking for a widget that is not there.
    if (split->count() < 2)
        return {};
    return resizedPanes(split->size(), split->widget(0)->geometry(), split->widget(1)->geometry(),
                        split->dividerThickness());
}

// ---- hiding and showing ----------------------------------------------------------------------

void MyDocument::toggleSourceList()
{
    // A second toggle during the slide is ignored, as the pane is then between its two places.
    if (RNBlockAnimator::isAnimating())
        return;
    if (sourceListHidden_)
        showSourceList();
    else
        hideSourceList();
}

void MyDocument::hideSourceList()
{
    if (RNBlockAnimator::isAnimating() || !splitView_)
        return;
    const QWidget* parent = splitView_->parentWidget();
    // The pane keeps its width while hidden, and the same width plus the divider is the distance
    // to slide. The target widens the split view by that distance, so its right edge stays at the
    // window's edge during the whole move.
    const int w = buttonContainer_->width();
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.35);
    RNViewAnimation::blockAnimator(splitView_)->setGeometry(
        QRect(-(w + 1), splitView_->y(), parent->width() + w + 1, splitView_->height()));
    splitView_->setEnabled(false);
    // The resize follower set up in installSplitView reads this flag, and without it the next
    // window resize would put the source list back in view.
    sourceListHidden_ = true;
    RNBlockAnimator::endBlock();
}

void MyDocument::showSourceList()
{
    // The reload comes before the early return, so the list is refreshed even when an animation is
    // running or there is no split view yet.
    if (source_)
        source_->reloadData();
    if (RNBlockAnimator::isAnimating() || !splitView_)
        return;
    sourceListHidden_ = false;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.35);
    RNViewAnimation::blockAnimator(splitView_)->setGeometry(
        QRect(0, splitView_->y(), splitView_->parentWidget()->width(), splitView_->height()));
    splitView_->setEnabled(true);
    RNBlockAnimator::endBlock();
}

void MyDocument::toggleTabBar(QObject*)
{
    if (RNBlockAnimator::isAnimating())
        return;
    if (tabBarHidden_)
        showTabBar();
    else
        hideTabBar();
}

void MyDocument::showTabBar()
{
    if (!tabBarParentView_)
        return;
    // The right pane's resize follower goes by this flag, so it has to agree with the geometry
    // animated below; otherwise the next resize would undo the change.
    tabBarHidden_ = false;
    const QWidget* super = tabBarParentView_->parentWidget();
    const int barH = tabBarParentView_->height();
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(tabBarParentView_)->setGeometry(QRect(0, 0, super->width(), barH));
    RNViewAnimation::blockAnimator(tabArea_)->setGeometry(QRect(0, barH, super->width(), super->height() - barH));
    RNBlockAnimator::endBlock();
    if (window_)
        window_->setTabBarHidden(false);
    // Only one kind of line marks the top of the tab area at a time. With the bar shown it is the
    // bar's own top line; with the bar hidden, hideTabBar uses the toolbar's separator and the
    // window's line instead.
    topLineView_->show();
    if (window_ && window_->toolbar())
        window_->toolbar()->setShowsBaselineSeparator(false);
    if (window_)
        window_->setShowLine(false);
}

void MyDocument::hideTabBar()
{
    if (!tabBarParentView_)
        return;
    tabBarHidden_ = true;
    const QWidget* super = tabBarParentView_->parentWidget();
    const int barH = tabBarParentView_->height();
    RNBlockAnimator::startBlock();
    // The bar moves up by its own height and stays out of sight there, while the tab view grows
    // into the freed space. A bar of 24 in a pane of 560 ends at y -24, and the tab view goes from
    // 536 to 560 high.
    RNViewAnimation::blockAnimator(tabBarParentView_)->setGeometry(QRect(0, -barH, super->width(), barH));
    RNViewAnimation::blockAnimator(tabArea_)->setGeometry(QRect(0, 0, super->width(), super->height()));
    RNBlockAnimator::endBlock();
    if (window_)
        window_->setTabBarHidden(true);
    topLineView_->hide();
    if (window_ && window_->toolbar())
        window_->toolbar()->setShowsBaselineSeparator(true);
    if (window_)
        window_->setShowLine(true);
}

// ---- search field ----------------------------------------------------------------------------

void MyDocument::controlTextDidChange(QObject* object)
{
    // Anything that is not a line edit is ignored, so the method can be called with any sender,
    // null included.
    auto* field = qobject_cast<QLineEdit*>(object);
    if (!field)
        return;
    // A search window that is still there is reused and given the field that called, so typing on
    // does not open a second one.
    if (auto* popUp = qobject_cast<DVSearchMenuWindow*>(searchMenuWindow_.data())) {
        popUp->setSearchField(field);
        popUp->makeKeyAndOrderFront();
        return;
    }
    auto* popUp = new DVSearchMenuWindow(field);
    // Stored before the field is cleared: should the clearing lead back into this method, it finds
    // the window and takes the branch above instead of making another.
    searchMenuWindow_ = popUp;
    popUp->makeKeyAndOrderFront();
    field->clear();
    if (window_)
        window_->makeFirstResponder(nullptr);
}

void MyDocument::searchFieldWillBecomeFirstResponder(QObject* field)
{
    // Entering the field is treated like typing in it, so the search window opens before the first
    // letter.
    controlTextDidChange(field);
}

void MyDocument::quickSearch(QObject*)
{
    // Nothing happens when the toolbar is hidden, since the focus would go to a field that cannot
    // be seen. The item may also be missing from the toolbar or have no view, so both are tested.
    if (!window_ || !window_->toolbar() || !window_->toolbar()->isVisible())
        return;
    if (KTToolbarItem* item = window_->toolbar()->itemWithIdentifier(QStringLiteral("DVST_Search")))
        if (item->view())
            window_->makeFirstResponder(item->view());
}

// ---- mode table ------------------------------------------------------------------------------

DVFastAccessWindow* MyDocument::fastAccessWindow() const { return fastAccessWindow_; }

void MyDocument::openFastObjectAccessWindow(QObject*)
{
    if (!window_)
        return;
    // The window is made on first use and kept for later calls. The controller is new on each call
    // and gets the mode row selected at that moment.
    if (!fastAccessWindow_)
        fastAccessWindow_ = new DVFastAccessWindow(window_);
    new DVFastAccessController(fastAccessWindow_, this, window_->selectedModeRow());
}

void MyDocument::reloadModeTable()
{
    if (!modeTable_ || !modeTableModel_)
        return;
    // A reload keeps the selected row.
    const int row = window_ ? window_->selectedModeRow() : -1;
    modeTableModel_->reloadData();
    if (window_) {
        if (row >= 0)
            window_->selectModeRow(row);
        else
            window_->clearModeSelection();
    }
}

QVariant MyDocument::tableViewObjectValue(const QString& column, int row) const
{
    // The two arrays are read with the same row, so their order has to agree: row 2 gives
    // "Queries" and "SourceList_Query_32". A new mode needs an entry in each and a higher bound in
    // the test below.
    static const char* modes[] = {"Overview", "Tables", "Queries", "Forms", "Reports", "Scripts"};
    static const char* images[] = {"Overview",           "SourceList_Tables_32",  "SourceList_Query_32",
                                   "SourceList_Forms_32", "SourceList_Reports_32", "SourceList_Scripts_32"};
    if (row < 0 || row >= 6)
        return QVariant();
    if (column == QLatin1String("Modes"))
        return QString::fromLatin1(modes[row]);
    if (column == QLatin1String("Image"))
        return QString::fromLatin1(images[row]);
    return QVariant();
}

double MyDocument::yValueForBlankInfoView() const
{
    // An empty list counts as one whose last row ends at 0, which gives the same 30 off as below.
    // With a last row at y 200 and 20 high the result is 190.
    if (!source_ || source_->numberOfRows() == 0)
        return -30;
    const QRect last = source_->rectOfRow(source_->numberOfRows() - 1);
    return last.y() + last.height() - 30;
}

// ---- source-list actions and the bottom bar --------------------------------------------------

bool MyDocument::performObjectOperation(const QByteArray& operation, const QString& name, bool flag)
{
    // Turns an operation's name into a call, in three steps: this table, then a slot of the
    // document taking a string, then a plain target action. The lambdas capture by reference,
    // which holds because they run before the method returns. Only switchToOverview and
    // switchToUsersGroups use the flag.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"switchToOverview", [&] { switchToOverview(flag); }},
        {"switchToTableEditView", [&] { switchToTableEditView(name); }},
        {"switchToTableDesignView", [&] { switchToTableDesignView(name); }},
        {"switchToQueryView", [&] { switchToQueryView(name); }},
        {"switchToQueryViewInForm", [&] { switchToQueryViewInForm(name); }},
        {"switchToFormDataView", [&] { switchToFormDataView(name); }},
        {"switchToFormDesignView", [&] { switchToFormDesignView(name); }},
        {"switchToReportView", [&] { switchToReportView(name); }},
        {"switchToScriptView", [&] { switchToScriptView(name); }},
        {"switchToScriptRun", [&] { switchToScriptRun(name); }},
        {"switchToUsersGroups", [&] { switchToUsersGroups(name, flag); }},
        {"add_table", [&] { createNewTable(this); }},
        {"add_form", [&] { createNewForm(this); }},
        {"add_report", [&] { createNewReport(this); }},
        {"add_script", [&] { createNewScript(this); }},
    };
    for (const auto& [known, run] : operations) {
        if (operation == known) {
            run();
            // True means that the name was known and its method was called, not that the method
            // achieved something.
            return true;
        }
    }
    // Operations the document may offer as slots (the deletes and the like).
    const QMetaObject* meta = metaObject();
    // The signature is built from the name, so "removeTableNamed" is looked up as
    // "removeTableNamed(QString)". This is how removeButton's operations can be reached without
    // standing in the table. The name is passed on, the flag is not.
    int index = meta->indexOfMethod(QMetaObject::normalizedSignature(operation + "(QString)"));
    if (index >= 0)
        return meta->method(index).invoke(this, Qt::DirectConnection, Q_ARG(QString, name));
    // The last resort passes the document as sender; neither the name nor the flag gets through on
    // this path.
    return KTTargetAction::send(this, operation, this);
}

void MyDocument::slideBottomButton(DVBottomButton* button, bool in)
{
    if (!button)
        return;
    if (in) {
        // The button moves only if expand() reports true, and then by exactly its own width:
        // button 2 goes from 31 to 62 at full width. This has to match the positions that the
        // bar's resize follower works out from isCollapsed().
        if (button->expand())
            RNViewAnimation::blockAnimator(button)->setXAndFade(button->x() + button->width());
    } else if (button->collapse()) {
        RNViewAnimation::blockAnimator(button)->setXAndFade(button->x() - button->width());
    }
}

void MyDocument::outlineDidSelectRow(int row, const QString& type)
{
    DVBottomButton* add = bottomButtons_[0];
    DVBottomButton* remove = bottomButtons_[1];
    DVBottomButton* design = bottomButtons_[2];
    DVBottomButton* edit = bottomButtons_[3];
    // The four buttons are made in one loop, so testing the first is enough to know that the bar
    // has been built.
    if (!add)
        return;
    auto slide = [this](std::initializer_list<DVBottomButton*> shown, std::initializer_list<DVBottomButton*> hidden) {
        // All the slides sit in one animation block, so the buttons coming in and those going out
        // move together.
        RNBlockAnimator::startBlock();
        for (DVBottomButton* b : shown)
            slideBottomButton(b, true);
        for (DVBottomButton* b : hidden)
            slideBottomButton(b, false);
        RNBlockAnimator::endBlock();
    };
    // Without a selected row there is nothing to act on, so the whole bar empties.
    if (row == -1 || type.isEmpty()) {
        slide({}, {add, remove, design, edit});
        return;
    }
    // Each button shows its picture and says in a tooltip what it does.
    auto face = [](DVBottomButton* button, const char* name) {
        static const QHash<QString, QString> tips = {{QStringLiteral("SB2_Plus"), QStringLiteral("New")},
                                                     {QStringLiteral("SB2_Minus"), QStringLiteral("Delete")},
                                                     {QStringLiteral("SB2_Design"), QStringLiteral("Design")},
                                                     {QStringLiteral("SB2_Edit"), QStringLiteral("Edit")},
                                                     {QStringLiteral("SB2_Run"), QStringLiteral("Run")}};
        button->setImage(KTImage::named(QLatin1String(name)));
        // A picture name missing from the table gives an empty tooltip, so a new face needs an
        // entry in the table as well.
        button->setToolTip(tips.value(QLatin1String(name)));
    };
    // Saved queries put other pictures and actions on the first two buttons, so every other kind
    // has to set them back first. Without this, selecting a table after a query would leave a
    // Delete button in the place of New.
    if (!DVIsCaseInsensitiveLike(type, QStringLiteral("Quer*"))) {
        face(add, "SB2_Plus");
        add->setAction("addButton");
        face(remove, "SB2_Minus");
        remove->setAction("removeButton");
    }
    if (source_ && source_->levelForRow(row) == 0) {
        // A heading stands for no single object, so it offers New at most, and for queries not
        // even that.
        if (type.compare(QLatin1String("Queries"), Qt::CaseInsensitive) == 0)
            slide({}, {add, remove, design, edit});
        else
            slide({add}, {remove, design, edit});
        return;
    }
    if (DVIsCaseInsensitiveLike(type, QStringLiteral("Table*")) || DVIsCaseInsensitiveLike(type, QStringLiteral("Form*"))) {
        face(design, "SB2_Design");
        face(edit, "SB2_Edit");
        slide({add, remove, design, edit}, {});
    } else if (DVIsCaseInsensitiveLike(type, QStringLiteral("Quer*"))) {
        // Queries have no New, and the buttons fill the bar from the left, so Delete and Design
        // move into the first two places. Picture and action have to change as a pair: the first
        // button now deletes.
        face(add, "SB2_Minus");
        add->setAction("removeButton");
        face(remove, "SB2_Design");
        remove->setAction("designButton");
        slide({add, remove}, {design, edit});
    } else if (DVIsCaseInsensitiveLike(type, QStringLiteral("Report*"))) {
        // Only the picture changes here; the action stays "designButton". For a report that method
        // opens switchToReportView, which the Edit picture stands for.
        face(design, "SB2_Edit");
        slide({add, remove, design}, {edit});
    } else if (DVIsCaseInsensitiveLike(type, QStringLiteral("Script*"))) {
        face(design, "SB2_Edit");
        // The fourth button shows Run but still sends "editButton", and editButton turns that into
        // switchToScriptRun for scripts.
        face(edit, "SB2_Run");
        slide({add, remove, design, edit}, {});
    } else if (DVIsCaseInsensitiveLike(type, QStringLiteral("User*")) || DVIsCaseInsensitiveLike(type, QStringLiteral("Group*"))) {
        face(design, "SB2_Edit");
        slide({add, remove, design}, {edit});
    }
}

void MyDocument::outlineDidDoubleClickOnRow(int row, const QString& type)
{
    if (row == -1 || !source_)
        return;
    const int level = source_->levelForRow(row);
    if (level == 0) {
        const QString setting = KTSettings::standard().string(QStringLiteral("DVSourceListAction"));
        // Two settings are recognised by their exact text. Any other value, a missing one
        // included, falls through to making a new object of the heading's kind.
        if (setting == QLatin1String("Expand/Collapse the heading")) {
            const QModelIndex heading = source_->itemAtRow(row);
            source_->setItem(heading, !source_->isItemExpanded(heading));
        } else if (setting != QLatin1String("Do nothing")) {
            addButton(this);
        }
        return;
    }
    // Only the rows directly under a heading stand for objects that can be opened here.
    if (level != 1)
        return;
    const bool option = KTEnvironment::modifiers() & Qt::AltModifier;
    const KTDict record = source_->listModel()->itemAt(source_->itemAtRow(row)).record();
    const QString name = record.string(QStringLiteral("Name"));
    // The type has to match the plural exactly, unlike the patterns used for the bottom bar.
    // Holding Alt picks the second operation: a double click on a form opens its data, with Alt
    // its design. Reports and users have the same operation in both places.
    const struct {
        const char *kind, *plain, *withOption;
    } table[] = {{"Tables", "switchToTableEditView", "switchToTableDesignView"},
                 {"Queries", "switchToQueryView", "switchToQueryViewInForm"},
                 {"Forms", "switchToFormDataView", "switchToFormDesignView"},
                 {"Reports", "switchToReportView", "switchToReportView"},
                 {"Scripts", "switchToScriptView", "switchToScriptRun"},
                 {"Users", "switchToUsersGroups", "switchToUsersGroups"}};
    for (const auto& entry : table) {
        if (type == QLatin1String(entry.kind)) {
            // The flag matters for users, where switchToUsersGroups receives it; designButton also
            // passes true for a user and false for a group.
            performObjectOperation(option ? entry.withOption : entry.plain, name, true);
            return;
        }
    }
}

void MyDocument::refreshButtonBar()
{
    if (source_)
        source_->action();
}

QString MyDocument::myMode() const
{
    // "Other" fits none of the kinds that the button methods compare with, so without a clicked
    // row they do nothing.
    if (!source_ || source_->clickedRow() == -1)
        return QStringLiteral("Other");
    return source_->typeOfRow(source_->clickedRow());
}

QString MyDocument::selectedSourceListTitle() const
{
    if (!source_ || source_->selectedRow() == -1)
        return QString();
    const KTDict record = source_->listModel()->itemAt(source_->itemAtRow(source_->selectedRow())).record();
    // A record that is null or has no "Name" gives the same null string as no selection, so
    // callers have one case to handle.
    if (record.isNull() || !record.contains(QStringLiteral("Name")))
        return QString();
    return record.string(QStringLiteral("Name"));
}

void MyDocument::addButton(QObject*)
{
    // A new object of the selected kind, through the add menu's operations. Saved queries are
    // made from a grid's filter bar and users in the Users window: their headings make nothing.
    const QString kind = myMode();
    const struct {
        const char *pattern, *operation;
    } kinds[] = {{"Table*", "add_table"}, {"Form*", "add_form"}, {"Report*", "add_report"}, {"Script*", "add_script"}};
    // The first pattern that fits ends the search. "Tables" fits "Table*" and becomes add_table,
    // which performObjectOperation turns into createNewTable.
    for (const auto& k : kinds)
        if (DVIsCaseInsensitiveLike(kind, QLatin1String(k.pattern))) {
            performObjectOperation(k.operation, QString());
            return;
        }
}

void MyDocument::removeButton(QObject*)
{
    const QString kind = myMode();
    const QString name = selectedSourceListTitle();
    // These operations are not in performObjectOperation's own table, so they go on to its slot
    // lookup with the name as argument. A kind not listed here does nothing.
    const struct {
        const char *kind, *operation;
    } table[] = {{"Tables", "removeTableNamed"}, {"Queries", "removeQueryNamed"}, {"Forms", "removeFormNamed"},
                 {"Reports", "removeReportNamed"}, {"Scripts", "removeScriptNamed"}, {"Users", "removeUserNamed"}};
    for (const auto& entry : table)
        if (kind == QLatin1String(entry.kind)) {
            performObjectOperation(entry.operation, name);
            return;
        }
}

void MyDocument::designButton(QObject*)
{
    const QString kind = myMode();
    const QString name = selectedSourceListTitle();
    const bool option = KTEnvironment::modifiers() & Qt::AltModifier;
    // Serves both the Design picture and, for reports, scripts, users and groups, the Edit picture
    // that outlineDidSelectRow puts on the same button. Alt makes a difference for queries alone,
    // where it opens the form view.
    if (kind == QLatin1String("Tables"))
        performObjectOperation("switchToTableDesignView", name);
    else if (kind == QLatin1String("Queries"))
        performObjectOperation(option ? "switchToQueryViewInForm" : "switchToQueryView", name);
    else if (kind == QLatin1String("Forms"))
        performObjectOperation("switchToFormDesignView", name);
    else if (kind == QLatin1String("Reports"))
        performObjectOperation("switchToReportView", name);
    else if (kind == QLatin1String("Scripts"))
        performObjectOperation("switchToScriptView", name);
    else if (kind == QLatin1String("Users"))
        performObjectOperation("switchToUsersGroups", name, true);
    else if (kind == QLatin1String("Groups"))
        performObjectOperation("switchToUsersGroups", name, false);
}

void MyDocument::editButton(QObject*)
{
    const QString kind = myMode();
    const QString name = selectedSourceListTitle();
    // Covers the three kinds for which outlineDidSelectRow slides the fourth button in; a kind
    // added there needs a branch here too.
    if (kind == QLatin1String("Tables"))
        performObjectOperation("switchToTableEditView", name);
    else if (kind == QLatin1String("Forms"))
        performObjectOperation("switchToFormDataView", name);
    else if (kind == QLatin1String("Scripts"))
        performObjectOperation("switchToScriptRun", name);
}
