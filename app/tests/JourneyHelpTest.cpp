// Help ▸ Help Pages opens the help view in a window of its own without a document and in a
// "Help" tab of the document's window with one; leaving the tab stops its sky and closing it
// leaves the window working. Help ▸ Setup Assistant… runs the assistant to its end.

#include "KTJourney.h"

#include "services/C9MainView.h"
#include "services/DVHelpViewerController.h"
#include "services/DVSetupAssistant.h"
#include "toolkit/controls/ImagePushButton.h"

#include <QPushButton>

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

TEST_F(Journey, TheSetupAssistantRunsFromTheHelpMenu)
{
    choose("Setup Assistant…");
    DVSetupAssistant* assistant = menu_->setupAssistant();
    ASSERT_NE(assistant, nullptr);
    ASSERT_TRUE(settleUntil([&] { return assistant->currentPage() == assistant->welcomeView(); }));
    EXPECT_TRUE(assistant->window()->isVisible());
    choose("Setup Assistant…");  // a running assistant only comes to the front
    EXPECT_EQ(menu_->setupAssistant(), assistant);

    assistant->rightButton()->clicked();
    assistant->rightButton()->clicked();
    assistant->updateStepView()->findChild<QPushButton*>("dontCheckButton")->click();
    assistant->rightButton()->clicked();
    settle();
    EXPECT_FALSE(assistant->window()->isVisible());
    choose("Setup Assistant…");
    EXPECT_NE(menu_->setupAssistant(), nullptr);
    EXPECT_TRUE(menu_->setupAssistant()->window()->isVisible());
    menu_->setupAssistant()->window()->hide();
}
