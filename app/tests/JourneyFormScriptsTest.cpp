// A form whose button runs a script, as a person uses it: the script reads a control of the form
// and asks a question on the window; the person allows the document's scripts, answers, closes
// the tab, saves, and finds the answer kept with the form after reopening. A long run's progress
// window leaves the keyboard to the form.

#include "app/tests/KTJourney.h"

#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEView.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kFormName = QStringLiteral("Contact Card");
const QString kAnswerKey = QStringLiteral("KTFORMGLOBAL_answer");

KTDict formRecord(MyDocument* doc)
{
    for (const KTDict& record : doc->forms().dicts())
        if (record.string(QStringLiteral("Name")) == kFormName)
            return record;
    return KTDict();
}

FEView* shownForm(MyDocument* doc)
{
    for (FEView* view : doc->window()->findChildren<FEView*>())
        if (view->isVisible())
            return view;
    return nullptr;
}

FEControl* controlNamed(FEView* view, const QString& name)
{
    for (FEControl* c : view->controls())
        if (c->info().scriptBridgeName() == name)
            return c;
    return nullptr;
}

QMessageBox* shownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// The first control of the form "Contact Card" that shows a value gets the script name "who";
// with a script named, a click on it calls that script.
void nameFirstField(MyDocument* doc, const QString& calls = {})
{
    FormDefinition form(formRecord(doc));
    ASSERT_FALSE(form.record().isNull());
    QList<FormControlEntry> controls = form.controls();
    bool named = false;
    for (FormControlEntry& entry : controls) {
        ControlInfo info = entry.info();
        if (!named && !info.valuePath().isEmpty()) {
            info.setText(ControlInfo::ScriptBridgeName, QStringLiteral("who"));
            if (!calls.isEmpty()) {
                info.setText(ControlInfo::ControlActionType, ControlInfo::ActionTypeCall);
                info.setText(ControlInfo::ControlActionScript, calls);
            }
            entry.setInfo(info);
            named = true;
        }
    }
    ASSERT_TRUE(named);
    form.setControls(controls);
}

// The form "Contact Card" of the document gets a button "go" that runs the script, which the
// document gets too.
void addButtonRunning(MyDocument* doc, const QString& script, const QString& code)
{
    FormDefinition form(formRecord(doc));
    ASSERT_FALSE(form.record().isNull());
    QList<FormControlEntry> controls = form.controls();
    std::unique_ptr<QWidget> button(FDControlCoder::makeControl(QStringLiteral("NSButton")));
    FormControlEntry go = FormControlEntry::make();
    go.setClassName(QStringLiteral("NSButton"));
    go.setFrame(QRectF(300, 10, 100, 24));
    go.setSpringsStruts(36);
    go.setControlData(FDControlCoder::archiveControl(button.get()));
    ControlInfo info = ControlInfo::makeForNewControl();
    info.setText(ControlInfo::ScriptBridgeName, QStringLiteral("go"));
    info.setText(ControlInfo::ControlActionType, ControlInfo::ActionTypeRun);
    info.setText(ControlInfo::ControlActionScript, script);
    go.setInfo(info);
    controls.append(go);
    form.setControls(controls);
    doc->scripts().append(KTDict{{QStringLiteral("Name"), script}, {QStringLiteral("Code String"), code}});
    doc->setChanged(true);
}

// The form's button "go" as it shows in the open form tab.
QAbstractButton* goButton(MyDocument* doc)
{
    FEView* view = shownForm(doc);
    FEControl* go = view ? controlNamed(view, QStringLiteral("go")) : nullptr;
    return go ? qobject_cast<QAbstractButton*>(go->NSControl()) : nullptr;
}

}  // namespace

