// A form designed as a person designs one: a control dragged on the canvas, the move taken
// back and made again from the Edit menu, saved, and found where it was left after reopening.

#include "app/tests/KTJourney.h"

#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"

namespace {

FDCanvas* shownCanvas(QObject* controller)
{
    auto* designer = qobject_cast<DVFormDesignController*>(controller);
    return designer ? designer->canvas() : nullptr;
}

}  // namespace

TEST_F(Journey, AFormControlMovedIsUndoneRedoneSavedAndReopenedWhereItWasLeft)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact Card"), Qt::AltModifier);
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormDesign);
    FDCanvas* canvas = shownCanvas(selectedController(doc));
    ASSERT_NE(canvas, nullptr);
    ASSERT_FALSE(canvas->controls().isEmpty());
    ASSERT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Undo")));

    // The first control is dragged 30 points right and 20 down by its body.
    QPointer<FDControl> control = canvas->controls().first();
    const QRect before = control->frameExcludingLabel();
    QApplication::setActiveWindow(doc->window());
    const QPoint grab(control->labelOffset() + 5, control->height() / 2);
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(control, grab + QPoint(15, 10));
    QTest::mouseMove(control, grab + QPoint(30, 20));
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, grab + QPoint(30, 20));
    settle();
    ASSERT_TRUE(control);
    const QRect moved = control->frameExcludingLabel();
    ASSERT_NE(moved, before) << "the drag moved nothing";
    EXPECT_TRUE(doc->isDocumentEdited()) << "a move is a change of the document";

    // Edit ▸ Undo takes it back, Edit ▸ Redo makes it again.
    canvas->setFocus(Qt::MouseFocusReason);
    settle();
    choose(QStringLiteral("Undo"));
    EXPECT_EQ(control->frameExcludingLabel(), before);
    choose(QStringLiteral("Redo"));
    EXPECT_EQ(control->frameExcludingLabel(), moved);

    // Closing the document now asks; Cancel keeps it, then File ▸ Save writes the move.
    choose(QStringLiteral("Close"));
    EXPECT_TRUE(answer(QStringLiteral("Cancel")));
    ASSERT_EQ(controller()->documents().size(), 1);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    clickTabClose(doc, tabLabels(doc).first());
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Contact Card"), Qt::AltModifier);
    FDCanvas* reopened = shownCanvas(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    ASSERT_FALSE(reopened->controls().isEmpty());
    EXPECT_EQ(reopened->controls().first()->frameExcludingLabel(), moved);
    EXPECT_FALSE(again->isDocumentEdited());
}
