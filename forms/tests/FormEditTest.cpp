// Edits on a live form: the validated write checked in the database, refusals, the text
// field's one action per edit, control-to-control actions, and the script hooks in order,
// through a recording host and through the real script engine.

#include "forms/tests/FormTestSupport.h"

#include "shell/window/DVDocumentWindow.h"
#include "core/data/RelationshipDefinition.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDSlider.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/FDTokenField.h"
#include "forms/controls/RNFormDatePicker.h"
#include "forms/controls/RNFormRadioButtonMatrix.h"
#include "forms/controls/RNFormSegmentedControl.h"
#include "forms/controls/RNFormTextViewScrollView.h"
#include "forms/data/FEFormOwner.h"
#include "platform/testing/KTTestWait.h"
#include "scripting/runner/KTFormScriptBridge.h"
#include "scripting/tests/ScriptTestSupport.h"
#include "shell/window/KTFormScriptHost.h"

#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts controls on a form over the Person table, shows it in an FEView inside a document window,
// acts on the controls and checks what the database stores, what the controls show afterwards and
// which script functions were called. The tests add entries to the fixture's form, then show()
// hands the database, the form and a record to a new view, and controlAction() or a click sends a
// control's value on its way. Script calls are posted, not made at once, so they are read through
// callsMade(). The script host's runner and function check are static and shared by the tests, so
// the fixture sets them and clears them again.
const QString kName = QStringLiteral("Name");

// The form in its document's window, with every script call recorded.
struct EditFixture : FormFixture {
    // The window controllers come first, because doc->window() is the parent of the view. The
    // function check is the script controller's own, so a hook is called only if the script
    // defines it, while the runner merely notes the call.
    EditFixture()
    {
        doc->makeWindowControllers();
        KTFormScriptHost::setFunctionCheck(&KTJavascriptRunController::scriptRespondsToFunction);
        KTFormScriptHost::setRunner([this](KTDocumentServices*, KTFormScriptView* view, const KTFormScriptCall& call) {
            // An entry reads script|function|control, as in "Hooks|form_opened|nameField". A call
            // without a control name ends in "null", and one that runs the whole script has
            // nothing between the bars: "Whole||null".
            calls.append(call.scriptName + QLatin1Char('|') + call.function + QLatin1Char('|')
                         + call.controlName.value_or(QStringLiteral("null")));
            // "this->" is needed, as the parameter named view hides the member.
            EXPECT_EQ(view->formWidget(), this->view.get());
        });
    }
    // The view goes while the runner is still in place, and the runner goes before the fixture
    // does: it captures "this" and would otherwise be left in the static host with a dangling
    // pointer.
    ~EditFixture()
    {
        view.reset();
        KTFormScriptHost::setRunner({});
        KTFormScriptHost::setFunctionCheck({});
    }

    // The script runs the view started: each starts from the event loop once the view's call
    // has returned.
    QStringList callsMade()
    {
        // Delivers what is queued without waiting for timers or new input. The list returned holds
        // the calls since the test last cleared it, not just those delivered now.
        QCoreApplication::sendPostedEvents();
        return calls;
    }

    // To be called before show(): the view looks for "form_opened" in the scripts once it gets its
    // form.
    void addScript(const QString& name, const QString& code)
    {
        doc->scripts().append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Code String"), code}});
    }

    // The view is stored in the fixture before it gets its form, so the runner's comparison with
    // it holds from the first call on. The record is set last, once the controls that will show it
    // exist. A second show() replaces the former view and its widgets.
    void show(const QString& id = QStringLiteral("1"))
    {
        view = std::make_unique<FEView>(doc->window());
        view->setDatabase(db);
        view->setDictionary(form);
        view->setRecordNumber(id);
    }

    // The index is the order in which the controls were added to the form. The widget belongs to
    // the view, so a pointer kept from here is good until the form is set again.
    QWidget* control(int i) { return view->controls()[i]->NSControl(); }

    QStringList calls;
    std::unique_ptr<FEView> view;
};

// The bodies are empty because the recording runner does not execute them; what counts is that the
// names are defined. "form_nameField" is the function of the control whose script bridge name is
// "nameField".
const QString kAllHooks = QStringLiteral(
    "function form_opened(c) {}\n"
    "function controlWillAction(c) {}\n"
    "function controlDidAction(c) {}\n"
    "function form_nameField(c) {}\n");

}  // namespace

