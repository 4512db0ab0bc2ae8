// The console window: page calls and their texts, the filters, the document list, and the
// log loaded at start merged under the live one.

#include "ScriptTestSupport.h"

#include "platform/KTEnvironment.h"

#include "scripting/console/KTConsoleCall.h"
#include "scripting/console/KTConsolePage.h"

#include <QFile>
#include <QTreeWidget>
#include <QJSEngine>
#include <QWidget>
#include <QApplication>
#include <gtest/gtest.h>

using namespace KTConsoleRendering;

namespace {
KTConsoleSessionRef session(const QString& uid, const QString& location, const QString& path, double age,
                            const QStringList& lines = {QStringLiteral("line")}, bool ended = true)
{
    auto s = std::make_shared<KTConsoleSession>();
    s->setUid(uid);
    s->setScriptName(uid);
    s->setLocation(location);
    s->setDocumentPath(path);
    s->setStartDate(KTConsoleNow() - age - 5);
    if (ended)
        s->setEndDate(KTConsoleNow() - age);
    for (const QString& l : lines) {
        KTConsoleMessage m;
        m.setMessage(l);
        s->appendMessage(m);
    }
    return s;
}

QStringList uidsOf(const QList<KTConsoleCall>& calls)
{
    QStringList uids;
    for (const KTConsoleCall& c : calls) {
        if (c.function == KTConsoleCall::SessionAdd)
            uids.append(c.arguments.first());
    }
    return uids;
}
}  // namespace

TEST(ConsoleText, HtmlFormAndBack)
{
    struct Case {
        QString text, html, back;
    };
    const Case cases[] = {
        {"a<b & c", "a&lt;b&nbsp;&amp;&nbsp;c", "a<b & c"},
        {"it's \"x\" > y", "it&apos;s&nbsp;&quot;x&quot;&nbsp;>&nbsp;y", "it's \"x\" > y"},
        {"one\ntwo\tthree", "one<br/>two&nbsp;&nbsp;&nbsp;&nbsp;three", "one\ntwo\tthree"},
        {"four    spaces", "four&nbsp;&nbsp;&nbsp;&nbsp;spaces", "four\tspaces"},
        {"&lt;", "&amp;lt;", "&lt;"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringToHTML(c.text), c.html) << c.text.toStdString();
        EXPECT_EQ(stringFromHTML(c.html), c.back) << c.text.toStdString();
    }
}

// A line of a million characters a script logged shows its start (the view lays a line out
// whole at every drawing) and keeps its whole text; printed text that continues a line, a
// hundred characters at a time twenty thousand times, grows it in place.
TEST(ConsolePage, ALongLineShowsItsStartAndKeepsItsWholeText)
{
    KTConsolePage page;
    page.session_add(QStringLiteral("u"), QStringLiteral("Script"), QString());
    const QString logged = QStringLiteral("word ").repeated(200000);
    page.log_add(QStringLiteral("u"), stringToHTML(logged), QString());
    const QString printed = QStringLiteral("0123456789").repeated(10);
    for (int i = 0; i < 20000; ++i)
        page.print_addChar(QStringLiteral("u"), printed);
    QTreeWidgetItem* session = page.topLevelItem(0);
    ASSERT_EQ(session->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(session->child(i)->text(0).size(), KTConsolePage::shownChars + 1);
        EXPECT_TRUE(session->child(i)->text(0).endsWith(QChar(0x2026)));
    }
    EXPECT_TRUE(logged.startsWith(session->child(0)->text(0).chopped(1)));
    EXPECT_EQ(page.getLogStatements(QStringLiteral("u")), (QStringList{stringToHTML(logged), printed.repeated(20000)}));
}

