// The placed control: handles, resizing by handle with the side keys, script names, caption.
#include "FormDesignTestSupport.h"

#include "forms/design/FDControlBlankSelectionView.h"

#include <QLineEdit>

namespace {

// Places controls on a canvas and checks where their handles lie, how a handle drag changes the
// frame, and how script names and captions are kept. The frame arithmetic is tried directly on
// resizedFrame() and then through simulated drags, where the side keys held decide whether Shift
// and Alt count. A captioned control's frame includes the caption, so positions on the wrapped
// control have to be shifted before they are compared or dragged. FDKeyState keeps its state
// outside the fixture, so the test that feeds it key events resets it before and after.
TEST_F(FormDesignTest, HandlesSitAtCornersAndEdgeMiddles)
{
    FDControl* c = place(QRect(16, 16, 48, 28));
    ASSERT_EQ(c->blank()->size(), QSize(48, 28));
    // By handle number: left edge and distance from the bottom edge, as the handle numbers go.
    const QPoint fromBottom[8] = {{0, 0}, {0, 21}, {41, 0}, {41, 21}, {20, 21}, {20, 0}, {0, 10}, {41, 10}};
    // The far handles start at 48 - 7 = 41 and 28 - 7 = 21, the middle ones at half of that
    // rounded down, 20 and 10. Distances run up from the bottom, so handle 6 has its top at 28 -
    // 10 - 7 = 11.
    const QList<QRect> rects = c->blank()->handleRects();
    ASSERT_EQ(rects.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rects[i], QRect(fromBottom[i].x(), 28 - fromBottom[i].y() - 7, 7, 7)) << i;
    EXPECT_EQ(c->handleAt(QPoint(47, 27)), 2);
    EXPECT_EQ(c->handleAt(QPoint(24, 14)), -1);

    // Overlapping handles of a narrow control: the higher number wins.
    FDControl* narrow = place(QRect(100, 100, 9, 30));
    // At a width of 9, handle 6 covers x 0 to 6 and handle 7 covers 2 to 8, so x = 4 lies in both
    // and x = 1 in handle 6 alone.
    EXPECT_EQ(narrow->handleAt(QPoint(4, 15)), 7);
    EXPECT_EQ(narrow->handleAt(QPoint(1, 15)), 6);
}

// In proportion, 10 down with handle 2 makes the height 30 and the width 40 * 30 / 20 = 60; handle
// 0 gives the same size but keeps the right edge at 40, so x is -20. Alt without Shift moves the
// opposite edge as far the other way: 5 to the right gives 40 + 2 * 5 = 50, starting at x = -5.
TEST_F(FormDesignTest, ResizeStepsFollowTheHandleTable)
{
    struct Case {
        const char* what;
        int handle, dx, dy;
        bool shift, alt;
        QRect expected;  // empty: the step is dropped
    } cases[] = {
        {"bottom-right in proportion", 2, 0, 10, true, false, {0, 0, 60, 30}},
        {"bottom-left in proportion keeps the top-right", 0, 0, 10, true, false, {-20, 0, 60, 30}},
        {"top-left in proportion keeps the bottom-right", 1, 0, -10, true, false, {-40, -20, 80, 40}},
        {"proportion about the centre", 2, 0, 10, true, true, {-25, -13, 90, 45}},
        {"middle handles ignore Shift", 5, 3, 10, true, false, {0, 0, 40, 30}},
        {"right edge", 7, 5, 0, false, false, {0, 0, 45, 20}},
        {"right edge about the centre", 7, 5, 0, false, true, {-5, 0, 50, 20}},
        {"top-left corner", 1, 4, 3, false, false, {4, 3, 36, 17}},
        {"bottom-left about the centre", 0, -2, 4, false, true, {-2, -4, 44, 28}},
        {"left edge down to 7", 6, 33, 0, false, false, {33, 0, 7, 20}},
        {"left edge below 7", 6, 34, 0, false, false, {}},
        {"top edge below 7", 4, 0, 14, false, false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> r = FDControl::resizedFrame(QRect(0, 0, 40, 20), c.handle, c.dx, c.dy, c.shift, c.alt, 0);
        if (c.expected.isEmpty())
            EXPECT_FALSE(r.has_value()) << c.what;
        else
            EXPECT_EQ(r.value_or(QRect()), c.expected) << c.what;
    }
    // With a caption the minimum is on the frame without it.
    EXPECT_FALSE(FDControl::resizedFrame(QRect(0, 0, 60, 20), 7, -34, 0, false, false, 20).has_value());
    // 60 less the caption's 20 leaves 40: 34 to the left would give 6 and is dropped, 33 gives 7,
    // the smallest size allowed.
    EXPECT_TRUE(FDControl::resizedFrame(QRect(0, 0, 60, 20), 7, -33, 0, false, false, 20).has_value());
}

// Qt sets the same modifier flag for either side, so each flag is tried with a left and a right
// key. With the right key the drag must go as if no key were held.
TEST_F(FormDesignTest, OnlyTheLeftSideKeysChangeAHandleDrag)
{
    // The bottom-right handle of a captioned control, dragged 10 down; then the right edge 5
    // to the right.
    struct Case {
        int sides;
        Qt::KeyboardModifiers mods;
        int handle;
        QPoint step;
        int widthGrowth, heightGrowth, leftMove;
    } cases[] = {
        {FDKeyState::LeftShift, Qt::ShiftModifier, 2, {0, 10}, 20, 10, 0},
        {FDKeyState::RightShift, Qt::ShiftModifier, 2, {0, 10}, 0, 10, 0},
        {FDKeyState::LeftAlt, Qt::AltModifier, 7, {5, 0}, 10, 0, -5},
        {FDKeyState::RightAlt, Qt::AltModifier, 7, {5, 0}, 5, 0, 0},
    };
    for (const Case& c : cases) {
        canvas = std::make_unique<FDCanvas>();
        FDControl* placed = place(QRect(200, 100, 30, 20), true);
        placed->setLabelText(QString());  // an empty caption, 6 points: the whole frame is 40 wide
        const QRect wrappedBefore = placed->NSControl()->geometry();
        const QRect before = placed->geometry();
        // Handle rectangles are relative to the blank, which starts after the caption, so the
        // caption's offset is added to get a point on the whole control.
        const QRect handle = placed->blank()->handleRects()[c.handle].translated(placed->labelOffset(), 0);
        sideKeys = c.sides;
        drag(placed, handle.center(), {c.step}, c.mods);
        const QRect after = placed->geometry();
        // The proportion is that of the whole frame: 10 on a height of 20 is half, and half of 40
        // is the 20 expected. The wrapped control's width of 30 would give 15.
        EXPECT_EQ(after.width() - before.width(), c.widthGrowth) << c.sides;
        EXPECT_EQ(after.height() - before.height(), c.heightGrowth) << c.sides;
        EXPECT_EQ(after.x() - before.x(), c.leftMove) << c.sides;
        // The caption keeps its width: the wrapped control takes all the growth.
        EXPECT_EQ(placed->NSControl()->width() - wrappedBefore.width(), c.widthGrowth) << c.sides;
    }
}

// The side comes from the native scan code of the tracked key events, since the mouse event asked
// about later carries just the Alt or Shift flag. The state builds up from call to call, so the
// order of presses and releases matters.
TEST_F(FormDesignTest, KeyStateTellsLeftFromRightByTheXKeyCodes)
{
    FDKeyState::setSideKeysOverride({});
    FDKeyState::reset();
    auto send = [](QEvent::Type type, int key, quint32 code, Qt::KeyboardModifiers mods) {
        QKeyEvent event(type, key, mods, code, 0, 0);
        EXPECT_TRUE(FDKeyState::track(&event));
    };
    QMouseEvent altDrag(QEvent::MouseMove, QPointF(), QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    send(QEvent::KeyPress, Qt::Key_AltGr, 108, Qt::AltModifier);
    EXPECT_FALSE(FDKeyState::leftAltDown(&altDrag));
    send(QEvent::KeyRelease, Qt::Key_AltGr, 108, Qt::NoModifier);
    send(QEvent::KeyPress, Qt::Key_Alt, 64, Qt::AltModifier);
    EXPECT_TRUE(FDKeyState::leftAltDown(&altDrag));
    send(QEvent::KeyRelease, Qt::Key_Alt, 64, Qt::NoModifier);
    // A flag held before any key event was seen counts as the left key; no flag, no key.
    EXPECT_TRUE(FDKeyState::leftAltDown(&altDrag));
    QMouseEvent shiftDrag(QEvent::MouseMove, QPointF(), QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::KeyPress, Qt::Key_Shift, 62, Qt::ShiftModifier);
    EXPECT_FALSE(FDKeyState::leftShiftDown(&shiftDrag));
    EXPECT_FALSE(FDKeyState::leftAltDown(&shiftDrag));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0);
    EXPECT_FALSE(FDKeyState::track(&letter));
    FDKeyState::reset();
}

TEST_F(FormDesignTest, ScriptNamesAreUntitledFirstFreeAndCaptionDerived)
{
    place(QRect(0, 0, 20, 20), false, "untitled1");
    place(QRect(0, 0, 20, 20), false, "untitled3");
    FDControl* fresh = place(QRect(0, 0, 20, 20), true);
    // The lowest free number is taken, not the one after the highest.
    EXPECT_EQ(fresh->info().string("Script Bridge Name"), "untitled2");

    // A caption offers its name only to a control whose name was cleared.
    fresh->setLabelText("Name:");
    EXPECT_EQ(fresh->info().string("Label Text"), "Name:");
    EXPECT_EQ(fresh->info().string("Script Bridge Name"), "untitled2");
    fresh->info().remove("Script Bridge Name");
    fresh->setLabelText("Name:");
    EXPECT_EQ(fresh->info().string("Script Bridge Name"), "Name");
    FDControl* other = place(QRect(0, 0, 20, 20), true);
    other->info().remove("Script Bridge Name");
    other->setLabelText("Name:");
    // The first control already has the name "Name", so this one is left without a name and gets
    // no numbered variant.
    EXPECT_FALSE(other->info().contains("Script Bridge Name"));
    other->setLabelText(QString());
    EXPECT_EQ(other->info().string("Label Text"), "");
    EXPECT_TRUE(other->info().contains("Label Text"));
    EXPECT_FALSE(other->info().contains("Script Bridge Name"));
}

TEST_F(FormDesignTest, LongerCaptionGrowsLeftAndLeavesTheControlInPlace)
{
    FDControl* c = place(QRect(200, 50, 100, 30), true);
    const QRect frame = c->frameExcludingLabel();
    // The wrapped control's geometry is relative to the placed control, so pos() is added to
    // compare on the canvas. If the caption needs 50 more, pos() goes 50 left and the inner x 50
    // right, and the sum stays.
    const QRect wrapped = c->NSControl()->geometry().translated(c->pos());
    const int left = c->x();
    c->labelView()->setText("A much longer caption:");
    c->labelTextChanged();
    EXPECT_LT(c->x(), left);
    EXPECT_EQ(c->frameExcludingLabel(), frame);
    EXPECT_EQ(c->NSControl()->geometry().translated(c->pos()), wrapped);
    EXPECT_EQ(c->labelView()->x(), 0);
    // A fresh control keeps its identity and default action type.
    EXPECT_FALSE(c->info().string("UUID").isEmpty());
    EXPECT_EQ(c->info().string("Control Action Type"), "Call");
}

}  // namespace
