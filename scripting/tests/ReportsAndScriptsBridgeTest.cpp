// The bridge's report operations and the start of another script, through a real engine.

#include "ScriptTestSupport.h"

#include "platform/KTSettings.h"
#include "reports/print/DVReportPrintableMailMerge.h"
#include "scripting/runner/KTScriptConsent.h"
#include "shell/window/KTReportEvaluation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

// Joined into one string, a mismatch prints as readable text instead of a list of QStrings.
std::string lines(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// Each test gets a fresh document whose People table holds three rows, which is where the 3 in the
// expected counts comes from. The evaluator and printer hooks are static, so they are set and
// cleared around each test.
class ReportsAndScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        testConsole();
        KTReportEvaluation::setEvaluator(&DVReportPrintableMailMerge::evaluateForExport);
        doc = std::make_shared<TestScriptDocument>();
        doc->addTable(QStringLiteral("People"), {TestScriptDocument::field("Name", "Text")});
        for (const char* name : {"Ann", "Bob", "Cy"})
            doc->db->executeQuery(QStringLiteral("INSERT INTO People (Name) VALUES (?)"), {QString::fromLatin1(name)});
    }
    void TearDown() override
    {
        // The tests install lambdas that capture their own local variables by reference. Left in
        // place, such a hook could be called by a later test after those variables are gone.
        KTReportEvaluation::setEvaluator({});
        KTReportEvaluation::setPrinter({});
    }

    // Runs the script (named) with a recording log; show(v) logs a value as JSON.
    QStringList run(const QString& body, RecordingLog* into = nullptr)
    {
        // Declared before the runner, so that it is destroyed after it: the runner holds a pointer
        // to the log.
        RecordingLog own;
        RecordingLog& log = into ? *into : own;
        const QString script = QStringLiteral("var k = window.KeltoController;\n"
                                              "function show(v) { k.knLog_(v === undefined ? 'undefined' : JSON.stringify(v)); }\n")
            + body;
        std::unique_ptr<Runner> r(Runner::initWithScript(script, QStringLiteral("Caller"), doc));
        r->setLogView(&log);
        // True means the script ran to its end, so this helper does not suit a run that is
        // stopped; the test of stopping builds its own runner.
        EXPECT_EQ(runAndWait(r.get()), std::optional<bool>(true));
        return log.lines;
    }

    // Matches the exact script name in the shared console's sessions. A test that counts sessions
    // therefore needs a script name that no other test has run.
    static QList<KTConsoleSessionRef> sessionsNamed(const QString& name)
    {
        QList<KTConsoleSessionRef> found;
        for (const KTConsoleSessionRef& s : KTGlobalScriptConsoleController::sharedController()->set().sessions())
            if (s->scriptName() == name)
                found.append(s);
        return found;
    }

    std::shared_ptr<TestScriptDocument> doc;
};
}  // namespace

TEST_F(ReportsAndScripts, FormulasAreEvaluatedWithoutAContentTable)
{
    // The first argument may be null, an object or a number. JSON writes both null and undefined
    // inside a list as null, so the third line accepts either for empty and missing text. The last
    // shows that a percent sign in plain text is left as it is.
    const QStringList shown = run(QStringLiteral(
        "show(k.knEvaluateFormula__(null, 'There are @@People.:count@@ people'));\n"
        "show(k.knEvaluateFormula__({any: 1}, 'There are @@People.:count@@ people'));\n"
        "show([k.knEvaluateFormula__(1, ''), k.knEvaluateFormula__(1)]);\n"
        "show(k.knEvaluateFormula__(1, 'Plain, 100%d'));\n"));
    EXPECT_EQ(lines(shown), lines({R"("There are 3 people")", R"("There are 3 people")", "[null,null]", R"("Plain, 100%d")"}));
}

TEST_F(ReportsAndScripts, ANamedReportIsEvaluatedOverItsTableAndPrinted)
{
    struct Printed {
        QString name, text;
    };
    QList<Printed> printed;
    // The printer owns the evaluated document and drops it on return, so the name and plain text
    // are copied out here.
    KTReportEvaluation::setPrinter([&printed](const KTDict& report, std::unique_ptr<QTextDocument> evaluated, QWidget*) {
        printed.append({report.string(QStringLiteral("Name")), evaluated->toPlainText()});
    });
    doc->doc.reports().append(KTDict{{QStringLiteral("Name"), QStringLiteral("Count")},
                                     {QStringLiteral("Content Table"), QStringLiteral("People")},
                                     {QStringLiteral("Attributed String"), QStringLiteral("Count: @@People.:count@@")}});
    // The names that print nothing come first: anything they printed would arrive first.
    run(QStringLiteral("k.knPrintReport_('Nope'); k.knPrintReport_(''); k.knPrintReport_('Count');"));
    // The script's end does not promise that the printing is done, so the test waits for the first
    // print before counting.
    ASSERT_TRUE(waitUntil([&] { return !printed.isEmpty(); }));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].name, QStringLiteral("Count"));
    EXPECT_EQ(printed[0].text, QStringLiteral("Count: 3"));
}

