// The canvas pane: size and grid entries set right in place, refused text, colours.

#include "forms/design/FDBackground.h"
#include "forms/design/FDCanvas.h"
#include "forms/inspector/FDFieldNumber.h"
#include "forms/inspector/FDOptionsCanvasPane.h"
#include "toolkit/controls/KTColorWell.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Puts text into the canvas pane's fields, calls the handler that belongs to the field, and checks
// both the canvas and the text the field shows afterwards. A number is cut to its whole part and
// brought into range before the canvas gets it; text without a number leaves the canvas alone and
// the field goes back to the current value. Colours and the background flag need no handler call.
// The number reader beneath the entries is tested on its own.
struct CanvasPaneFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the pane goes first and the backdrop, on which
    // the canvas is made, goes last.
    std::unique_ptr<FDBackground> backdrop = std::make_unique<FDBackground>();
    FDCanvas* canvas = new FDCanvas(backdrop.get());
    FDOptionsCanvasPane pane;
    void SetUp() override
    {
        backdrop->setCanvas(canvas);
        canvas->setFrame(QRect(20, 20, 400, 300));
        // The pane is given the canvas after its frame is set: the refresh test expects 400 and
        // 300 in the fields without asking for a refresh itself.
        pane.setCanvas(canvas);
    }
};

TEST(FormFieldNumber, ReadsTheLeadingNumberAndRefusesText)
{
    // An empty optional means "no number here", which callers must keep apart from 0: ".5" is a
    // number whose whole part is 0, while "abc" is none. Fractions are cut towards zero, so "-3.5"
    // gives -3 and not -4, and a number too large for an int stops at the largest int.
    struct Case { const char* text; std::optional<int> whole; };
    const Case cases[] = {
        {"7.9", 7}, {"  12 pt", 12}, {"-3.5", -3}, {".5", 0}, {"abc", std::nullopt}, {"", std::nullopt},
        {"99999999999999", std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FDFieldNumber::readInt(QString::fromLatin1(c.text)), c.whole) << c.text;
    EXPECT_DOUBLE_EQ(*FDFieldNumber::read(QStringLiteral("0.125")), 0.125);
}

TEST_F(CanvasPaneFixture, RefreshShowsTheCanvas)
{
    EXPECT_EQ(pane.widthField()->text(), QStringLiteral("400"));
    EXPECT_EQ(pane.heightField()->text(), QStringLiteral("300"));
    EXPECT_EQ(pane.minorSpacingField()->text(), QString::number(canvas->minorLineSpacing()));
    EXPECT_EQ(pane.majorIntervalField()->text(), QString::number(canvas->majorLineInterval()));
}

TEST_F(CanvasPaneFixture, SidesAreAtLeast72)
{
    struct Case { const char* typed; int side; };
    // "500.7" comes again at the end to bring the width back from the upper limit, since the
    // geometry checks after the loop count on 500.
    for (const Case& c : {Case{"71", 72}, Case{"72", 72}, Case{"-5", 72}, Case{"500.7", 500},
                          Case{"99999999999999", 1000000}, Case{"500.7", 500}}) {
        pane.widthField()->setText(QString::fromLatin1(c.typed));
        pane.canvasWidth();
        EXPECT_EQ(canvas->width(), c.side) << c.typed;
        // The field must show the corrected side and not what was typed: "71" turns into "72".
        EXPECT_EQ(pane.widthField()->text(), QString::number(c.side)) << c.typed;
    }
    pane.heightField()->setText(QStringLiteral("10"));
    pane.canvasHeight();
    EXPECT_EQ(canvas->geometry(), QRect(20, 20, 500, 72)); // origin kept
    // No side past what a stored form keeps, whatever is typed (past an int's range too).
    pane.heightField()->setText(QStringLiteral("99999999999999999999"));
    pane.canvasHeight();
    EXPECT_EQ(canvas->geometry(), QRect(20, 20, 500, 1000000));
}

TEST_F(CanvasPaneFixture, GridSpacingAndIntervalAreAtLeast2AndWhole)
{
    struct Case { const char* typed; int value; };
    // The same entries go through both fields, as spacing and interval share the lower limit of 2
    // and the way of reading numbers: "7.9" gives 7 and "12px" gives 12.
    for (const Case& c : {Case{"0", 2}, Case{"1", 2}, Case{"-4", 2}, Case{"7.9", 7}, Case{"12px", 12}}) {
        pane.minorSpacingField()->setText(QString::fromLatin1(c.typed));
        pane.minorInterval();
        EXPECT_EQ(canvas->minorLineSpacing(), c.value) << c.typed;
        EXPECT_EQ(pane.minorSpacingField()->text(), QString::number(c.value)) << c.typed;
        pane.majorIntervalField()->setText(QString::fromLatin1(c.typed));
        pane.majorInterval();
        EXPECT_EQ(canvas->majorLineInterval(), c.value) << c.typed;
    }
}

TEST_F(CanvasPaneFixture, TextThatIsNoNumberIsRefused)
{
    // 9 is not the lower limit, so a refused entry that was wrongly taken as 0 and raised to 2
    // would be noticed.
    canvas->setMinorLineSpacing(9);
    pane.minorSpacingField()->setText(QStringLiteral("wide"));
    pane.minorInterval();
    EXPECT_EQ(canvas->minorLineSpacing(), 9);
    EXPECT_EQ(pane.minorSpacingField()->text(), QStringLiteral("9"));
    pane.widthField()->setText(QStringLiteral("x"));
    pane.canvasWidth();
    EXPECT_EQ(canvas->width(), 400);
    EXPECT_EQ(pane.widthField()->text(), QStringLiteral("400"));
}

TEST_F(CanvasPaneFixture, ColoursAndBackgroundFlagReachTheCanvas)
{
    pane.majorColorWell()->setColor(Qt::red);
    pane.minorColorWell()->setColor(Qt::green);
    pane.backgroundColorWell()->setColor(Qt::blue);
    // Set to the opposite of the canvas's flag, because a check box signals just a real change; a
    // fixed value might already match and prove nothing.
    pane.useBackgroundColorBox()->setChecked(!canvas->usesBackgroundColor());
    EXPECT_EQ(canvas->majorLineColor(), QColor(Qt::red));
    EXPECT_EQ(canvas->minorLineColor(), QColor(Qt::green));
    EXPECT_EQ(canvas->backgroundColor(), QColor(Qt::blue));
    EXPECT_EQ(canvas->usesBackgroundColor(), pane.useBackgroundColorBox()->isChecked());
    // A refresh from the canvas does not write back.
    canvas->setMajorLineColor(Qt::black);
    // The well still holds red while the canvas is black, so a refresh that let the well's old
    // colour win would be seen here.
    pane.refresh();
    EXPECT_EQ(pane.majorColorWell()->color(), QColor(Qt::black));
}

}
