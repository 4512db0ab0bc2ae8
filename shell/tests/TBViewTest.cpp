/*
 * Drives the tab bar with made-up mouse events and checks where tabs lie, which one is selected
 * and what the document hears. Layout figures run through many of the tests: tabs are 134 wide and
 * start 133 apart, so neighbours share one point. Delayed work such as the hover preview goes
 * through replaceable schedulers, which lets a test hold a call back and run it by hand. The
 * preview controller is shared by the whole process, so tests that open a preview first give it a
 * scheduler of their own. The last tests compare drawn pixels and follow the preview through
 * renewal, window moves and the loss of its window.
 */
#include "TBTabsFixture.h"

#include "shell/tabs/DVTabWindowHost.h"
#include "shell/tabs/TBPreviewController.h"
#include "shell/tabs/TBTabContentsPreviewView.h"
#include "shell/tabs/TBPreviewWindow.h"

#include <QAction>
#include <QApplication>
#include "platform/KTImage.h"

namespace {

TEST_F(TabsFixture, LayoutPacksTabsWithOverlapAndOverflows)
{
    for (const char* name : {"A", "B", "C", "D"})
        open(name);
    // A and B end at 267. C would end at 266 + 134 = 400, past the bar's 300, so it is parked at
    // the bar's right edge and D follows 133 further on.
    EXPECT_EQ(positions(), QList<qreal>({0, 133, 300, 433}));
    EXPECT_EQ(layerAt(0)->frame().size(), QSizeF(134, 24));

    QStringList menu;
    // The first entry is the menu's heading, so the hidden tabs start at index 1.
    for (QAction* entry : overflow->items().mid(1))
        menu.append(entry->text());
    EXPECT_EQ(overflow->items().first()->text(), "Overflow");
    EXPECT_EQ(menu, QStringList({"C", "D"}));

    // Wide enough for all: the overflow menu empties on the next layout.
    bar->resize(600, 24);
    // The test runs the layout itself instead of waiting for the resize to bring one about.
    bar->layoutSublayersOfLayer();
    EXPECT_EQ(positions(), QList<qreal>({0, 133, 266, 399}));
    EXPECT_EQ(overflow->numberOfItems(), 1);
}

TEST_F(TabsFixture, OverflowEntrySelectsTheHiddenTabAndMarksIt)
{
    for (const char* name : {"A", "B", "C", "D"})
        open(name);
    tabView->selectTabViewItemAtIndex(0);
    // Index 0 is the heading and 1 is C, which leaves D at 2.
    QAction* d = overflow->items().at(2);
    ASSERT_EQ(d->text(), "D");
    EXPECT_FALSE(d->isChecked());

    d->trigger();
    EXPECT_EQ(selectedIndex(), 3);
    EXPECT_GE(layerAt(3)->position().x(), 300);  // stays hidden
    bar->layoutSublayersOfLayer();
    // The entry is fetched anew instead of reusing d, because a layout fills the menu again.
    QAction* entry = overflow->items().at(2);
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(entry->font().bold());
    EXPECT_FALSE(overflow->items().at(1)->font().bold());
}

TEST_F(TabsFixture, PressOnTheOverlapGoesToTheRearTab)
{
    struct Case { int selected; int expected; };
    for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
        // Clears the tabs of the previous case. Index 0 is taken each time, as the remaining tabs
        // move up.
        while (tabView->numberOfTabViewItems())
            tabView->removeTabViewItem(tabView->tabViewItemAtIndex(0));
        open("A");
        open("B");
        tabView->selectTabViewItemAtIndex(c.selected);  // the selected tab is front-most
        // Point 133 belongs to both tabs: A covers 0 to 134 and B starts at 133. The press goes to
        // the one behind, so with B selected it picks A, and the other way round.
        bar->mouseDown(at(133));
        bar->mouseUp(at(133));
        EXPECT_EQ(selectedIndex(), c.expected) << "selected " << c.selected;
    }
}

