// The bridge's questions to the user, the document window, preferences and the small answers
// (version, identifiers), through a real engine. A question is answered here by pressing its
// button while the script waits: the window's event loop runs all along.

#include "ScriptTestSupport.h"

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

std::string lines(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// The document with a window of its own.
class WindowedDocument : public TestScriptDocument {
public:
    // The method is const but has to hand out a window that can be changed, hence the cast. The
    // window is a member and lives exactly as long as the document.
    QWidget* window() const override { return const_cast<QWidget*>(&mainWindow); }
    QWidget mainWindow;
};

// Finds the question by its object name among the visible top-level windows, and gives null if
// there is none. A box that is closed but not yet deleted does not count.
QMessageBox* shownQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == "scriptQuestion")
            return box;
    return nullptr;
}

// Sorted, because the order of buttons in a message box depends on the platform's style.
QStringList buttonTitles(QMessageBox* box)
{
    QStringList titles;
    for (QAbstractButton* b : box->buttons())
        titles.append(b->text());
    titles.sort();
    return titles;
}

// The log and the delegate belong to the fixture, so several runs in one test add to the same
// lines and errors.
class InterfaceBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        testConsole();
        doc = std::make_shared<WindowedDocument>();
        doc->mainWindow.resize(400, 300);
        doc->mainWindow.show();
    }

    // Starts the script with a recording log; show(v) logs a value as JSON.
    std::unique_ptr<Runner> start(const QString& body)
    {
        const QString script = QStringLiteral("var k = window.KeltoController;\n"
                                              "function show(v) { k.knLog_(v === undefined ? 'undefined' : JSON.stringify(v)); }\n")
            + body;
        // Forgets the end of an earlier run; otherwise the wait for this one would be over at
        // once.
        ended.reset();
        std::unique_ptr<Runner> r(Runner::initWithScript(script, QString(), doc));
        r->setLogView(&log);
        r->setDelegate(&delegate);
        // The caller's unique_ptr owns the runner, so a runner that deleted itself would be
        // deleted twice.
        r->setDeletesWhenFinished(false);
        // Connected before run(), so that the end cannot be missed however soon it comes.
        QObject::connect(r.get(), &Runner::finished, r.get(), [this](bool loaded) { ended = loaded; });
        r->run();
        return r;
    }
    // For scripts that ask nothing: it waits for the end and returns all lines logged so far in
    // the test, not just those of this run.
    QStringList run(const QString& body)
    {
        auto r = start(body);
        EXPECT_TRUE(waitUntil([&] { return ended.has_value(); }));
        for (const QVariantMap& e : delegate.errors)
            ADD_FAILURE() << e.value("message").toString().toStdString() << " line " << e.value("lineNumber").toInt();
        return log.lines;
    }

    std::shared_ptr<WindowedDocument> doc;
    RecordingLog log;
    RecordingDelegate delegate;
    std::optional<bool> ended;
};
}  // namespace

// The run's progress window, which comes up when a run takes long, never stands over a question.
TEST_F(InterfaceBridge, ProgressStandsAsideWhileAQuestionIsUp)
{
    auto runner = start(QStringLiteral("k.knAlert__('Wait', '');\n"));
    ASSERT_TRUE(waitUntil([] { return shownQuestion() != nullptr; }));
    // The progress window comes while the question is up, and stays aside: also past the timers
    // it started when it came (a timer started after them fires after them).
    ASSERT_TRUE(waitUntil([&] { return doc->mainWindow.findChild<QProgressDialog*>("scriptProgress") != nullptr; }));
    bool past = false;
    QTimer::singleShot(500, [&] { past = true; });
    waitUntil([&] { return past; });
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "scriptProgress" && w->isVisible());
    // Answers the question so that the script can go on and end before the runner is destroyed.
    shownQuestion()->buttons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
}

TEST_F(InterfaceBridge, QuestionsAnswerTheButtonPressedWithoutHoldingUpTheWindow)
{
    // The eight lines of script raise five questions, one for each step below, in the same order.
    // The script waits in each call until its button is pressed.
    auto runner = start(QStringLiteral(
        "show(k.knChoiceAlert_____('Pick', 'Which?', 'OK', 'Later', 'Never'));\n"
        "show(k.knChoiceAlert_____('Pick', 'Which?', 'OK', 'Later', 'Never'));\n"
        "var d = {secondaryButton: '', otherButton: 'Other', hasTextField: true};\n"
        "var r = k.knAlertShow_(d);\n"
        "show([r, d.selectedButton, d.textFieldValue]);\n"
        "var e = {};\n"
        "show([k.knAlertShow_(e), e.selectedButton, 'textFieldValue' in e]);\n"
        "show(k.knAlert__('100%d sure', '<b>50%s</b>'));\n"));
    // A text in "typed" also says that the question must have a text field; where it is empty,
    // there must be none.
    const struct {
        QString title, message;
        QStringList buttons;
        QString typed, press;
    } steps[] = {
        {"Pick", "Which?", {"Later", "Never", "OK"}, "", "Later"},
        {"Pick", "Which?", {"Later", "Never", "OK"}, "", "Never"},
        {"Alert", "", {"OK", "Other"}, "Zed", "Other"},
        {"Alert", "", {"OK"}, "", "OK"},
        {"100%d sure", "<b>50%s</b>", {"OK"}, "", "OK"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(waitUntil([] { return shownQuestion() != nullptr; })) << step.press.toStdString();
        QMessageBox* box = shownQuestion();
        EXPECT_EQ(box->parentWidget(), &doc->mainWindow);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), step.title);
        EXPECT_EQ(box->informativeText(), step.message);
        EXPECT_EQ(buttonTitles(box), step.buttons);
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("scriptQuestionField"));
        EXPECT_EQ(field != nullptr, !step.typed.isEmpty());
        if (field) {
            EXPECT_EQ(field->placeholderText(), QStringLiteral("Name"));
            field->setText(step.typed);
        }
        // Picks the button by its text, as its place in the list is not fixed.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == step.press)
                b->click();
        // Waits for this box to go, or the next step could find it again and take it for its own
        // question.
        ASSERT_TRUE(waitUntil([box] { return shownQuestion() != box; }));
    }
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
    // The answer names the button's place among those shown: with an empty secondaryButton,
    // "Other" moves up to second place and answers "Secondary". Without a text field,
    // textFieldValue is not added to the object at all. knAlert__ returns undefined.
    EXPECT_EQ(lines(log.lines), lines({R"("Secondary")", R"("Third")", R"(["Secondary","Secondary","Zed"])",
                                        R"(["Default","Default",false])", "undefined"}));
    // start() does not report script errors as run() does, so they are checked here.
    EXPECT_TRUE(delegate.errors.isEmpty());
}

