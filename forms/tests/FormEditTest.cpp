// Edits on a live form: the validated write checked in the database, refusals, the text
// field's one action per edit, control-to-control actions, and the script hooks in order,
// through a recording host and through the real script engine.

#include "forms/tests/FormTestSupport.h"

#include "shell/window/DVDocumentWindow.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormTextViewScrollView.h"
#include "platform/testing/KTTestWait.h"
#include "scripting/runner/KTFormScriptBridge.h"
#include "scripting/tests/ScriptTestSupport.h"
#include "shell/window/KTFormScriptHost.h"

#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("Name");

// The form in its document's window, with every script call recorded.
struct EditFixture : FormFixture {
    EditFixture()
    {
        doc->makeWindowControllers();
        KTFormScriptHost::setFunctionCheck(&KTJavascriptRunController::scriptRespondsToFunction);
        KTFormScriptHost::setRunner([this](KTDocumentServices*, KTFormScriptView* view, const KTFormScriptCall& call) {
            calls.append(call.scriptName + QLatin1Char('|') + call.function + QLatin1Char('|')
                         + call.controlName.value_or(QStringLiteral("null")));
            EXPECT_EQ(view->formWidget(), this->view.get());
        });
    }
    ~EditFixture()
    {
        view.reset();
        KTFormScriptHost::setRunner({});
        KTFormScriptHost::setFunctionCheck({});
    }

    void addScript(const QString& name, const QString& code)
    {
        doc->scripts().append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Code String"), code}});
    }

    void show(const QString& id = QStringLiteral("1"))
    {
        view = std::make_unique<FEView>(doc->window());
        view->setDatabase(db);
        view->setDictionary(form);
        view->setRecordNumber(id);
    }

    QWidget* control(int i) { return view->controls()[i]->NSControl(); }

    QStringList calls;
    std::unique_ptr<FEView> view;
};

const QString kAllHooks = QStringLiteral(
    "function form_opened(c) {}\n"
    "function controlWillAction(c) {}\n"
    "function controlDidAction(c) {}\n"
    "function form_nameField(c) {}\n");

}  // namespace

TEST(FormEdits, ValuesReachTheDatabaseThroughTheValidatedWrite)
{
    EditFixture f;
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), KTDict{{ControlInfo::ValuePath, kName}});
    f.add(QStringLiteral("NSButton:switch"), QRectF(20, 60, 150, 22),
          KTDict{{ControlInfo::ValuePath, QStringLiteral("Member")}});
    f.add(QStringLiteral("NSPopUpButton"), QRectF(20, 100, 150, 22),
          KTDict{{ControlInfo::ValuePath, QStringLiteral("Colour")}});
    f.add(QStringLiteral("RNFormTextViewScrollView"), QRectF(20, 140, 150, 60),
          KTDict{{ControlInfo::ValuePath, QStringLiteral("Age")}});
    f.show();

    auto* name = qobject_cast<FDTextField*>(f.control(0));
    auto* member = qobject_cast<FDSwitchButton*>(f.control(1));
    auto* colour = qobject_cast<FDPopUpButton*>(f.control(2));
    auto* age = qobject_cast<RNFormTextViewScrollView*>(f.control(3));
    ASSERT_TRUE(name && member && colour && age);
    EXPECT_TRUE(member->isChecked());

    name->setText(QStringLiteral("Anna"));
    f.view->controlAction(name);
    EXPECT_EQ(f.stored(kName, 1), QStringLiteral("Anna"));
    EXPECT_EQ(f.view->lastEditedField(), kName);

    member->setChecked(false);
    f.view->controlAction(member);
    EXPECT_EQ(f.stored(QStringLiteral("Member"), 1), QStringLiteral("0"));

    colour->setCurrentIndex(1);
    f.view->controlAction(colour);
    EXPECT_EQ(f.stored(QStringLiteral("Colour"), 1), QStringLiteral("Green"));

    age->setPlainText(QStringLiteral("35"));
    f.view->controlAction(age);
    EXPECT_EQ(f.stored(QStringLiteral("Age"), 1).toDouble(), 35.0);
    // Other records are untouched.
    EXPECT_EQ(f.stored(kName, 2), QStringLiteral("Bob"));
}

