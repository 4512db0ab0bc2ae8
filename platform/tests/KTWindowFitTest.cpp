// Windows placed on the screen whole: a frame that would reach past an edge of the available
// area is moved back, and one taller or wider than the area is made smaller, never below its
// minimum size.
#include "platform/KTEnvironment.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(KTWindowFit, FramesAreMovedAndShrunkOntoTheScreen)
{
    const QRect screen(0, 25, 1440, 875);  // a 900-pixel screen under a 25-pixel menu bar
    struct Case {
        const char* what;
        QRect frame;
        QSize minimum;
        QRect fitted;
    };
    const Case cases[] = {
        {"inside", QRect(100, 100, 400, 300), {}, QRect(100, 100, 400, 300)},
        {"below the bottom", QRect(300, 495, 560, 420), {}, QRect(300, 480, 560, 420)},
        {"taller than the screen", QRect(300, 137, 600, 1000), {}, QRect(300, 25, 600, 875)},
        {"past the right and top", QRect(1300, 0, 320, 340), {}, QRect(1120, 25, 320, 340)},
        {"above the left", QRect(-50, 10, 200, 200), {}, QRect(0, 25, 200, 200)},
        {"minimum wins", QRect(0, 0, 200, 1200), QSize(100, 1000), QRect(0, 25, 200, 1000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTEnvironment::fittedFrame(c.frame, screen, c.minimum), c.fitted) << c.what;
}

TEST(KTWindowFit, AWindowBeforeItShowsAllowsForItsTitleBar)
{
    KTEnvironment::setScreenRectOverride([] { return QRect(0, 0, 1440, 900); });
    QWidget window;
    window.setMinimumSize(200, 200);
    window.setGeometry(900, 600, 320, 340);
    KTEnvironment::fitWindowOnScreen(window.isWindow() ? &window : nullptr);
    EXPECT_EQ(window.geometry(), QRect(900, 900 - 340, 320, 340));
    window.setGeometry(10, 5, 320, 1200);
    KTEnvironment::fitWindowOnScreen(&window);
    EXPECT_EQ(window.geometry(), QRect(10, KTEnvironment::titleBarAllowance, 320, 900 - KTEnvironment::titleBarAllowance));
    KTEnvironment::setScreenRectOverride({});
}
