// Runs KTMailDeliverer as a child process (argument lists, never a shell) against a fake mail
// service on 127.0.0.1, and checks what arrives, what the tool writes and how it ends.
#include "FakeMailService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The defaults describe a run that never ended; run() overwrites them once the process is over.
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A received message split into its (unfolded) header lines and its body.
struct Message {
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Splits at the first empty line, so later empty lines stay in the body. A header line that
    // starts with a space or tab continues the one before it and is joined with a single space,
    // which undoes folding.
    explicit Message(const QByteArray& data)
    {
        const qsizetype split = data.indexOf("\r\n\r\n");
        body = split < 0 ? QByteArray() : data.mid(split + 4);
        for (const QByteArray& line : data.left(split).split('\n')) {
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            if ((text.startsWith(' ') || text.startsWith('\t')) && !headers.isEmpty())
                headers.last().second += ' ' + text.trimmed();
            else
            {
                const qsizetype colon = text.indexOf(':');
                headers.append({text.left(colon), colon < 0 ? QByteArray() : text.mid(colon + 1).trimmed()});
            }
        }
    }
    // Gives the first header of that name, ignoring case. An absent header is nullopt while a
    // present but empty one is an empty array, and the tests for optional headers rely on that
    // difference.
    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return std::nullopt;
    }
};

// The twelve positional arguments of a complete command line: recipient, sender, subject, body,
// cc, bcc and reply-to in positions 1 to 7, then four empty ones and "NO". Tests change single
// positions of this list.
QStringList fullArguments()
{
    return {QStringLiteral("to@example.test"),      QStringLiteral("Sender <from@example.test>"),
            QStringLiteral("Greetings"),            QStringLiteral("Hello there\nSecond line"),
            QStringLiteral("cc@example.test"),      QStringLiteral("hidden@example.test"),
            QStringLiteral("reply@example.test"),   QString(), QString(), QString(), QString(),
            QStringLiteral("NO")};
}

// Positions count from 1 as on the command line, so position 5 replaces args[4], the cc. The list
// is taken by value, so calls can be nested; the position must exist in it.
QStringList withArgument(QStringList args, int position, const QString& value)
{
    args[position - 1] = value;
    return args;
}

// The complete standard error of a successful run. Tests compare it for equality, so any extra
// warning or message from the tool fails them.
const QByteArray kLog = "result = 1\nHello, World!\n";

// Each test gets a fresh fixture, and with it a service with no deliveries and an empty home
// directory. The service runs in this process, on the same thread as the test, which decides how
// run() has to wait.
class MailToolTest : public ::testing::Test {
protected:
    FakeMailService service;
    QTemporaryDir home;

    // Starts from the real environment but drops what could redirect or authenticate the delivery,
    // including the proxy variables libcurl reads. Home and configuration directories point into
    // the temporary directory, so the settings of whoever runs the tests are neither read nor
    // changed.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"KELTO_SMTP_URL", "KELTO_SMTP_USER", "KELTO_SMTP_PASSWORD", "all_proxy", "ALL_PROXY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("KELTO_SMTP_URL"), service.url());
        return env;
    }

    ToolRun run(const QStringList& args) { return run(args, environment()); }
    // Starts the tool and waits in a nested event loop. A blocking wait such as waitForFinished()
    // would stop the fake service from answering, and the tool would hang on its connection. When
    // input is given, it becomes the tool's whole standard input.
    ToolRun run(const QStringList& args, const QProcessEnvironment& env, const QByteArray* input = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(KELTO_MAIL_TOOL));
        process.setArguments(args);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A process that cannot be started never emits finished, so this signal has to end the
        // loop as well.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // A far safety net, only against a tool that never ends (its own connection and transfer
        // limits end every delivery long before): a busy machine that runs the tool slowly still
        // sees it end.
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        process.start();
        if (input) {
            process.write(*input);
            // Closing the channel after the pending data is written gives the tool its end of
            // file; without it the reading loop in main() would wait for more.
            process.closeWriteChannel();
        }
        loop.exec();
        ToolRun result;
        // False when the safety timer ended the loop with the tool still running, and when the
        // tool crashed.
        result.finished = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
        if (!result.finished) {
            process.kill();
            // The process must be gone before its QProcess is destroyed and before its exit code
            // and output are read.
            process.waitForFinished(-1);
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
};