// The controls are changed from code and controlAction() is then called in the person's place.
// That one call reads the widget, checks the value against its field and stores it.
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
    // Record 1 starts with a yes, so unchecking the box below is a real change.
    EXPECT_TRUE(member->isChecked());

    name->setText(QStringLiteral("Anna"));
    f.view->controlAction(name);
    EXPECT_EQ(f.stored(kName, 1), QStringLiteral("Anna"));
    EXPECT_EQ(f.view->lastEditedField(), kName);

    member->setChecked(false);
    f.view->controlAction(member);
    EXPECT_EQ(f.stored(QStringLiteral("Member"), 1), QStringLiteral("0"));

    // Item 1 is stored as its title, "Green", not as the index.
    colour->setCurrentIndex(1);
    f.view->controlAction(colour);
    EXPECT_EQ(f.stored(QStringLiteral("Colour"), 1), QStringLiteral("Green"));

    age->setPlainText(QStringLiteral("35"));
    f.view->controlAction(age);
    // Compared as a number: the field is stored as REAL, so 35 may read back as "35.0".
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
    // The Name field refuses an empty value, so the action below ends in a refusal.
    name->setText(QString());
    f.view->controlAction(name);
    EXPECT_EQ(f.stored(kName, 1), QStringLiteral("Ann"));
    EXPECT_EQ(name->text(), QStringLiteral("Ann"));
    // The field counts as last edited even though its write was refused.
    EXPECT_EQ(f.view->lastEditedField(), kName);
    // The sheet is found as a child of the window after controlAction() has returned, so it must
    // not block: a modal exec() would hang the test at the call above.
    QMessageBox* sheet = f.doc->window()->findChild<QMessageBox*>();
    ASSERT_TRUE(sheet);
    sheet->close();

    // Showing the same record keeps the field last edited; another clears it.
    f.view->setRecordNumber(QStringLiteral("1"));
    EXPECT_EQ(f.view->lastEditedField(), kName);
    // The field last edited belongs to the record, hence the two halves: record 1 again keeps it,
    // record 2 drops it.
    f.view->setRecordNumber(QStringLiteral("2"));
    EXPECT_TRUE(f.view->lastEditedField().isEmpty());
}

// Return ends an edit and so does leaving the field, and this test does both after one change. The
// value must be written and its hooks called a single time.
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
    // Keyboard focus needs a shown and active window; without it the second setFocus() would not
    // make the first field lose the focus.
    QApplication::setActiveWindow(f.doc->window());
    f.calls.clear();

    auto* name = qobject_cast<FDTextField*>(f.control(0));
    name->setFocus();
    // Focus given from code selects nothing and the cursor stands at the end, so "Ann" becomes
    // "Ann!" rather than "!".
    QTest::keyClicks(name, QStringLiteral("!"));
    QTest::keyClick(name, Qt::Key_Return);
    // The second end of the same edit, with the text unchanged since Return.
    f.control(1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.stored(kName, 1), QStringLiteral("Ann!"));
    const QStringList calls = f.callsMade();
    // Counted by entry instead of comparing the whole list, so a "form_opened" still queued when
    // the list was cleared does not disturb the result.
    EXPECT_EQ(calls.count(QStringLiteral("Hooks|controlWillAction|nameField")), 1) << calls.join(" ").toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("Hooks|controlDidAction|nameField")), 1);
}

