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
#include "platform/KTFontName.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTTextReadJob.h"
#include "platform/KTList.h"

#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

namespace {

FDCanvas* shownCanvas(QObject* controller)
{
    auto* designer = qobject_cast<DVFormDesignController*>(controller);
    return designer ? designer->canvas() : nullptr;
}

// Adds a form over the table of "Contact Card" holding one shape for each title, one under the
// other.
bool addShapesForm(const QString& package, const QString& name, const QList<KTAttributedString>& titles)
{
    std::optional<KTDict> top = Journey::objectsOf(package);
    if (!top)
        return false;
    KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
    const FormDefinition card = FormDefinition::named(forms, QStringLiteral("Contact Card"));
    if (card.isNull())
        return false;
    QList<FormControlEntry> entries;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QRectF frame(20, 20 + 100 * i, 260, 80);
        FDShapeControl shape;
        shape.setGeometry(frame.toRect());
        shape.setTitle(titles.at(i));
        FormControlEntry entry = FormControlEntry::make();
        entry.setClassName(QStringLiteral("FDShapeControl"));
        entry.setFrame(frame);
        entry.setSpringsStruts(FormControlEntry::NewControlSprings);
        entry.setInfo(ControlInfo::makeForNewControl());
        entry.setControlData(FDControlCoder::archiveControl(&shape));
        entries.append(entry);
    }
    FormDefinition form = FormDefinition::make();
    form.setName(name);
    form.setContentTable(card.contentTable());
    form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 300, 20 + 100 * titles.size())));
    form.setControls(entries);
    forms.append(form.record());
    top->set(QStringLiteral("Forms"), forms);
    return Journey::writeObjects(package, *top);
}

// Adds the form "Totals Card" over the table of "Contact Card", holding one shape whose title is
// bold red and italic blue.
bool addTotalsCard(const QString& package)
{
    return addShapesForm(package, QStringLiteral("Totals Card"), {ShapeTitle::twoStyles()});
}

// The titles of the shapes on a saved form, as the package on disk holds them.
QList<KTAttributedString> savedTitles(const QString& package, const QString& name)
{
    const std::optional<KTDict> top = Journey::objectsOf(package);
    const FormDefinition form =
        top ? FormDefinition::named(top->value(QStringLiteral("Forms")).value<KTList>(), name) : FormDefinition();
    QList<KTAttributedString> titles;
    for (const FormControlEntry& entry : form.isNull() ? QList<FormControlEntry>() : form.controls()) {
        std::unique_ptr<QWidget> control(FDControlCoder::unarchiveControl(entry.controlData()));
        if (auto* shape = qobject_cast<FDShapeControl*>(control.get()))
            titles.append(shape->title());
    }
    return titles;
}

// The title of the shape on the saved "Totals Card", as the package on disk holds it.
std::optional<KTAttributedString> savedTitle(const QString& package)
{
    const QList<KTAttributedString> titles = savedTitles(package, QStringLiteral("Totals Card"));
    return titles.size() == 1 ? std::optional<KTAttributedString>(titles.first()) : std::nullopt;
}

// The shape the document's window shows, if one shows.
FDShapeControl* shownShape(MyDocument* doc)
{
    for (FDShapeControl* shape : doc->window()->findChildren<FDShapeControl*>())
        if (shape->isVisible())
            return shape;
    return nullptr;
}

// The shape as the window draws it once the reader has tried its title: its title's red run left
// of its blue one.
void expectDrawnInItsStyles(FDShapeControl* shape)
{
    ASSERT_TRUE(ShapeTitle::titleTried(*shape));
    EXPECT_NE(shape->formattedTitle()->shown(), FDShapeTitle::Shown::Plain);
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

// A form of shapes whose formatted titles a stored form brings, one of them asking for a picture
// taller than a layout holds: the form opens with the window answering while the reader tries the
// titles; the cheap title is drawn in its styles, the tall one as its plain characters, its
// tooltip saying why. Shown again when its layout is past the title budget (made none here), the
// cheap title is drawn from the reader's picture, in its styles all the same. A Save keeps every
// title whole.
TEST_F(Journey, ShapeTitlesAreTriedByTheReaderAndKeptWhole)
{
    const KTAttributedString tall = ShapeTitle::tooTall();
    const QString package = copyOfSample();
    ASSERT_TRUE(addShapesForm(package, QStringLiteral("Titles Card"), {ShapeTitle::twoStyles(), tall}));
    FDShapeTitle::forgetAll();
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    auto shapes = [doc] {
        QList<FDShapeControl*> shown;
        for (FDShapeControl* shape : doc->window()->findChildren<FDShapeControl*>())
            if (shape->isVisible())
                shown.append(shape);
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return shown;
    };
    openFromSourceList(doc, QStringLiteral("Titles Card"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormData);
    ASSERT_TRUE(settleUntil([&] { return shapes().size() == 2; }));
    QList<FDShapeControl*> shown = shapes();
    ASSERT_TRUE(settleUntil([&] {
        return shown[0]->formattedTitle() && shown[1]->formattedTitle() && shown[0]->formattedTitle()->shown() != FDShapeTitle::Shown::Reading
               && shown[1]->formattedTitle()->shown() != FDShapeTitle::Shown::Reading;
    }));
    EXPECT_EQ(shown[0]->formattedTitle()->shown(), FDShapeTitle::Shown::Formatted);
    expectDrawnInItsStyles(shown[0]);
    EXPECT_EQ(shown[1]->formattedTitle()->shown(), FDShapeTitle::Shown::Plain);
    EXPECT_TRUE(ShapeTitle::whereColourShows(shown[1]->grab().toImage(), Qt::red).isEmpty()) << "its characters, plain";
    const QPoint at(30, 30);
    QHelpEvent hover(QEvent::ToolTip, at, shown[1]->mapToGlobal(at));
    QApplication::sendEvent(shown[1], &hover);
    // Told taller than a layout holds, or more than a form shows at once where the deadline comes
    // before Qt has laid it out.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("more height than a layout holds"))
                || QToolTip::text().contains(QStringLiteral("more than a form can show at once")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    EXPECT_TRUE(settleUntil([] { return KTTextReadJob::readerProcessesRunning() == 0; })) << "a reader given up is gone";

    clickTabClose(doc, QStringLiteral("Titles Card"));
    FDShapeTitle::forgetAll();
    FDShapeTitle::setBudget(0);
    openFromSourceList(doc, QStringLiteral("Titles Card"));
    ASSERT_TRUE(settleUntil([&] { return shapes().size() == 2; }));
    shown = shapes();
    expectDrawnInItsStyles(shown[0]);
    FDShapeTitle::setBudget(-1);
    EXPECT_EQ(shown[0]->formattedTitle()->shown(), FDShapeTitle::Shown::Picture);
    clickTabClose(doc, QStringLiteral("Titles Card"));

    doc->setChanged(true);
    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
    EXPECT_EQ(savedTitles(package, QStringLiteral("Titles Card")), (QList<KTAttributedString>{ShapeTitle::twoStyles(), tall}));
}
