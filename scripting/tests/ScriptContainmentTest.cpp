// Hostile scripts through the real engine, each with a time-out: values that expand without
// end, built-in calls the engine cannot interrupt, memory beyond the limit, and runs whose
// document closes. Every run must end, and end soon.

#include "ScriptTestSupport.h"

#include "scripting/runner/KTScriptProcess.h"
#include "scripting/runner/KTScriptWire.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

struct MemoryLimit {
    explicit MemoryLimit(qint64 megabytes)
        : old(KTScriptProcess::memoryLimit())
    {
        KTScriptProcess::setMemoryLimit(megabytes * 1024 * 1024);
    }
    ~MemoryLimit() { KTScriptProcess::setMemoryLimit(old); }
    qint64 old;
};

// One run of a script, watched: its log, its errors and its end.
struct ScriptRun {
    explicit ScriptRun(const QString& script, KTScriptDocumentRef document = nullptr)
    {
        runner = Runner::initWithScript(script, QString(), std::move(document));
        runner->setDeletesWhenFinished(false);
        runner->setLogView(&log);
        runner->setDelegate(&delegate);
        QObject::connect(runner, &Runner::finished, runner, [this](bool completed) { ended = completed; });
        runner->run();
    }
    ~ScriptRun() { delete runner; }
    bool logged(const QString& line)
    {
        return waitUntil([&] { return log.lines.contains(line); });
    }
    bool end() { return waitUntil([&] { return ended.has_value(); }); }

    Runner* runner = nullptr;
    RecordingLog log;
    RecordingDelegate delegate;
    std::optional<bool> ended;
};
}  // namespace