TEST(ConsoleText, StatementsKeepEveryTextInsideItsLiteral)
{
    KTConsoleSession s;
    s.setUid(QStringLiteral("U"));
    s.setScriptName(QStringLiteral("O'Brien's"));
    auto msg = [](KTConsoleMessageType type, const QString& text, const QString& line = {}) {
        KTConsoleMessage m;
        m.setMessageType(type);
        m.setMessage(text);
        m.setLine(line);
        return m;
    };
    const QList<KTConsoleCall> calls = {
        sessionCall(s),
        messageCall(msg(KTConsoleMessageType::Normal, QStringLiteral("ends in \\")), &s),
        messageCall(msg(KTConsoleMessageType::Addition, QStringLiteral("cr\r ls\u2028 ps\u2029")), &s),
        messageCall(msg(KTConsoleMessageType::ScriptError, QStringLiteral("');alert(1);('")), &s),
        messageCall(msg(KTConsoleMessageType::ParseError, QStringLiteral("\");x(\""), QStringLiteral("3")), &s),
        messageCall(msg(KTConsoleMessageType::Normal, QStringLiteral("lost")), nullptr),
    };
    EXPECT_TRUE(calls[0].statement().startsWith(QStringLiteral("session_add('U', 'O&apos;Brien&apos;s', '")));
    EXPECT_EQ(calls[4].statement(), QStringLiteral("error_add('U', \"&quot;);x(&quot;\", '3');"));
    EXPECT_EQ(calls[5].arguments.first(), QStringLiteral("(null)"));
    // Every statement is one call with the texts given: evaluate them with recording functions.
    QJSEngine engine;
    engine.evaluate(QStringLiteral("var seen = []; function rec() { seen.push(Array.prototype.slice.call(arguments)); }"
                                   "var session_add = rec, log_add = rec, print_addChar = rec, log_error_add = rec, error_add = rec;"));
    for (const KTConsoleCall& c : calls) {
        const QJSValue r = engine.evaluate(c.statement());
        EXPECT_FALSE(r.isError()) << c.statement().toStdString();
    }
    const QJSValue seen = engine.evaluate(QStringLiteral("seen"));
    ASSERT_EQ(seen.property(QStringLiteral("length")).toInt(), calls.size());
    for (int i = 0; i < calls.size(); ++i) {
        for (int j = 0; j < calls[i].arguments.size(); ++j)
            EXPECT_EQ(seen.property(quint32(i)).property(quint32(j)).toString(), calls[i].arguments[j]) << i << ":" << j;
    }
}

TEST(ConsoleFilter, LocationAgeSearchAndDocument)
{
    using Request = KTGlobalScriptConsoleController::ReloadRequest;
    KTConsoleSet set;
    set.setSessions({
        session("form", "Form", "/a/Shop.kelto", 10),
        session("editor", "Editor", "/b/Shop.kelto", 100000),
        session("other", "Other", "", 3000000),
        session("odd", "Somewhere", "/a/Shop.kelto", 10, {"Needle in here"}),
        session("quiet", "Other", "", 10, {}),
        session("open", "Other", "/c/Open.kelto", 50000, {"line"}, false),
    });
    struct Case {
        const char* name;
        std::function<void(Request&)> set;
        QStringList uids;
        QStringList paths;
    };
    const Case cases[] = {
        {"everything", [](Request&) {}, {"form", "editor", "other", "odd", "open"},
         {"/a/Shop.kelto", "/b/Shop.kelto", "", "/c/Open.kelto"}},
        {"no locations", [](Request& r) { r.locationDisallowForm = r.locationDisallowEditor = r.locationDisallowOther = true; },
         {"odd"}, {"/a/Shop.kelto"}},
        {"only forms", [](Request& r) { r.locationDisallowEditor = r.locationDisallowOther = true; }, {"form", "odd"},
         {"/a/Shop.kelto"}},
        {"today", [](Request& r) { r.exclusionTimeInterval = 86400.0; }, {"form", "odd", "open"},
         {"/a/Shop.kelto", "/c/Open.kelto"}},
        {"this month", [](Request& r) { r.exclusionTimeInterval = 2592000.0; }, {"form", "editor", "odd", "open"},
         {"/a/Shop.kelto", "/b/Shop.kelto", "/c/Open.kelto"}},
        {"search, any case", [](Request& r) { r.searchQuery = "NEEDLE"; }, {"odd"}, {"/a/Shop.kelto"}},
        {"one document", [](Request& r) { r.selectedSourceListPath = QStringLiteral("/a/Shop.kelto"); }, {"form", "odd"},
         {"/a/Shop.kelto", "/b/Shop.kelto", "", "/c/Open.kelto"}},
        {"untitled documents", [](Request& r) { r.selectedSourceListPath = QString(""); }, {"other"},
         {"/a/Shop.kelto", "/b/Shop.kelto", "", "/c/Open.kelto"}},
        {"selected document filtered away", [](Request& r) {
             r.selectedSourceListPath = QStringLiteral("/b/Shop.kelto");
             r.locationDisallowEditor = true;
         },
         {"form", "other", "odd", "open"}, {"/a/Shop.kelto", "", "/c/Open.kelto"}},
    };
    for (const Case& c : cases) {
        Request r;
        r.destSet = set.copy();
        c.set(r);
        const auto result = KTGlobalScriptConsoleController::filter(r, KTConsoleNow());
        EXPECT_EQ(uidsOf(result.calls), c.uids) << c.name;
        EXPECT_EQ(result.newSourceListPaths, c.paths) << c.name;
    }
    EXPECT_EQ(set.sessions().size(), 6) << "filtering works on a copy";
}

