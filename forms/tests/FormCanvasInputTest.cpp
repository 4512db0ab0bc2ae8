// Mouse, keys and drops on the design canvas and on its placed controls, with their undo steps.
#include "FormDesignTestSupport.h"

#include "forms/design/FDControlBlankSelectionView.h"
#include "forms/design/FDOverlayView.h"

#include <QDropEvent>
#include <QMimeData>

namespace {

// Drives the design canvas with synthetic mouse, key and drop events sent either to the canvas
// itself or to a placed control, then reads back the outcome. Each test places its controls
// through the fixture's helpers and checks some mix of the selection, the control frames, the
// overlay and the undo stack. The canvas is the state they share within a test: what one gesture
// leaves selected or recorded is the starting point of the next, so the order of the steps
// matters.
TEST_F(FormDesignTest, RubberBandSelectsWhatItCrossesAndNothingWhenDraggedBack)
{
    FDControl* x = place(QRect(100, 100, 40, 20));
    FDControl* y = place(QRect(200, 100, 40, 20));
    mouse(canvas.get(), QEvent::MouseButtonPress, {50, 50}, {50, 50});
    // The band is still flat here and runs at y 50, above both controls, whose tops are at y 100.
    mouse(canvas.get(), QEvent::MouseMove, {150, 50}, {150, 50});
    EXPECT_TRUE(canvas->selection().isEmpty());
    // Now the band spans (50,50) to (250,120) and reaches both controls. The selection is updated
    // during the drag, before any release.
    mouse(canvas.get(), QEvent::MouseMove, {250, 120}, {250, 120});
    EXPECT_EQ(canvas->selection(), (QList<FDControl*>{x, y}));
    EXPECT_EQ(canvas->overlay()->parentWidget(), canvas.get());
    EXPECT_EQ(canvas->overlay()->dimensioningRect(), QRectF(x->geometry() | y->geometry()));
    EXPECT_TRUE(x->blank()->draw());
    // Pulling the pointer back shrinks the band to 10 by 5, so controls it had selected must be
    // dropped again and their blanks must stop drawing the selection.
    mouse(canvas.get(), QEvent::MouseMove, {60, 55}, {60, 55});
    EXPECT_TRUE(canvas->selection().isEmpty());
    EXPECT_FALSE(x->blank()->draw());
    mouse(canvas.get(), QEvent::MouseMove, {62, 56}, {62, 56});  // still nothing crossed
    EXPECT_TRUE(canvas->selection().isEmpty());
    mouse(canvas.get(), QEvent::MouseButtonRelease, {60, 55}, {60, 55});
    // A band that ends with nothing selected leaves the overlay homeless, in contrast to the
    // second band below, which ends on a selected control.
    EXPECT_TRUE(canvas->overlay()->homeless());

    // Up and to the left: the band's normalised rectangle counts.
    mouse(canvas.get(), QEvent::MouseButtonPress, {300, 200}, {300, 200});
    mouse(canvas.get(), QEvent::MouseMove, {150, 80}, {150, 80});
    // Pressed at (300,200) and dragged to (150,80): the raw size is -150 by -120, so the pointer
    // becomes the top-left corner. The control x ends at 140, just left of the band, and stays
    // out.
    EXPECT_EQ(canvas->overlay()->actualRBR(), QRectF(150, 80, 150, 120));
    EXPECT_EQ(canvas->selection(), QList<FDControl*>{y});
    mouse(canvas.get(), QEvent::MouseButtonRelease, {150, 80}, {150, 80});
    EXPECT_FALSE(canvas->overlay()->homeless());  // it stays with what it selected
    click(canvas.get(), {5, 5});
    EXPECT_TRUE(canvas->selection().isEmpty());
    EXPECT_TRUE(canvas->overlay()->homeless());
}

TEST_F(FormDesignTest, OverlayNormalisesBandAndConnectionLine)
{
    // A negative width moves the left edge: 100 - 30 = 70, with the width turned positive.
    EXPECT_EQ(FDOverlayView::normalized(QRectF(100, 100, -30, 20)), QRectF(70, 100, 30, 20));
    const QLineF line = FDOverlayView::connectionLine(QRectF(10, 10, -40, 30));
    // The rectangle starts at (10,10) and ends at (-30,40). The line keeps that diagonal, with its
    // left end first, and each end is pulled half a unit inside the rectangle.
    EXPECT_EQ(line.p1(), QPointF(-29.5, 39.5));
    EXPECT_EQ(line.p2(), QPointF(9.5, 10.5));
}

TEST_F(FormDesignTest, DraggingAControlMovesItAndUndoGivesTheFramesBack)
{
    FDControl* a = place(QRect(100, 100, 40, 20));
    FDControl* b = place(QRect(200, 100, 40, 20));
    FDControl* locked = place(QRect(300, 100, 40, 20));
    locked->setLocked(true);
    canvas->selectControls({a, b, locked});
    // Pressed inside a selected control, away from its handles: a move of the whole selection
    // but the locked one.
    drag(a, {10, 10}, {{5, 3}, {5, 3}});
    // The two steps add up to (10,6), so 100,100 becomes 110,106. b moves by the same amount
    // although only a received the events.
    EXPECT_EQ(a->frameExcludingLabel(), QRect(110, 106, 40, 20));
    EXPECT_EQ(b->frameExcludingLabel(), QRect(210, 106, 40, 20));
    EXPECT_EQ(locked->frameExcludingLabel(), QRect(300, 100, 40, 20));
    EXPECT_EQ(canvas->selection().size(), 3);
    EXPECT_TRUE(canvas->overlay()->homeless());
    // Both flags must be down again after the release; a secondDrag left on would, for one, stop
    // the canvas's resize handle from working.
    EXPECT_FALSE(canvas->ignore() || canvas->secondDrag());
    // Two move events make one undo step, because the whole drag is recorded as a unit.
    ASSERT_EQ(canvas->undoStack()->count(), 1);
    canvas->undoStack()->undo();
    EXPECT_EQ(a->frameExcludingLabel(), QRect(100, 100, 40, 20));
    EXPECT_EQ(b->frameExcludingLabel(), QRect(200, 100, 40, 20));
    canvas->undoStack()->redo();
    EXPECT_EQ(a->frameExcludingLabel(), QRect(110, 106, 40, 20));

    // Dragging the locked control keeps everything still and records no step that would
    // undo nothing.
    drag(locked, {10, 10}, {{7, 7}});
    EXPECT_EQ(a->frameExcludingLabel(), QRect(110, 106, 40, 20));
    EXPECT_EQ(locked->frameExcludingLabel(), QRect(300, 100, 40, 20));
    EXPECT_EQ(canvas->undoStack()->count(), 1);
}

TEST_F(FormDesignTest, ClicksSelectAsTheClickTableSays)
{
    FDControl* a = place(QRect(0, 0, 40, 20));
    FDControl* b = place(QRect(100, 0, 40, 20));
    FDControl* c = place(QRect(200, 0, 40, 20));
    // Far enough from the corners to miss the resize handles, so these presses count as clicks on
    // the control's body.
    const QPoint inside(10, 10);
    click(a, inside);
    EXPECT_EQ(canvas->selection(), QList<FDControl*>{a});
    click(b, inside, Qt::ShiftModifier);
    // The order in the list is the order of clicking, and the comparisons here depend on it.
    EXPECT_EQ(canvas->selection(), (QList<FDControl*>{a, b}));
    click(c, inside, Qt::ShiftModifier);
    click(a, inside, Qt::ShiftModifier);  // a selected control leaves on release
    EXPECT_EQ(canvas->selection(), (QList<FDControl*>{b, c}));
    click(c, inside);  // plain click on a selected one: it alone, at the release
    EXPECT_EQ(canvas->selection(), QList<FDControl*>{c});
    // A drag on the corner of an unselected control selects it and resizes it.
    drag(a, {0, 0}, {{-5, -5}});
    EXPECT_EQ(canvas->selection(), QList<FDControl*>{a});
    // The top-left corner follows the pointer by (-5,-5) while the opposite corner stays put, so
    // the size grows from 40 by 20 to 45 by 25.
    EXPECT_EQ(a->frameExcludingLabel(), QRect(-5, -5, 45, 25));
}

TEST_F(FormDesignTest, DoubleClickLetsTheControlBeUsedUntilTheNextClick)
{
    FDControl* a = place(QRect(10, 10, 80, 30), true);
    mouse(a, QEvent::MouseButtonDblClick, {60, 14}, {60, 14});
    EXPECT_TRUE(a->needsReblanking());
    // The blank covers the control while it is being designed; hiding it lets events reach the
    // real control underneath.
    EXPECT_TRUE(a->blank()->isHidden());
    click(canvas.get(), {400, 300});
    EXPECT_FALSE(a->needsReblanking());
    EXPECT_FALSE(a->blank()->isHidden());
    // The blank comes back over the control's frame only: it starts after the label, at
    // labelOffset, with the placed size.
    EXPECT_EQ(a->blank()->geometry(), QRect(a->labelOffset(), 0, 80, 30));
}

TEST_F(FormDesignTest, ArrowKeysNudgeEverySelectedControl)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QPoint by;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, {-1, 0}},  {Qt::Key_Right, Qt::NoModifier, {1, 0}},
        {Qt::Key_Up, Qt::NoModifier, {0, -1}},    {Qt::Key_Down, Qt::NoModifier, {0, 1}},
        {Qt::Key_Left, Qt::ShiftModifier, {-10, 0}}, {Qt::Key_Down, Qt::ShiftModifier, {0, 10}},
    };
    FDControl* a = place(QRect(50, 50, 40, 20));
    FDControl* locked = place(QRect(150, 50, 40, 20));
    locked->setLocked(true);
    canvas->selectControls({a, locked});
    for (const Case& c : cases) {
        const QPoint before = a->pos(), lockedBefore = locked->pos();
        key(c.key, c.mods);
        EXPECT_EQ(a->pos() - before, c.by) << c.key;
        // Unlike a mouse drag, the arrow keys move a locked control too.
        EXPECT_EQ(locked->pos() - lockedBefore, c.by) << c.key;
    }
    // The Shift step follows the minor grid spacing, which is why the table above expects 10 and
    // the next press moves by 7.
    canvas->setMinorLineSpacing(7);
    key(Qt::Key_Right, Qt::ShiftModifier);
    // The six cases sum to (-10,10), taking 50,50 to 40,60; the last press adds 7 to x.
    EXPECT_EQ(a->frameExcludingLabel().topLeft(), QPoint(47, 60));
    // The presses in a row are one step, which takes every control back.
    EXPECT_EQ(canvas->undoStack()->count(), 1);
    canvas->undoStack()->undo();
    EXPECT_EQ(a->frameExcludingLabel().topLeft(), QPoint(50, 50));
    EXPECT_EQ(locked->frameExcludingLabel().topLeft(), QPoint(150, 50));
}

