// The size and springs pane: the numbers it shows for one or several controls, typed numbers,
// refused text, and the springs toggles.

#include "FormDesignTestSupport.h"
#include "forms/inspector/FDOptionsSizePane.h"
#include "forms/inspector/FDOptionsSpringStrut.h"

#include <QLineEdit>

namespace {

class FormSizePaneTest : public FormDesignTest {
protected:
    void SetUp() override
    {
        FormDesignTest::SetUp();
        pane.setCanvas(canvas.get());
        canvas->setSizePane(&pane);
    }
    // A placed control whose wrapped control has that rectangle (the placed frame adds the
    // 4-point selection margin on every side).
    FDControl* placeShown(const QRect& shown) { return place(shown.adjusted(-4, -4, 4, 4)); }
    QString text(FDOptionsSizePane::Field f) const { return pane.field(f)->text(); }
    void type(FDOptionsSizePane::Field f, const QString& value)
    {
        pane.field(f)->setText(value);
        pane.positionOrSize(f);
    }
    FDOptionsSizePane pane;
};

TEST_F(FormSizePaneTest, OneControlShowsItsRectAndDistancesToTheCanvasEdges)
{
    FDControl* c = placeShown(QRect(30, 40, 100, 22));
    canvas->selectControls({c});
    ASSERT_EQ(FDOptionsSizePane::shownRect(c), QRect(30, 40, 100, 22));
    const QStringList shown{text(FDOptionsSizePane::Left), text(FDOptionsSizePane::Top), text(FDOptionsSizePane::Right),
                            text(FDOptionsSizePane::Bottom), text(FDOptionsSizePane::Width), text(FDOptionsSizePane::Height)};
    EXPECT_EQ(shown, (QStringList{"30", "40", "470", "338", "100", "22"}));
    canvas->selectControls({});
    EXPECT_TRUE(text(FDOptionsSizePane::Left).isEmpty());
    EXPECT_FALSE(pane.field(FDOptionsSizePane::Left)->isEnabled());
    EXPECT_FALSE(pane.toggle(FDOptionsSizePane::TopSprut)->enabled());
}

TEST_F(FormSizePaneTest, TypedNumbersMoveAndSizeTheSelection)
{
    FDControl* c = placeShown(QRect(30, 40, 100, 22));
    canvas->selectControls({c});
    struct Case { FDOptionsSizePane::Field field; const char* typed; QRect shown; const char* after; };
    const Case cases[] = {
        {FDOptionsSizePane::Left, "50", QRect(50, 40, 100, 22), "50"},
        {FDOptionsSizePane::Top, "5", QRect(50, 5, 100, 22), "5"},
        {FDOptionsSizePane::Right, "100", QRect(400, 5, 100, 22), "100"},
        {FDOptionsSizePane::Width, "0", QRect(400, 5, 1, 22), "1"},     // never thinner than 1
        {FDOptionsSizePane::Height, "-7", QRect(400, 5, 1, 1), "1"},
        {FDOptionsSizePane::Bottom, "10", QRect(400, 389, 1, 1), "10"},
        // Past what a stored form keeps, or past an int's range: a place within ±1,000,000, a
        // size at most 4,000 (a control that large is painted whole at every paint).
        {FDOptionsSizePane::Width, "99999999999999", QRect(400, 389, 4000, 1), "4000"},
        {FDOptionsSizePane::Height, "1000000", QRect(400, 389, 4000, 4000), "4000"},
        {FDOptionsSizePane::Left, "-99999999999999", QRect(-1000000, 389, 4000, 4000), "-1000000"},
    };
    for (const Case& k : cases) {
        type(k.field, QString::fromLatin1(k.typed));
        EXPECT_EQ(FDOptionsSizePane::shownRect(c), k.shown) << k.typed;
        EXPECT_EQ(text(k.field), QString::fromLatin1(k.after)) << k.typed;
    }
}

TEST_F(FormSizePaneTest, TextThatIsNoNumberIsRefusedNotTakenAsZero)
{
    FDControl* c = placeShown(QRect(30, 40, 100, 22));
    canvas->selectControls({c});
    type(FDOptionsSizePane::Width, QStringLiteral("wide"));
    EXPECT_EQ(FDOptionsSizePane::shownRect(c), QRect(30, 40, 100, 22));
    EXPECT_EQ(text(FDOptionsSizePane::Width), QStringLiteral("100"));
}

TEST_F(FormSizePaneTest, SeveralControlsShowWhatTheyShareAndAlignOnATypedEdge)
{
    FDControl* a = placeShown(QRect(30, 40, 100, 22));
    FDControl* b = placeShown(QRect(60, 90, 100, 30));
    canvas->selectControls({a, b});
    EXPECT_TRUE(text(FDOptionsSizePane::Left).isEmpty());
    EXPECT_TRUE(text(FDOptionsSizePane::Height).isEmpty());
    EXPECT_EQ(text(FDOptionsSizePane::Width), QStringLiteral("100"));
    type(FDOptionsSizePane::Left, QStringLiteral("20"));
    EXPECT_EQ(a->geometry().x(), 16);
    EXPECT_EQ(b->geometry().x(), 16);
    EXPECT_EQ(text(FDOptionsSizePane::Left), QStringLiteral("20"));
    EXPECT_EQ(FDOptionsSizePane::shownRect(b), QRect(20, 90, 100, 30));  // the other sides stay
}

TEST_F(FormSizePaneTest, ToggleClickChangesOnlyItsOwnBit)
{
    FDControl* a = placeShown(QRect(30, 40, 100, 22));
    FDControl* b = placeShown(QRect(60, 90, 100, 30));
    a->setAutoresizingMask(8 | 2);   // top, width
    b->setAutoresizingMask(8 | 32);  // top, bottom
    canvas->selectControls({a, b});
    EXPECT_EQ(pane.toggle(FDOptionsSizePane::TopSprut)->on(), FDOptionsSpringStrut::On);
    EXPECT_EQ(pane.toggle(FDOptionsSizePane::WidthSprut)->on(), FDOptionsSpringStrut::Mixed);
    EXPECT_EQ(pane.toggle(FDOptionsSizePane::BottomSprut)->on(), FDOptionsSpringStrut::Mixed);
    EXPECT_EQ(pane.toggle(FDOptionsSizePane::LeftSprut)->on(), FDOptionsSpringStrut::Off);

    // A mixed toggle clicked turns off for both; the other mixed bit keeps each control's own.
    FDOptionsSpringStrut* width = pane.toggle(FDOptionsSizePane::WidthSprut);
    width->click(QPoint(2, 2));
    EXPECT_EQ(a->autoresizingMask(), 8);
    EXPECT_EQ(b->autoresizingMask(), 8 | 32);
    FDOptionsSpringStrut* left = pane.toggle(FDOptionsSizePane::LeftSprut);
    left->click(QPoint(2, 2));
    EXPECT_EQ(a->autoresizingMask(), 8 | 1);
    EXPECT_EQ(b->autoresizingMask(), 8 | 32 | 1);
    left->click(QPoint(-5, 2));  // released outside: nothing
    EXPECT_EQ(a->autoresizingMask(), 8 | 1);

    // With nothing selected a click changes only the toggle's look.
    canvas->selectControls({});
    left->click(QPoint(2, 2));
    EXPECT_EQ(left->on(), FDOptionsSpringStrut::On);
    EXPECT_EQ(a->autoresizingMask(), 8 | 1);
}

}