TEST_F(Journey, AFormButtonsScriptReadsAControlAsksAndKeepsTheAnswerWithTheForm)
{
    // The document as its author left it: the form's first field has the script name "who",
    // and a button "go" runs the script "Greet".
    {
        MyDocument* doc = openSample();
        ASSERT_NE(doc, nullptr);
        ASSERT_NO_FATAL_FAILURE(nameFirstField(doc));
        ASSERT_NO_FATAL_FAILURE(addButtonRunning(doc, QStringLiteral("Greet"),
                                                 QStringLiteral("var k = window.KeltoController;\n"
                                                                "var who = Form.ControlNamed('who').value();\n"
                                                                "var answer = k.knChoiceAlert_____('Hello', 'Hello ' + who, 'OK', "
                                                                "'Later', 'Never');\n"
                                                                "k.knFormSetGlobal__('answer', answer);\n")));
        choose(QStringLiteral("Save"));
        ASSERT_FALSE(doc->isDocumentEdited());
        clickTabClose(doc, tabLabels(doc).first());
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([this] { return controller()->documents().isEmpty(); }));
    }

    MyDocument* doc = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, kFormName);
    FEView* view = shownForm(doc);
    ASSERT_NE(view, nullptr);
    FEControl* who = controlNamed(view, QStringLiteral("who"));
    FEControl* go = controlNamed(view, QStringLiteral("go"));
    ASSERT_TRUE(who && go);
    const QString shown = who->scriptValue().toString();
    ASSERT_FALSE(shown.isEmpty());
    auto* button = qobject_cast<QAbstractButton*>(go->NSControl());
    ASSERT_NE(button, nullptr);

    // The first script that runs by itself asks whether the document's scripts may run.
    bool allowed = false;
    answerWhenShown(QStringLiteral("Allow"), &allowed);
    button->click();
    EXPECT_TRUE(settleUntil([&] { return allowed; }));

    // The script's question stands on the window; the window goes on while it waits.
    ASSERT_TRUE(settleUntil([] { return shownBox() && shownBox()->text() == QStringLiteral("Hello"); }));
    QMessageBox* question = shownBox();
    EXPECT_EQ(question->informativeText(), QStringLiteral("Hello ") + shown);
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_EQ(question->parentWidget(), doc->window());
    EXPECT_TRUE(answer(QStringLiteral("Later")));
    ASSERT_TRUE(settleUntil([&] { return formRecord(doc).value(kAnswerKey).isValid(); }));
    EXPECT_EQ(formRecord(doc).value(kAnswerKey), QVariant(QStringLiteral("Secondary")));
    EXPECT_TRUE(doc->isDocumentEdited()) << "a form global is a change of the document";

    // The tab closes, the document is saved and closed; reopened, the form keeps the answer.
    clickTabClose(doc, kFormName);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    for (const QString& label : tabLabels(doc))
        clickTabClose(doc, label);
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([this] { return controller()->documents().isEmpty(); }));
    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(formRecord(again).value(kAnswerKey), QVariant(QStringLiteral("Secondary")));
    EXPECT_FALSE(again->isDocumentEdited());
}

// Opening a form calls its script's "form_opened" once, after the person allowed the document's
// scripts: the function receives the control that names the script.
TEST_F(Journey, OpeningAFormCallsItsScriptsFormOpened)
{
    const QString key = QStringLiteral("KTFORMGLOBAL_opened");
    {
        MyDocument* doc = openSample();
        ASSERT_NE(doc, nullptr);
        ASSERT_NO_FATAL_FAILURE(nameFirstField(doc, QStringLiteral("Opener")));
        doc->scripts().append(KTDict{
            {QStringLiteral("Name"), QStringLiteral("Opener")},
            {QStringLiteral("Code String"),
             QStringLiteral("function form_opened(c) {\n"
                            "  window.KeltoController.knFormSetGlobal__('opened', c.name);\n"
                            "}\n")}});
        doc->setChanged(true);
        choose(QStringLiteral("Save"));
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([this] { return controller()->documents().isEmpty(); }));
    }

    MyDocument* doc = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(doc, nullptr);
    bool allowed = false;
    answerWhenShown(QStringLiteral("Allow"), &allowed);
    openFromSourceList(doc, kFormName);
    ASSERT_NE(shownForm(doc), nullptr);
    ASSERT_TRUE(settleUntil([&] { return formRecord(doc).value(key).isValid(); }))
        << "the form's script was not called when the form opened";
    EXPECT_TRUE(allowed) << "the first script of the document asks first";
    EXPECT_EQ(formRecord(doc).value(key), QVariant(QStringLiteral("who")));
}

