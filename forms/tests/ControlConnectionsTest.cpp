// Control connections: method names of row titles, the destination under a connection line,
// making and removing connections by double clicks in the panels' lists, and the fading.
#include "FormDesignTestSupport.h"

#include "forms/design/FDActionOutletObjectView.h"
#include "forms/design/FDControlConnections.h"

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

    FDActionOutletObjectView* list = conn->actionsOBV();
    list->setObjects({"Next Key View", "some words seperated", "Animate"});
    // A single click highlights without marking.
    click(list, QPoint(20, 2 * 17 + 8));
    EXPECT_EQ(list->selectedRow(), 2);
    EXPECT_NE(list->circledRow(), 2);

    doubleClick(list, 2);
    EXPECT_EQ(list->circledRow(), 2);
    const QString uuid = dest->info().string("UUID");
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_EQ(source->info().string("Target"), uuid);
    EXPECT_EQ(source->info().string("Action"), "animate:");
    EXPECT_EQ(source->NSControl()->property("target").value<QObject*>(), dest->NSControl());
    EXPECT_EQ(source->NSControl()->property("action").toString(), "animate:");

    // Below the last row: nothing marked, the connection goes.
    doubleClick(list, 4);
    EXPECT_EQ(list->circledRow(), -1);
    EXPECT_FALSE(source->info().contains("Target"));
    EXPECT_FALSE(source->info().contains("Action"));
    EXPECT_FALSE(source->NSControl()->property("target").isValid());
}

TEST_F(ConnectionsTest, OutletsAreStoredAndRemoved)
{
    ASSERT_TRUE(conn->beginTargetActionForPoint(QPointF(250, 35), source));
    FDActionOutletObjectView* list = conn->outletsOBV();
    list->setObjects({"Next Key View", "Menu", "oneWord"});
    doubleClick(list, 0);
    EXPECT_EQ(source->info().string("Outlet Key"), "nextKeyView");
    EXPECT_EQ(source->info().string("Outlet Value"), dest->info().string("UUID"));

    // An outlet the control does not declare is stored but sets nothing on the control.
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
