/*
 * Checks the image buttons and the HUD window by sending them mouse events and reading back the
 * image, state or pixels that result. The buttons differ in when they fire: one on mouse down, one
 * on release wherever the pointer is, others only on release inside. Images are mostly compared by
 * cacheKey(), which copies of a pixmap share, so equal keys mean that the button shows the very
 * pixmap it was given.
 */
#include "toolkit/controls/AnotherButton.h"
#include "toolkit/controls/DVButton.h"
#include "toolkit/controls/DVHudButton.h"
#include "toolkit/controls/DVImageViewButton.h"
#include "toolkit/controls/HUDWindow.h"
#include "toolkit/controls/ImagePushButton.h"
#include "toolkit/controls/KTControlImage.h"
#include "toolkit/tests/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlsTestSupport;

namespace {

// Each call makes a pixmap with its own cache key, so a test that compares keys must keep the
// pixmap it passed in.
QPixmap filled(const QColor& color, int size = 10)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

// Records what the window asks and tells its delegate. forceDisplay() is read inside the moving
// callback because the window holds it true only during a forced frame change.
class HudDelegate : public QObject, public HUDWindowDelegate {
public:
    bool windowShouldClose(HUDWindow*) override
    {
        ++closes;
        return true;
    }
    void windowIsMoving(HUDWindow* window) override { forcedWhileMoving = window->forceDisplay(); }
    int closes = 0;
    bool forcedWhileMoving = false;
};

class UpdateTarget : public QObject, public DVHudButtonTarget {
public:
    void updateButton(DVHudButton*) override { ++updates; }
    int updates = 0;
};

}  // namespace

TEST(HUDWindow, BorderlessWithADrawnTitleBar)
{
    HUDWindow window(QRect(100, 100, 200, 120));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.canBecomeKeyWindow());
    EXPECT_EQ(window.closeWidget()->geometry(), QRect(3, 3, 13, 13));

    const QImage plain = window.background();
    ASSERT_EQ(plain.size(), QSize(200, 120));
    auto level = [](const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); };
    // pixel() returns the stored premultiplied value, so the grey level is multiplied by the 0.9
    // alpha: 0.185 * 0.9 * 255 is about 42 for the bar, and 0.1045 * 0.9 * 255 about 24 for the
    // body.
    EXPECT_NEAR(level(plain, 100, 10), qRound(0.185 * 0.9 * 255), 2);  // title bar, premultiplied
    EXPECT_NEAR(level(plain, 100, 60), qRound(0.1045 * 0.9 * 255), 2);  // body
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 0);                            // rounded corners show through
    EXPECT_EQ(qAlpha(plain.pixel(199, 119)), 0);
    EXPECT_GT(qAlpha(plain.pixel(0, 19)), 200);  // square where the bar meets the body

    window.setTitle("Software Update");
    const QImage titled = window.background();
    EXPECT_NE(titled, plain);
    // The bar takes rows 0 to 18, so the body is the remaining 120 - 19 = 101 rows.
    EXPECT_EQ(titled.copy(0, 19, 200, 101), plain.copy(0, 19, 200, 101));  // only the bar changes
    // A title too long for the bar stays inside the 19-point margins.
    window.setTitle(QString(200, QChar('W')));
    const QImage longTitle = window.background();
    // The strips cover x 2 to 16 and 183 to 197, inside the margins but clear of the outermost
    // columns. The text may use x 19 to 180, which is 200 - 2 * 19 = 162 wide.
    EXPECT_EQ(longTitle.copy(2, 0, 15, 19), plain.copy(2, 0, 15, 19));
    EXPECT_EQ(longTitle.copy(183, 0, 15, 19), plain.copy(183, 0, 15, 19));
    EXPECT_NE(longTitle.copy(19, 0, 162, 19), plain.copy(19, 0, 162, 19));
}

TEST(HUDWindow, CloseWidgetAsksTheDelegateAndFrameChangesAreForced)
{
    HUDWindow window(QRect(0, 0, 150, 80));
    HudDelegate delegate;
    window.setDelegate(&delegate);
    click(window.closeWidget(), {6, 6});
    EXPECT_EQ(delegate.closes, 1);
    // The delegate is called from within setFrame(); once it returns, the forced state is over and
    // the background has been drawn again at the new size.
    window.setFrame(QRect(10, 10, 180, 90), true);
    EXPECT_TRUE(delegate.forcedWhileMoving);
    EXPECT_FALSE(window.forceDisplay());
    EXPECT_EQ(window.background().size(), QSize(180, 90));

    window.setDelegate(nullptr);
    click(window.closeWidget(), {6, 6});  // no delegate: nothing happens
}

// Tag 1 makes a button hide its window and leave its target alone, even when one is set. A button
// with the default tag calls the target.
TEST(DVHudButton, CloseTagHidesTheWindowOtherTagsCallTheTarget)
{
    QWidget window;
    auto* close = new DVHudButton(&window);
    close->setTag(1);
    auto* update = new DVHudButton(&window);
    UpdateTarget target;
    close->setTarget(&target);
    update->setTarget(&target);
    window.show();

    click(close, {2, 2});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(target.updates, 0);

    // The window is hidden by now, but events sent directly still reach the button.
    press(update, {2, 2});
    EXPECT_EQ(update->imageName(), "Update");
    release(update, {500, 500});  // wherever the mouse is
    EXPECT_EQ(update->imageName(), "Update Normal");
    EXPECT_EQ(target.updates, 1);
}