TEST_F(InterfaceBridge, StoppingARunClosesItsQuestion)
{
    auto runner = start(QStringLiteral("k.knAlert__('Wait', 'for me'); show('never');"));
    ASSERT_TRUE(waitUntil([] { return shownQuestion() != nullptr; }));
    // A QPointer turns null when the box is deleted, so the wait below covers both the end of the
    // run and the removal of its window.
    QPointer<QMessageBox> box = shownQuestion();
    runner->stop();
    ASSERT_TRUE(waitUntil([&] { return ended.has_value() && !box; }));
    EXPECT_EQ(ended, std::optional<bool>(false));
    // The line after the alert must not run: stopping ends the script instead of answering the
    // question for it.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(InterfaceBridge, PreferencesKeepTextUnderTheirPrefix)
{
    const QStringList shown = run(QStringLiteral(
        "show([k.knSetPreference__('size', 5), k.knGetPreference_('size')]);\n"
        "show([k.knSetPreference__('size', ''), k.knGetPreference_('size')]);\n"
        "show([k.knGetPreference_('never set'), k.knSetPreference__('', 'x'), k.knGetPreference_('')]);\n"
        "show(k.knSetPreference__('kept', 'yes'));\n"
        "show([k.knSetPreference__('size', null), k.knGetPreference_('size')]);\n"));
    // The number 5 comes back as text. Setting an empty value answers null and keeps the old "5",
    // whereas null removes the entry and answers true. An empty name is refused with null.
    EXPECT_EQ(lines(shown), lines({R"([true,"5"])", R"([null,"5"])", "[null,null,null]", "true", "[true,null]"}));
    // JSON shows undefined in a list as null: the unset name answers undefined itself.
    EXPECT_EQ(run(QStringLiteral("show(k.knGetPreference_('size'));")).last(), QStringLiteral("undefined"));
    EXPECT_EQ(KTSettings::standard().value(QStringLiteral("KNPREF_kept")), QVariant(QStringLiteral("yes")));
    EXPECT_FALSE(KTSettings::standard().value(QStringLiteral("KNPREF_size")).isValid());
    // The settings outlive the test, so the one entry left over is removed.
    KTSettings::standard().remove(QStringLiteral("KNPREF_kept"));
}

TEST_F(InterfaceBridge, WindowVersionIdentifiersAndTheBeep)
{
    int beeps = 0;
    KTEnvironment::setBeepOverride([&beeps] { ++beeps; });
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    QWidget& w = doc->mainWindow;
    // The cases build on each other and must stay in this order: the second starts from the
    // minimized window, and the third zooms the maximized one back to normal size.
    const struct {
        const char* script;
        bool minimized, maximized;
    } windowCases[] = {
        {"k.knMinimize();", true, false},
        {"k.knDeminimize(); k.knZoom();", false, true},
        {"k.knZoom();", false, false},
    };
    for (const auto& c : windowCases) {
        run(QString::fromLatin1(c.script));
        EXPECT_EQ(w.isMinimized(), c.minimized) << c.script;
        EXPECT_EQ(w.isMaximized(), c.maximized) << c.script;
    }
    const QStringList shown = run(QStringLiteral(
        "k.knShakeWindow(); k.knBeep_('Glass'); k.knBeep_();\n"
        "var a = k.knGenerateUUID(), b = k.knGenerateUUID();\n"
        "show([k.knKeltoVersion(), a !== b, a.length > 30 && a.trim() === a]);\n"
        "k.knMarkAsNeedingChanges();\n"));
    // The version is the one set on the application above. Two identifiers must differ, and each
    // must be longer than 30 characters with no space at either end.
    EXPECT_EQ(lines(shown), lines({R"(["9.8.7",true,true])"}));
    // One beep with a sound name and one without: both reach the override.
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(doc->changed);
    // The override holds a reference to the local counter, so it must be cleared before the test
    // returns.
    KTEnvironment::setBeepOverride({});
    QCoreApplication::setApplicationVersion(QString());
}