TEST(ConsoleWindow, ShowsSessionsAsTheyComeAndListsDocuments)
{
    auto* console = testConsole();
    const int before = int(console->set().sessions().size());
    console->addSessionToConsole(session("live-1", "Other", "", 0, {}));
    KTConsoleMessage m;
    m.setMessage(QStringLiteral("hello <there>"));
    const QString statement = console->addMessage(m, console->set().sessions().last());
    EXPECT_TRUE(statement.startsWith(QStringLiteral("log_add('live-1', 'hello&nbsp;&lt;there>', '")));
    EXPECT_EQ(console->page()->getLogStatements(QStringLiteral("live-1")), QStringList{"hello&nbsp;&lt;there>"});
    EXPECT_EQ(console->set().sessions().size(), before + 1);

    // A line without a session is drawn nowhere and not kept.
    console->addMessage(m, nullptr);
    EXPECT_EQ(console->page()->getLogStatements(QStringLiteral("(null)")), QStringList());

    console->addSessionToConsole(session("live-2", "Form", "/x/Garden.kelto", 0));
    console->reloadData();
    EXPECT_EQ(console->sourceListItems(), (QStringList{"", "/x/Garden.kelto"}));
    EXPECT_EQ(console->rowTitle(0), QStringLiteral("Untitled"));
    EXPECT_EQ(console->rowTitle(1), QStringLiteral("Garden"));

    console->selectSourceListRow(1);
    EXPECT_EQ(console->page()->sessionCount(), 1);
    console->setItemSelected(KTGlobalScriptConsoleController_LocationGroup, QStringLiteral("Form"), false);
    EXPECT_EQ(console->sourceListItems(), QStringList{""}) << "the hidden document leaves the list";
    EXPECT_EQ(console->page()->getLogStatements(QStringLiteral("live-1")).size(), 1);
    console->setItemSelected(KTGlobalScriptConsoleController_LocationGroup, QStringLiteral("Form"), true);

    console->toggle(nullptr);
    EXPECT_TRUE(console->consoleWindow()->isVisible());
    console->consoleWindow()->close();
    EXPECT_FALSE(console->consoleWindow()->isVisible()) << "closing only hides";
}

// On screens of several sizes the console window, shown anywhere, lies wholly on the screen.
TEST(ConsoleWindow, StaysOnTheScreen)
{
    auto* console = testConsole();
    QWidget* window = console->consoleWindow();
    for (const QRect screen : {QRect(0, 0, 1440, 900), QRect(0, 25, 1024, 543)}) {
        KTEnvironment::setScreenRectOverride([screen] { return screen; });
        window->hide();
        window->move(screen.left() + 300, screen.bottom() - 200);  // low: it would reach past the bottom
        console->show(nullptr);
        QApplication::processEvents();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << screen.height() << ": " << frame.y() << "+" << frame.height();
    }
    KTEnvironment::setScreenRectOverride({});
    window->hide();
}

TEST(ConsoleWindow, LoadedLogGoesUnderTheLiveOneAndSavesKeepBoth)
{
    auto* console = testConsole();
    KTConsoleSet loaded;
    loaded.setSessions({session("from-disk", "Other", "", 0), session("live-3", "Other", "", 0)});
    console->addSessionToConsole(session("live-3", "Other", "", 0));
    console->adoptLoadedSet(loaded);
    QStringList uids;
    for (const auto& s : console->set().sessions())
        uids.append(s->uid());
    EXPECT_EQ(uids.indexOf("from-disk"), 0);
    EXPECT_EQ(uids.count("live-3"), 1);

    ASSERT_TRUE(console->saveNow());
    KTConsoleSet back;
    back.readFromRepresentationOnDisk();
    EXPECT_EQ(back.sessions().size(), console->set().sessions().size());
}
