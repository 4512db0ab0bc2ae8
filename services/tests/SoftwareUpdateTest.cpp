// The update check: it asks the update server on 127.0.0.1 for the version description, says
// what it found in a window of the Part's sizes, offers the download page and downloads nothing;
// the check at start-up follows its setting and stays quiet when nothing is new.

#include "platform/KTPropertyList.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVSoftwareUpdate.h"
#include "services/tests/KTTestWebServer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Takes the place of the browser. QDesktopServices calls the slot by the name given as a string,
// so "handle" must keep its name and its QUrl parameter, and the class needs Q_OBJECT and the moc
// include at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }
};

class SoftwareUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings outlive a single test, so the address is written anew for this test's own
        // server, and TearDown removes it again. The running version is fixed at 2.0 because the
        // expected headings quote it.
        KTSettings::standard().setValue("DVUpdateServerURL", server.base() + "/up/");
        QCoreApplication::setApplicationVersion("2.0");
    }
    void TearDown() override
    {
        KTSettings::standard().remove("DVUpdateServerURL");
        KTSettings::standard().remove("SUCheckAtStartup");
    }
    // Puts a description with the given version at the address the check asks for. A second call
    // replaces the first page, so loops can change the version between checks.
    void describe(const QString& version)
    {
        const QVariantMap d{{"Title", "Kelto"},
                            {"Version", version},
                            {"Size", "12 MB"},
                            {"Download Page", "https://maker.example/get"}};
        server.setPage("/up/latestVersionInfo.plist", KTPropertyList::toXml(d), "application/xml");
    }
    KTTestWebServer server;
};

}  // namespace

TEST_F(SoftwareUpdate, SaysWhatItFoundAndOnlyPointsToTheDownloadPage)
{
    struct Case {
        QString version, heading;
    };
    // With 2.0 running, 2.1 is newer and is offered, while an equal 2.0 gives the "newest version"
    // heading. The other labels are filled in both cases.
    const Case cases[] = {
        {"2.1", "Kelto 2.1 is available; you have 2.0."},
        {"2.0", "You have the newest version of Kelto (2.0)."},
    };
    for (const Case& c : cases) {
        describe(c.version);
        // Constructing the object shows the window and starts the check. The spy may be connected
        // afterwards because the answer comes in through the event loop, which first runs in the
        // wait below.
        DVSoftwareUpdate update;
        EXPECT_EQ(update.window()->size(), QSize(482, 165));
        EXPECT_TRUE(update.window()->isVisible());
        EXPECT_FALSE(update.updateButton()->isVisibleTo(update.window()));
        QSignalSpy checked(&update, &DVSoftwareUpdate::checked);
        ASSERT_TRUE(KTTestWait::until([&] { return checked.count() > 0; }));
        EXPECT_EQ(update.updateAvailable()->text(), c.heading);
        EXPECT_EQ(update.appVersion()->text(), c.version);
        EXPECT_EQ(update.appSize()->text(), "12 MB");
        // The window grows from 165 to 210 in height once the result is in. The size is polled,
        // since it need not be final when checked is emitted.
        EXPECT_TRUE(KTTestWait::until([&] { return update.window()->size() == QSize(482, 210); }));

        // The HUD update button, pressed and released: "Update" while down, then the page.
        UrlRecorder recorder;
        // Sends https addresses to the recorder, so no real browser opens. The handler must be
        // unset before the recorder goes out of scope at the end of the pass.
        QDesktopServices::setUrlHandler("https", &recorder, "handle");
        QTest::mousePress(update.updateButton(), Qt::LeftButton);
        EXPECT_EQ(update.updateButton()->imageName(), "Update");
        QTest::mouseRelease(update.updateButton(), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("https");
        EXPECT_EQ(update.updateButton()->imageName(), "Update Normal");
        EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl("https://maker.example/get")});
        EXPECT_FALSE(update.checkingText()->text().contains("install", Qt::CaseInsensitive));
        // One request after the button was pressed shows that the press fetched nothing from the
        // server. The list is then cleared because both passes share the server, and the second
        // would otherwise count two.
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests[0].target, "/up/latestVersionInfo.plist");
        server.requests.clear();

        // The close button (tag 1) hides the window and opens nothing.
        ASSERT_TRUE(update.closeButton()->isVisible());
        EXPECT_EQ(update.closeButton()->tag(), 1);
        // The handler is set again so that an address opened by the close button would be caught.
        // The count stays at 1, the one from the update button.
        QDesktopServices::setUrlHandler("https", &recorder, "handle");
        QTest::mouseClick(update.closeButton(), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("https");
        EXPECT_FALSE(update.window()->isVisible());
        EXPECT_EQ(recorder.urls.size(), 1);
    }
}