// A script that runs long shows its progress window with Stop while the person types into a form:
// the window takes neither the keyboard nor Return. The keys land in the form's field, the script
// runs on, and only a click on Stop ends it.
TEST_F(Journey, AScriptsProgressWindowLeavesTheKeyboardToTheForm)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString script = QStringLiteral("Wait");
    QString error;
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"), KTDict{{"Name", script}, {"Code String", "while (true) {}"}}, &error))
        << error.toStdString();
    openFromSourceList(doc, kFormName);
    FEView* view = shownForm(doc);
    ASSERT_NE(view, nullptr);
    QLineEdit* field = nullptr;
    for (FEControl* c : view->controls())
        if (auto* edit = qobject_cast<QLineEdit*>(c->NSControl()); edit && !field && edit->isVisible() && !edit->isReadOnly())
            field = edit;
    ASSERT_NE(field, nullptr);

    const qsizetype runs = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);  // Alt: run
    ASSERT_TRUE(settleUntil([&] { return runsOf(script).size() > runs; }));
    // The person clicks into the field and goes on working there.
    QApplication::setActiveWindow(doc->window());
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    ASSERT_TRUE(settleUntil([&] { return QApplication::focusWidget() == field; }));

    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        progress = doc->window()->findChild<QProgressDialog*>(QStringLiteral("scriptProgress"));
        return progress && progress->isVisible();
    }));
    // What the window system made of its showing reaches the program.
    QApplication::processEvents();
    ASSERT_TRUE(settleUntil([&] {
        return QGuiApplication::focusWindow() == doc->window()->windowHandle() && QApplication::focusWidget() == field;
    })) << "the keyboard went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    // Each key goes where the keyboard is, as a person's keys do.
    const QString before = field->text();
    for (const char key : {'x', 'y', 'z'}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(field->text().contains(QStringLiteral("xyz"))) << before.toStdString() << " → " << field->text().toStdString();
    EXPECT_FALSE(runEnded(script, runs)) << "Return stopped the script";
    EXPECT_TRUE(progress->isVisible());

    auto* stop = progress->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(settleUntil([&] { return runEnded(script, runs); }));
}

// A button's script that shows its own alert waits for the person's answer: its progress window
// never comes up over the alert (where Stop would be out of reach behind the alert), however long
// the alert stands; once answered, the run ends.
TEST_F(Journey, AScriptsAlertIsNeverCoveredByItsProgressWindow)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    addButtonRunning(doc, QStringLiteral("Member Card"),
                     QStringLiteral("var k = window.KeltoController;\n"
                                    "k.knAlert__('Member Card', 'Printed.');\n"
                                    "k.knFormSetGlobal__('printed', 'yes');\n"));
    openFromSourceList(doc, kFormName);
    QAbstractButton* button = goButton(doc);
    ASSERT_NE(button, nullptr);
    bool allowed = false;
    answerWhenShown(QStringLiteral("Allow"), &allowed);
    button->click();
    ASSERT_TRUE(settleUntil([&] { return allowed; }));
    ASSERT_TRUE(settleUntil([] { return shownBox() && shownBox()->text() == QStringLiteral("Member Card"); }));

    // The run's progress window is made while the alert stands; whatever it would do by itself
    // (its own timers), it does while the alert still waits.
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        progress = doc->window()->findChild<QProgressDialog*>(QStringLiteral("scriptProgress"));
        if (!progress)
            return false;
        for (QTimer* timer : progress->findChildren<QTimer*>())
            if (timer->isActive())
                return false;
        return true;
    }));
    settle();
    EXPECT_FALSE(progress->isVisible()) << "the progress window covers the script's alert";
    ASSERT_TRUE(shownBox() && shownBox()->text() == QStringLiteral("Member Card"));

    EXPECT_TRUE(answer(QStringLiteral("OK")));
    ASSERT_TRUE(settleUntil([&] { return formRecord(doc).value(QStringLiteral("KTFORMGLOBAL_printed")).isValid(); }));
    EXPECT_TRUE(settleUntil([&] { return !doc->window()->findChild<QProgressDialog*>(QStringLiteral("scriptProgress")); }));
}