TEST_F(TabsFixture, DraggingRearrangesAndDropFixesTheOrder)
{
    // Three tabs need 2 * 133 + 134 = 400, so at 500 none overflows and all can be dragged.
    bar->resize(500, 24);
    for (const char* name : {"A", "B", "C"})
        open(name);
    ASSERT_EQ(positions(), QList<qreal>({0, 133, 266}));

    bar->mouseDown(at(300));      // grab C 34 points in
    bar->mouseDragged(at(300));   // the first drag event moves nothing
    EXPECT_EQ(layerAt(2)->position().x(), 266);
    // The tab keeps the distance at which it was grabbed: 100 - 34 = 66.
    bar->mouseDragged(at(100));
    EXPECT_EQ(layerAt(2)->position().x(), 66);
    EXPECT_EQ(layerAt(0)->position().x(), 133);  // A and B make room, each by 133
    EXPECT_EQ(layerAt(1)->position().x(), 266);
    // During the drag only the layers have moved. The document is told to ignore changes for the
    // drop alone, when the tab view's order is changed.
    EXPECT_FALSE(document.ignoring);

    document.notices.clear();
    bar->mouseUp(at(100));
    EXPECT_EQ(labels(), QStringList({"C", "A", "B"}));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(positions(), QList<qreal>({0, 133, 266}));
    // Moving the item makes the tab view select again. Whatever notices that causes must come
    // while the flag is up, so the document does not take them for a real switch.
    for (const QString& notice : document.notices)
        EXPECT_TRUE(notice.endsWith("(ignored)")) << notice.toStdString();
    // The flag must be down again after the drop, or later switches would be ignored too.
    EXPECT_FALSE(document.ignoring);
    EXPECT_EQ(bar->selectingView(), nullptr);
}

TEST_F(TabsFixture, DraggingStopsAtTheBarsEnds)
{
    bar->resize(500, 24);
    for (const char* name : {"A", "B", "C"})
        open(name);
    // Point 30 is on A but clear of its close button, which a press at 10 hits and which would
    // hold the tab still.
    bar->mouseDown(at(10 + 20));
    bar->mouseDragged(at(30));
    // Unchecked, A would go to -200 - 30 = -230; it stops at 0.
    bar->mouseDragged(at(-200));
    EXPECT_EQ(layerAt(0)->position().x(), 0);
    bar->mouseUp(at(-200));

    bar->mouseDown(at(300));
    bar->mouseDragged(at(300));
    // C is held 34 in, so it would go to 866; it stops where its right edge meets the bar's end,
    // at 366.
    bar->mouseDragged(at(900));
    EXPECT_EQ(layerAt(2)->position().x(), 500 - 134);
    bar->mouseUp(at(900));
}

TEST_F(TabsFixture, CloseButtonClosesOnlyWhenReleasedOnIt)
{
    open("A");
    open("B");
    // B is selected so that A's close button is used on a background tab.
    tabView->selectTabViewItemAtIndex(1);
    // Press on A's close button, move off, release elsewhere: nothing closes.
    bar->mouseDown(at(10));
    EXPECT_EQ(layerAt(0)->closeIconStatus(), 1);
    bar->mouseDragged(at(60));
    EXPECT_EQ(layerAt(0)->closeIconStatus(), 0);
    EXPECT_EQ(layerAt(0)->position().x(), 0);  // the close button holds the tab still
    bar->mouseUp(at(60));
    EXPECT_EQ(labels(), QStringList({"A", "B"}));

    // Press and release on it: A closes without being selected first.
    document.notices.clear();
    bar->mouseDown(at(10));
    bar->mouseUp(at(10));
    EXPECT_EQ(labels(), QStringList({"B"}));
    // B was selected throughout, so closing A gives no reason for a new selection.
    EXPECT_TRUE(document.notices.isEmpty());
}

TEST_F(TabsFixture, TheSingleBlankTabHasNoCloseButton)
{
    open("*");
    bar->mouseDown(at(10));
    // A lone blank tab cannot be closed, so a press where the button would be does not light it
    // up.
    EXPECT_EQ(layerAt(0)->closeIconStatus(), 0);
    bar->mouseUp(at(10));
    EXPECT_EQ(labels(), QStringList({"*"}));
}

TEST_F(TabsFixture, TitleRectangleLeavesRoomForCloseButtonAndIcon)
{
    TBTabItemIdentifier* a = open("A");
    const qreal cw = 12;  // the close image's width
    // Without an icon the title starts at 18 + 12 / 2 = 24 and ends at 134 - 11 = 123. An icon
    // moves only the start, by 20 to 44.
    EXPECT_EQ(a->view()->textRect().x(), 18 + cw / 2);
    EXPECT_EQ(a->view()->textRect().right(), 134 - 11);
    QPixmap icon(16, 16);
    a->setIcon(icon);
    EXPECT_EQ(a->view()->textRect().x(), 44);
    EXPECT_EQ(a->view()->textRect().right(), 134 - 11);
}