TEST_F(FormDesignTest, DropPlacesTheControlAtTheDropPointAndUndoTakesItAway)
{
    // The temporary field is only needed while it is being encoded; the unique_ptr deletes it at
    // the end of this statement.
    const QByteArray data = FDControlKit::dataFromControl(std::unique_ptr<QWidget>(FDControlKit::makeTextField(QRect(0, 0, 60, 22))).get());
    QMimeData mime;
    mime.setData(FDControl::fileContentsMimeType(), data);
    QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(canvas->controls().size(), 1);
    FDControl* dropped = canvas->controls().first();
    EXPECT_EQ(dropped->height(), 30);
    // The field's bottom-left corner lands on the drop point: 100 - 4 = 96 and 200 - 22 - 4 = 174,
    // with 4 being the margin around the field. The height of 30 is 22 plus that margin above and
    // below.
    EXPECT_EQ(dropped->pos(), QPoint(96, 174));
    EXPECT_EQ(dropped->labelText(), "Label:");
    EXPECT_EQ(dropped->info().string("Script Bridge Name"), "untitled1");
    EXPECT_TRUE(canvas->selection().isEmpty());
    canvas->undoStack()->undo();
    EXPECT_TRUE(canvas->controls().isEmpty());
    canvas->undoStack()->redo();
    // Redo must bring back the very same object, not a copy, so the control has to stay alive
    // while it is undone.
    EXPECT_EQ(canvas->controls(), QList<FDControl*>{dropped});
    EXPECT_EQ(dropped->parentWidget(), canvas.get());
}

TEST_F(FormDesignTest, DropsThatMakeNoControlAreRefused)
{
    QMimeData text;
    text.setText("plain words");
    QMimeData broken;
    // The length is given explicitly because the data begins with a zero byte, which would
    // otherwise end the string at once.
    broken.setData(FDControl::fileContentsMimeType(), QByteArray("\x00\x01junk", 6));
    for (QMimeData* mime : {&text, &broken}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &enter);
        // Only the plain text can be turned away by its type. The broken data carries the right
        // type, so its refusal is checked at the drop, where it has to be decoded.
        if (mime == &text)
            EXPECT_FALSE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_TRUE(canvas->controls().isEmpty());
    // A refused drop must not leave an undo step behind either.
    EXPECT_EQ(canvas->undoStack()->count(), 0);
}

}  // namespace