// Four buttons for four situations: 0 and 1 share the script "Hooks", 2 runs "Whole" as its
// action, and 3 names a script the document does not have.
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
    EXPECT_TRUE(f.calls.isEmpty()) << "a run starts once the view's call has returned";
    EXPECT_EQ(f.callsMade(), QStringList({QStringLiteral("Hooks|form_opened|nameField")}));
    // The list of scripts already dealt with is longer than the list of calls: "Whole" and "None"
    // are in it although nothing was called in them.
    EXPECT_EQ(f.view->alreadySent(), QStringList({"Hooks", "Whole", "None"}));
    // The same form set again, and then its window shown, must not open it a second time. The
    // calls were not cleared, so the size of 1 is still the first "form_opened".
    f.view->setDictionary(f.form);
    f.doc->window()->show();
    QApplication::processEvents();
    EXPECT_EQ(f.callsMade().size(), 1);

    f.calls.clear();
    qobject_cast<QAbstractButton*>(f.control(0))->click();
    // The order around a click: the hook before the action, the hook after it, then the control's
    // own function.
    EXPECT_EQ(f.callsMade(), QStringList({"Hooks|controlWillAction|nameField", "Hooks|controlDidAction|nameField",
                                          "Hooks|form_nameField|nameField"}));
    f.calls.clear();
    qobject_cast<QAbstractButton*>(f.control(2))->click();
    qobject_cast<QAbstractButton*>(f.control(2))->click();
    // A "Run" button runs its script once per click with no function and no control name, and the
    // hooks are not called around it.
    EXPECT_EQ(f.callsMade(), QStringList({"Whole||null", "Whole||null"}));
    f.calls.clear();
    qobject_cast<QAbstractButton*>(f.control(1))->click();  // the script defines no form_second
    qobject_cast<QAbstractButton*>(f.control(3))->click();  // "None" names no script
    EXPECT_EQ(f.callsMade(), QStringList({"Hooks|controlWillAction|second", "Hooks|controlDidAction|second"}));

    // Out of its window, nothing is called; a call that waited for the event loop when the view
    // left its window runs nothing either.
    f.calls.clear();
    // This click queues its calls while the view is still in the window; the parent is taken away
    // before they are delivered, so they must come to nothing. The click after it happens outside
    // the window and must not queue anything that runs.
    qobject_cast<QAbstractButton*>(f.control(1))->click();
    f.view->setParent(nullptr);
    qobject_cast<QAbstractButton*>(f.control(0))->click();
    EXPECT_TRUE(f.callsMade().isEmpty());
}

// The same hooks as above, but executed: the script writes into the database, and the stored notes
// are the evidence.
TEST(FormEdits, HooksRunInTheScriptEngine)
{
    testConsole();
    EditFixture f;
    // Comes after the fixture, whose constructor puts the recording runner in place; the other way
    // round, the calls would be recorded and not executed.
    KTFormScriptBridge::install();
    // The user allows the document's scripts when asked.
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    // Each hook writes to a record of its own (will to 1, did to 2, the control's function to 3),
    // so none overwrites the trace of another and a missing one shows by its record.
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
    // The engine answers later, so the test waits for all three notes together; if the wait runs
    // out, the message prints what each record holds.
    EXPECT_TRUE(KTTestWait::until([&] {
        return f.stored(QStringLiteral("Notes"), 1) == QLatin1String("will nameField")
               && f.stored(QStringLiteral("Notes"), 2) == QLatin1String("did nameField")
               && f.stored(QStringLiteral("Notes"), 3) == QLatin1String("own nameField");
    })) << f.stored(QStringLiteral("Notes"), 1).toStdString() << " / " << f.stored(QStringLiteral("Notes"), 2).toStdString()
        << " / " << f.stored(QStringLiteral("Notes"), 3).toStdString();
    // The consent question is static: left set, it would answer yes in later tests too.
    KTJavascriptRunController::setConsentQuestion({});
}

// The target is named by its uuid, so the text field is added first and its entry kept for the
// slider's info.
TEST(FormEdits, ControlToControlActionsPassValues)
{
    EditFixture f;
    const FormControlEntry target = f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), {});
    f.add(QStringLiteral("NSSlider"), QRectF(20, 60, 150, 22),
          KTDict{{ControlInfo::Target, target.info().uuid()}, {ControlInfo::Action, QStringLiteral("takeIntValueFrom:")}});
    f.form.setContentTable(QString());
    f.show();
    // Setting the value sends no action by itself; the call below does. Neither control has a
    // value path, so the text can only have come from the slider.
    FDFormControl::of(f.control(1))->setObjectValue(42);
    f.view->controlAction(f.control(1));
    EXPECT_EQ(qobject_cast<FDTextField*>(f.control(0))->text(), QStringLiteral("42"));
}