TEST_F(ReportsAndScripts, AReportOfAScriptIsEvaluatedOffTheWindowsThreadAndStoppingCancelsIt)
{
    doc->doc.reports().append(KTDict{{QStringLiteral("Name"), QStringLiteral("Letters")},
                                     {QStringLiteral("Content Table"), QStringLiteral("People")},
                                     {QStringLiteral("Attributed String"), QStringLiteral("Dear <<Name>>")}});
    int printed = 0;
    KTReportEvaluation::setPrinter([&printed](const KTDict&, std::unique_ptr<QTextDocument>, QWidget*) { ++printed; });
    // The evaluation is asked for with a progress callback (the evaluator then runs it off the
    // window's thread); it answers yes while the run goes on and no once it is stopped.
    std::unique_ptr<Runner> r(Runner::initWithScript(
        QStringLiteral("var k = window.KeltoController;\nk.knPrintReport_('Letters');\nk.knLog_('after');"), QStringLiteral("Caller"), doc));
    QList<bool> answers;
    // Replaces the evaluator from SetUp and stops the run from within the evaluation. A missing
    // progress callback would be recorded as false, so the expected first answer of true also
    // proves that one was passed.
    KTReportEvaluation::setEvaluator([&](const QVariant& text, const QVariant& info, const QString& table, KTDatabase* db,
                                         KTEvaluatedReport* page, const KTReportEvaluation::Progress& progress) {
        answers.append(progress && progress(0.5f));
        r->stop();
        answers.append(progress && progress(0.5f));
        // The real evaluator still gets the same callback, which by now answers no, so the
        // cancelling goes through its own path.
        return DVReportPrintableMailMerge::evaluateForExport(text, info, table, db, page, progress);
    });
    RecordingLog log;
    r->setLogView(&log);
    EXPECT_EQ(runAndWait(r.get()), std::optional<bool>(false));
    EXPECT_EQ(answers, (QList<bool>{true, false}));
    // An empty log shows that the script did not go on to the line after the print call.
    EXPECT_TRUE(log.lines.isEmpty()) << lines(log.lines);
    // Gives a print that was already queued its chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(printed, 0) << "a cancelled report is not printed";
}

TEST_F(ReportsAndScripts, AnotherScriptRunsOnItsOwnWhileTheCallerGoesOn)
{
    // The callee waits on a question: the caller has ended before anyone answered it.
    doc->addScript(QStringLiteral("Callee"), QStringLiteral("window.KeltoController.knAlert__('Callee', 'waits');\n"
                                                           "window.KeltoController.knLog_('callee ran');\n"));
    // Only the caller's line is in this log; what the callee logs is looked for in its own console
    // session below.
    EXPECT_EQ(run(QStringLiteral("k.knRunScript_('Callee'); show('caller goes on');")), QStringList{R"("caller goes on")"});
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text() == QStringLiteral("Callee"))
                box = b;
        return box != nullptr;
    }));
    const QList<KTConsoleSessionRef> sessions = sessionsNamed(QStringLiteral("Callee"));
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0]->location(), QStringLiteral("Other"));
    // Answers the alert, which lets the callee go on to its log line.
    box->buttons().first()->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const KTConsoleMessage& m : sessions[0]->messages())
            if (m.message() == QStringLiteral("callee ran"))
                return true;
        return false;
    }));
}

TEST_F(ReportsAndScripts, RunningAnotherScriptIsRefusedWhereItMayNot)
{
    doc->addScript(QStringLiteral("Target"), QStringLiteral("window.KeltoController.knLog_('ran');"));
    // The answer about consent is stored under a key made from this path and a digest of the
    // scripts.
    doc->path = doc->dir.filePath(QStringLiteral("Refusing.kelto"));
    // An empty consent stores no answer. A name that is not found is passed over silently, while a
    // refused consent logs one error with the caller.
    const struct {
        const char* name;
        std::optional<bool> consent;
        bool refusedAloud;
    } cases[] = {
        {"Elsewhere", std::nullopt, false},  // no script of this document has the name
        {"", std::nullopt, false},
        {"Target", false, true},  // the user did not allow this document's scripts
    };
    for (const auto& c : cases) {
        if (c.consent)
            KTScriptConsent::keep(*doc, *c.consent);
        // A new log for each case keeps the error counts from adding up.
        RecordingLog log;
        run(QStringLiteral("k.knRunScript_('%1');").arg(QString::fromLatin1(c.name)), &log);
        // A run that starts opens its console session at once.
        EXPECT_TRUE(sessionsNamed(QStringLiteral("Target")).isEmpty()) << c.name;
        EXPECT_EQ(log.errors.size(), c.refusedAloud ? 1 : 0) << c.name;
    }
    // The stored answer would outlast the test. The scripts must still be the ones it was kept
    // for, or the digest gives another key.
    KTSettings::standard().remove(KTScriptConsent::settingsKey(doc->path, KTScriptConsent::scriptsDigest(doc->scripts())));
}