TEST(FormEdits, ARefusedWriteShowsItsSheetAndTheStoredValueComesBack)
{
    EditFixture f;
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), KTDict{{ControlInfo::ValuePath, kName}});
    f.add(QStringLiteral("NSTextField"), QRectF(20, 60, 150, 22), KTDict{{ControlInfo::ValuePath, QStringLiteral("Age")}});
    f.show();
    f.view->setRecordNumber(QStringLiteral("1"));
    auto* name = qobject_cast<FDTextField*>(f.control(0));
    name->setText(QString());
    f.view->controlAction(name);
    EXPECT_EQ(f.stored(kName, 1), QStringLiteral("Ann"));
    EXPECT_EQ(name->text(), QStringLiteral("Ann"));
    EXPECT_EQ(f.view->lastEditedField(), kName);
    QMessageBox* sheet = f.doc->window()->findChild<QMessageBox*>();
    ASSERT_TRUE(sheet);
    sheet->close();

    // Showing the same record keeps the field last edited; another clears it.
    f.view->setRecordNumber(QStringLiteral("1"));
    EXPECT_EQ(f.view->lastEditedField(), kName);
    f.view->setRecordNumber(QStringLiteral("2"));
    EXPECT_TRUE(f.view->lastEditedField().isEmpty());
}

TEST(FormEdits, ATextFieldWritesAndHooksOncePerEdit)
{
    EditFixture f;
    f.addScript(QStringLiteral("Hooks"), kAllHooks);
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22),
          KTDict{{ControlInfo::ValuePath, kName}, {ControlInfo::ScriptBridgeName, QStringLiteral("nameField")},
                 {ControlInfo::ControlActionScript, QStringLiteral("Hooks")}});
    f.add(QStringLiteral("NSTextField"), QRectF(20, 60, 150, 22), KTDict{{ControlInfo::ValuePath, QStringLiteral("Notes")}});
    f.show();
    f.doc->window()->show();
    QApplication::setActiveWindow(f.doc->window());
    f.calls.clear();

    auto* name = qobject_cast<FDTextField*>(f.control(0));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("!"));
    QTest::keyClick(name, Qt::Key_Return);
    f.control(1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.stored(kName, 1), QStringLiteral("Ann!"));
    EXPECT_EQ(f.calls.count(QStringLiteral("Hooks|controlWillAction|nameField")), 1) << f.calls.join(" ").toStdString();
    EXPECT_EQ(f.calls.count(QStringLiteral("Hooks|controlDidAction|nameField")), 1);
}