namespace {

// The form's owner as a container is: opening a nested form refreshes every view of the
// container, this one among them, while the action of the control clicked is still running.
class RebuildingOwner : public QObject, public FEFormOwner {
public:
    // Keeps a plain pointer to the view and rebuilds it on demand. Neither owns the other, so a
    // test has to detach the owner from the view before the owner is destroyed.
    RebuildingOwner(FEView* view, const FormDefinition& form) : view_(view), form_(form) {}
    QString formName() const override { return form_.name(); }
    QString contentTable() const override { return form_.contentTable(); }
    bool hasContentTable() const override { return true; }
    // Setting the record number the view already has makes it read the record again.
    void reloadData() override { view_->setRecordNumber(view_->recordNumber()); }
    void refresh() override
    {
        // Read before the form is set, so the view returns to the record it was showing whatever
        // setDictionary() does to it.
        const QString id = view_->recordNumber();
        view_->setDictionary(form_);
        view_->setRecordNumber(id);
    }
    // Notes the request as relationship@row, as in "Friends@1", and rebuilds the view before
    // returning. The clicked control is thus replaced while its own action is still on the stack,
    // which is the situation under test.
    void beginRelEdit(const QString& parentRowId, const QString&, const QString&, const KTDict&, const QString& relname,
                      bool) override
    {
        opened << relname + QLatin1Char('@') + parentRowId;
        refresh();
    }
    // The interface asks for these three; the test has no use for them.
    void startDataPanelEditing(const QString&, const QString&, const QString&, KTDatabase*, QObject*) override {}
    void completeDataPanel() override {}
    void deselectRecordBar() override {}

    QStringList opened;

private:
    FEView* view_;
    FormDefinition form_;
};

}  // namespace

