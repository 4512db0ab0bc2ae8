/*
 * Checks painted controls by their measured sizes, rendered pixels and response to the mouse: a
 * pop-up's fitted width and dimmed look, a button's press tracking, a coloured pane's blending and
 * event handling, and the outline of a rounded rectangle path. Widgets are drawn into images and
 * fed input through the helpers of ControlsTestSupport, then asked for their state. Each test
 * builds its own objects, so nothing carries over to the next.
 */
#include "toolkit/controls/DVWash.h"
#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/KTControlImage.h"
#include "toolkit/controls/NSBezierPath_RoundedRect.h"
#include "toolkit/controls/WhiteButton.h"
#include "toolkit/controls/WhitePopUpButton.h"
#include "toolkit/tests/ControlsTestSupport.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace ControlsTestSupport;

TEST(WhitePopUpButton, WidthOfFitIsCapPlusTitlePlusMargins)
{
    const qreal cap = KTControlImage::pointSize(KTControlImage::named("CircleButton")).width();
    ASSERT_EQ(cap, 16);  // the cap the filter rows are laid out for
    const QFontMetricsF metrics(KTControlFont::system(11));
    WhitePopUpButton popUp;
    // The empty title comes last: its width is 16 + 11 + 0 + 11 = 38, and it stays selected for
    // the check after the loop.
    for (const QString title : {QString("contains"), QString("is not"), QString("W"), QString()}) {
        popUp.clear();
        popUp.addItems({"first", title});
        popUp.setStringValue(title);
        EXPECT_EQ(popUp.title(), title);
        EXPECT_DOUBLE_EQ(popUp.widthOfFit(), 16 + 11 + metrics.horizontalAdvance(title) + 11) << title.toStdString();
    }
    popUp.setStringValue("not an item");  // nothing changes
    EXPECT_EQ(popUp.title(), QString());
}

TEST(WhitePopUpButton, DisabledDrawsAtReducedOpacity)
{
    WhitePopUpButton popUp;
    popUp.addItem("begins with");
    popUp.resize(100, 22);
    const QImage enabled = render(&popUp);
    popUp.setEnabled(false);
    const QImage disabled = render(&popUp);
    // The pill's border and the title are lighter: the darkest pixel is 60 % as dark.
    auto darkest = [](const QImage& image) {
        int level = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                level = std::min(level, qGray(image.pixel(x, y)));
        return level;
    };
    // Levels run from 0 for black to 255 for white. On white, a darkest level of 0 becomes 255 -
    // 0.6 * 255 = 102 when disabled, so a margin of 40 still holds if smoothed text never reaches
    // full black.
    EXPECT_GT(darkest(disabled), darkest(enabled) + 40);
}

TEST(WhiteButton, TracksThePressInsideItsBounds)
{
    struct Case {
        const char* name;
        bool enabled;
        QPointF dragTo;
        bool pressedAfterDrag;
        bool sends;
    };
    // The button is 22 high, so y = 40 lies outside it. The disabled row expects the pressed state
    // to follow the mouse as usual while no click is sent: tracking and sending are separate
    // rules.
    const Case cases[] = {
        {"released inside", true, {30, 10}, true, true},
        {"dragged out and released", true, {30, 40}, false, false},
        {"disabled, released inside", false, {30, 10}, true, false},
    };
    for (const Case& c : cases) {
        WhiteButton button;
        button.setText("Add");
        button.resize(60, 22);
        button.setEnabled(c.enabled);
        int clicked = 0;
        QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicked; });
        press(&button, {10, 10});
        EXPECT_TRUE(button.isClicked()) << c.name;
        mouse(&button, QEvent::MouseMove, c.dragTo, Qt::LeftButton);
        EXPECT_EQ(button.isClicked(), c.pressedAfterDrag) << c.name;
        release(&button, c.dragTo);
        EXPECT_FALSE(button.isClicked()) << c.name;
        EXPECT_EQ(clicked, c.sends ? 1 : 0) << c.name;
    }
}

TEST(DVWash, FillsWithItsColourAndSwallowsEvents)
{
    QWidget pane;
    pane.resize(40, 40);
    pane.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(200, 100, 50));
    pane.setPalette(palette);

    DVWash white(&pane);  // made without a colour
    white.setGeometry(0, 0, 20, 40);
    // The washes lie side by side, so x = 10 and x = 30 each sample one of them. Half-opaque black
    // over (200, 100, 50) leaves 100 red and 50 green, give or take the rounding of alpha.
    DVWash dark(QRect(20, 0, 20, 40), QColor::fromRgbF(0, 0, 0, 0.5f), &pane);
    const QImage image = render(&pane);
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::white));
    EXPECT_NEAR(image.pixelColor(30, 20).red(), 100, 2);  // half of what lies below
    EXPECT_NEAR(image.pixelColor(30, 20).green(), 50, 2);

    EXPECT_TRUE(dark.focusPolicy() & Qt::StrongFocus);
    QMouseEvent pressEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
    // A new event starts out accepted, so the flag is cleared first; otherwise the check could
    // pass without the wash taking the press.
    pressEvent.ignore();
    QApplication::sendEvent(&dark, &pressEvent);
    EXPECT_TRUE(pressEvent.isAccepted());
    EXPECT_TRUE(key(&dark, Qt::Key_A));
}

TEST(NSBezierPath_RoundedRect, CornersCurveByTheRadius)
{
    const QRectF rect(10, 20, 100, 40);
    const QPainterPath plain = NSBezierPath_RoundedRect::roundedRectWithRadius(0, rect);
    EXPECT_EQ(QPointF(plain.elementAt(0)), QPointF(60, 20));  // middle of the edge at min y
    EXPECT_EQ(plain.boundingRect(), rect);
    EXPECT_TRUE(plain.contains(QPointF(10.5, 20.5)));  // a sharp corner

    const QPainterPath round = NSBezierPath_RoundedRect::roundedRectWithRadius(8, rect);
    EXPECT_EQ(QPointF(round.elementAt(0)), QPointF(60, 20));
    EXPECT_EQ(round.boundingRect(), rect);
    EXPECT_FALSE(round.contains(QPointF(11, 21)));           // cut off by the curve
    EXPECT_TRUE(round.contains(QPointF(10 + 8, 20 + 0.5)));  // where the curve meets the edge
    // The curve passes the corner at r (1 - 1/sqrt 2) from each edge.
    const qreal d = 8 * (1 - 1 / std::sqrt(2.0));
    // With r = 8, d is about 2.34. The point 0.3 further in, near (12.64, 22.64), must be inside,
    // and the one 0.3 further out, near (12.04, 22.04), outside, which pins the curve to a narrow
    // band.
    EXPECT_TRUE(round.contains(QPointF(10 + d + 0.3, 20 + d + 0.3)));
    EXPECT_FALSE(round.contains(QPointF(10 + d - 0.3, 20 + d - 0.3)));
}
