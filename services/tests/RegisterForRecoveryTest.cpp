// The register-for-recovery sheet sends the first address of its field to the registration
// script on a server on 127.0.0.1, escaped, off the window's thread, and tells only a failure.

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVRegisterer.h"
#include "services/tests/KTTestWebServer.h"
#include "shell/window/DVMenuCommands.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QByteArray kScript = "/kelto/registerforrecovery-requestcode.php";

class RegisterForRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The end states at once; the effects have a test of their own.
        KTSettings::standard().setValue("Animations", false);
        KTSettings::standard().setValue("DVWebsiteURL", server.base());
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        sheet = new DVRegisterer(&window, KTDict::make());
    }
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        KTSettings::standard().remove("DVWebsiteURL");
        KTSettings::standard().remove("Animations");
        delete sheet.data();
        RNBlockAnimator::reset();
        RNAnimationClock::setManual(false);
    }
    // Clicks OK and waits for the reply.
    void send(const QString& text)
    {
        sheet->emailField()->setText(text);
        sheet->okButton()->click();
        KTTestWait::until([&] { return !sheet->isWaiting(); });
    }

    KTTestWebServer server;
    QWidget window;
    QPointer<DVRegisterer> sheet;
    int beeps = 0;
};

TEST_F(RegisterForRecovery, TheFirstAddressArrivesEscapedAndAReplyLeavesOnlyOK)
{
    server.setPage(kScript, "code 1234", "text/plain");
    send("a+b@x, second@y");
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray target = server.requests.first().target;
    EXPECT_EQ(server.requests.first().method, "GET");
    ASSERT_TRUE(target.startsWith(kScript + "?email=")) << target.constData();
    const QByteArray value = target.mid(kScript.size() + 7);
    EXPECT_FALSE(value.contains('+')) << target.constData();
    EXPECT_EQ(QByteArray::fromPercentEncoding(value), "a+b@x");
    EXPECT_EQ(sheet->state(), 1);
    EXPECT_TRUE(sheet->finalView()->isHidden());
    // Cancel stays but does nothing now; OK closes the sheet.
    sheet->cancelButton()->click();
    EXPECT_TRUE(sheet->isVisible());
    sheet->okButton()->click();
    EXPECT_TRUE(KTTestWait::until([&] { return !sheet || !sheet->isVisible(); }));
}

TEST_F(RegisterForRecovery, NoReplyTellsTheUserAndRemovesCancel)
{
    // No page for the script: the server answers 404 with nothing.
    send("me@example.org");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(sheet->finalView()->text(), DVRegisterer::failureText());
    EXPECT_FALSE(sheet->finalView()->isHidden());
    EXPECT_TRUE(sheet->cancelButton()->isHidden());
    sheet->okButton()->click();
    EXPECT_TRUE(KTTestWait::until([&] { return !sheet || !sheet->isVisible(); }));
}

// With "Animations" on the form fades out while the request runs, and a failure's message fades
// in as Cancel slides out of the bar to the left, fading.
TEST_F(RegisterForRecovery, TheFormFadesAndCancelSlidesAwayAsTheyPlay)
{
    KTSettings::standard().setValue("Animations", true);
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();
    window.show();
    ASSERT_TRUE(KTTestWait::until([&] { return sheet->isVisible(); }));
    RNAnimationClock::clearStarted();
    send("me@example.org");  // the server has no such page: a failure
    EXPECT_EQ(RNAnimationClock::started(), (QList<double>{0.5, 0.35}));
    // Both play: the form is still there, fading; Cancel is on its way.
    EXPECT_FALSE(sheet->mainView()->isHidden());
    EXPECT_FALSE(sheet->cancelButton()->isHidden());
    const int start = sheet->cancelButton()->x();
    RNAnimationClock::advance(0.15);
    EXPECT_LT(sheet->cancelButton()->x(), start);
    EXPECT_FALSE(sheet->finalView()->isHidden());  // fading in
    RNAnimationClock::advance(1.0);
    EXPECT_TRUE(sheet->mainView()->isHidden());
    EXPECT_TRUE(sheet->cancelButton()->isHidden());
    EXPECT_EQ(sheet->cancelButton()->x(), -sheet->cancelButton()->width());
    EXPECT_FALSE(sheet->finalView()->isHidden());
    EXPECT_EQ(sheet->finalView()->text(), DVRegisterer::failureText());
    // Cancel stays away when the sheet changes size.
    sheet->resize(sheet->width() + 40, sheet->height());
    QApplication::processEvents();
    EXPECT_EQ(sheet->cancelButton()->x(), -sheet->cancelButton()->width());
}

// Help opens the program's own page on registering, in a window of its own; the sheet stays.
TEST_F(RegisterForRecovery, HelpOpensTheProgramsOwnPage)
{
    QStringList opened;
    DVMenuCommands::setBrowserOpener([&opened](const QString& url) { opened << url; });
    sheet->helpButton()->click();
    DVMenuCommands::setBrowserOpener(nullptr);
    EXPECT_EQ(opened, QStringList{"qrc:/help/recovery.html"});
    QFile page(":/help/recovery.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("<title>Registering for recovery</title>"));
    EXPECT_TRUE(html.contains("Could not connect to the server. You may not be online."));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->state(), 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(RegisterForRecovery, AnEmptyAddressBeepsAndSendsNothing)
{
    for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral(", b@y")}) {
        send(text);
        EXPECT_EQ(sheet->state(), 0) << text.toStdString();
    }
    EXPECT_EQ(beeps, 3);
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.isEmpty());
    // Cancel closes the form.
    sheet->cancelButton()->click();
    EXPECT_TRUE(KTTestWait::until([&] { return !sheet || !sheet->isVisible(); }));
}

}  // namespace