// A control's action that rebuilds the form under it (the relationship button opening a nested
// form, or a button that clicks it) ends with the control it began with: its hooks still run,
// and the controls it replaced go only once the event loop has them back. Buttons that click
// each other act once each.
TEST(FormEdits, AnActionOutlivesTheFormRebuiltUnderIt)
{
    EditFixture f;
    f.addScript(QStringLiteral("Hooks"), QStringLiteral("function controlWillAction(c) {}\n"
                                                        "function controlDidAction(c) {}\n"
                                                        "function form_friends(c) {}\n"));
    KTList lines = KTList::make();
    // A relationship from Person to itself. The Edit button's value path below is its name,
    // "Friends", and that is what makes it a relationship's button.
    lines.append(RelationshipDefinition::makeLine("Person", "Friends", "Person", "Friends", 2));
    f.doc->setRelationships(KTDict{{QStringLiteral("Lines"), lines}});
    const auto hooks = [](const QString& name) {
        return KTDict{{ControlInfo::ScriptBridgeName, name}, {ControlInfo::ControlActionScript, QStringLiteral("Hooks")}};
    };
    KTDict edit = hooks(QStringLiteral("friends"));
    edit.set(ControlInfo::ValuePath, QStringLiteral("Friends"));
    const FormControlEntry editButton = f.add(QStringLiteral("NSButton"), QRectF(20, 20, 90, 30), edit);
    // Has no script of its own, so the calls its click leads to are those of the Edit button it
    // clicks.
    f.add(QStringLiteral("NSButton"), QRectF(20, 60, 90, 30),
          KTDict{{ControlInfo::Target, editButton.info().uuid()}, {ControlInfo::Action, QStringLiteral("performClick:")}});
    const FormControlEntry a = f.add(QStringLiteral("NSButton"), QRectF(20, 100, 90, 30), hooks(QStringLiteral("a")));
    const FormControlEntry b = f.add(QStringLiteral("NSButton"), QRectF(20, 140, 90, 30), hooks(QStringLiteral("b")));
    QList<FormControlEntry> entries = f.form.controls();
    // Two buttons that name each other cannot be finished in one go, since each needs the other's
    // uuid. Both are added first; then entry 2, a, gets b as its target and entry 3, b, gets a.
    // The info is changed in a copy and put back, and so is the list.
    for (auto [from, to] : {std::pair{2, b}, std::pair{3, a}}) {
        ControlInfo info = entries[from].info();
        info.setText(ControlInfo::Target, to.info().uuid());
        info.setText(ControlInfo::Action, QStringLiteral("performClick:"));
        entries[from].setInfo(info);
    }
    f.form.setControls(entries);
    f.show();
    // Made after the targets are in the form and the view exists, as it takes both. It hands this
    // same form back to the view at each refresh.
    RebuildingOwner owner(f.view.get(), f.form);
    f.view->setFormController(&owner);
    f.doc->window()->show();
    // Delivers what showing the form has queued, so nothing of it is left to fall into the first
    // case.
    f.callsMade();

    // In the last case a's action clicks b, and b's action clicks a, which is still acting and
    // does nothing. The hooks therefore nest: will a, will b, did b, did a. Without that stop the
    // clicks would never end.
    const struct {
        const char* what;
        int clicked;
        QStringList opened;
        QStringList calls;
    } cases[] = {
        {"the relationship's Edit button", 0, {"Friends@1"},
         {"Hooks|controlWillAction|friends", "Hooks|controlDidAction|friends", "Hooks|form_friends|friends"}},
        {"a button that clicks the Edit button", 1, {"Friends@1"},
         {"Hooks|controlWillAction|friends", "Hooks|controlDidAction|friends", "Hooks|form_friends|friends"}},
        {"two buttons that click each other", 2, {},
         {"Hooks|controlWillAction|a", "Hooks|controlWillAction|b", "Hooks|controlDidAction|b",
          "Hooks|controlDidAction|a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner.opened.clear();
        f.calls.clear();
        // These pointers turn null when their control is deleted. They are taken before the click,
        // while the controls are still those of the old form.
        const QList<QPointer<FEControl>> before(f.view->controls().begin(), f.view->controls().end());
        // Fetched anew in each case, since the case before may have replaced the widgets.
        QWidget* button = f.control(c.clicked);
        // A press and a release through the event system, not a call to click(): the button is
        // still handling its own release when the form is rebuilt, so deleting it there would pull
        // it from under Qt's code.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        EXPECT_EQ(owner.opened, c.opened);
        EXPECT_EQ(f.callsMade(), c.calls);
        // Outside a running event loop, an ordinary delivery of posted events holds deferred
        // deletions back, so they are asked for by type. Up to this line the old controls must
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!c.opened.isEmpty()) {
            // The controls of the form as it was are gone, the new ones show the record.
            for (const QPointer<FEControl>& old : before)
                EXPECT_TRUE(old.isNull());
            ASSERT_EQ(f.view->controls().size(), 4);
            // Children created in a window that is already shown stay hidden until they are shown
            // themselves, so a rebuilt form could exist and yet be invisible.
            EXPECT_TRUE(f.view->controls().first()->isVisible());
        }
    }
    EXPECT_EQ(f.stored(QStringLiteral("Friends"), 1), QString()) << "a relationship's button writes nothing";
    // The owner is declared after the fixture and so is destroyed before it and its view, which
    // must not keep the pointer.
    f.view->setFormController(nullptr);
}

// Every kind of control the designer places, bound to a Number, a Yes/No or a Date field, shows
// the stored value and writes the value it shows: a choice (pop-up, radio row, segments of
// numbers) its title read as the field reads typed text, never its position; segments of other
// labels their position, as stored forms use them (a number or a yes/no selects the segment of
// that index); a value of another kind than the field takes is refused with what the field
// takes; a push button writes its state, 0, into a field that takes numbers and nothing into
// any other.
TEST(FormEdits, ControlsOverNumberAndDateFieldsShowAndWriteTheirValue)
{
    EditFixture f;
    // A Date field beside the Number field "Age".
    for (KTDict design : f.doc->tables().dicts())
        if (design.string(QStringLiteral("Name")) == QLatin1String("Person"))
            design.list(QStringLiteral("Fields")).append(
                KTDatabaseFixture::field(QStringLiteral("Due"), QStringLiteral("Date")));
    f.db->executeQuery(QStringLiteral("ALTER TABLE Person ADD COLUMN Due REAL DEFAULT ''"));
    // The text the database keeps for the start of that day, so expected and stored dates are
    // compared in one form.
    const auto day = [](int y, int m, int d) { return KTDatabase::stringFromDate(QDate(y, m, d).startOfDay()); };

    using Set = std::function<void(QWidget*)>;
    // Becomes a control's preparation when its entry is added. A pop-up takes its titles through
    // its own method, the other kinds as options.
    const auto titles = [](const QStringList& list) -> Set {
        return [list](QWidget* w) {
            if (auto* pop = qobject_cast<FDPopUpButton*>(w))
                pop->setItemTitles(list);
            else
                FDFormControl::of(w)->setOptions(list);
        };
    };
    // Picks by title in the way each kind offers: an index, a row or a segment. This changes the
    // widget; the write comes from the action called in the loop.
    const auto choose = [](const QString& title) -> Set {
        return [title](QWidget* w) {
            const int at = int(FDFormControl::of(w)->choiceTitles().indexOf(title));
            if (auto* pop = qobject_cast<FDPopUpButton*>(w))
                pop->setCurrentIndex(at);
            else if (auto* radio = qobject_cast<RNFormRadioButtonMatrix*>(w))
                radio->selectRow(at);
            else if (auto* segments = qobject_cast<RNFormSegmentedControl*>(w))
                segments->selectSegment(int(segments->labels().indexOf(title)));
        };
    };
    // "20.0" is written so on purpose: a stored 20 has to find this title by its value, since as
    // text the two differ. Choosing it stores 20.
    const QStringList numbers{"10", "20.0", "30"};
    // These are not numbers, so over a number field the position counts: a stored 1 selects
    // "Medium" and "High" writes 2. A stored 7 lies past the last index, 2, and selects nothing.
    const QStringList levels{"Low", "Medium", "High"};
    // Titles read as dates: "2026-12-01" has to match the stored value of that day, and choosing
    // "2027-01-01" stores the date and not the text.
    const QStringList days{"2026-12-01", "2027-01-01"};
    // A row without a change is a push button, which is clicked instead. In a refused row, "after"
    // repeats "before", because the database must keep its value.
    const struct {
        const char* what;
        const char* className;
        QString field;
        QString before;  // stored
        Set setUp;
        QString shown;  // what the control shows of it (a date as its stored text)
        Set change;     // what the person does
        QString after;  // stored then
        bool refused;
    } cases[] = {
        {"pop-up over a number", "NSPopUpButton", "Age", "20", titles(numbers), "20.0", choose("30"), "30", false},
        {"pop-up of another class", "RNFormPopUpButton", "Age", "30", titles(numbers), "30", choose("10"), "10", false},
        {"radio row over a number", "RNFormRadioButtonMatrix", "Age", "20", titles(numbers), "20.0", choose("10"), "10",
         false},
        {"segments over a number", "RNFormSegmentedControl", "Age", "10", titles(numbers), "10", choose("20.0"), "20",
         false},
        {"segments over no number", "RNFormSegmentedControl", "Age", "", titles(numbers), "", choose("30"), "30", false},
        {"segments over a number none shows", "RNFormSegmentedControl", "Age", "25", titles(numbers), "", choose("10"), "10",
         false},
        {"segments of words over a number", "RNFormSegmentedControl", "Age", "1", titles(levels), "1", choose("High"), "2",
         false},
        {"segments of words over no number", "RNFormSegmentedControl", "Age", "", titles(levels), "", choose("Medium"), "1",
         false},
        {"segments of words over a number past them", "RNFormSegmentedControl", "Age", "7", titles(levels), "",
         choose("Low"), "0", false},
        {"No and Yes over a yes", "RNFormSegmentedControl", "Member", "1", titles({"No", "Yes"}), "1", choose("No"), "0",
         false},
        {"No and Yes over a no", "RNFormSegmentedControl", "Member", "0", titles({"No", "Yes"}), "0", choose("Yes"), "1",
         false},
        {"pop-up over a date", "NSPopUpButton", "Due", day(2026, 12, 1), titles(days), "2026-12-01",
         choose("2027-01-01"), day(2027, 1, 1), false},
        {"radio row over a date", "RNFormRadioButtonMatrix", "Due", day(2027, 1, 1), titles(days), "2027-01-01",
         choose("2026-12-01"), day(2026, 12, 1), false},
        {"segments over a date", "RNFormSegmentedControl", "Due", day(2026, 12, 1), titles(days), "2026-12-01",
         choose("2027-01-01"), day(2027, 1, 1), false},
        {"slider over a number", "NSSlider", "Age", "20", {}, "20", [](QWidget* w) { qobject_cast<QSlider*>(w)->setValue(35); },
         "35", false},
        {"check box over a number", "NSButton:switch", "Age", "0", {}, "0",
         [](QWidget* w) { qobject_cast<QAbstractButton*>(w)->setChecked(true); }, "1", false},
        {"text field over a number", "NSTextField", "Age", "20", {}, "20",
         [](QWidget* w) { qobject_cast<QLineEdit*>(w)->setText(QStringLiteral("42")); }, "42", false},
        {"date picker over a date", "RNFormDatePicker", "Due", day(2026, 12, 1), {}, day(2026, 12, 1),
         [](QWidget* w) { qobject_cast<QDateTimeEdit*>(w)->setDateTime(QDate(2028, 2, 29).startOfDay()); },
         day(2028, 2, 29), false},
        {"slider over a date", "NSSlider", "Due", day(2026, 12, 1), {}, "0",
         [](QWidget* w) { qobject_cast<QSlider*>(w)->setValue(5); }, day(2026, 12, 1), true},
        {"check box over a date", "NSButton:switch", "Due", day(2026, 12, 1), {}, "0",
         [](QWidget* w) { qobject_cast<QAbstractButton*>(w)->setChecked(true); }, day(2026, 12, 1), true},
        {"date picker over a number", "RNFormDatePicker", "Age", "20", {}, "",
         [](QWidget* w) { qobject_cast<QDateTimeEdit*>(w)->setDateTime(QDate(2028, 2, 29).startOfDay()); }, "20", true},
        {"token field over a number", "NSTokenField", "Age", "20", {}, "20",
         [](QWidget* w) { qobject_cast<QLineEdit*>(w)->setText(QStringLiteral("7, 8")); }, "20", true},
        {"push button over a number", "NSButton", "Age", "20", {}, "0", {}, "0", false},
        {"push button over a yes", "NSButton", "Member", "1", {}, "0", {}, "0", false},
        {"push button over a text", "NSButton", "Notes", "kept", {}, "0", {}, "kept", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A column name cannot be bound as a parameter, so it is put into the text of the
        // statement, while the value is bound.
        f.db->executeQuery(QStringLiteral("UPDATE Person SET \"%1\" = ? WHERE id = 1").arg(c.field), {c.before});
        // The form starts each case empty, so the control added next is number 0.
        f.form.setControls({});
        f.add(QString::fromLatin1(c.className), QRectF(20, 20, 200, 60), KTDict{{ControlInfo::ValuePath, c.field}}, 36,
              c.setUp);
        f.show();
        QWidget* control = f.control(0);
        // Asks the control for the value it would write, which is how the cases see what it shows.
        // No value at all becomes an empty text, as with segments of which none is selected, and a
        // date is turned into its stored text.
        const auto shown = [control] {
            const QVariant v = FDFormControl::of(control)->valueForWrite(true).value_or(QVariant());
            return v.typeId() == QMetaType::QDateTime ? KTDatabase::stringFromDate(v.toDateTime()) : v.toString();
        };
        EXPECT_EQ(shown(), c.shown);
        if (c.change)
            c.change(control);
        // Only the push buttons take the first branch. A check box is a button as well, but its
        // row has a change, and a click would toggle it back.
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && !c.change)
            button->click();
        else
            f.view->controlAction(control);
        // Numbers and dates are stored as REAL: "20" reads back as "20.0".
        const auto number = [](const QString& text) {
            // Numbers are brought to three decimals, so "20" and "20.0" both become "20.000"; a
            // text such as "kept" is compared as it stands.
            bool ok = false;
            const double n = text.toDouble(&ok);
            return ok ? QString::number(n, 'f', 3) : text;
        };
        EXPECT_EQ(number(f.stored(c.field, 1)), number(c.after));
        // (A date picker reports a change made to it by itself too: one refusal each time.)
        const QList<QMessageBox*> sheets = f.doc->window()->findChildren<QMessageBox*>();
        // Checked both ways: a refused row must raise a sheet, and an accepted one must not.
        EXPECT_EQ(!sheets.isEmpty(), c.refused);
        if (!sheets.isEmpty()) {
            EXPECT_TRUE(sheets.first()->text().contains(QStringLiteral("takes a"))) << sheets.first()->text().toStdString();
            EXPECT_EQ(shown(), c.shown) << "the stored value comes back";
            // The window outlives the case, so sheets left in it would count as refusals in the
            // next one.
            qDeleteAll(sheets);
        }
    }
}
