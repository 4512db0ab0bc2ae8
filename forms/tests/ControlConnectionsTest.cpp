// Control connections: method names of row titles, the destination under a connection line,
// making and removing connections by double clicks in the panels' lists, and the fading.
#include "FormDesignTestSupport.h"

#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDFormControl.h"
#include "forms/data/FEView.h"
#include "forms/design/FDActionOutletObjectView.h"
#include "forms/design/FDControlConnections.h"

#include <memory>

TEST(ControlConnections, RowTitlesBecomeMethodNames)
{
    const QList<std::pair<QString, QString>> cases = {
        {"Next Key View", "nextKeyView"},
        {"some words seperated", "someWordsSeperated"},
        {"Animate", "animate"},
        {"two  spaces", "twoSpaces"},
        {"  leading", "leading"},
        {"oneWord", "oneWord"},
        {"", ""},
    };
    for (const auto& [title, method] : cases)
        EXPECT_EQ(FDActionOutletObjectView::makeIntoMethod(title), method) << title.toStdString();
}

// Every form control class lists what it offers, and every action listed is one the form view
// carries out between two controls of that class, so no connection made in the panels is dead.
TEST(ControlConnections, EveryFormControlListsActionsTheFormViewCarriesOut)
{
    const KTDict def = FDControlConnections::controlDefinitions();
    QStringList classes = FDControlCoder::knownClasses();
    classes << QStringLiteral("NSButton:switch");
    for (const QString& cls : classes) {
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(cls));
        ASSERT_TRUE(control) << cls.toStdString();
        const KTDict entry = def.dict(FDControlConnections::definitionName(control.get()));
        ASSERT_TRUE(entry) << cls.toStdString() << " has no entry";
        const bool takesValues = FDFormControl::of(control.get())->valueSetters() != 0;  // not a shape
        EXPECT_EQ(entry.stringList("Actions").isEmpty(), !takesValues) << cls.toStdString();
        EXPECT_TRUE(entry.stringList("Outlets").contains("Next Key View")) << cls.toStdString();
        for (const QString& title : entry.stringList("Actions")) {
            const QString action = FDActionOutletObjectView::makeIntoMethod(title) + QLatin1Char(':');
            EXPECT_TRUE(FEView::controlAnswersAction(control.get(), action))
                << cls.toStdString() << " lists " << action.toStdString();
        }
    }
}

