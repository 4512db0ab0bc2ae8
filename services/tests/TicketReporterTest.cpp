// The ticket reporter: the unclean-exit flag across runs, the ticket request as it reaches a
// server on 127.0.0.1, the server's answers, and a Cancel that sends nothing.

#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/CorbeckBugReporter.h"
#include "services/tests/KTTestWebServer.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QMap<QString, QString> formValues(const QByteArray& encoded)
{
    QMap<QString, QString> values;
    for (const QByteArray& pair : encoded.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        values.insert(QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return values;
}

class TicketReporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTSettings& s = KTSettings::standard();
        s.setValue("ShutdownBad", false);
        // No marks of copies that other tests' reporters left.
        QDir(QFileInfo(s.fileName()).absolutePath() + "/Running").removeRecursively();
        s.setValue("CorbeckInstallationURL", server.base() + "/tracker");
        s.setValue("CorbeckProjectName", "kelto");
        s.setValue("DVCrashReportFolder", "/nonexistent-crash-folder");
        server.setPage("/tracker/kelto/api/tickets/create", "0;Ticket 7 created", "text/plain");
    }
    void TearDown() override
    {
        for (const char* key : {"ShutdownBad", "CorbeckInstallationURL", "CorbeckProjectName", "DVCrashReportFolder"})
            KTSettings::standard().remove(key);
    }
    void chooseOtherEmail(CorbeckBugReporter& r, const QString& email, const QString& password)
    {
        r.replyToEmail()->setCurrentIndex(r.replyToEmail()->findText("Other Email…"));
        r.replyToEmailChosen();
        ASSERT_TRUE(r.customLoginWindow()->isVisible());
        r.customLoginEmail()->setText(email);
        r.customLoginPassword()->setText(password);
        r.customLoginCancel();  // Cancel keeps what was typed
        EXPECT_FALSE(r.customLoginWindow()->isVisible());
    }
    KTTestWebServer server;
};

}  // namespace

// YES from the start to a normal quit: a run that ended without the quit opens the reporter
// by itself at the next start; a normal quit does not.
TEST_F(TicketReporter, UncleanExitFlagOpensTheReporterAtTheNextStart)
{
    {
        CorbeckBugReporter run;
        EXPECT_TRUE(KTSettings::standard().boolValue("ShutdownBad"));
        run.applicationWillTerminate();
        EXPECT_FALSE(KTSettings::standard().boolValue("ShutdownBad"));
    }
    {
        // Past its opening time (a timer started after its own fires after it), it stays shut.
        CorbeckBugReporter cleanStart;
        bool past = false;
        QTimer::singleShot(1500, [&] { past = true; });
        KTTestWait::until([&] { return past; });
        EXPECT_FALSE(cleanStart.isShown());
        // This run "crashes": no termination notice.
    }
    CorbeckBugReporter afterCrash;
    EXPECT_FALSE(afterCrash.isShown());
    EXPECT_TRUE(KTTestWait::until([&] { return afterCrash.isShown(); }));
    EXPECT_EQ(afterCrash.currentView(), afterCrash.composeView());
}

// A copy started while another runs (on another display, say) finds that copy's mark held: it
// takes the flag the running copy set for no crash. A copy that ends badly while another runs is
// still found by the next start, after the other copy quits normally.
TEST_F(TicketReporter, ACopyStartedWhileAnotherRunsTakesItForNoCrash)
{
    const auto pastOpening = [](CorbeckBugReporter& r) {
        bool past = false;
        QTimer::singleShot(1500, [&] { past = true; });
        KTTestWait::until([&] { return past; });
        return r.isShown();
    };
    {
        CorbeckBugReporter first;
        CorbeckBugReporter second;
        EXPECT_FALSE(pastOpening(second)) << "the first copy runs: no crash";
        second.applicationWillTerminate();
        EXPECT_TRUE(KTSettings::standard().boolValue("ShutdownBad")) << "the first copy still runs";
        {
            CorbeckBugReporter crashing;  // ends without the termination notice
        }
        first.applicationWillTerminate();
    }
    CorbeckBugReporter next;
    EXPECT_TRUE(KTTestWait::until([&] { return next.isShown(); })) << "the copy that crashed is found";
    next.applicationWillTerminate();
    CorbeckBugReporter last;
    EXPECT_FALSE(pastOpening(last));
    last.applicationWillTerminate();
    EXPECT_FALSE(KTSettings::standard().boolValue("ShutdownBad"));
}

