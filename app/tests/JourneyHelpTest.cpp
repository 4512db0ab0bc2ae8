// Help ▸ Help Pages opens the help view in a window of its own without a document and in a
// "Help" tab of the document's window with one; leaving the tab stops its sky and closing it
// leaves the window working.

#include "KTJourney.h"

#include "services/C9MainView.h"
#include "services/DVHelpViewerController.h"

TEST_F(Journey, HelpPagesOpenInAWindowOrATab)
{
    ASSERT_TRUE(controller()->documents().isEmpty());
    choose("Help Pages");
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow" && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    auto* windowSky = window->findChild<C9MainView*>();
    ASSERT_NE(windowSky, nullptr);
    EXPECT_EQ(windowSky->clouds().size(), 4);
    window->close();
    settle();

    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose("Help Pages");
    EXPECT_EQ(selectedTabType(doc), "Help");
    auto* help = dynamic_cast<DVHelpViewerController*>(selectedController(doc));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->cloudView()->clouds().size(), 4);
    choose("Help Pages");
    EXPECT_EQ(tabLabels(doc).count("Help"), 1);
    help = dynamic_cast<DVHelpViewerController*>(selectedController(doc));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->cloudView()->clouds().size(), 4);

    choose("Overview");
    EXPECT_EQ(selectedTabType(doc), "Overview");
    EXPECT_TRUE(help->cloudView()->clouds().isEmpty());

    clickTabClose(doc, "Help");
    EXPECT_FALSE(tabLabels(doc).contains("Help"));
    choose("Help Pages");
    EXPECT_EQ(selectedTabType(doc), "Help");
}