// The base case: all optional headers are filled in, and the envelope, the headers and the body
// are checked separately.
TEST_F(MailToolTest, DeliversOneMessageWithItsHeadersBodyAndEnvelope)
{
    const ToolRun r = run(fullArguments());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    const FakeMailService::Delivery& d = service.deliveries().first();
    EXPECT_EQ(d.sender, QStringLiteral("from@example.test"));
    // The envelope holds To, Cc and Bcc in that order, so the blind copy shows up here although
    // the message text must not name it.
    EXPECT_EQ(d.recipients, (QStringList{"to@example.test", "cc@example.test", "hidden@example.test"}));

    const Message m(d.data);
    EXPECT_EQ(m.header("From"), QByteArray("Sender <from@example.test>"));
    EXPECT_EQ(m.header("To"), QByteArray("to@example.test"));
    EXPECT_EQ(m.header("Subject"), QByteArray("Greetings"));
    EXPECT_EQ(m.header("X-Mailer"), QByteArray("Quarnel Kelto 1.0"));
    EXPECT_EQ(m.header("Cc"), QByteArray("cc@example.test"));
    EXPECT_EQ(m.header("Reply-To"), QByteArray("reply@example.test"));
    EXPECT_EQ(m.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
    EXPECT_TRUE(m.header("Date").has_value());
    // A blind copy is delivered but never named in the message the recipients read.
    EXPECT_FALSE(m.header("Bcc").has_value());
    EXPECT_FALSE(d.data.contains("hidden@example.test"));
    // The bare line feed of the argument becomes CRLF, and the last line gets a line end it did
    // not have.
    EXPECT_EQ(m.body, QByteArray("Hello there\r\nSecond line\r\n"));
}

TEST_F(MailToolTest, OptionalHeadersFollowTheirArguments)
{
    // One command line with the headers that must be missing, those that must be there with their
    // values, and the envelope that must result.
    struct Case {
        const char* name;
        QStringList args;
        QList<QByteArray> absent;
        QList<QPair<QByteArray, QByteArray>> present;
        QStringList recipients;
        QString sender;
    };
    // The cases separate an empty argument from a missing one: an empty From or Subject still
    // gives an empty header, while a command line that stops before them gives none. In both
    // situations the envelope sender is empty.
    const QList<Case> cases = {
        {"empty cc, bcc and reply-to leave their headers out",
         withArgument(withArgument(withArgument(fullArguments(), 5, {}), 6, {}), 7, {}),
         {"Cc", "Bcc", "Reply-To"},
         {{"To", "to@example.test"}, {"X-Mailer", "Quarnel Kelto 1.0"}},
         {"to@example.test"},
         "from@example.test"},
        {"empty from and subject are still present",
         withArgument(withArgument(fullArguments(), 2, {}), 3, {}),
         {"Bcc"},
         {{"From", ""}, {"Subject", ""}, {"X-Mailer", "Quarnel Kelto 1.0"}},
         {"to@example.test", "cc@example.test", "hidden@example.test"},
         ""},
        {"a command line that ends after the recipient gives no From or Subject",
         {"Named Person <to@example.test>"},
         {"From", "Subject", "Cc", "Bcc", "Reply-To"},
         {{"To", "Named Person <to@example.test>"}, {"X-Mailer", "Quarnel Kelto 1.0"}},
         {"to@example.test"},
         ""},
        {"arguments beyond the twelfth are ignored",
         fullArguments() << QStringLiteral("thirteenth@example.test") << QStringLiteral("X-Extra: 1"),
         {"Bcc", "X-Extra"},
         {{"To", "to@example.test"}},
         {"to@example.test", "cc@example.test", "hidden@example.test"},
         "from@example.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one service, so each one is measured against the count before it ran.
        const qsizetype before = service.deliveries().size();
        const ToolRun r = run(c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, kLog);
        ASSERT_EQ(service.deliveries().size(), before + 1);
        const FakeMailService::Delivery& d = service.deliveries().last();
        EXPECT_EQ(d.recipients, c.recipients);
        EXPECT_EQ(d.sender, c.sender);
        const Message m(d.data);
        for (const QByteArray& name : c.absent)
            EXPECT_FALSE(m.header(name).has_value()) << name.constData();
        for (const auto& [name, value] : c.present)
            EXPECT_EQ(m.header(name), value) << name.constData();
        EXPECT_FALSE(d.data.contains("thirteenth"));
    }
}

// Fills positions 8 to 12, which the other tests leave at their neutral values. The message must
// still reach the service named by the environment, without a login.
TEST_F(MailToolTest, ServerArgumentsChangeNothingAndThePasswordIsNeverEchoed)
{
    QStringList args = fullArguments();
    args[7] = QStringLiteral("mail.elsewhere.test");
    args[8] = QStringLiteral("1");
    args[9] = QStringLiteral("someone");
    args[10] = QStringLiteral("argument-pa55word");
    args[11] = QStringLiteral("YES");
    const ToolRun r = run(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // Equality with the fixed log also shows that the password argument was not written to
    // standard error.
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    EXPECT_TRUE(service.deliveries().first().authorization.isEmpty());
    EXPECT_FALSE(service.deliveries().first().data.contains("pa55word"));
}

// The option stands before the positional arguments and does not shift them, which the Subject
// check confirms: position 3 is still the subject.
TEST_F(MailToolTest, TheBodyMayComeFromStandardInput)
{
    // The body stays off the command line: position 4 is empty, the text is the tool's input.
    QStringList args = withArgument(fullArguments(), 4, QString());
    args.prepend(QStringLiteral("--body-on-stdin"));
    // The last two bytes are one UTF-8 character, since the tool decodes its input as UTF-8.
    const QByteArray input = "Private words\nsecond line \xc3\xa9";
    const ToolRun r = run(args, environment(), &input);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    const Message m(service.deliveries().first().data);
    EXPECT_EQ(m.header("Subject"), std::optional<QByteArray>("Greetings"));
    // The comparison stops before the non-ASCII character because the transfer encoding changes
    // how that one is written.
    EXPECT_TRUE(m.body.startsWith("Private words\r\nsecond line ")) << m.body.constData();
}

TEST_F(MailToolTest, RefusesHeaderValuesWithLineBreaks)
{
    // Covers CRLF, a lone LF, a lone CR, a break at the very end of a value and an empty line that
    // would start the body, spread over every position that becomes a header or an envelope
    // address.
    const QList<QPair<int, QString>> cases = {
        {1, QStringLiteral("to@example.test\r\nBcc: victim@example.test")},
        {2, QStringLiteral("from@example.test\nX-Injected: yes")},
        {3, QStringLiteral("Hi\rBcc: victim@example.test")},
        {3, QStringLiteral("Hi\r\n\r\nforged body")},
        {5, QStringLiteral("cc@example.test\n")},
        {6, QStringLiteral("hidden@example.test\r\nSubject: forged")},
        {7, QStringLiteral("reply@example.test\nX-Injected: yes")},
    };
    for (const auto& [position, value] : cases) {
        SCOPED_TRACE(position);
        const ToolRun r = run(withArgument(fullArguments(), position, value));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_TRUE(r.err.contains("line break")) << r.err.constData();
        // The reason comes first on standard error, so only the end is compared with the fixed log
        // lines.
        EXPECT_TRUE(r.err.endsWith("result = 0\nHello, World!\n")) << r.err.constData();
    }
    // Counting connections, not just deliveries, shows that the values are refused before the tool
    // contacts the service at all.
    EXPECT_EQ(service.connections(), 0);
    EXPECT_TRUE(service.deliveries().isEmpty());
}

// Whatever goes wrong, the tool must end normally with exit status 0, an empty standard output and
// "result = 0" as its log.
TEST_F(MailToolTest, FailedDeliveriesEndNormallyWithResultZero)
{
    // The probe takes a free port and releases it at the end of the block, so nothing is listening
    // there when the tool connects.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    struct Case {
        const char* name;
        QStringList args;
        QString url;
        bool rejectRecipients;
    };
    // The failures come from different stages: connecting, the service's reply to RCPT, and checks
    // of the recipients and the service address.
    const QList<Case> cases = {
        {"no mail service listening", fullArguments(), QStringLiteral("smtp://127.0.0.1:%1").arg(closedPort), false},
        {"the service refuses the recipients", fullArguments(), service.url(), true},
        {"no arguments at all", {}, service.url(), false},
        {"no recipient", withArgument(withArgument(withArgument(fullArguments(), 1, {}), 5, {}), 6, {}),
         service.url(), false},
        {"a recipient that is no address", withArgument(fullArguments(), 1, QStringLiteral("two words@example.test")),
         service.url(), false},
        {"a service address of another protocol", fullArguments(), QStringLiteral("file:///etc/passwd"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, so that the refusal of one case does not carry over to the next.
        service.setRejectsRecipients(c.rejectRecipients);
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("KELTO_SMTP_URL"), c.url);
        const ToolRun r = run(c.args, env);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_TRUE(r.err.endsWith("result = 0\nHello, World!\n")) << r.err.constData();
    }
    EXPECT_TRUE(service.deliveries().isEmpty());
}

// The body mixes LF, CRLF and a lone CR, all of which must arrive as CRLF. Its second line is a
// single dot, which the client has to send as ".."; otherwise the service would end the message
// there and read the next line as a real MAIL command.
TEST_F(MailToolTest, BodyArrivesIntactEvenWhereALineLooksLikeTheEndOfData)
{
    const QString body = QStringLiteral("first\n.\nMAIL FROM:<forged@example.test>\r\n..two\rlast");
    const ToolRun r = run(withArgument(fullArguments(), 4, body));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    EXPECT_EQ(Message(service.deliveries().first().data).body,
              QByteArray("first\r\n.\r\nMAIL FROM:<forged@example.test>\r\n..two\r\nlast\r\n"));
}

// A To header of 40 addresses has to be folded, and unfolding it must give back exactly the text
// that was passed in.
TEST_F(MailToolTest, LongRecipientListsAreFoldedIntoShortLines)
{
    QStringList recipients;
    for (int i = 0; i < 40; ++i)
        recipients << QStringLiteral("Recipient Number %1 <person.%1@example.test>").arg(i);
    const ToolRun r = run(withArgument(fullArguments(), 1, recipients.join(QStringLiteral(", "))));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    const FakeMailService::Delivery& d = service.deliveries().first();
    // The 40 recipients of To plus one each from Cc and Bcc.
    EXPECT_EQ(d.recipients.size(), 40 + 2);
    const QByteArray head = d.data.left(d.data.indexOf("\r\n\r\n"));
    // Splitting at LF leaves the CR on the lines, so a folded line may hold 77 characters of text
    // plus its CR.
    for (const QByteArray& line : head.split('\n'))
        EXPECT_LE(line.size(), 78) << line.constData();
    // This works because Message joins continuation lines with one space, the same one that
    // follows each comma in the list.
    EXPECT_EQ(Message(d.data).header("To"), recipients.join(QStringLiteral(", ")).toUtf8());
}

// Headers and body use different encodings: encoded words for the subject and the sender's display
// name, quoted-printable for the body.
TEST_F(MailToolTest, TextOutsideAsciiIsEncoded)
{
    QStringList args = fullArguments();
    args[1] = QStringLiteral("Jörg Müller <joerg@example.test>");
    args[2] = QStringLiteral("Grüße aus Köln");
    args[3] = QStringLiteral("Café = 3 €");
    const ToolRun r = run(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    const FakeMailService::Delivery& d = service.deliveries().first();
    // The cast matters because char may be signed, in which case bytes from 0x80 up would be
    // negative and pass the comparison.
    for (char c : d.data)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "raw 8-bit text in the message";
    EXPECT_EQ(d.sender, QStringLiteral("joerg@example.test"));
    const Message m(d.data);
    const QByteArray subject = m.header("Subject").value_or("");
    ASSERT_TRUE(subject.startsWith("=?UTF-8?B?") && subject.endsWith("?=")) << subject.constData();
    // The prefix "=?UTF-8?B?" has 10 characters and the suffix "?=" has 2, so the Base64 text
    // starts at 10 and is 12 shorter than the whole. This subject is short enough to be a single
    // encoded word.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(subject.mid(10, subject.size() - 12))), args[2]);
    // Only the display name is encoded; the address must stay readable to mail programs and
    // servers.
    EXPECT_TRUE(m.header("From").value_or("").endsWith(" <joerg@example.test>"));
    EXPECT_EQ(m.header("Content-Transfer-Encoding"), QByteArray("quoted-printable"));
    // The equals sign is the escape character of quoted-printable, so it becomes =3D itself, while
    // é and € become two and three escaped bytes.
    EXPECT_EQ(m.body, QByteArray("Caf=C3=A9 =3D 3 =E2=82=AC\r\n"));
}

// Two kinds of long subject: one with spaces, which can be folded between words and stays plain
// text, and one without, which has to be split into encoded words.
TEST_F(MailToolTest, LongSubjectsAreFoldedWithinTheLineLimit)
{
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QStringLiteral("word%1").arg(i);
    const QString spaced = words.join(' ');  // about 3,000 characters
    const QString unbroken(2000, 'x');       // no place to fold: encoded words
    for (const QString& subject : {spaced, unbroken}) {
        const int before = service.deliveries().size();
        const ToolRun r = run(withArgument(fullArguments(), 3, subject));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.err, kLog);
        ASSERT_EQ(service.deliveries().size(), before + 1);
        const QByteArray data = service.deliveries().last().data;
        for (const QByteArray& line : data.left(data.indexOf("\r\n\r\n")).split('\n'))
            EXPECT_LE(line.size(), subject == spaced ? 79 : 90) << line.left(40).constData();  // CR included
        // Unfolding leaves one space between the parts, which for the first subject restores the
        // original spaces.
        const QByteArray got = Message(data).header("Subject").value_or("");
        if (subject == spaced) {
            EXPECT_EQ(got, spaced.toLatin1());
        } else {
            QByteArray decoded;
            // Each encoded word is a complete Base64 text of its own, so they are decoded one by
            // one and then joined. The spaces between them are only separators and not part of the
            // subject.
            for (const QByteArray& word : got.split(' '))
                decoded += QByteArray::fromBase64(word.mid(10, word.size() - 12));
            EXPECT_EQ(decoded, unbroken.toLatin1());
        }
    }
}

// Addresses that a simple split at commas or an ASCII-only dialogue would get wrong. The three
// runs share one service, so the delivery counts build up from run to run.
TEST_F(MailToolTest, QuotedAndUtf8Addresses)
{
    // A quoted local part may hold a comma.
    ToolRun r = run(withArgument(fullArguments(), 1, QStringLiteral("\"a,b\"@example.test")));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 1);
    // Position 1 comes first in the envelope. value(0) gives an empty string for an empty list, so
    // a missing recipient fails the check and does not abort the test program.
    EXPECT_EQ(service.deliveries().last().recipients.value(0), QStringLiteral("\"a,b\"@example.test"));

    // An address outside ASCII: refused by a service without SMTPUTF8, sent with it otherwise.
    const QString utf8 = QStringLiteral("jörg@example.test");
    r = run(withArgument(fullArguments(), 1, utf8));
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.err.contains("SMTPUTF8")) << r.err.constData();
    EXPECT_TRUE(r.err.endsWith("result = 0\nHello, World!\n")) << r.err.constData();
    // The count is still that of the first run, so the refused message was not delivered in any
    // form.
    EXPECT_EQ(service.deliveries().size(), 1);
    // The same command line now has to succeed, which shows that the refusal depended on what the
    // service offers.
    service.setOffersUtf8(true);
    r = run(withArgument(fullArguments(), 1, utf8));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.err, kLog);
    ASSERT_EQ(service.deliveries().size(), 2);
    EXPECT_EQ(service.deliveries().last().recipients.value(0), utf8);
    // The client must also ask for the extension in MAIL FROM, not just send the address as UTF-8.
    EXPECT_TRUE(service.deliveries().last().mailParameters.contains("SMTPUTF8"))
        << service.deliveries().last().mailParameters.constData();
}

