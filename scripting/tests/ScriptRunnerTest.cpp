// The script runner on a real engine: what scripts can reach, the page and its line numbers,
// function calls with values, errors, consent, stopping, and the console sessions of runs.

#include "ScriptTestSupport.h"

#include "scripting/runner/KTScriptFormView.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

// The prefixes keep apart the calls that land in the one list, so a test can check both which call
// was made and in what order. The clear calls do nothing, so lines already logged outlast them.
struct TaggedLog : KTScriptLogTarget {
    void logToConsole(const QString& t) override { lines.append(t); }
    void printToConsole(const QString& t) override { lines.append("print:" + t); }
    void printErrorToConsole(const QString& t) override { lines.append("error:" + t); }
    void clearCurrentConsole() override {}
    void clearAllConsole() override {}
    QStringList getLogStatements() override { return lines; }
    QStringList lines;
};

// Runs a script with a recording log target; answers what it logged.
QStringList logsOf(const QString& script, KTScriptDocumentRef doc = nullptr, RecordingDelegate* delegate = nullptr)
{
    // Declared before the runner, so it is destroyed after it: the runner is handed only its
    // address.
    TaggedLog log;
    std::unique_ptr<Runner> runner(Runner::initWithScript(script, QString(), std::move(doc)));
    runner->setLogView(&log);
    if (delegate)
        runner->setDelegate(delegate);
    // Checks that the run ended, not how: a finished(false) passes too, and only a wait that gave
    // up fails here.
    EXPECT_TRUE(runAndWait(runner.get()).has_value());
    return log.lines;
}

// Counts refreshes, so that a test can tell whether running a script with this form set touches
// the form by itself.
struct FakeForm : KTScriptFormView {
    QString formName() const override { return QStringLiteral("Orders"); }
    QString contentTable() const override { return QStringLiteral("Order"); }
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};
}  // namespace

