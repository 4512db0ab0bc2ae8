// The register-for-recovery sheet sends the first address of its field to the registration
// script on a server on 127.0.0.1, escaped, off the window's thread, and tells only a failure.

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVRegisterer.h"
#include "services/tests/KTTestWebServer.h"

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
        KTSettings::standard().setValue("DVWebsiteURL", server.base());
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        sheet = new DVRegisterer(&window, KTDict::make());
    }
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        KTSettings::standard().remove("DVWebsiteURL");
        delete sheet.data();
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
