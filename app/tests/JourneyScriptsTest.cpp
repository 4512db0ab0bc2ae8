// Scripts as a person runs them: every script of the sample started from the source list ends
// without an error and writes what it counts to the script console.

#include "app/tests/KTJourney.h"

#include "scripting/console/KTConsoleSession.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"

namespace {

// The console's runs of the named script, newest last.
QList<KTConsoleSessionRef> runsOf(const QString& script)
{
    QList<KTConsoleSessionRef> runs;
    for (const KTConsoleSessionRef& s : KTGlobalScriptConsoleController::sharedController()->set().sessions())
        if (s && s->scriptName() == script)
            runs.append(s);
    return runs;
}

}  // namespace

TEST_F(Journey, EverySampleScriptRunsFromTheSourceListWithoutAnError)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const KTList scripts = doc->scripts();
    ASSERT_FALSE(scripts.isEmpty());
    for (const KTDict& script : scripts.dicts()) {
        const QString name = script.string(QStringLiteral("Name"));
        const qsizetype before = runsOf(name).size();
        openFromSourceList(doc, name, Qt::AltModifier);  // Alt: run instead of edit
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && (runsOf(name).size() == before || !runsOf(name).last()->endDate()))
            settle(20);
        const QList<KTConsoleSessionRef> runs = runsOf(name);
        ASSERT_GT(runs.size(), before) << name.toStdString() << " did not run";
        ASSERT_TRUE(runs.last()->endDate().has_value()) << name.toStdString() << " did not end";
        QStringList lines;
        for (const KTConsoleMessage& m : runs.last()->messages()) {
            EXPECT_TRUE(m.messageType() != KTConsoleMessageType::ScriptError && m.messageType() != KTConsoleMessageType::ParseError)
                << name.toStdString() << ": " << m.message().toStdString();
            lines << m.message();
        }
        if (name == QLatin1String("Count Orders"))
            EXPECT_TRUE(lines.contains(QStringLiteral("Orders: 3"))) << lines.join(" | ").toStdString();
    }
}
