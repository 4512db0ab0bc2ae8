// A form designed as a person designs one: a control dragged on the canvas, the move taken
// back and made again from the Edit menu, saved, and found where it was left after reopening.
// A form made elsewhere whose shape has a formatted title: shown in its styles, saved from the
// designer and reopened with its formatting.

#include "app/tests/KTJourney.h"

#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/tests/ShapeTitleTestSupport.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTList.h"

namespace {

FDCanvas* shownCanvas(QObject* controller)
{
    auto* designer = qobject_cast<DVFormDesignController*>(controller);
    return designer ? designer->canvas() : nullptr;
}

// Adds the form "Totals Card" over the table of "Contact Card", holding one shape whose title is
// bold red and italic blue.
bool addTotalsCard(const QString& package)
{
    std::optional<KTDict> top = Journey::objectsOf(package);
    if (!top)
        return false;
    KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
    const FormDefinition card = FormDefinition::named(forms, QStringLiteral("Contact Card"));
    if (card.isNull())
        return false;
    FDShapeControl shape;
    shape.setGeometry(20, 20, 260, 80);
    shape.setTitle(ShapeTitle::twoStyles());
    FormControlEntry entry = FormControlEntry::make();
    entry.setClassName(QStringLiteral("FDShapeControl"));
    entry.setFrame(QRectF(20, 20, 260, 80));
    entry.setSpringsStruts(FormControlEntry::NewControlSprings);
    entry.setInfo(ControlInfo::makeForNewControl());
    entry.setControlData(FDControlCoder::archiveControl(&shape));
    FormDefinition totals = FormDefinition::make();
    totals.setName(QStringLiteral("Totals Card"));
    totals.setContentTable(card.contentTable());
    totals.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 300, 120)));
    totals.setControls({entry});
    forms.append(totals.record());
    top->set(QStringLiteral("Forms"), forms);
    return Journey::writeObjects(package, *top);
}

// The title of the shape on the saved "Totals Card", as the package on disk holds it.
std::optional<KTAttributedString> savedTitle(const QString& package)
{
    const std::optional<KTDict> top = Journey::objectsOf(package);
    const FormDefinition totals =
        top ? FormDefinition::named(top->value(QStringLiteral("Forms")).value<KTList>(), QStringLiteral("Totals Card"))
            : FormDefinition();
    if (totals.isNull() || totals.controls().size() != 1)
        return std::nullopt;
    std::unique_ptr<QWidget> control(FDControlCoder::unarchiveControl(totals.controls().first().controlData()));
    auto* shape = qobject_cast<FDShapeControl*>(control.get());
    return shape ? std::optional<KTAttributedString>(shape->title()) : std::nullopt;
}

// The shape the document's window shows, if one shows.
FDShapeControl* shownShape(MyDocument* doc)
{
    for (FDShapeControl* shape : doc->window()->findChildren<FDShapeControl*>())
        if (shape->isVisible())
            return shape;
    return nullptr;
}

// The shape as the window draws it: its title's red run left of its blue one.
void expectDrawnInItsStyles(FDShapeControl* shape)
{
    const QImage drawn = shape->grab().toImage();
    const QRect red = ShapeTitle::whereColourShows(drawn, Qt::red);
    const QRect blue = ShapeTitle::whereColourShows(drawn, Qt::blue);
    ASSERT_FALSE(red.isEmpty()) << "no red in the drawn title";
    ASSERT_FALSE(blue.isEmpty()) << "no blue in the drawn title";
    EXPECT_LT(red.right(), blue.left());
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

TEST_F(Journey, AShapesFormattedTitleIsShownSavedAndReopenedFormatted)
{
    const QString package = copyOfSample();
    ASSERT_TRUE(addTotalsCard(package));
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);

    // The form's data view draws the title in its two styles.
    openFromSourceList(doc, QStringLiteral("Totals Card"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormData);
    FDShapeControl* shown = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (shown = shownShape(doc)) != nullptr; }));
    EXPECT_EQ(shown->title(), ShapeTitle::twoStyles());
    expectDrawnInItsStyles(shown);

    // The designer rebuilds the shape from the stored form and writes it back at File ▸ Save.
    openFromSourceList(doc, QStringLiteral("Totals Card"), Qt::AltModifier);
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormDesign);
    FDCanvas* canvas = shownCanvas(selectedController(doc));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->controls().size(), 1);
    auto* designed = qobject_cast<FDShapeControl*>(canvas->controls().first()->NSControl());
    ASSERT_NE(designed, nullptr);
    expectDrawnInItsStyles(designed);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(savedTitle(package), ShapeTitle::twoStyles());

    // Reopened, the form shows the same formatted title.
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());
    MyDocument* again = open(package);
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Totals Card"));
    ASSERT_EQ(selectedTabType(again), DVTabType::FormData);
    ASSERT_TRUE(settleUntil([&] { return (shown = shownShape(again)) != nullptr; }));
    EXPECT_EQ(shown->title(), ShapeTitle::twoStyles());
    expectDrawnInItsStyles(shown);
}