TEST_F(SoftwareUpdate, AFailedCheckSaysSo)
{
    DVSoftwareUpdate update;  // the server has no description
    QSignalSpy checked(&update, &DVSoftwareUpdate::checked);
    // A failed check emits checked as well, so code waiting for the end of a check needs no
    // separate error signal.
    ASSERT_TRUE(KTTestWait::until([&] { return checked.count() > 0; }));
    EXPECT_EQ(update.checkingText()->text(), "An error occurred");
    EXPECT_FALSE(update.updateButton()->isVisibleTo(update.window()));
}

TEST_F(SoftwareUpdate, StartUpCheckFollowsItsSettingAndShowsOnlyNews)
{
    describe("2.0");
    KTSettings::standard().setValue("SUCheckAtStartup", false);
    // With the setting off no object is made. The short wait that follows gives a request time to
    // arrive, so the empty list means that none was sent.
    EXPECT_EQ(DVSoftwareUpdate::checkAtStartup(nullptr), nullptr);
    QTest::qWait(100);
    EXPECT_TRUE(server.requests.isEmpty());

    KTSettings::standard().setValue("SUCheckAtStartup", true);
    for (const char* version : {"2.0", "3.0"}) {
        describe(version);
        // Without a parent the caller owns the returned object, hence the unique_ptr.
        std::unique_ptr<DVSoftwareUpdate> update(DVSoftwareUpdate::checkAtStartup(nullptr));
        ASSERT_NE(update, nullptr);
        EXPECT_FALSE(update->window()->isVisible());
        QSignalSpy checked(update.get(), &DVSoftwareUpdate::checked);
        ASSERT_TRUE(KTTestWait::until([&] { return checked.count() > 0; }));
        // The window starts hidden and is shown after the answer if there is news: 2.0 against the
        // running 2.0 leaves it hidden, 3.0 brings it up.
        EXPECT_EQ(update->window()->isVisible(), QString(version) == "3.0") << version;
    }
}

TEST_F(SoftwareUpdate, AnOversizedAnswerOrFieldNeverReachesALabel)
{
    struct Case {
        QString title, version;
        bool fails;  // the answer as a whole is refused
        QString heading;
    };
    const QString heading = "The update server names no version.";
    // Two bounds are exercised. Answers holding a field of 1,000,000 characters or more are
    // refused whole, while one with a title of 20,000 and a size of 10,000 is accepted and its
    // fields are bounded one by one. A long title is cut, but a version that is too long or holds
    // markup counts as no version, which gives the other heading.
    const Case cases[] = {
        {QString(5'000'000, 'T'), "2.1", true, QString()},
        {"Kelto", QString(1'000'000, '9'), true, QString()},
        {QString(20'000, 'T'), "2.1", false, "Kelto 2.1 is available; you have 2.0."},
        {"Kelto\nsecond line", QString(20'000, '9'), false, heading},
        {"Kelto", "2.1<b>big</b>", false, heading},
    };
    for (const Case& c : cases) {
        const QVariantMap d{{"Title", c.title}, {"Version", c.version}, {"Size", QString(10'000, 'S')}};
        server.setPage("/up/latestVersionInfo.plist", KTPropertyList::toXml(d), "application/xml");
        DVSoftwareUpdate update;
        QSignalSpy checked(&update, &DVSoftwareUpdate::checked);
        ASSERT_TRUE(KTTestWait::until([&] { return checked.count() > 0; }));
        SCOPED_TRACE(c.title.left(20).toStdString() + " / " + c.version.left(20).toStdString());
        if (c.fails) {
            EXPECT_EQ(update.checkingText()->text(), "An error occurred");
            // A refused answer must leave the labels empty, not partly filled.
            EXPECT_TRUE(update.appTitle()->text().isEmpty());
            continue;
        }
        EXPECT_EQ(update.updateAvailable()->text(), c.heading);
        EXPECT_LE(update.appTitle()->text().size(), 200);
        // The title must still begin as it was sent: it is cut at its end, and a line break in it
        // does not reach the label.
        EXPECT_TRUE(update.appTitle()->text().startsWith("Kelto") || update.appTitle()->text().startsWith("TTT"));
        EXPECT_FALSE(update.appTitle()->text().contains('\n'));
        EXPECT_LE(update.appVersion()->text().size(), 40);
        EXPECT_LE(update.appSize()->text().size(), 40);
    }
    // A description handed over directly is bounded the same way.
    DVSoftwareUpdate update;
    KTDict description = KTDict::make();
    description.set("Title", QString(5'000'000, 'T'));
    description.set("Version", QString(1'000'000, '9'));
    // Calling this directly bypasses the download and its limit on the whole answer, so the bounds
    // on the single fields must hold by themselves. No event loop runs before the checks, so the
    // constructor's own check cannot change the labels in between.
    update.checkingFinished(description);
    EXPECT_LE(update.appTitle()->text().size(), 200);
    EXPECT_TRUE(update.appVersion()->text().isEmpty());
    EXPECT_EQ(update.updateAvailable()->text(), heading);
}

#include "SoftwareUpdateTest.moc"