TEST(ImagePushButton, AlternatesSelectedAndNormalImages)
{
    ImagePushButton button;
    int clicks = 0;
    QObject::connect(&button, &ImagePushButton::clicked, [&] { ++clicks; });
    const QPixmap normal = filled(Qt::red), selected = filled(Qt::green), pushed = filled(Qt::blue);
    button.setNormalImage(normal);
    button.setSelectedImage(selected);
    // A null pixmap must not replace the selected image, which the release below proves by showing
    // the earlier one.
    button.setSelectedImage(QPixmap());  // ignored
    button.setPushedImage(pushed);

    press(&button, {1, 1});
    EXPECT_EQ(button.shownImage().cacheKey(), pushed.cacheKey());
    release(&button, {1, 1});
    EXPECT_EQ(button.shownImage().cacheKey(), selected.cacheKey());
    // The press and release above count as the first click, so this second one returns to the
    // normal image and brings the total to 2.
    click(&button, {1, 1});
    EXPECT_EQ(button.shownImage().cacheKey(), normal.cacheKey());
    EXPECT_EQ(clicks, 2);

    ImagePushButton missing;  // a missing normal image is drawn as nothing
    missing.setNormalImage(QPixmap());
    click(&missing, {1, 1});
    EXPECT_TRUE(missing.shownImage().isNull());
    render(&missing);
}

TEST(DVButton, ImagesFollowPressHoverAndToggleState)
{
    // "CircleButton" and "CircleButtonActive" stand in for any normal and clicked pictures.
    DVButton button("CircleButton", QString(), "CircleButtonActive", QRect(0, 0, 16, 16));
    // The comparison relies on named() giving the same shared pixmap each time it is asked for a
    // name.
    const qint64 normal = KTControlImage::named("CircleButton").cacheKey();
    const qint64 clickedImage = KTControlImage::named("CircleButtonActive").cacheKey();
    QList<DVButton*> senders;
    QObject::connect(&button, &DVButton::clicked, [&](DVButton* sender) { senders << sender; });

    press(&button, {5, 5});
    EXPECT_EQ(button.currentImage().cacheKey(), clickedImage);
    release(&button, {5, 5});
    EXPECT_EQ(button.currentImage().cacheKey(), normal);
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders.first(), &button);

    // In mode 1 the button is a toggle: each click inside flips the state between 0 and 1, and the
    // clicked picture stays for as long as the state is 1.
    button.setMode(1);
    click(&button, {5, 5});
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(button.currentImage().cacheKey(), clickedImage);
    press(&button, {5, 5});
    release(&button, {40, 40});  // outside: nothing changes, nothing is sent
    EXPECT_EQ(button.state(), 1);
    // One click was sent before the mode changed and one by the toggle; the release outside added
    // none.
    EXPECT_EQ(senders.size(), 2);
    click(&button, {5, 5});
    EXPECT_EQ(button.state(), 0);
    EXPECT_EQ(button.currentImage().cacheKey(), normal);

    // Names the application does not have draw nothing and never fail.
    DVButton missing("No Such Image", "Nor This", "Nor That", QRect(0, 0, 10, 10));
    click(&missing, {2, 2});
    EXPECT_TRUE(missing.currentImage().isNull());
    render(&missing);
}

TEST(AnotherButton, DraggedOutReturnsToNormalAndSendsNothing)
{
    AnotherButton button(QRect(0, 0, 10, 10));
    button.setImage(filled(Qt::white));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });

    press(&button, {5, 5});
    EXPECT_TRUE(button.isOn());
    // White is 255, so darkening by half gives about 127, well below the limit of 140.
    EXPECT_LT(qGray(render(&button).pixel(5, 5)), 140);  // darkened by half
    // x = 30 is outside the 10-point button. Leaving it with the mouse held must lift the button
    // at once, before the release.
    mouse(&button, QEvent::MouseMove, {30, 5}, Qt::LeftButton);
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(qGray(render(&button).pixel(5, 5)), 255);
    release(&button, {30, 5});
    EXPECT_EQ(clicks, 0);

    click(&button, {5, 5});
    EXPECT_EQ(clicks, 1);
}

TEST(DVImageViewButton, FiresOnMouseDownInside)
{
    DVImageViewButton button;
    button.resize(20, 20);
    int clicks = 0;
    QObject::connect(&button, &DVImageViewButton::clicked, [&] { ++clicks; });
    press(&button, {5, 5});
    EXPECT_EQ(clicks, 1);
    // x = 50 lies outside the 20-point width, so this press must not fire.
    press(&button, {50, 5});
    EXPECT_EQ(clicks, 1);

    button.setMainImage(filled(Qt::red));
    button.setAltImage(filled(Qt::green));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);  // its window is not active: no swap
    EXPECT_FALSE(button.showsAltImage());
}