TEST(FormEdits, HooksInOrderAndFormOpenedOncePerScript)
{
    EditFixture f;
    f.addScript(QStringLiteral("Hooks"), kAllHooks);
    f.addScript(QStringLiteral("Whole"), QStringLiteral("function form_opened(c) {}\n"));
    f.add(QStringLiteral("NSButton"), QRectF(20, 20, 90, 30),
          KTDict{{ControlInfo::ScriptBridgeName, QStringLiteral("nameField")},
                 {ControlInfo::ControlActionScript, QStringLiteral("Hooks")}});
    f.add(QStringLiteral("NSButton"), QRectF(20, 60, 90, 30),
          KTDict{{ControlInfo::ScriptBridgeName, QStringLiteral("second")},
                 {ControlInfo::ControlActionScript, QStringLiteral("Hooks")}});
    f.add(QStringLiteral("NSButton"), QRectF(20, 100, 90, 30),
          KTDict{{ControlInfo::ControlActionType, ControlInfo::ActionTypeRun},
                 {ControlInfo::ControlActionScript, QStringLiteral("Whole")}});
    f.add(QStringLiteral("NSButton"), QRectF(20, 140, 90, 30),
          KTDict{{ControlInfo::ControlActionScript, QStringLiteral("None")}});
    f.show();
    // Placed in its window before it got its form: "form_opened" once per script, with the
    // first control naming it; a "Run" control's script gets none.
    EXPECT_EQ(f.calls, QStringList({QStringLiteral("Hooks|form_opened|nameField")}));
    EXPECT_EQ(f.view->alreadySent(), QStringList({"Hooks", "Whole", "None"}));
    f.view->setDictionary(f.form);
    f.doc->window()->show();
    QApplication::processEvents();
    EXPECT_EQ(f.calls.size(), 1);

    f.calls.clear();
    qobject_cast<QAbstractButton*>(f.control(0))->click();
    EXPECT_EQ(f.calls, QStringList({"Hooks|controlWillAction|nameField", "Hooks|controlDidAction|nameField",
                                    "Hooks|form_nameField|nameField"}));
    f.calls.clear();
    qobject_cast<QAbstractButton*>(f.control(2))->click();
    qobject_cast<QAbstractButton*>(f.control(2))->click();
    EXPECT_EQ(f.calls, QStringList({"Whole||null", "Whole||null"}));
    f.calls.clear();
    qobject_cast<QAbstractButton*>(f.control(1))->click();  // the script defines no form_second
    qobject_cast<QAbstractButton*>(f.control(3))->click();  // "None" names no script
    EXPECT_EQ(f.calls, QStringList({"Hooks|controlWillAction|second", "Hooks|controlDidAction|second"}));

    // Out of its window, nothing is called.
    f.calls.clear();
    f.view->setParent(nullptr);
    qobject_cast<QAbstractButton*>(f.control(0))->click();
    EXPECT_TRUE(f.calls.isEmpty());
}

TEST(FormEdits, HooksRunInTheScriptEngine)
{
    testConsole();
    EditFixture f;
    KTFormScriptBridge::install();
    // The user allows the document's scripts when asked.
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    f.addScript(QStringLiteral("Hooks"), QStringLiteral(
        "function mark(id, text) { window.KeltoController.knSetDataValue____('Person', 'Notes', id, text); }\n"
        "function controlWillAction(c) { mark('1', 'will ' + c.name); }\n"
        "function controlDidAction(c) { mark('2', 'did ' + c.name); }\n"
        "function form_nameField(c) { mark('3', 'own ' + c.name); }\n"));
    f.add(QStringLiteral("NSButton"), QRectF(20, 20, 90, 30),
          KTDict{{ControlInfo::ScriptBridgeName, QStringLiteral("nameField")},
                 {ControlInfo::ControlActionScript, QStringLiteral("Hooks")}});
    f.show();
    qobject_cast<QAbstractButton*>(f.control(0))->click();
    EXPECT_TRUE(KTTestWait::until([&] {
        return f.stored(QStringLiteral("Notes"), 1) == QLatin1String("will nameField")
               && f.stored(QStringLiteral("Notes"), 2) == QLatin1String("did nameField")
               && f.stored(QStringLiteral("Notes"), 3) == QLatin1String("own nameField");
    })) << f.stored(QStringLiteral("Notes"), 1).toStdString() << " / " << f.stored(QStringLiteral("Notes"), 2).toStdString()
        << " / " << f.stored(QStringLiteral("Notes"), 3).toStdString();
    KTJavascriptRunController::setConsentQuestion({});
}

TEST(FormEdits, ControlToControlActionsPassValues)
{
    EditFixture f;
    const FormControlEntry target = f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), {});
    f.add(QStringLiteral("NSSlider"), QRectF(20, 60, 150, 22),
          KTDict{{ControlInfo::Target, target.info().uuid()}, {ControlInfo::Action, QStringLiteral("takeIntValueFrom:")}});
    f.form.setContentTable(QString());
    f.show();
    FDFormControl::of(f.control(1))->setObjectValue(42);
    f.view->controlAction(f.control(1));
    EXPECT_EQ(qobject_cast<FDTextField*>(f.control(0))->text(), QStringLiteral("42"));
}
