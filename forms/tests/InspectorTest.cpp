// The form designer's inspector: collapsing and expanding panes, the Attributes pane's height,
// the scroller that slides in when the stack does not fit, header clicks during a move, and the
// controls palette's page selector.
#include "forms/inspector/FDOptionsHeaderButton.h"
#include "forms/inspector/FDOptionsPanes.h"
#include "forms/inspector/FDOptionsScrollView.h"
#include "forms/inspector/FDOptionsToolbarSegControl.h"
#include "forms/inspector/FDOptionsView.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A designer window: the canvas at the left, the inspector's scroll view at the right with its
// scroller 15 points beyond the window's edge.
struct Designer {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* canvasScroll;
    QWidget* mainCanvas;
    FDOptionsScrollView* scroll;
    FDOptionsView* inspector;
    static constexpr int contentHeights[6] = {200, 100, 150, 80, 120, 180};  // panes +21 each

    explicit Designer(int windowHeight)
    {
        RNAnimationClock::setManual(true);
        // No key held: Shift would stretch the header's wait to the slow-motion length. The
        // application's idea of the held keys is whatever the last key or mouse event said, so
        // an earlier event with Shift (or a key held on the display) must not reach these tests.
        KTEnvironment::setModifiersOverride([] { return Qt::KeyboardModifiers(); });
        RNBlockAnimator::reset();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        window->resize(800, windowHeight);
        canvasScroll = new QWidget(window.get());
        canvasScroll->setGeometry(0, 0, 570, windowHeight);
        mainCanvas = new QWidget(canvasScroll);
        mainCanvas->setGeometry(0, 0, 570, windowHeight);
        scroll = new FDOptionsScrollView(window.get());
        scroll->setGeometry(570, 0, FDOptionsView::inspectorWidth + 15, windowHeight);
        inspector = new FDOptionsView;
        QList<QWidget*> panes;
        for (int i = 0; i < 6; ++i) {
            auto* content = new QWidget;
            content->resize(214, contentHeights[i]);
            panes << FDOptionsView::makePane(FDOptionsView::titles()[i], i + 1, content);
        }
        inspector->setPanes(panes);
        inspector->setCanvasViews(mainCanvas, canvasScroll);
        scroll->setWidget(inspector);
        window->show();
        inspector->awakeFromNib();
    }
    ~Designer()
    {
        RNAnimationClock::advance(5);
        RNAnimationClock::setManual(false);
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
        KTEnvironment::setModifiersOverride({});
    }

    FDOptionsHeaderButton* header(const QString& title) const
    {
        return FDOptionsPanes::headerButton(inspector->pane(title));
    }
    void click(const QString& title) const
    {
        FDOptionsHeaderButton* h = header(title);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 10), h->mapToGlobal(QPointF(50, 10)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 10), h->mapToGlobal(QPointF(50, 10)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(h, &release);
    }
    QList<int> ys() const
    {
        QList<int> list;
        for (QWidget* p : inspector->panes())
            list << p->y();
        return list;
    }
};

TEST(Inspector, PanesCollapseAndExpandBackToTheirPlaces)
{
    Designer d(2000);  // everything fits
    const QList<int> start = d.ys();
    EXPECT_EQ(start.first(), -1);
    EXPECT_EQ(d.inspector->width(), 230);
    for (int i = 0; i < 6; ++i) {
        const QString title = FDOptionsView::titles()[i];
        const int full = d.inspector->pane(title)->height();
        const int m = full - 20;
        d.click(title);
        ASSERT_TRUE(d.header(title)->open()) << title.toStdString();
        EXPECT_EQ(d.inspector->pane(title)->height(), 21);
        EXPECT_FALSE(FDOptionsPanes::isOpen(d.inspector->pane(title)));
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(d.ys()[j], start[j] - (j > i ? m : 0)) << title.toStdString() << " pane " << j;
        QWidget* controls = d.inspector->panes().last();
        EXPECT_EQ(d.inspector->height(), i == 5 ? controls->y() + 21 : controls->y() + controls->height());
        RNAnimationClock::advance(0.1);  // the header's move has ended
        d.click(title);
        RNAnimationClock::advance(0.1);
        EXPECT_EQ(d.ys(), start) << title.toStdString();
        EXPECT_EQ(d.inspector->pane(title)->height(), full);
    }
}