// Escape on the question whether the document's scripts may run counts as Don't Allow. A button
// that runs a script afterwards (also after the document was opened again) says that the scripts
// were not allowed and how to allow them; done so (the script run from its editor, Allow), the
// button's script runs.
TEST_F(Journey, ScriptsRefusedOnceSaySoWhenAButtonAsks)
{
    const QString ran = QStringLiteral("KTFORMGLOBAL_ran");
    {
        MyDocument* doc = openSample();
        ASSERT_NE(doc, nullptr);
        addButtonRunning(doc, QStringLiteral("Note"), QStringLiteral("window.KeltoController.knFormSetGlobal__('ran', 'yes');\n"));
        choose(QStringLiteral("Save"));
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([this] { return controller()->documents().isEmpty(); }));
    }
    MyDocument* doc = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, kFormName);
    QAbstractButton* button = goButton(doc);
    ASSERT_NE(button, nullptr);
    bool escaped = false;
    everyTurnUntil([&escaped] {
        escaped = shownBox() && shownBox()->text().startsWith(QStringLiteral("Allow scripts"));
        if (escaped)
            QTest::keyClick(shownBox(), Qt::Key_Escape);
        return escaped;
    });
    button->click();
    ASSERT_TRUE(settleUntil([&] { return escaped; }));
    settle();
    EXPECT_FALSE(shownBox());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the same document" : "opened again");
        button->click();
        ASSERT_TRUE(settleUntil([] { return shownBox() != nullptr; })) << "the button did nothing, silently";
        const QString said = shownAlertText();
        EXPECT_TRUE(said.startsWith(QStringLiteral("This document’s scripts are not allowed to run."))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("click Run and choose Allow"))) << said.toStdString();
        // Another click while it stands adds no second alert.
        QAbstractButton* ok = shownButton(QStringLiteral("OK"));
        button->click();
        settle();
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        ok->click();
        settle();
        EXPECT_FALSE(formRecord(doc).value(ran).isValid());
        if (round == 1) {
            clickTabClose(doc, kFormName);
            choose(QStringLiteral("Close"));
            ASSERT_TRUE(settleUntil([this] { return controller()->documents().isEmpty(); }));
            doc = open(path(QStringLiteral("Sample.kelto")));
            ASSERT_NE(doc, nullptr);
            openFromSourceList(doc, kFormName);
            button = goButton(doc);
            ASSERT_NE(button, nullptr);
        }
    }

    // As the alert says: the script run from its editor asks again, and Allow lets the button run it.
    openFromSourceList(doc, QStringLiteral("Note"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    bool allowed = false;
    QTimer::singleShot(0, [&] { allowed = answer(QStringLiteral("Allow")); });
    editor->runButton();
    ASSERT_TRUE(settleUntil([&] { return allowed; })) << "Run did not ask again";
    ASSERT_TRUE(settleUntil([&] { return !editor->isRunning(); }));
    formRecord(doc).remove(ran);
    openFromSourceList(doc, kFormName);
    button = goButton(doc);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(settleUntil([&] { return formRecord(doc).value(ran).isValid(); }));
}
