// The setup assistant: its frames on a main screen of known size (below the screen, in the
// middle after 0.5 s, around each page keeping its bottom-left corner, below again at the end),
// the order of its pages and marks, the answers of the update step against an update server on
// 127.0.0.1, and Quit.

#include "platform/KTDocumentControllerBase.h"
#include "platform/KTPropertyList.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVSetupAssistant.h"
#include "services/tests/KTTestWebServer.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/controls/ImagePushButton.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }
};

// A 1440 x 900 main screen, animations off and the clock driven by hand.
class SetupAssistant : public ::testing::Test {
protected:
    void SetUp() override
    {
        RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1440, 900); });
        RNAnimationClock::setManual(true);
        KTSettings::standard().setValue("Animations", false);
        KTSettings::standard().setValue("DVUpdateServerURL", server.base() + "/up");
        QCoreApplication::setApplicationVersion("2.0");
    }
    void TearDown() override
    {
        for (const char* key : {"Animations", "DVUpdateServerURL"})
            KTSettings::standard().remove(key);
        RNAnimationClock::setManual(false);
        RNGeometry::setPrimaryScreenOverride({});
    }
    static QStringList marks(const DVSetupAssistant& a)
    {
        QStringList images;
        for (int i = 1; i <= 5; ++i)
            images << a.markImage(i);
        return images;
    }
    static QString rightButtonImage(const DVSetupAssistant& a)
    {
        return a.rightButton()->isHidden() ? QString() : a.rightButton()->property("normalImageName").toString();
    }
    static void click(QWidget* page, const char* button)
    {
        auto* b = page->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // The assistant after its fly-in, on its welcome page.
    std::unique_ptr<DVSetupAssistant> started()
    {
        auto a = std::make_unique<DVSetupAssistant>();
        RNAnimationClock::advance(0.5);
        return a;
    }
    KTTestWebServer server;
};

}  // namespace

TEST(SetupAssistantFrames, FollowTheScreenAndThePage)
{
    const QSizeF screen(1440, 900);
    EXPECT_EQ(DVSetupAssistant::firstFrame(screen), QRectF(479, -450, 481, 267));
    EXPECT_EQ(DVSetupAssistant::centreFrame(screen), QRectF(402, 273, 637, 355));
    EXPECT_EQ(DVSetupAssistant::frameForPage(QRectF(402, 273, 637, 355), QSizeF(481, 179)), QRectF(402, 273, 637, 267));
    EXPECT_EQ(DVSetupAssistant::frameForPage(QRectF(10, 20, 1, 1), QSizeF(481, 267)), QRectF(10, 20, 637, 355));
}

// The window starts wholly below the screen and reaches the middle only after 0.5 s; each page
// sizes it from its bottom-left corner, so a shorter page lowers its top edge.
TEST_F(SetupAssistant, FliesInGrowsAroundItsPagesAndSinksAtTheEnd)
{
    DVSetupAssistant a;
    QWidget* window = a.window();
    EXPECT_EQ(window->geometry(), QRect(479, 1083, 481, 267));
    EXPECT_GE(window->geometry().top(), 900);
    RNAnimationClock::advance(0.45);
    EXPECT_EQ(window->geometry(), QRect(479, 1083, 481, 267));
    RNAnimationClock::advance(0.1);
    EXPECT_EQ(window->geometry(), QRect(402, 272, 637, 355));
    EXPECT_EQ(a.currentPage(), a.welcomeView());
    EXPECT_EQ(a.mainView()->geometry(), QRect(156, 0, 481, 267));

    a.rightButton()->clicked();  // to the help page, as tall as the welcome page
    a.rightButton()->clicked();  // to the update step: 481 x 179
    EXPECT_EQ(a.currentPage(), a.updateStepView());
    EXPECT_EQ(window->geometry(), QRect(402, 360, 637, 267));
    EXPECT_EQ(a.mainView()->geometry(), QRect(156, 0, 481, 179));

    click(a.updateStepView(), "dontCheckButton");
    a.rightButton()->clicked();  // OK
    EXPECT_EQ(window->geometry(), QRect(402, 1083, 637, 267));
    RNAnimationClock::advance(0.01);
    EXPECT_TRUE(window->isHidden());
}

