// Mail from a script, end to end: the bridge starts the real KTMailDeliverer beside the program,
// which hands the message to a small SMTP service on 127.0.0.1 run by the test.

#include "ScriptTestSupport.h"

#include "mailtool/tests/FakeMailService.h"
#include "platform/KTSettings.h"

#include <QProcess>
#include <QFile>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

const QByteArray kPassword = "s3cret-Pa55-for-the-test";

// The argument lists of this program and of every program it started that still runs (the mail
// tool among them), as the system shows them to any user.
QList<QByteArray> commandLines()
{
    QList<qint64> pids{QCoreApplication::applicationPid()};
    for (QProcess* p : qApp->findChildren<QProcess*>())
        if (p->processId() > 0)
            pids.append(p->processId());
    QList<QByteArray> lines;
    for (qint64 pid : pids) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly))
            lines.append(f.read(256 * 1024));
    }
    return lines;
}

class MailBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        testConsole();
        doc = std::make_shared<TestScriptDocument>();
        qputenv("KELTO_SMTP_URL", service.url().toUtf8());
        qputenv("KELTO_SMTP_USER", "someone");
        qputenv("KELTO_SMTP_PASSWORD", kPassword);
        service.setOffersLogin(true);
    }
    void TearDown() override
    {
        for (const char* name : {"KELTO_SMTP_URL", "KELTO_SMTP_USER", "KELTO_SMTP_PASSWORD"})
            qunsetenv(name);
    }

    // Runs the script; while it runs, the argument lists of this program and its children are
    // looked at.
    QStringList run(const QString& body)
    {
        const QString script = QStringLiteral("var k = window.KeltoController;\n"
                                              "function show(v) { k.knLog_(v === undefined ? 'undefined' : JSON.stringify(v)); }\n")
            + body;
        std::unique_ptr<Runner> r(Runner::initWithScript(script, QString(), doc));
        r->setLogView(&log);
        r->setDeletesWhenFinished(false);
        std::optional<bool> ended;
        QObject::connect(r.get(), &Runner::finished, r.get(), [&ended](bool loaded) { ended = loaded; });
        r->run();
        EXPECT_TRUE(waitUntil([&] {
            for (const QByteArray& line : commandLines()) {
                if (line.contains("KTMailDeliverer"))
                    toolCommandLines.append(line);
                if (line.contains(kPassword) || line.contains("Private body"))
                    leaked.append(line);
            }
            return ended.has_value();
        }));
        return log.lines;
    }

    FakeMailService service;
    std::shared_ptr<TestScriptDocument> doc;
    RecordingLog log;
    QList<QByteArray> toolCommandLines, leaked;
};
}  // namespace

TEST_F(MailBridge, AScriptsMessageIsDeliveredThroughTheMailTool)
{
    const QStringList shown = run(QStringLiteral(
        "show(k.knSendEmailMessage_({to: 'to@example.test', from: 'Sender <from@example.test>', subject: 'Greetings',\n"
        "                            body: 'Private body line\\nsecond line', cc: 'cc@example.test',\n"
        "                            bcc: 'hidden@example.test', replyto: 'reply@example.test'}));\n"));
    EXPECT_EQ(shown, QStringList{"true"});
    ASSERT_EQ(service.deliveries().size(), 1);
    const FakeMailService::Delivery& d = service.deliveries().first();
    EXPECT_EQ(d.sender, QStringLiteral("from@example.test"));
    EXPECT_EQ(d.recipients, (QStringList{"to@example.test", "cc@example.test", "hidden@example.test"}));
    for (const char* header : {"To: to@example.test", "From: Sender <from@example.test>", "Subject: Greetings",
                               "Cc: cc@example.test", "Reply-To: reply@example.test"})
        EXPECT_TRUE(d.data.contains(header)) << header << "\n" << d.data.constData();
    EXPECT_FALSE(d.data.contains("Bcc:"));
    EXPECT_TRUE(d.data.contains("\r\n\r\nPrivate body line\r\nsecond line")) << d.data.constData();
    // The password reached the service through the tool's environment, never an argument list.
    EXPECT_TRUE(d.authorization.contains(kPassword));
    // Everything else goes in the tool's order of arguments, the body's place left empty.
    const QByteArray expected("--body-on-stdin\0to@example.test\0Sender <from@example.test>\0Greetings\0\0"
                              "cc@example.test\0hidden@example.test\0reply@example.test\0\0\0\0\0NO\0",
                              132);
    ASSERT_FALSE(toolCommandLines.isEmpty());
    EXPECT_TRUE(toolCommandLines.first().endsWith(expected)) << toolCommandLines.first().replace('\0', '|').constData();
    EXPECT_TRUE(leaked.isEmpty()) << leaked.value(0).replace('\0', ' ').constData();
}

TEST_F(MailBridge, NothingIsSentWithoutAServiceOrWithABrokenHeader)
{
    const struct {
        const char* message;
        bool withService;
        int errors;
    } cases[] = {
        {"{to: 'to@example.test', subject: 'Hi\\r\\nBcc: victim@example.test', body: 'b'}", true, 1},
        {"{to: 'to@example.test', replyto: 'r@example.test\\n', body: 'b'}", true, 1},
        {"{to: 'to@example.test', subject: 'Hi', body: 'b'}", false, 0},
    };
    for (const auto& c : cases) {
        if (!c.withService)
            qunsetenv("KELTO_SMTP_URL");
        log = RecordingLog();
        EXPECT_EQ(run(QStringLiteral("show(k.knSendEmailMessage_(%1));").arg(QString::fromLatin1(c.message))),
                  QStringList{"false"})
            << c.message;
        EXPECT_EQ(log.errors.size(), c.errors) << c.message;
    }
    EXPECT_TRUE(toolCommandLines.isEmpty());
    EXPECT_EQ(service.connections(), 0);
}
