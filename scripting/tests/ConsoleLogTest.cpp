// The run log's file: written byte for byte, read back by libxml2 and by the console, pruned
// by age and searched.

#include "ScriptTestSupport.h"

#include "platform/KTSettings.h"
#include "scripting/console/KTConsoleSet.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

KTConsoleMessage message(KTConsoleMessageType type, const QString& text, std::optional<double> stamp, const QString& line = {})
{
    KTConsoleMessage m;
    m.setMessageType(type);
    m.setMessage(text);
    m.setTimestamp(stamp);
    m.setLine(line);
    return m;
}

KTConsoleSessionRef fullSession()
{
    auto s = std::make_shared<KTConsoleSession>();
    s->setStartDate(10.5);
    s->setEndDate(20.25);
    s->setUid(QStringLiteral("6F1C2A4E-1111-4222-8333-944455556666"));
    s->setDocumentPath(QStringLiteral("/home/ann/Shop.kelto"));
    s->setScriptName(QStringLiteral("Totals"));
    s->setLocation(QStringLiteral("Form"));
    s->appendMessage(message(KTConsoleMessageType::Normal, QStringLiteral("sum is 3"), 11.0));
    s->appendMessage(message(KTConsoleMessageType::Addition, QStringLiteral("a < b & c"), 12.000001));
    s->appendMessage(message(KTConsoleMessageType::ScriptError, QStringLiteral("x ]]> y"), -1.5));
    s->appendMessage(message(KTConsoleMessageType::ParseError, QStringLiteral("ReferenceError: q"), 13.0, QStringLiteral("7")));
    return s;
}

// Runs xmllint on a file; answers its exit code (-1 when it is not installed).
int xmllint(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return -1;
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    p.waitForFinished(-1);
    return p.exitCode();
}

}  // namespace