TEST(ScriptContainment, ValuesThatExpandWithoutEndAreRefusedWithAnError)
{
    testConsole();
    struct Case {
        const char* name;
        const char* script;
        int errorLine;  // 0: no error
        QStringList logged;
    };
    const Case cases[] = {
        {"list holding itself 1000 times", "var a = [];\nfor (var i = 0; i < 1000; i++) a[i] = a;\nKeltoController.knLog_(a);", 3, {}},
        {"object holding itself", "var o = {};\nfor (var i = 0; i < 1000; i++) o['k' + i] = o;\nKeltoController.knPrint_([o]);", 3, {}},
        {"64 MB of text", "var s = 'x'.repeat(1 << 20), a = [];\nfor (var i = 0; i < 64; i++) a.push(s);\nKeltoController.knLog_(a);", 3, {}},
        {"the longest list", "var a = [];\na.length = 4294967295;\nKeltoController.knLog_(a);", 3, {}},
        {"caught by the script", "var a = [];\nfor (var i = 0; i < 1000; i++) a[i] = a;\n"
                                 "try { KeltoController.knLog_(a); } catch (e) { KeltoController.knLog_(e.name); }",
         0, {"RangeError"}},
        {"holding itself once: passed to the depth limit", "var a = ['first'];\na.push(a);\nKeltoController.knLog_(a);", 0, {"first"}},
    };
    for (const Case& c : cases) {
        ScriptRun run(QString::fromUtf8(c.script));
        ASSERT_TRUE(run.end()) << c.name;
        EXPECT_EQ(run.ended, std::optional<bool>(true)) << c.name;
        EXPECT_EQ(run.log.lines, c.logged) << c.name;
        if (c.errorLine == 0) {
            EXPECT_TRUE(run.delegate.errors.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(run.delegate.errors.size(), 1) << c.name;
        const QString message = run.delegate.errors[0].value("message").toString();
        EXPECT_TRUE(message.startsWith("RangeError")) << message.toStdString();
        EXPECT_TRUE(message.contains("too large")) << message.toStdString();
        EXPECT_TRUE(message.contains(QByteArray(c.script).contains("knPrint_") ? "knPrint_" : "knLog_")) << message.toStdString();
        EXPECT_EQ(run.delegate.errors[0].value("lineNumber").toInt(), c.errorLine) << c.name;
    }
}

TEST(ScriptContainment, StopEndsAScriptWhateverItIsDoing)
{
    testConsole();
    MemoryLimit generous(8 * 1024);  // so that only Stop ends these
    const char* const cases[] = {
        "\"x\".repeat(2147483647);",                              // one built-in call the engine cannot interrupt
        "var a = []; a.length = 4294967295; a.lastIndexOf(1);",  // a search through the longest list
        "var a = []; for (;;) { a.length = 0; }",                 // plain script
    };
    for (const char* body : cases) {
        ScriptRun run(QStringLiteral("KeltoController.knLog_('started');\n%1\nKeltoController.knLog_('after');").arg(QString::fromUtf8(body)));
        ASSERT_TRUE(run.logged(QStringLiteral("started"))) << body;
        // A moment for the script to get into its call.
        QElapsedTimer moment;
        moment.start();
        while (moment.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(run.ended.has_value()) << body << ": ended by itself";
        // The run ends as a stopped one, before anything after the call.
        run.runner->stop();
        ASSERT_TRUE(run.end()) << body;
        EXPECT_EQ(run.ended, std::optional<bool>(false)) << body;
        EXPECT_EQ(run.log.lines, QStringList{"started"}) << body;
    }
}

TEST(ScriptContainment, AScriptBeyondTheMemoryLimitIsEnded)
{
    testConsole();
    MemoryLimit limit(256);
    const char* const cases[] = {
        "\"x\".repeat(2147483647);",                             // one call
        "var b = []; for (;;) b.push(new ArrayBuffer(1 << 24));",  // many
    };
    for (const char* body : cases) {
        ScriptRun run(QStringLiteral("%1\nKeltoController.knLog_('after');").arg(QString::fromUtf8(body)));
        ASSERT_TRUE(run.end()) << body;
        EXPECT_EQ(run.ended, std::optional<bool>(false)) << body;
        EXPECT_TRUE(run.log.lines.isEmpty()) << body;
        EXPECT_EQ(run.log.errors, QStringList{"The script used more than 256 MB of memory and was ended."}) << body;
    }
}

TEST(ScriptContainment, ClosingTheDocumentOrDroppingTheRunnerEndsTheScript)
{
    testConsole();
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType(QStringLiteral("Kelto")));
    ASSERT_TRUE(doc);
    {
        ScriptRun run(QStringLiteral("KeltoController.knLog_('started');\nwhile (true) {}"), KTScriptDocuments::of(doc.get()));
        ASSERT_TRUE(run.logged(QStringLiteral("started")));
        doc->close();
        ASSERT_TRUE(run.end());  // the endless loop ends only by the close
        EXPECT_EQ(run.ended, std::optional<bool>(false));
    }
    // A runner deleted while its script sits in a built-in call returns: its host is ended, not
    // waited for.
    MemoryLimit generous(8 * 1024);
    auto* runner = Runner::initWithScript(QStringLiteral("KeltoController.knLog_('started');\n\"x\".repeat(2147483647);"), QString(),
                                          nullptr);
    RecordingLog log;
    runner->setLogView(&log);
    runner->setDeletesWhenFinished(false);
    runner->run();
    ASSERT_TRUE(waitUntil([&] { return log.lines.contains(QStringLiteral("started")); }));
    delete runner;
}

TEST(ScriptContainment, DamagedFramesReadAsNothing)
{
    KTScriptWire::Message call;
    call.kind = KTScriptWire::Kind::Call;
    call.text = QStringLiteral("knLog_");
    call.values = {QVariant(), KTScriptNull(), true, 2.5, QStringLiteral("t\u00e9xt"),
                   QDateTime::fromMSecsSinceEpoch(86400000, Qt::UTC),
                   QVariantList{1.0, QVariantMap{{QStringLiteral("k"), QStringList{QStringLiteral("a")}}}}};
    const QByteArray frame = KTScriptWire::frame(call);
    const QByteArray payload = frame.mid(4);
    const std::optional<KTScriptWire::Message> back = KTScriptWire::parse(payload);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, call.text);
    ASSERT_EQ(back->values.size(), call.values.size());
    EXPECT_TRUE(KTScriptIsNull(back->values[1]));
    EXPECT_EQ(back->values[2].typeId(), QMetaType::Bool);
    EXPECT_EQ(back->values[4], call.values[4]);
    EXPECT_EQ(back->values[5].toDateTime(), call.values[5].toDateTime());
    EXPECT_EQ(back->values[6].toList()[1].toMap()[QStringLiteral("k")].toList(), QVariantList{QStringLiteral("a")});

    // Every cut of the frame, a count larger than the bytes left, nesting beyond the limit and
    // an unknown kind read as nothing.
    for (qsizetype n = 0; n < payload.size(); ++n)
        EXPECT_FALSE(KTScriptWire::parse(payload.left(n))) << n;
    QByteArray hugeList("A\x06\xff\xff\xff\xff", 6);
    EXPECT_FALSE(KTScriptWire::parse(hugeList));
    QByteArray deep("A");
    for (int i = 0; i < 100; ++i)
        deep.append(QByteArray("\x06\x01\x00\x00\x00", 5));
    deep.append('\x00');
    EXPECT_FALSE(KTScriptWire::parse(deep));
    EXPECT_FALSE(KTScriptWire::parse(QByteArray("Z")));
    EXPECT_FALSE(KTScriptWire::parse(payload + QByteArray(1, '\0'))) << "bytes after the message";
}

TEST(ScriptContainment, AColumnWrittenInPlaceReadsAsTheSameValues)
{
    // A whole column is written straight into the frame: it must read back exactly as the
    // same values written one by one do (text as QString::fromUtf8 reads it, bad bytes too).
    const QByteArray texts[] = {"Ann", "Zo\xc3\xab \xe6\x97\xa5\xf0\x9f\x98\x80", "cut \xe6\x97", "\xef\xbb\xbf" "bom", ""};
    KTScriptWire::ListEncoder column;
    QVariantList expected;
    for (const QByteArray& t : texts) {
        column.appendText(t.constData(), t.size());
        expected.append(QString::fromUtf8(t));
    }
    column.appendNull();
    expected.append(KTScriptNull());
    column.appendNumber(-2.5);
    expected.append(-2.5);
    column.appendDate(86400000);
    expected.append(QDateTime::fromMSecsSinceEpoch(86400000, Qt::UTC));
    column.appendValue(QStringList{"a", "b"});
    expected.append(QVariant(QVariantList{"a", "b"}));
    EXPECT_EQ(column.count(), quint32(expected.size()));

    KTScriptWire::Message answer;
    answer.kind = KTScriptWire::Kind::Answer;
    answer.values = {column.take()};
    const QByteArray frame = KTScriptWire::frame(answer);
    const std::optional<KTScriptWire::Message> back = KTScriptWire::parse(frame.mid(4));
    ASSERT_TRUE(back);
    const QVariantList read = back->values.value(0).toList();
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (KTScriptIsNull(expected[i]))
            EXPECT_TRUE(KTScriptIsNull(read[i])) << i;
        else
            EXPECT_EQ(read[i], expected[i]) << i;
    }
}