// Address and user name come from the settings file, the password only from the environment. The
// service is on this machine, so the login goes ahead without STARTTLS, which the fake service
// does not offer.
TEST_F(MailToolTest, ServiceAndLoginComeFromTheUsersSettingsAndEnvironment)
{
    service.setOffersLogin(true);
    {
        // The path lies under the XDG_CONFIG_HOME that environment() sets. The inner block ends
        // before the tool starts, because destroying the QSettings object writes the file.
        QSettings settings(home.filePath(QStringLiteral("config/Kelto/Kelto.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Mail Delivery Server"), service.url());
        settings.setValue(QStringLiteral("Mail Delivery User"), QStringLiteral("mailer"));
    }
    QProcessEnvironment env = environment();
    // The variable takes precedence over the settings, so the address in the file is used only
    // once it is gone.
    env.remove(QStringLiteral("KELTO_SMTP_URL"));
    env.insert(QStringLiteral("KELTO_SMTP_PASSWORD"), QStringLiteral("env-pa55word"));
    const ToolRun r = run(fullArguments(), env);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.err, kLog);
    EXPECT_FALSE(r.out.contains("pa55word") || r.err.contains("pa55word"));
    ASSERT_EQ(service.deliveries().size(), 1);
    // An AUTH PLAIN response is an empty identity, the user and the password, separated by zero
    // bytes. The length is given because the text starts with a zero byte: 1 + 6 + 1 + 12 = 20.
    EXPECT_EQ(service.deliveries().first().authorization, QByteArray("\0mailer\0env-pa55word", 20));
}

}  // namespace