TEST_F(TicketReporter, AddressGetsOneSlashBeforeTheProject)
{
    struct Case {
        const char* installation;
        const char* project;
        const char* address;
    };
    const Case cases[] = {
        {"https://t.example/x", "kelto", "https://t.example/x/kelto/api/tickets/create"},
        {"https://t.example/x/", "kelto", "https://t.example/x/kelto/api/tickets/create"},
        {"", "kelto", ""},
        {"https://t.example/", "", ""},
    };
    for (const Case& c : cases) {
        KTSettings::standard().setValue("CorbeckInstallationURL", c.installation);
        KTSettings::standard().setValue("CorbeckProjectName", c.project);
        EXPECT_EQ(CorbeckBugReporter::ticketAddress(), c.address) << c.installation;
    }
}

// The form items by the reply choice; the password goes only to an https server.
TEST_F(TicketReporter, AddressesAndPasswordsInTheForm)
{
    CorbeckBugReporter r;
    r.bugSubject()->setText("S");
    EXPECT_FALSE(r.buildDictionaryFromFields().contains("email"));  // the layout's own item
    chooseOtherEmail(r, "", "secret");
    EXPECT_FALSE(r.buildDictionaryFromFields().contains("email"));
    EXPECT_FALSE(r.buildDictionaryFromFields().contains("password"));
    chooseOtherEmail(r, "me@example.org", "");
    EXPECT_EQ(r.buildDictionaryFromFields().string("email"), "me@example.org");
    EXPECT_FALSE(r.buildDictionaryFromFields().contains("password"));
    chooseOtherEmail(r, "me@example.org", "secret");
    EXPECT_FALSE(r.buildDictionaryFromFields().contains("password"));  // plain http
    KTSettings::standard().setValue("CorbeckInstallationURL", "https://t.example/");
    EXPECT_EQ(r.buildDictionaryFromFields().string("password"), "secret");
    EXPECT_EQ(r.buildDictionaryFromFields().string("appname"), "Kelto");
}

TEST_F(TicketReporter, ServerAnswersAreShown)
{
    struct Case {
        QByteArray reply;
        QString message;
        bool closes;
    };
    const Case cases[] = {
        {"0;Ticket 7 created", "Ticket 7 created", true},
        {"1;Subject too short", "Subject too short", false},
        {"a;b;c", "The server responded with an unknown error. Please try again later.", false},
        {"no separator", "The server responded with an unknown error. Please try again later.", false},
        {"", "Could not communicate with the server. Please try again later.", false},
    };
    for (const Case& c : cases) {
        server.setPage("/tracker/kelto/api/tickets/create", c.reply, "text/plain");
        server.requests.clear();
        CorbeckBugReporter r;
        r.show();
        r.bugSubject()->setText("a&b=c+d?e#");
        r.bugText()->setPlainText("x=1&y=2");
        chooseOtherEmail(r, "me+1@example.org", "secret");
        QSignalSpy shown(&r, &CorbeckBugReporter::resultShown);
        r.okButton()->click();
        EXPECT_EQ(r.currentView(), r.progressView());
        ASSERT_TRUE(KTTestWait::until([&] { return shown.count() > 0; }));
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests[0].method, "POST");
        EXPECT_EQ(server.requests[0].target, "/tracker/kelto/api/tickets/create");
        const auto form = formValues(server.requests[0].body);
        EXPECT_EQ(form.value("name"), "a&b=c+d?e#");
        EXPECT_EQ(form.value("body"), "x=1&y=2");
        EXPECT_EQ(form.value("email"), "me+1@example.org");
        EXPECT_FALSE(form.contains("password"));
        EXPECT_FALSE(form.contains("crashreport"));
        EXPECT_EQ(r.currentView(), r.errorView());
        EXPECT_EQ(r.errorText()->text(), c.message) << c.reply.constData();
        r.goBack();
        if (c.closes) {
            EXPECT_FALSE(r.isShown());
            EXPECT_EQ(r.goBackButton()->text(), "Close");
        } else {
            EXPECT_EQ(r.currentView(), r.composeView());
            EXPECT_TRUE(r.okButton()->isEnabled());
        }
    }
}

// Messages that need no server, and a Cancel that sends nothing.
TEST_F(TicketReporter, NothingIsSentWithoutSubjectConfigurationOrAfterCancel)
{
    CorbeckBugReporter r;
    r.show();
    r.send();
    EXPECT_EQ(r.errorText()->text(), "Please enter a brief subject for the report.");
    r.goBack();
    KTSettings::standard().remove("CorbeckProjectName");
    KTSettings::standard().setValue("CorbeckProjectName", "");
    r.bugSubject()->setText("S");
    r.send();
    EXPECT_EQ(r.errorText()->text(), "URL or project name is not configured.");
    r.goBack();
    KTSettings::standard().setValue("CorbeckProjectName", "kelto");
    r.cancelButton()->click();
    EXPECT_FALSE(r.isShown());
    QTest::qWait(200);
    EXPECT_TRUE(server.requests.isEmpty());
}