TEST_F(TabsFixture, HoverOpensThePreviewAfterTheDelayAndLeavingHidesIt)
{
    QList<std::pair<int, std::function<void()>>> scheduled;
    // Collects the delay and the call instead of starting a timer, so the test decides when the
    // 750 ms have passed.
    bar->setScheduler([&](int ms, QObject*, std::function<void()> call) { scheduled.append({ms, call}); });
    TBPreviewController* preview = TBPreviewController::sharedController();
    preview->setScheduler([](int, QObject*, std::function<void()>) {});
    open("A");
    open("B");

    bar->mouseMoved(at(50));
    EXPECT_EQ(layerAt(0)->backgroundStatus(), -1);
    ASSERT_EQ(scheduled.size(), 1);
    EXPECT_EQ(scheduled[0].first, 750);
    EXPECT_FALSE(preview->isOpen());
    // Stands for the delay running out while the pointer is still on A.
    scheduled[0].second();
    ASSERT_TRUE(preview->isOpen());
    EXPECT_EQ(preview->subject(), tabView->tabViewItemAtIndex(0));

    // The tab area is 800 x 600: the preview is 202 x 151.5, under A's title, 7 above the
    // tabs' bottom edge.
    const QRectF frame = TBPreviewController::frameFor(window.get(), tabView->tabViewItemAtIndex(0));
    // The width is fixed and the height keeps the tab area's proportions: 202 * 600 / 800 = 151.5.
    EXPECT_EQ(frame.size(), QSizeF(202, 151.5));
    const QRectF title = layerAt(0)->textRect();
    EXPECT_DOUBLE_EQ(frame.center().x(), bar->mapToGlobal(QPointF(0, 0)).x() + title.center().x());
    EXPECT_DOUBLE_EQ(frame.top(), bar->mapToGlobal(QPointF(0, 0)).y() + 24 - 7);
    EXPECT_EQ(TBTabContentsPreviewView::fullSize(), QSizeF(202, 141));

    // Moving on to B moves the open preview at once.
    bar->mouseMoved(at(200));
    // No scheduled call is run here: the delay applies only to opening the preview, not to moving
    // it.
    EXPECT_EQ(preview->subject(), tabView->tabViewItemAtIndex(1));
    EXPECT_EQ(layerAt(0)->backgroundStatus(), 0);

    bar->mouseExited();
    EXPECT_FALSE(preview->isOpen());
    EXPECT_EQ(preview->subject(), nullptr);
    EXPECT_EQ(layerAt(1)->backgroundStatus(), 0);
}

TEST_F(TabsFixture, ClosingThePreviewedTabHidesThePreview)
{
    TBPreviewController* preview = TBPreviewController::sharedController();
    preview->setScheduler([](int, QObject*, std::function<void()>) {});
    open("A");
    TBTabItemIdentifier* b = open("B");
    preview->showOnWindow(window.get(), b->item());
    ASSERT_TRUE(preview->isOpen());
    b->close();
    EXPECT_FALSE(preview->isOpen());
}

// The least a window must offer for a blank page to find its document and ask it for an offset;
// the toolbar and mode methods have nothing to do.
class HostWindow : public QWidget, public DVTabWindowHost {
public:
    struct Doc : QObject, DVBlankInfoViewDelegate {
        qreal y = 200 - 30;
        qreal yValueForBlankInfoView() override { return y; }
    } doc;
    // The interface wants a non-const object from a const method, hence the cast on the member.
    QObject* hostDocument() const override { return const_cast<Doc*>(&doc); }
    KTToolbar* windowToolbar() const override { return nullptr; }
    void setWindowToolbar(KTToolbar*) override {}
    bool isTabBarHidden() const override { return false; }
    void selectModeRow(int) override {}
    void clearModeSelection() override {}
    QString myMode() const override { return {}; }
};

TEST(TBBlankInfoView, OffsetFollowsTheSourceListRows)
{
    TBBlankInfoView alone;
    alone.resize(400, 400);
    // With no host window around it, the view falls back on an offset of its own.
    EXPECT_EQ(alone.offsetHeight(), 284);

    HostWindow host;
    auto* blank = new TBBlankInfoView(&host);
    blank->resize(400, 400);
    // The host document answers 200 - 30 = 170, and the 400 high view has room for that.
    EXPECT_EQ(blank->offsetHeight(), 170);
    blank->resize(400, 100);
    // The document still answers 170, but the offset is limited to the view's height.
    EXPECT_EQ(blank->offsetHeight(), 100);
}

}  // namespace

namespace {

// Draws the widget anew for each sample, so it sees the state at that moment. One channel is
// enough because the expected colours are greys.
int greyAt(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y).red();
}

