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

}  // namespace

TEST_F(Journey, AFormButtonsScriptReadsAControlAsksAndKeepsTheAnswerWithTheForm)
{
    // The document as its author left it: the form's first field has the script name "who",
    // and a button "go" runs the script "Greet".
    {
        MyDocument* doc = openSample();
        ASSERT_NE(doc, nullptr);
        FormDefinition form(formRecord(doc));
        ASSERT_FALSE(form.record().isNull());
        QList<FormControlEntry> controls = form.controls();
        bool named = false;
        for (FormControlEntry& entry : controls) {
            ControlInfo info = entry.info();
            if (!named && !info.valuePath().isEmpty()) {
                info.setText(ControlInfo::ScriptBridgeName, QStringLiteral("who"));
                entry.setInfo(info);
                named = true;
            }
        }
        ASSERT_TRUE(named);
        std::unique_ptr<QWidget> button(FDControlCoder::makeControl(QStringLiteral("NSButton")));
        FormControlEntry go = FormControlEntry::make();
        go.setClassName(QStringLiteral("NSButton"));
        go.setFrame(QRectF(300, 10, 100, 24));
        go.setSpringsStruts(36);
        go.setControlData(FDControlCoder::archiveControl(button.get()));
        ControlInfo info = ControlInfo::makeForNewControl();
        info.setText(ControlInfo::ScriptBridgeName, QStringLiteral("go"));
        info.setText(ControlInfo::ControlActionType, ControlInfo::ActionTypeRun);
        info.setText(ControlInfo::ControlActionScript, QStringLiteral("Greet"));
        go.setInfo(info);
        controls.append(go);
        form.setControls(controls);
        doc->scripts().append(KTDict{
            {QStringLiteral("Name"), QStringLiteral("Greet")},
            {QStringLiteral("Code String"),
             QStringLiteral("var k = window.KeltoController;\n"
                            "var who = Form.ControlNamed('who').value();\n"
                            "var answer = k.knChoiceAlert_____('Hello', 'Hello ' + who, 'OK', 'Later', 'Never');\n"
                            "k.knFormSetGlobal__('answer', answer);\n")}});
        doc->setChanged(true);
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
    QTimer::singleShot(0, [&] { allowed = answer(QStringLiteral("Allow")); });
    button->click();
    settle();
    EXPECT_TRUE(allowed);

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
        FormDefinition form(formRecord(doc));
        ASSERT_FALSE(form.record().isNull());
        QList<FormControlEntry> controls = form.controls();
        bool named = false;
        for (FormControlEntry& entry : controls) {
            ControlInfo info = entry.info();
            if (!named && !info.valuePath().isEmpty()) {
                info.setText(ControlInfo::ScriptBridgeName, QStringLiteral("who"));
                info.setText(ControlInfo::ControlActionType, ControlInfo::ActionTypeCall);
                info.setText(ControlInfo::ControlActionScript, QStringLiteral("Opener"));
                entry.setInfo(info);
                named = true;
            }
        }
        ASSERT_TRUE(named);
        form.setControls(controls);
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
    QTimer::singleShot(0, [&] { allowed = answer(QStringLiteral("Allow")); });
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