TEST(ScriptRunner, ScriptsReachOnlyTheBridgeOperations)
{
    // The script logs five lines, read below by index, so a knLog_ call added here shifts the
    // checks. The assignments sit in try blocks because a refused one may throw or be ignored;
    // what counts is the typeof logged after them.
    const QStringList lines = logsOf(QStringLiteral(R"JS(
        var k = window.KeltoController;
        KeltoController.knLog_(Object.getOwnPropertyNames(k).sort().join(','));
        KeltoController.knLog_([typeof k.deleteLater, typeof k.objectName, typeof k.destroyed, typeof k.invoke,
            typeof k.objectNameChanged, Object.getPrototypeOf(k), Object.isFrozen(k)].join(','));
        KeltoController.knLog_([typeof XMLHttpRequest, typeof Qt, typeof require, typeof setTimeout,
            typeof console, typeof importScripts, typeof fetch].join(','));
        try { window.KeltoController = 1; } catch (e) {}
        try { k.knLog_ = null; } catch (e) {}
        KeltoController.knLog_(typeof window.KeltoController.knLog_);
        var caught = 'no error';
        try { k.knLog_.caller; } catch (e) { caught = 'refused'; }
        KeltoController.knLog_(caught);
    )JS"));
    // The expected names come from the runner's own table, so an added operation needs no change
    // here, but its name must begin with "kn". Both sides are sorted by character code, in the
    // script and by Qt, which makes the joined texts comparable.
    QStringList names;
    for (const auto& op : Runner::bridgeOperations()) {
        names.append(op.first);
        EXPECT_TRUE(op.first.startsWith(QLatin1String("kn"))) << op.first.toStdString();
    }
    names.sort();
    // Stops the test here on a wrong count, since the lines below are read by index.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], names.join(','));
    // The gap before "true" is the prototype: it is null, and join writes null as empty text. An
    // object with an ordinary prototype would show up there.
    EXPECT_EQ(lines[1], QStringLiteral("undefined,undefined,undefined,undefined,undefined,,true"));
    EXPECT_EQ(lines[2], QStringLiteral("undefined,undefined,undefined,undefined,undefined,undefined,undefined"));
    EXPECT_EQ(lines[3], QStringLiteral("function"));
    EXPECT_EQ(lines[4], QStringLiteral("refused"));
}

TEST(ScriptRunner, HeaderLinesAreCountedOnceEachWhateverTheirEnding)
{
    struct Case {
        QString library;
        quint32 numLines;
    };
    // The count is the page line on which the script begins. The newline that ends the last
    // library adds one more line, hence 7 and not 6.
    const Case cases[] = {
        {"a\nb\nc", 6},          // opening, a, b, c, blank, then the script
        {"a\r\nb\r\nc", 6},      // CR LF counts once
        {"a\rb\u2028c", 6},      // CR and the line separator end lines too
        {"a\u0085b\u2029c\n", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runner::lineCountPlusOne(Runner::htmlHeader(c.library)), c.numLines) << c.library.toStdString();
    // A null library still gives a header, as long as that of the three lines ended by a newline
    // above.
    EXPECT_EQ(Runner::lineCountPlusOne(Runner::htmlHeader(QString())), 7u) << "the three-line fallback";
    EXPECT_EQ(Runner::scriptLine(11, 11), 1);
    EXPECT_EQ(Runner::scriptLine(15, 11), 5);
}

TEST(ScriptRunner, ErrorsCarryTheScriptsOwnLineNumber)
{
    // The line is counted within the script, not the page, and only a part of the message is
    // compared, as the rest is the engine's wording.
    struct Case {
        const char* name;
        QString script;
        qint64 line;
        const char* messagePart;
    };
    const Case cases[] = {
        {"run-time error", "var a = 1;\nvar b = 2;\nnull.x;\n", 3, "TypeError"},
        {"after CR LF lines", "var a = 1;\r\nvar b = 2;\r\n\r\nundefinedName;", 4, "ReferenceError"},
        {"syntax error", "var a = 1;\nvar = ;\n", 2, "SyntaxError"},
        {"thrown text", "var a;\nthrow 'boom';", 2, "boom"},
        {"first line", "nope();", 1, "ReferenceError"},
    };
    for (const Case& c : cases) {
        RecordingDelegate delegate;
        logsOf(c.script, nullptr, &delegate);
        // Guards the reads of errors[0] below, and also catches an error that is reported twice.
        ASSERT_EQ(delegate.errors.size(), 1) << c.name;
        EXPECT_EQ(delegate.errors[0].value("lineNumber").toLongLong(), c.line) << c.name;
        EXPECT_TRUE(delegate.errors[0].value("message").toString().contains(c.messagePart)) << c.name;
        // The value tells that the page loaded, not that the script succeeded: a script with an
        // error still finishes once, with true.
        EXPECT_EQ(delegate.finished, QList<bool>{true}) << c.name;
    }
}

TEST(ScriptRunner, PageTextAndFunctionCalls)
{
    const QString h = QStringLiteral("H\n");
    struct Case {
        QString function;
        QVariantList arguments;
        QString page;
    };
    // Without a function name the arguments are dropped. Otherwise the call gets a line of its
    // own, so a script that ends in a // comment cannot swallow it. Whole numbers lose their
    // decimals, KTScriptNull becomes null, an invalid QVariant undefined and a list an array. A
    // control argument becomes a lookup by name, its quotes escaped like those of text.
    const Case cases[] = {
        {"", {1.0, "a"}, "H\nS\n</script></body></html>"},
        {"f", {}, "H\nS\n\nf();\n</script></body></html>"},
        {"f", {1.0, "a"}, "H\nS\n\nf(1, \"a\");\n</script></body></html>"},
        {"f", {"'); evil(); ('", KTScriptNull(), QVariant(), QVariantList{true, 2.5}},
         "H\nS\n\nf(\"'); evil(); ('\", null, undefined, [true, 2.5]);\n</script></body></html>"},
        {"form_ok", {QVariant::fromValue(KTScriptControlArgument{"x\")+(\""})},
         "H\nS\n\nform_ok(Form.ControlNamed(\"x\\\")+(\\\"\"));\n</script></body></html>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runner::pageText(h, QStringLiteral("S"), c.function, c.arguments), c.page) << c.function.toStdString();

    // Arguments reach the function as the values given, whatever they hold.
    const QString script = QStringLiteral("function f(a, b, c) { KeltoController.knLog_(typeof a + ':' + a + ':' + b + ':' + c.name); }");
    TaggedLog log;
    std::unique_ptr<Runner> runner(Runner::initWithScript(script, QString(), nullptr));
    runner->setLogView(&log);
    // The first argument holds a closing quote, a call and U+2028, which older JavaScript takes as
    // a line end inside a literal. It must arrive as one string.
    runAndWait(runner.get(), QStringLiteral("f"),
               {QStringLiteral("'); KeltoController.knLog_('injected'); ('\u2028"), 2.0,
                QVariant::fromValue(KTScriptControlArgument{QStringLiteral("Save \"now\"")})});
    // A single line is expected: had the text broken out of its literal, a line "injected" would
    // stand beside it. 2.0 prints as 2, and the control is found by its name, quotes included.
    EXPECT_EQ(log.lines, QStringList{"string:'); KeltoController.knLog_('injected'); ('\u2028:2:Save \"now\""});

    // A name that is not an identifier runs nothing.
    RecordingDelegate delegate;
    TaggedLog none;
    std::unique_ptr<Runner> bad(Runner::initWithScript(QStringLiteral("KeltoController.knLog_('ran');"), QString(), nullptr));
    bad->setLogView(&none);
    bad->setDelegate(&delegate);
    // Pasted into the page, this name would make two calls. The run is refused as a whole, so even
    // the script's own top-level log stays out, yet finished(false) still comes and a waiting
    // caller is not left hanging.
    EXPECT_EQ(runAndWait(bad.get(), QStringLiteral("f();KeltoController.knLog_")), std::optional<bool>(false));
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_EQ(delegate.errors.size(), 1);
}

TEST(ScriptRunner, RespondsToFunction)
{
    struct Case {
        const char* script;
        const char* function;
        bool responds;
    };
    // The answer comes from the text, not from a parse, so a function in a comment counts. The
    // name must be followed by a parenthesis, with blanks allowed between, which keeps form_okay
    // from answering for form_ok. Names are taken literally: ".*" is no pattern that finds x, and
    // "$" is part of a name.
    const Case cases[] = {
        {"function form_ok (a, b) {}", "form_ok", true},
        {"function form_ok() {}", "form_ok", true},
        {"function form_okay() {}", "form_ok", false},
        {"// function form_ok() {}", "form_ok", true},
        {"function form_ok {}", "form_ok", false},
        {"function a.b() {}", "a.b", false},
        {"function x() {}", ".*", false},
        {"function $go() {}", "$go", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runner::scriptRespondsToFunction(c.script, c.function), c.responds) << c.script << " / " << c.function;
}

TEST(ScriptRunner, ValueConversions)
{
    // An invalid QVariant stands for the script's undefined; null has its own value, KTScriptNull.
    const QVariant undefinedValue;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    struct StringCase {
        QVariant v;
        QString s;
    };
    // Whole numbers print without decimals, others with six after passing through single
    // precision: near 1234567 its steps are 0.125, so .89 becomes .875. A list gives its first
    // item; an empty list, a date or a map gives empty text.
    const StringCase strings[] = {
        {3.0, "3"}, {3.5, "3.500000"}, {1234567.89, "1234567.875000"}, {1.0 /* script true */, "1"},
        {QVariantList{7.0, 8.0}, "7"}, {QVariantList{}, ""}, {undefinedValue, ""}, {KTScriptNull(), ""},
        {date, ""}, {QVariantMap{{"a", 1}}, ""}, {"text", "text"}, {-2.0, "-2"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(Runner::checkString(c.v), c.s) << c.s.toStdString();

    struct NumberCase {
        QVariant v;
        double n;
    };
    // Text gives the number it begins with, or 0 if there is none. A list is judged by its first
    // item, and a date gives 0, not its milliseconds.
    const NumberCase numbers[] = {{"12abc", 12}, {"abc", 0}, {undefinedValue, 0}, {QVariantList{"4.5"}, 4.5}, {QVariantList{}, 0},
                                  {2.5, 2.5}, {date, 0}};
    for (const auto& c : numbers)
        EXPECT_EQ(Runner::checkNumber(c.v), c.n) << c.v.toString().toStdString();

    // One day after the epoch: 24 * 60 * 60 * 1000 = 86400000 milliseconds, the number used in the
    // checks below.
    const QDateTime day = QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(Runner::checkDate(86400000.0), day);
    EXPECT_EQ(Runner::checkDate(QStringLiteral("86400000")), day);
    EXPECT_EQ(Runner::checkDate(QVariantList{86400000.0}), day);
    EXPECT_EQ(Runner::checkDate(day), day);
    // Values that hold no date give the current time. It is read before the conversions, so the
    // tolerance of 5000 ms has to cover the time they take.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QVariant& v : {KTScriptNull(), undefinedValue, QVariant(QVariantList{}), QVariant(QVariantMap{})})
        EXPECT_NEAR(double(Runner::checkDate(v).toMSecsSinceEpoch()), double(now), 5000.0);

    EXPECT_EQ(Runner::checkStringArray(QVariantList{1.0, 2.5}), (QStringList{"1", "2.500000"}));
    EXPECT_EQ(Runner::checkStringArray(QStringLiteral("one")), QStringList{"one"});
    // Undefined gives a list without items, not a list holding one empty text.
    EXPECT_EQ(Runner::checkStringArray(undefinedValue), QStringList());
    EXPECT_EQ(Runner::checkStringArray(4.0), QStringList{"4"});
}

TEST(ScriptRunner, AutomaticRunsAskOncePerDocumentAndScripts)
{
    // Called for its effect: it points the console at a temporary folder before a run can make the
    // shared console.
    testConsole();
    auto doc = std::make_shared<TestScriptDocument>();
    doc->path = doc->dir.filePath(QStringLiteral("Fixture.kelto"));
    int asked = 0;
    bool answer = false;
    // The question is set for the whole class, not for one runner, and captures this test's locals
    // by reference, so it has to be cleared before the test returns.
    Runner::setConsentQuestion([&](QWidget*, const QString& name) {
        ++asked;
        EXPECT_EQ(name, QStringLiteral("Fixture"));
        return answer;
    });
    // Makes a new runner on each call, so an answer that is kept from one run to the next cannot
    // live in the runner.
    auto runAutomatic = [&] {
        TaggedLog log;
        std::unique_ptr<Runner> r(Runner::initWithScript(QStringLiteral("KeltoController.knLog_('ran')"), QString(), doc));
        r->setLogView(&log);
        r->setAutomatic(true);
        runAndWait(r.get());
        return log.lines;
    };
    EXPECT_EQ(runAutomatic(), QStringList()) << "refused: nothing runs";
    EXPECT_EQ(runAutomatic(), QStringList()) << "the answer is kept";
    EXPECT_EQ(asked, 1);

    // Another script in the document: asked again.
    doc->addScript(QStringLiteral("Other"), QStringLiteral("var x;"));
    // The earlier answer was no. Had it been used again, the next run would log nothing; the line
    // "ran" shows that the new answer counted.
    answer = true;
    EXPECT_EQ(runAutomatic(), QStringList{"ran"});
    EXPECT_EQ(runAutomatic(), QStringList{"ran"});
    EXPECT_EQ(asked, 2);

    // The user's own Run command asks nothing.
    doc->addScript(QStringLiteral("Third"), QStringLiteral("var y;"));
    // logsOf does not mark its run as automatic. The script just added would bring the question
    // back for an automatic run, so the unchanged count shows that this run skipped it.
    EXPECT_EQ(logsOf(QStringLiteral("KeltoController.knLog_('ran')"), doc), QStringList{"ran"});
    EXPECT_EQ(asked, 2);
    Runner::setConsentQuestion({});
}

TEST(ScriptRunner, RunawayScriptsStopAndTheWindowThreadStaysFree)
{
    testConsole();
    // The first loop never leaves the engine, the second keeps calling the bridge, and the third
    // catches what is thrown into its loop and starts another, so a stop that a catch can swallow
    // would not end it.
    const QString scripts[] = {QStringLiteral("while (true) {}"),
                               QStringLiteral("for (;;) { KeltoController.knTableNames(); }"),
                               QStringLiteral("function r() { try { while (true) {} } catch (e) { r(); } } r();")};
    for (const QString& script : scripts) {
        auto* runner = Runner::initWithScript(script, QStringLiteral("Spin"), nullptr);
        // The runner has to outlive its end, because its session is read afterwards; the loop
        // deletes it itself.
        runner->setDeletesWhenFinished(false);
        std::optional<bool> ended;
        QObject::connect(runner, &Runner::finished, runner, [&ended](bool loaded) { ended = loaded; });
        runner->run();
        // The window's thread goes on handling events while the script spins.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);
        // (A busy machine may run the timer late: wait for the ticks, not for a fixed time.)
        EXPECT_TRUE(waitUntil([&] { return ticks > 5; })) << script.toStdString();
        // Still running after the ticks, so they were counted during the script and not after it.
        EXPECT_TRUE(runner->isRunning());
        runner->stop();
        ASSERT_TRUE(waitUntil([&] { return ended.has_value(); })) << script.toStdString();
        // A stopped run finishes with false, unlike a script that fails by an error of its own.
        EXPECT_EQ(*ended, false);
        // There is a session only because the run has a name, "Spin".
        ASSERT_TRUE(runner->currentSession());
        EXPECT_EQ(runner->currentSession()->messages().last().messageType(), KTConsoleMessageType::ScriptError);
        delete runner;
    }
    // A runner deleted while its script runs ends the script.
    auto* running = Runner::initWithScript(QStringLiteral("while (true) {}"), QString(), nullptr);
    running->run();
    // Gives the script time to start spinning before the runner goes. Nothing is expected
    // afterwards: the check is that the delete returns.
    QThread::msleep(20);
    delete running;
}

TEST(ScriptRunner, RunsOpenConsoleSessionsByWhereTheyStarted)
{
    auto* console = testConsole();
    auto doc = std::make_shared<TestScriptDocument>();
    doc->path = QStringLiteral("/home/ann/Shop.kelto");
    doc->addScript(QStringLiteral("Greet"), QStringLiteral("Tools.Log('hi');\nKeltoController.knPrint_('p');\n"
                                                          "KeltoController.knPrintError_('e');\nKeltoController.knLog_('');\noops();"));
    FakeForm form;
    struct Case {
        bool fromForm;
        QString name;
        QString location;
    };
    // An empty location marks the run without a name, which is expected to open no session.
    const Case cases[] = {{false, "Greet", "Other"}, {true, "Greet", "Form"}, {false, "", ""}};
    for (const Case& c : cases) {
        // The console is shared with the other tests and may already hold sessions, so only the
        // difference counts.
        const int before = int(console->set().sessions().size());
        std::unique_ptr<Runner> r(Runner::initWithScriptName(c.name, doc));
        // Runs the same code as plain text in place of the runner made by name, so the missing
        // name is what sets this case apart.
        if (c.name.isEmpty())
            r.reset(Runner::initWithScript(doc->doc.scripts().dicts().first().string("Code String"), QString(), doc));
        if (c.fromForm)
            r->setFormView(&form);
        ASSERT_TRUE(runAndWait(r.get()).has_value());
        if (c.location.isEmpty()) {
            EXPECT_EQ(console->set().sessions().size(), before) << "a run without a name opens no session";
            continue;
        }
        // Without a new session, last() below would give one left by an earlier run.
        ASSERT_EQ(console->set().sessions().size(), before + 1);
        const KTConsoleSession& s = *console->set().sessions().last();
        EXPECT_EQ(s.location(), c.location);
        EXPECT_EQ(s.scriptName(), QStringLiteral("Greet"));
        EXPECT_EQ(s.documentPath(), doc->path);
        EXPECT_TRUE(s.endDate().has_value());
        // Each message becomes "kind:text:line". Only the uncaught error carries a line, the
        // script's own 5, and it is kept as a parse_error although it arises at run time; what the
        // script prints as an error is a script_error.
        QStringList kinds;
        for (const KTConsoleMessage& m : s.messages())
            kinds.append(QString::fromLatin1(KTConsoleMessageElementName(m.messageType())) + ":" + m.message() + ":" + m.line());
        EXPECT_EQ(kinds, (QStringList{"message:hi:", "addition:p:", "script_error:e:", "parse_error:ReferenceError: oops is not defined:5"}));
    }
    EXPECT_EQ(form.refreshes, 0);
}