TEST(Inspector, AnimatedCollapseEndsWhereTheImmediateOneDoes)
{
    Designer d(2000);
    const QList<int> start = d.ys();
    KTSettings::standard().setValue(QStringLiteral("Animations"), true);
    d.click("Size");
    EXPECT_TRUE(RNBlockAnimator::isAnimating());
    d.click("Data");  // ignored while the block runs
    EXPECT_FALSE(d.header("Data")->open());
    RNAnimationClock::advance(1);
    const int m = Designer::contentHeights[2] + 21 - 20;
    EXPECT_EQ(d.ys(), (QList<int>{start[0], start[1], start[2], start[3] - m, start[4] - m, start[5] - m}));
    EXPECT_EQ(d.inspector->pane("Size")->height(), 21);
    EXPECT_FALSE(d.header("Size")->animating());
}

TEST(Inspector, ClicksDuringAMoveAreUndone)
{
    Designer d(2000);
    const QList<int> start = d.ys();
    d.click("Data");
    const QList<int> collapsed = d.ys();
    d.click("Size");  // the Data header is still moving (0.05 s with animations off)
    EXPECT_FALSE(d.header("Size")->open());
    EXPECT_EQ(d.ys(), collapsed);
    RNAnimationClock::advance(0.06);
    d.click("Data");
    EXPECT_EQ(d.ys(), start);
}

TEST(Inspector, AttributesHeightWhileCollapsedWaitsForTheNextExpansion)
{
    Designer d(2000);
    d.inspector->setHeightOfAttributesAndCheckIfOpenTo(300);  // open: moves at once
    EXPECT_EQ(d.inspector->pane("Attributes")->height(), 300);
    EXPECT_EQ(d.inspector->pane("Data")->y(), -1 + 300);
    d.click("Attributes");
    RNAnimationClock::advance(0.1);
    const QList<int> collapsed = d.ys();
    d.inspector->setHeightOfAttributesAndCheckIfOpenTo(120);
    EXPECT_EQ(d.ys(), collapsed);  // nothing moves on screen
    EXPECT_EQ(d.inspector->pane("Attributes")->height(), 21);
    d.click("Attributes");
    EXPECT_EQ(d.inspector->pane("Attributes")->height(), 120);
    EXPECT_EQ(d.inspector->pane("Data")->y(), collapsed[1] + 100);  // by (new height - 20)
}

TEST(Inspector, ScrollerShowsExactlyWhenTheStackDoesNotFit)
{
    int stack = 0;
    for (int h : Designer::contentHeights)
        stack += h + 21;
    const struct {
        int windowHeight;
        bool out;
    } cases[] = {{stack, false}, {stack - 1, true}, {stack + 200, false}};
    for (const auto& c : cases) {
        Designer d(c.windowHeight);
        EXPECT_EQ(d.inspector->height(), stack);
        EXPECT_EQ(d.inspector->scrollIsOut(), c.out) << c.windowHeight;
        EXPECT_EQ(d.scroll->x(), c.out ? 555 : 570) << c.windowHeight;
        // The canvas beside the inspector gives way to the scroller.
        EXPECT_EQ(d.canvasScroll->width() + d.mainCanvas->width(), c.out ? 1125 : 1140) << c.windowHeight;
        if (!c.out)
            continue;
        // Collapsing the Attributes pane makes the stack fit: the scroller slides out again.
        d.click("Attributes");
        RNAnimationClock::advance(1);
        EXPECT_FALSE(d.inspector->scrollIsOut());
        EXPECT_EQ(d.scroll->x(), 570);
        EXPECT_EQ(d.canvasScroll->width() + d.mainCanvas->width(), 1140);
    }
}

TEST(Inspector, PaletteSegmentsByPointer)
{
    struct Recorder : FDOptionsToolbarSegControlDelegate {
        QList<int> pages;
        void switchToViewAtIndex(int index) override { pages << index; }
    } recorder;
    FDOptionsToolbarSegControl control;
    control.setDelegate(&recorder);
    const struct {
        int x;
        int segment;
    } cases[] = {{3, 0}, {28, 0}, {29, 1}, {185, 7}, {210, 7}, {211, 7}, {237, 7}, {1, 7}, {400, 7}, {60, 2}, {500, 2}};
    for (const auto& c : cases) {
        control.selectAt(QPoint(c.x, 10));
        EXPECT_EQ(control.selectedSegment(), c.segment) << c.x;
    }
    EXPECT_EQ(recorder.pages.size(), int(std::size(cases)));  // also sent for a miss
}

}  // namespace