class ConnectionsTest : public FormDesignTest {
protected:
    void SetUp() override
    {
        FormDesignTest::SetUp();
        source = place(QRect(20, 20, 100, 30), false, "source");
        dest = place(QRect(200, 20, 100, 30), false, "dest");
        conn = canvas->connections();
    }
    // A double click on the list at the row's middle (or below the rows).
    static void doubleClick(FDActionOutletObjectView* list, int row)
    {
        const QPoint at(20, row * 17 + 8);
        FormDesignTest::click(list, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(at), QPointF(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &dbl);
    }

    FDControl* source = nullptr;
    FDControl* dest = nullptr;
    FDControlConnections* conn = nullptr;
};

TEST_F(ConnectionsTest, ActionsAreStoredAndRemoved)
{
    ASSERT_TRUE(conn->beginTargetActionForPoint(QPointF(250, 35), source));
    EXPECT_EQ(conn->dfdc(), dest);
    EXPECT_TRUE(conn->actions()->isVisible());

    // A placed text field offers its own actions and the next key view.
    FDActionOutletObjectView* list = conn->actionsOBV();
    const QStringList rows = list->objects();
    EXPECT_TRUE(rows.contains("Select Text"));
    EXPECT_TRUE(rows.contains("Take String Value From"));
    EXPECT_FALSE(rows.contains("Perform Click"));
    EXPECT_EQ(conn->outletsOBV()->objects(), QStringList{"Next Key View"});

    const int row = int(rows.indexOf("Take String Value From"));
    // A single click highlights without marking.
    click(list, QPoint(20, row * 17 + 8));
    EXPECT_EQ(list->selectedRow(), row);
    EXPECT_NE(list->circledRow(), row);

    doubleClick(list, row);
    EXPECT_EQ(list->circledRow(), row);
    const QString uuid = dest->info().string("UUID");
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_EQ(source->info().string("Target"), uuid);
    EXPECT_EQ(source->info().string("Action"), "takeStringValueFrom:");
    EXPECT_EQ(source->NSControl()->property("target").value<QObject*>(), dest->NSControl());
    EXPECT_EQ(source->NSControl()->property("action").toString(), "takeStringValueFrom:");

    // Below the last row: nothing marked, the connection goes.
    doubleClick(list, int(rows.size()) + 1);
    EXPECT_EQ(list->circledRow(), -1);
    EXPECT_FALSE(source->info().contains("Target"));
    EXPECT_FALSE(source->info().contains("Action"));
    EXPECT_FALSE(source->NSControl()->property("target").isValid());
}

TEST_F(ConnectionsTest, AButtonDestinationListsClicking)
{
    FDControl* button = FDControl::fdcontrolFromControl(FDControlCoder::makeControl("NSButton"), canvas.get(), false);
    button->setFrameExcludingLabel(QRect(20, 200, 90, 30));
    canvas->addControl(button);
    ASSERT_TRUE(conn->beginTargetActionForPoint(QPointF(60, 215), source));
    EXPECT_EQ(conn->dfdc(), button);
    FDActionOutletObjectView* list = conn->actionsOBV();
    const int row = int(list->objects().indexOf("Perform Click"));
    ASSERT_GE(row, 0);
    EXPECT_FALSE(list->objects().contains("Select Text"));
    doubleClick(list, row);
    EXPECT_EQ(source->info().string("Action"), "performClick:");
    EXPECT_EQ(source->info().string("Target"), button->info().string("UUID"));
}

TEST_F(ConnectionsTest, OutletsAreStoredAndRemoved)
{
    ASSERT_TRUE(conn->beginTargetActionForPoint(QPointF(250, 35), source));
    FDActionOutletObjectView* list = conn->outletsOBV();
    ASSERT_EQ(list->objects().value(0), "Next Key View");
    doubleClick(list, 0);
    EXPECT_EQ(source->info().string("Outlet Key"), "nextKeyView");
    EXPECT_EQ(source->info().string("Outlet Value"), dest->info().string("UUID"));

    // An outlet the control does not declare is stored but sets nothing on the control.
    list->setObjects({"Next Key View", "Menu", "oneWord"});
    doubleClick(list, 2);
    EXPECT_EQ(source->info().string("Outlet Key"), "oneWord");
    EXPECT_FALSE(source->NSControl()->property("oneWord").isValid());

    doubleClick(list, 5);
    EXPECT_FALSE(source->info().contains("Outlet Key"));
    EXPECT_FALSE(source->info().contains("Outlet Value"));
}

TEST_F(ConnectionsTest, DestinationIsTheBackMostOtherControl)
{
    FDControl* front = place(QRect(210, 25, 50, 20), false, "front");
    ASSERT_TRUE(conn->beginTargetActionForPoint(QPointF(220, 30), source));
    EXPECT_EQ(conn->dfdc(), dest);
    ASSERT_TRUE(conn->beginTargetActionForPoint(QPointF(250, 35), front));
    EXPECT_EQ(conn->dfdc(), dest) << "the source itself is skipped";

    // Over nothing: no destination, and a double click then changes nothing.
    EXPECT_FALSE(conn->beginTargetActionForPoint(QPointF(500, 300), source));
    EXPECT_EQ(conn->dfdc(), nullptr);
    conn->actionsOBV()->setObjects({"Animate"});
    doubleClick(conn->actionsOBV(), 0);
    EXPECT_FALSE(source->info().contains("Action"));
}

TEST_F(ConnectionsTest, PanelsFadeInAndOutInSteps)
{
    conn->fadeWindowIn(conn->actions());
    EXPECT_DOUBLE_EQ(conn->alpha(), 0.0);
    EXPECT_TRUE(conn->actions()->isVisible());
    EXPECT_TRUE(conn->outlets()->isVisible());
    for (int i = 0; i < 7; ++i)
        conn->fade();
    EXPECT_DOUBLE_EQ(conn->alpha(), 1.0);
    EXPECT_TRUE(conn->isFading());
    conn->fade();
    EXPECT_FALSE(conn->isFading());

    // The close widget fades out; the panels close at the end, not at once.
    EXPECT_FALSE(conn->windowShouldClose(conn->actions()));
    EXPECT_TRUE(conn->actions()->isVisible());
    conn->fade();
    conn->fade();
    // A fade-in now carries on from where the fade-out stands.
    const qreal at = conn->alpha();
    conn->fadeWindowIn(conn->actions());
    EXPECT_DOUBLE_EQ(conn->alpha(), at);
    EXPECT_FALSE(conn->shouldFadeOut());
    conn->windowShouldClose(conn->actions());
    for (int i = 0; i < 8; ++i)
        conn->fade();
    EXPECT_FALSE(conn->actions()->isVisible());
    EXPECT_FALSE(conn->outlets()->isVisible());
}