// Animated, the first page is shown while the window still rises: it ends in the middle all
// the same, and sinks away before it is hidden.
TEST_F(SetupAssistant, AnimatedItEndsInTheMiddleOfTheScreen)
{
    KTSettings::standard().setValue("Animations", true);
    DVSetupAssistant a;
    RNAnimationClock::advance(2.0);
    EXPECT_EQ(a.window()->geometry(), QRect(402, 272, 637, 355));
    a.goToFinishedView();
    RNAnimationClock::advance(2.0);
    EXPECT_EQ(a.window()->geometry(), QRect(402, 360, 637, 267));
    a.exitSetup();
    EXPECT_FALSE(a.window()->isHidden());
    RNAnimationClock::advance(2.0);
    EXPECT_EQ(a.window()->geometry(), QRect(402, 1083, 637, 267));
    EXPECT_TRUE(a.window()->isHidden());
}

TEST_F(SetupAssistant, StepsThroughItsPagesWithTheirMarksAndButtons)
{
    auto a = started();
    EXPECT_EQ(marks(*a), QStringList({"Now", "Later", "Later", "Later", "Later"}));
    EXPECT_EQ(rightButtonImage(*a), "Button_NextButton_Normal");
    EXPECT_EQ(a->quitButton()->property("normalImageName"), "Button_QuitButton_Normal");
    EXPECT_TRUE(a->leftButton()->isHidden());

    a->rightButton()->clicked();
    EXPECT_EQ(a->currentPage(), a->helpView());
    EXPECT_EQ(marks(*a), QStringList({"Before", "Now", "Later", "Later", "Later"}));
    a->rightButton()->clicked();
    EXPECT_EQ(a->currentPage(), a->updateStepView());
    EXPECT_EQ(marks(*a), QStringList({"Before", "Before", "Now", "Later", "Later"}));
    EXPECT_EQ(rightButtonImage(*a), "");  // the page's two choices answer

    click(a->updateStepView(), "dontCheckButton");
    EXPECT_EQ(a->currentPage(), a->finished());
    EXPECT_EQ(marks(*a), QStringList({"Before", "Before", "Before", "Before", "Now"}));
    EXPECT_EQ(rightButtonImage(*a), "Button_OKButton_Normal");
    EXPECT_TRUE(a->leftButton()->isHidden());
    EXPECT_TRUE(server.requests.isEmpty());

    int quits = 0;
    KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
    a->quitButton()->clicked();
    EXPECT_EQ(quits, 1);
    KTDocumentControllerBase::setQuitHandler({});
}

// Checking shows the checking page, then what the server answered; Next leads to the end. Only
// the download page is offered: nothing is downloaded.
TEST_F(SetupAssistant, TheUpdateCheckSaysWhatItFound)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "handle");
    struct Case {
        QByteArray reply;  // empty: no page on the server
        QString text;
        bool download;
    };
    auto describe = [](const QString& version) {
        return KTPropertyList::toXml(QVariantMap{{"Version", version}, {"Download Page", "https://maker.example/get"}});
    };
    const Case cases[] = {
        {describe("2.1"), "Kelto 2.1 is available; you have 2.0.", true},
        {describe("2.0"), "You have the newest version of Kelto (2.0).", false},
        {QByteArray(), "The update server could not be reached.", false},
    };
    for (const Case& c : cases) {
        // Without a reply the server has no such page.
        KTSettings::standard().setValue("DVUpdateServerURL", server.base() + (c.reply.isEmpty() ? "/none" : "/up"));
        server.setPage("/up/latestVersionInfo.plist", c.reply, "application/xml");
        auto a = started();
        a->rightButton()->clicked();
        a->rightButton()->clicked();
        click(a->updateStepView(), "checkButton");
        EXPECT_EQ(a->currentPage(), a->loadingView());
        EXPECT_EQ(a->loadingViewTitleField()->text(), "Checking For Updates");
        EXPECT_EQ(marks(*a), QStringList({"Before", "Before", "Before", "Now", "Later"}));
        ASSERT_TRUE(KTTestWait::until([&] { return a->currentPage() == a->upToDateView(); }));
        EXPECT_TRUE(a->upToDateText()->text().startsWith(c.text)) << a->upToDateText()->text().toStdString();
        EXPECT_EQ(!a->downloadButton()->isHidden(), c.download);
        if (c.download) {
            a->downloadButton()->click();
            EXPECT_EQ(recorder.urls.value(0), QUrl("https://maker.example/get"));
        }
        EXPECT_EQ(rightButtonImage(*a), "Button_NextButton_Normal");
        a->rightButton()->clicked();
        EXPECT_EQ(a->currentPage(), a->finished());
        EXPECT_EQ(marks(*a), QStringList({"Before", "Before", "Before", "Before", "Now"}));
    }
    QDesktopServices::unsetUrlHandler("https");
}

#include "SetupAssistantTest.moc"