TEST(ConsoleLogFile, WritesTheLogByteForByte)
{
    struct Case {
        const char* name;
        QList<KTConsoleSessionRef> sessions;
        const char* expected;
    };
    auto bare = std::make_shared<KTConsoleSession>();
    bare->setStartDate(0);
    bare->appendMessage(message(KTConsoleMessageType::Normal, QString(), std::nullopt));
    const Case cases[] = {
        {"empty set", {}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<set>\n\n</set>"},
        {"session with every field", {fullSession()},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<set>\n\n"
         "\t<session>\n"
         "\t\t<start>10.500000</start>\n"
         "\t\t<end>20.250000</end>\n"
         "\t\t<id>6F1C2A4E-1111-4222-8333-944455556666</id>\n"
         "\t\t<document><![CDATA[/home/ann/Shop.kelto]]></document>\n"
         "\t\t<script><![CDATA[Totals]]></script>\n"
         "\t\t<location>Form</location>\n"
         "\t\t\t<message timestamp=\"11.000000\"><![CDATA[sum is 3]]></message>\n"
         "\t\t\t<addition timestamp=\"12.000001\"><![CDATA[a < b & c]]></addition>\n"
         "\t\t\t<script_error timestamp=\"-1.500000\"><![CDATA[x ]]]]><![CDATA[> y]]></script_error>\n"
         "\t\t\t<parse_error timestamp=\"13.000000\" line=\"7\"><![CDATA[ReferenceError: q]]></parse_error>\n"
         "\t</session>\n"
         "\n</set>"},
        {"optional parts left out", {bare},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<set>\n\n"
         "\t<session>\n\t\t<start>0.000000</start>\n\t\t\t<message><![CDATA[]]></message>\n\t</session>\n\n</set>"},
    };
    for (const Case& c : cases) {
        KTConsoleSet set;
        set.setSessions(c.sessions);
        EXPECT_EQ(set.xmlstring(), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(ConsoleLogFile, SavedLogIsReadableXmlAndReadsBackUnchanged)
{
    QTemporaryDir dir;
    KTConsoleSet::setFolderOverride(dir.path());
    auto odd = std::make_shared<KTConsoleSession>();
    odd->setScriptName(QStringLiteral("ends ]]> here"));
    odd->setLocation(QStringLiteral("Other"));
    // Control characters XML does not allow, a lone surrogate, line breaks, quotes.
    odd->appendMessage(message(KTConsoleMessageType::Normal, QStringLiteral("bell\x07 vt\x0B nul") + QChar(0) + QChar(0xD800),
                               5.0));
    odd->appendMessage(message(KTConsoleMessageType::Addition, QStringLiteral("two\nlines\tand \"quotes\" ]]>]]>"), 6.0));
    KTConsoleSet set;
    set.setSessions({fullSession(), odd});
    ASSERT_TRUE(set.updateRepresentationOnDisk(1e12));

    const QString path = KTConsoleSet::logFilePath();
    const int lint = xmllint(path);
    if (lint >= 0)
        EXPECT_EQ(lint, 0) << "xmllint rejects the log";

    KTConsoleSet back;
    back.readFromRepresentationOnDisk();
    ASSERT_EQ(back.sessions().size(), 2);
    const KTConsoleSession& a = *back.sessions().at(0);
    EXPECT_EQ(a.startDate(), 10.5);
    EXPECT_EQ(a.endDate(), std::optional<double>(20.25));
    EXPECT_EQ(a.uid(), fullSession()->uid());
    EXPECT_EQ(a.documentPath(), QStringLiteral("/home/ann/Shop.kelto"));
    ASSERT_EQ(a.messages().size(), 4);
    EXPECT_EQ(a.messages().at(1).message(), QStringLiteral("a < b & c"));
    EXPECT_EQ(a.messages().at(2).message(), QStringLiteral("x ]]> y"));
    EXPECT_EQ(a.messages().at(2).timestamp(), std::optional<double>(-1.5));
    EXPECT_EQ(a.messages().at(3).messageType(), KTConsoleMessageType::ParseError);
    EXPECT_EQ(a.messages().at(3).line(), QStringLiteral("7"));
    EXPECT_EQ(a.messages().at(0).line(), QString());

    const KTConsoleSession& b = *back.sessions().at(1);
    EXPECT_EQ(b.scriptName(), QStringLiteral("ends ]]> here"));
    EXPECT_EQ(b.documentPath(), QString());
    EXPECT_EQ(b.endDate(), std::nullopt);
    EXPECT_EQ(b.messages().at(0).message(), QStringLiteral("bell\uFFFD vt\uFFFD nul\uFFFD\uFFFD"));
    EXPECT_EQ(b.messages().at(1).message(), QStringLiteral("two\nlines\tand \"quotes\" ]]>]]>"));
    KTConsoleSet::setFolderOverride(QString());
}

TEST(ConsoleLogFile, ReadsWhatOtherFilesHold)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<set>";
    struct Case {
        const char* name;
        QByteArray body;
        int sessions;
        std::function<void(const KTConsoleSet&)> check;
    };
    const double before = KTConsoleNow() - 1;
    const Case cases[] = {
        {"not well-formed", head + "<session><start>1</start></sess>", 0, {}},
        {"not xml", "hello", 0, {}},
        {"comment among the sessions", head + "<session><start>1</start></session><!-- x --></set>", 2,
         [&](const KTConsoleSet& s) {
             EXPECT_GE(s.sessions().at(1)->startDate(), before);
             EXPECT_TRUE(s.sessions().at(1)->messages().isEmpty());
         }},
        {"start that is no number", head + "<session><start>soon</start></session></set>", 1,
         [](const KTConsoleSet& s) { EXPECT_EQ(s.sessions().at(0)->startDate(), 0.0); }},
        {"message without timestamp, unknown children skipped",
         head + "<session><start> 3.25x</start><colour>red</colour><message>hi</message><shout>no</shout>"
                "<parse_error line=\"4\">bad</parse_error><message line=\"9\">plain</message></session></set>",
         1,
         [&](const KTConsoleSet& s) {
             const KTConsoleSession& x = *s.sessions().at(0);
             EXPECT_EQ(x.startDate(), 3.25);
             ASSERT_EQ(x.messages().size(), 3);
             EXPECT_GE(*x.messages().at(0).timestamp(), before);
             EXPECT_EQ(x.messages().at(1).line(), QStringLiteral("4"));
             EXPECT_EQ(x.messages().at(2).line(), QString());  // only engine errors keep a line
         }},
        {"later child of a name wins", head + "<session><script>a</script><script>b</script></session></set>", 1,
         [](const KTConsoleSet& s) { EXPECT_EQ(s.sessions().at(0)->scriptName(), QStringLiteral("b")); }},
    };
    for (const Case& c : cases) {
        KTConsoleSet set;
        set.readFromText(c.body);
        ASSERT_EQ(set.sessions().size(), c.sessions) << c.name;
        if (c.check)
            c.check(set);
    }

    KTConsoleSet holding;
    holding.sessions().append(fullSession());
    holding.readFromText(head + "<session/><session/></set>");
    EXPECT_EQ(holding.sessions().size(), 1) << "a set holding sessions reads nothing";
}

TEST(ConsoleLogFile, PrunesSessionsOlderThanTheHalfLife)
{
    struct Case {
        const char* name;
        std::optional<double> end;
        double halfLife;
        bool kept;
    };
    const double now = 1000.0;
    const Case cases[] = {
        {"no end date, however old", std::nullopt, 0, true},
        {"ended a moment ago, half-life 0", 999.0, 0, false},
        {"exactly at the limit", 900.0, 100, true},
        {"just past the limit", 899.0, 100, false},
        {"well within", 990.0, 100, true},
    };
    for (const Case& c : cases) {
        auto s = std::make_shared<KTConsoleSession>();
        s->setStartDate(0);
        s->setEndDate(c.end);
        KTConsoleSet set;
        set.setSessions({s});
        set.pruneOldSessions(now, c.halfLife);
        EXPECT_EQ(set.sessions().size() == 1, c.kept) << c.name;
    }
    KTSettings::standard().setValue(QStringLiteral("KTConsoleSesssionHalfLife"), 60.0);
    EXPECT_EQ(KTConsoleSet::halfLife(), 60.0);
    KTSettings::standard().remove(QStringLiteral("KTConsoleSesssionHalfLife"));
    EXPECT_EQ(KTConsoleSet::halfLife(), 2592000.0);
}

TEST(ConsoleLogFile, SearchMatchesMessagesLikeAWildcardPattern)
{
    KTConsoleSession s;
    s.appendMessage(message(KTConsoleMessageType::Normal, QStringLiteral("Total of Hello World"), 1.0));
    s.appendMessage(message(KTConsoleMessageType::Normal, QStringLiteral("second\nline"), 1.0));
    struct Case {
        const char* query;
        bool matches;
    };
    const Case cases[] = {
        {"", true}, {"world", true}, {"HELLO", true}, {"h?llo", true}, {"tot*wor", true}, {"d\nl", true},
        {"x", false}, {"h??llo", false}, {"(", false}, {"[a-z]", false}, {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.matchesQuery(QString::fromUtf8(c.query)), c.matches) << c.query;
    EXPECT_FALSE(KTConsoleSession().matchesQuery(QString())) << "a session without messages never matches";
}