TEST_F(TabsFixture, TabsDrawTheirStateInTheWindowsColours)
{
    window->show();
    // The colours depend on whether the window is the main one, so it is activated before anything
    // is sampled.
    QApplication::setActiveWindow(window.get());
    open("A");
    open("B");
    tabView->selectTabViewItemAtIndex(1);
    bar->finishAnimations();
    TBTabItemLayer* background = layerAt(0);
    TBTabItemLayer* selected = layerAt(1);
    ASSERT_TRUE(TBView::isMainWindow(bar));

    struct Sample { const char* what; TBTabItemLayer* layer; int y; qreal grey; };
    const auto check = [&](std::initializer_list<Sample> samples) {
        // A grey of 0.251 becomes 64 of 255; the tolerance of 3 absorbs rounding in gradients and
        // drawing.
        for (const Sample& s : samples)
            EXPECT_NEAR(greyAt(s.layer, 60, s.y), s.grey * 255, 3) << s.what;
    };
    check({{"background top line", background, 0, 0.251},
           {"background gradient top", background, 1, 0.906},
           {"background bottom line", background, 23, 0.525},
           {"selected gradient top", selected, 0, 0.584},
           {"selected bottom edge", selected, 23, 0.251}});

    bar->mouseMoved(at(60));  // hovered background tab darkens
    check({{"hovered gradient top", background, 1, 0.831}});
    bar->mouseExited();

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);  // not the main window: light colours at once
    check({{"inactive top line", background, 0, 0.529}, {"inactive selected top", selected, 0, 0.812}});
}

TEST_F(TabsFixture, OverflowPopUpShowsTheChevronOnlyWithOverflowTabs)
{
    overflow->resize(24, 24);
    overflow->setImage(KTImage::named("TBChevrons_Image"));
    open("A");
    const QImage plain = overflow->grab().toImage();
    for (const char* name : {"B", "C"})
        open(name);
    // The heading and C: the third tab would end at 400 in a bar 300 wide.
    ASSERT_EQ(overflow->numberOfItems(), 2);
    const QImage chevron = overflow->grab().toImage();
    EXPECT_NE(plain, chevron);
    // The centre has the same colour as a point near the left edge, so the button without overflow
    // shows only its background.
    EXPECT_EQ(plain.pixelColor(12, 12), plain.pixelColor(2, 12));  // nothing drawn in the middle
}

TEST_F(TabsFixture, PreviewRenewsOnlyWhileOpen)
{
    QList<std::function<void()>> pending;
    TBPreviewController* preview = TBPreviewController::sharedController();
    // Each renewal step lands in pending and runs only when the test takes it out.
    preview->setScheduler([&](int ms, QObject*, std::function<void()> call) {
        EXPECT_EQ(ms, 333);
        pending.append(call);
    });
    window->show();
    TBTabItemIdentifier* a = open("A");
    preview->showOnWindow(window.get(), a->item());
    // Showing the same tab again must not start a second cycle beside the first.
    preview->showOnWindow(window.get(), a->item());
    ASSERT_EQ(pending.size(), 1);  // one renewal cycle at a time
    // The step is taken out of the list before it runs, because running it adds the next one.
    pending.takeFirst()();
    ASSERT_EQ(pending.size(), 1);  // renewed, next step scheduled

    // Moving the window moves the preview with it.
    const QPoint before = preview->previewWindow()->pos();
    window->move(window->pos() + QPoint(40, 25));
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->previewWindow()->pos(), before + QPoint(40, 25));

    preview->hide();
    EXPECT_GT(preview->timeIntervalSinceClose(), 0);
    // The step scheduled before hide() still runs; it finds the preview closed and schedules no
    // other.
    pending.takeFirst()();
    EXPECT_TRUE(pending.isEmpty());  // the cycle ends after hiding
}

}  // namespace

namespace {

TEST(TBPreviewController, SurvivesTheWindowItWasShownOn)
{
    TBPreviewController* preview = TBPreviewController::sharedController();
    preview->setScheduler([](int, QObject*, std::function<void()>) {});
    auto window = std::make_unique<QWidget>();
    auto* tabView = new KTTabView(window.get());
    auto* item = new KTTabViewItem;
    item->setView(new QWidget);
    tabView->addTabViewItem(item);
    window->show();
    preview->showOnWindow(window.get(), item);
    ASSERT_TRUE(preview->isOpen());
    // Takes the tab view inside it along, so the controller must not hold on to anything of the
    // old window.
    window.reset();  // the document window closes while the preview shows

    QWidget other;
    // Declared after other and so destroyed first, which takes it off its parent before the parent
    // goes.
    KTTabView otherTabs(&other);
    auto* otherItem = new KTTabViewItem;
    otherItem->setView(new QWidget);
    otherTabs.addTabViewItem(otherItem);
    other.show();
    preview->showOnWindow(&other, otherItem);
    EXPECT_TRUE(preview->isOpen());
    // The preview's own window must have outlived the first document window, or been made again,
    // to show up here.
    EXPECT_TRUE(preview->previewWindow()->isVisible());
    preview->hide();
}

}  // namespace
