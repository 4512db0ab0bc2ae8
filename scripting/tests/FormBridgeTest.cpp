// The form operations of the bridge on a live form view, through a real engine: which control a
// name finds, frames, visibility and attributes, form globals, the record shown, and a form's
// own call of a script function with Form.ControlNamed.

#include "ScriptTestSupport.h"

#include "forms/controls/FDFormControl.h"
#include "forms/tests/FormTestSupport.h"
#include "platform/KTSettings.h"
#include "scripting/runner/KTFormScriptBridge.h"
#include "shell/window/KTFormScriptHost.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

// Lines as one readable text for comparisons.
std::string lines(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// Builds the settings of one control from pairs of key and text. An empty list gives an empty
// dictionary, which SetUp uses for a control without a script name.
KTDict info(std::initializer_list<std::pair<QString, QString>> pairs)
{
    KTDict d = KTDict::make();
    for (const auto& p : pairs)
        d.set(p.first, p.second);
    return d;
}

// Every test gets its own form, live view and document. The tests address controls by position, in
// the order SetUp adds them: 0 and 1 are the two named "name", 2 is "level", 3 has no script name.
class FormBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        testConsole();
        // The setting is process-wide, so it outlasts this fixture; TearDown puts it back to true.
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        // Two text fields share the name "name"; a slider and a check box have their own.
        f.add(QStringLiteral("NSTextField"), QRectF(100, 200, 80, 22),
              info({{ControlInfo::ValuePath, "Name"}, {ControlInfo::ScriptBridgeName, "name"}, {ControlInfo::LabelText, "First:"}}));
        // Without a value path this field is not tied to the record, so only the first "name"
        // starts out with the record's Name.
        f.add(QStringLiteral("NSTextField"), QRectF(100, 260, 120, 22),
              info({{ControlInfo::ScriptBridgeName, "name"}, {ControlInfo::LabelText, "Second:"}}));
        f.add(QStringLiteral("NSSlider"), QRectF(100, 320, 150, 22), info({{ControlInfo::ScriptBridgeName, "level"}}));
        // A control without a script name: the view counts four controls, while the script's list
        // of names holds three.
        f.add(QStringLiteral("NSTextField"), QRectF(100, 360, 80, 22), info({}));
        f.doc->forms().append(f.form.record());
        view = f.makeView();
        view->resize(600, 500);
        view->setRecordNumber(QStringLiteral("1"));
        // A failed assertion here keeps the test body from running, which matters because the
        // tests index the controls without checking the count.
        ASSERT_EQ(view->controls().size(), 4);
        doc = KTScriptDocuments::of(KTDocumentServices::of(f.doc.get()));
        ASSERT_TRUE(doc);
        // Building the form may count as an edit. With the flag cleared, a later
        // isDocumentEdited() tells only of what the script did.
        f.doc->setChanged(false);
    }
    void TearDown() override { KTSettings::standard().setValue(QStringLiteral("Animations"), true); }

    FEControl* control(int i) { return view->controls().at(i); }
    // The widget inside the wrapper that control(i) returns. The two are hidden separately, so a
    // test has to pick the one it means.
    QWidget* inner(int i) { return control(i)->NSControl(); }

    // Runs the script bound to the form (or to no form); show(v) logs a value as JSON.
    QStringList run(const QString& body, bool bound = true)
    {
        RecordingLog log;
        const QString script = QStringLiteral("var k = window.KeltoController;\n"
                                              "function show(v) { k.knLog_(v === undefined ? 'undefined' : JSON.stringify(v)); }\n")
            + body;
        std::unique_ptr<Runner> r(Runner::initWithScript(script, QString(), doc));
        // The view for a run is made from the runner, so it can be set only once the runner
        // exists. With bound false no view is set, and the bridge has to answer without a form.
        if (bound)
            r->setFormView(KTFormScriptBridge::viewForRun(view.get(), r.get()));
        r->setLogView(&log);
        RecordingDelegate delegate;
        r->setDelegate(&delegate);
        // This is an EXPECT because an ASSERT returns without a value, which does not compile in a
        // function that returns a list.
        EXPECT_EQ(runAndWait(r.get()), std::optional<bool>(true));
        // A script error would otherwise show only as missing lines in the log, so each one
        // becomes a failure with its message and line.
        for (const QVariantMap& e : delegate.errors)
            ADD_FAILURE() << e.value("message").toString().toStdString() << " line " << e.value("lineNumber").toInt();
        return log.lines;
    }

    // Members are destroyed in reverse order: doc and view go before f, which holds the form and
    // document they were made from. Keep f first.
    FormFixture f;
    std::unique_ptr<FEView> view;
    KTScriptDocumentRef doc;
};
}  // namespace

// Which control a shared name reaches depends on the operation: value, frame and visibility take
// the first, attributes take the last, and setting a value reaches all of them. The two fields
// differ in label, width and value so that each answer tells which one gave it.
TEST_F(FormBridge, DuplicateNamesFindTheFirstTheLastOrEveryControl)
{
    const QStringList shown = run(QStringLiteral(
        "show(k.knFormControlNames());\n"
        "show(k.knFormControlValue_('name'));\n"                  // the first: the record's Name
        "show(k.knFormGetControlAttribute__('name', 'Label'));\n" // the last
        "k.knFormSetControlAttribute___('name', 'tooltip', 'Tip');\n"
        "show(k.knFormControlFrame__('name', {}).width);\n"       // the first
        "k.knFormSetControlVisibility__('name', false);\n"        // the first
        "k.knFormSetControlValue__('name', 2.5);\n"               // every one
        "show(k.knFormControlValue_('name'));\n"
        "k.knFormSetControlValue__('name', '');\n"                // nothing
        "show(k.knFormControlValue_('name'));\n"
        "show([k.knFormControlValue_('nobody'), k.knFormControlValue_('')]);\n"));
    // The width 80 belongs to the first field, as the second was made 120 wide. The number 2.5
    // turns into text with six decimals, and setting an empty text leaves that text in place. An
    // unknown name and an empty one both answer null.
    EXPECT_EQ(lines(shown), lines(QStringList{R"(["name","name","level"])", R"("Ann")", R"("Second:")", "80", R"("2.500000")",
                                  R"("2.500000")", "[null,null]"}));
    EXPECT_EQ(inner(0)->toolTip(), QString());
    EXPECT_EQ(inner(1)->toolTip(), QStringLiteral("Tip"));
    EXPECT_TRUE(control(0)->isHidden());
    EXPECT_FALSE(control(1)->isHidden());
    // Reading by name asks the first control only, so the second is checked directly to prove that
    // the value reached both.
    EXPECT_EQ(FDFormControl::of(inner(1))->stringValue(), QStringLiteral("2.500000"));
    EXPECT_EQ(f.stored(QStringLiteral("Name"), 1), QStringLiteral("Ann"));  // shown, never written
}

TEST_F(FormBridge, FramesCrossWithTheExposedOffsetOnly)
{
    // The form's coordinates are Qt's (top-left origin, y down): the exposed frame is the
    // wrapper's origin 4 right and 1 up, with the inner control's size.
    FEControl* first = control(0);
    // Puts the origin at a known place and keeps the width, so the expected numbers follow: 100 +
    // 4 = 104 and 200 - 1 = 199.
    first->setFrame(QRectF(100, 200, first->frame().width(), 22));
    // The call fills the object it is given and returns that same object: x changes from 9 to 104
    // while "keep" survives. An unknown name fills in zeros, but an empty name returns null and
    // leaves the object alone, so x stays 5. The zero frame and the object without frame members
    // come before the last move of "level"; they only have to pass without an error and not hinder
    // that move.
    const QStringList shown = run(QStringLiteral(
        "var r = {x: 9, keep: 'me'};\n"
        "var same = k.knFormControlFrame__('name', r);\n"
        "show([same === r, r.x, r.y, r.width, r.height, r.keep]);\n"
        "show(k.knFormControlFrame__('nobody', {}));\n"
        "var untouched = {x: 5};\n"
        "show([k.knFormControlFrame__('', untouched), untouched.x]);\n"
        "show(Form.ControlNamed('level').frame().width);\n"
        "k.knFormSetControlFrame__('level', {x: 0, y: 0, width: 0, height: 0});\n"
        "k.knFormSetControlFrame__('level', {other: 3});\n"
        "k.knFormSetControlFrame__('name', {x: 10, y: 20, width: 300, height: 30});\n"
        "k.knFormSetControlFrameAnimate__('level', {x: 50, y: 60, width: 90, height: 25});\n"));
    EXPECT_EQ(lines(shown), lines(QStringList{R"([true,104,199,80,22,"me"])", R"({"x":0,"y":0,"width":0,"height":0})", "[null,5]", "150"}));
    // The plain setter is compared with the wrapper's own frame, where 10 and 20 arrive without
    // the offset that reading adds.
    EXPECT_EQ(first->frame(), QRectF(10, 20, 300, 30));
    // Polled, so the test does not rely on the animated move being complete when the script ends.
    ASSERT_TRUE(waitUntil([&] { return control(2)->userExposedFrame() == QRectF(50, 60, 90, 25); }))
        << control(2)->userExposedFrame().x() << "," << control(2)->userExposedFrame().y();
}

TEST_F(FormBridge, VisibilityAndAttributesOfTheInnerControl)
{
    // Hides the inner widget only. The first answer is still true, so knFormIsControlVisible_ goes
    // by the wrapper, while the "Visible" attribute goes by the inner widget and stays false until
    // the script sets it to 1.
    inner(2)->setHidden(true);
    const QStringList shown = run(QStringLiteral(
        "show(k.knFormIsControlVisible_('level'));\n"
        "k.knFormSetControlVisibility__('level', 0);\n"
        "show(k.knFormIsControlVisible_('level'));\n"
        "k.knFormSetControlVisibilityAnimate__('level', 'yes');\n"   // text: its number is 0
        "show(k.knFormIsControlVisible_('level'));\n"
        "k.knFormSetControlVisibilityAnimate__('level', true);\n"
        "show([k.knFormIsControlVisible_('level'), k.knFormIsControlVisible_('nobody'), k.knFormIsControlVisible_('')]);\n"
        "show([k.knFormGetControlAttribute__('level', 'VISIBLE'), k.knFormGetControlAttribute__('level', 'enabled')]);\n"
        "k.knFormSetControlAttribute___('level', 'Enabled', 0);\n"
        "k.knFormSetControlAttribute___('level', 'Value', 42);\n"
        "show([k.knFormGetControlAttribute__('level', 'Enabled'), k.knFormGetControlAttribute__('level', 'value'),\n"
        "      k.knFormGetControlAttribute__('level', 'Tool Tip'), k.knFormGetControlAttribute__('level', 'Nope'),\n"
        "      k.knFormGetControlAttribute__('level', 'Label')]);\n"
        "k.knFormSetControlAttribute___('name', 'Placeholder', 'Type here');\n"
        "k.knFormSetControlAttribute___('name', 'Editable', 'true');\n"          // no number: unchanged
        "k.knFormSetControlAttribute___('name', 'Label', 'Renamed:');\n"
        "show([k.knFormGetControlAttribute__('name', 'placeholder'), k.knFormGetControlAttribute__('name', 'Editable'),\n"
        "      k.knFormGetControlAttribute__('name', 'Label')]);\n"
        "k.knFormSetControlAttribute___('level', 'Visible', 1);\n"
        "show(k.knFormGetControlAttribute__('level', 'Visible'));\n"));
    // Attribute names match in any case, as "VISIBLE" and "enabled" show. A tooltip that was never
    // set is an empty text, while an unknown attribute is null. The slider was given no label
    // text, yet answers "Label:".
    EXPECT_EQ(lines(shown), lines(QStringList{"true", "false", "false", "[true,null,null]", "[false,true]",
                                  R"([false,42,"",null,"Label:"])", R"(["Type here",true,"Renamed:"])", "true"}));
    EXPECT_FALSE(inner(2)->isEnabled());
    // Setting the label has to change both the text on screen and the control's stored settings.
    // It lands on control 1, the last one with that name.
    EXPECT_EQ(control(1)->labelView()->text(), QStringLiteral("Renamed:"));
    EXPECT_EQ(control(1)->info().labelText(), QStringLiteral("Renamed:"));
}

TEST_F(FormBridge, GlobalsLiveInTheFormRecordAndMarkTheDocumentChanged)
{
    const QString key = Runner::formGlobalKey(QStringLiteral("count"));
    EXPECT_EQ(key, QStringLiteral("KTFORMGLOBAL_count"));
    const QStringList shown = run(QStringLiteral(
        "show(k.knFormGetGlobal_('count'));\n"
        "k.knFormSetGlobal__('count', 7);\n"
        "show(k.knFormGetGlobal_('count'));\n"
        "k.knFormSetGlobal__('count', '');\n"
        "k.knFormSetGlobal__('', 'x');\n"
        "show(k.knFormGetGlobal_('count'));\n"
        "k.knFormSetGlobal__('gone', 'soon');\n"
        "k.knFormSetGlobal__('gone', null);\n"
        "show(k.knFormGetGlobal_('gone'));\n"));
    // The number 7 is kept and returned as the text "7". An empty value leaves it unchanged, an
    // empty name raises no error, and null removes the entry, so "gone" answers null.
    EXPECT_EQ(lines(shown), lines(QStringList{"null", R"("7")", R"("7")", "null"}));
    const KTDict record = f.doc->forms().dicts().first();
    EXPECT_EQ(record.value(key), QVariant(QStringLiteral("7")));
    EXPECT_FALSE(record.value(Runner::formGlobalKey(QStringLiteral("gone"))).isValid());
    EXPECT_TRUE(f.doc->isDocumentEdited());

    // Without a form: nothing is kept and nothing answers.
    f.doc->setChanged(false);
    // The form record still holds "count" as "7" from the first run, so null here shows that a run
    // without a form does not reach it.
    EXPECT_EQ(run(QStringLiteral("k.knFormSetGlobal__('other', 1); show(k.knFormGetGlobal_('count'));"), false),
              QStringList{"null"});
    EXPECT_FALSE(f.doc->isDocumentEdited());
}

TEST_F(FormBridge, TheRecordShownAndTheFormsSize)
{
    const QStringList shown = run(QStringLiteral(
        "show([k.knFormName(), k.knFormContentTable(), k.knFormCurrentRowid(), k.knFormCurrentLastEditedField()]);\n"
        "show([k.knFormCurrentValueForField_('Name'), k.knFormCurrentValueForField_('Age'), k.knFormCurrentValueForField_('Nope')]);\n"
        "k.knFormCurrentSetValueForField__('Age', 35);\n"
        "k.knFormCurrentSetValueForField__('Name', '');\n"   // refused by the field's rule
        "show([k.knFormProperty_('Width'), k.knFormProperty_('width'), k.knFormProperty_('Height') > 0]);\n"
        "k.knFormSetProperty__('Width', 700);\n"
        "show(k.knFormProperty_('Width'));\n"));
    // Property names are case-sensitive, unlike attribute names: "Width" gives 600 and "width"
    // gives null. An unknown field is null too, as is the last edited field when nothing was
    // edited.
    EXPECT_EQ(lines(shown), lines(QStringList{R"(["People","Person","1",null])", R"(["Ann",34,null])", "[600,null,true]", "700"}));
    // Compared as a number, so the test holds whether the field stores 35 as a number or as text.
    EXPECT_EQ(f.stored(QStringLiteral("Age"), 1).toDouble(), 35.0);
    // The refused empty name leaves "Ann" in the record and raises no script error, since run()
    // would have reported one.
    EXPECT_EQ(f.stored(QStringLiteral("Name"), 1), QStringLiteral("Ann"));
    EXPECT_TRUE(f.doc->isDocumentEdited());

    // A run without a form: every form question answers "no form".
    EXPECT_EQ(run(QStringLiteral("show([k.knFormName(), k.knFormCurrentRowid(), k.knFormControlNames(), "
                                 "k.knFormControlValue_('name'), k.knFormProperty_('Width'), "
                                 "k.knFormCurrentValueForField_('Name'), k.knFormIsControlVisible_('name')]);"),
                  false),
              QStringList{"[null,null,[],null,null,null,null]"});
}

TEST_F(FormBridge, AFormsCallReadsTheControlItWasGiven)
{
    // The form's own path: the form script host hands the control to the script's function as
    // Form.ControlNamed(name), whose value() asks the live form.
    KTFormScriptBridge::install();
    // Answers the consent question with yes, so that no one has to respond while the test runs.
    // The hook is static and must be cleared at the end.
    Runner::setConsentQuestion([](QWidget*, const QString&) { return true; });
    // The call below finds the script by its "Name" and then runs the named function in it.
    f.doc->scripts().append(KTDict{{QStringLiteral("Name"), QStringLiteral("Reader")},
                                   {QStringLiteral("Code String"),
                                    QStringLiteral("function form_name(control) {\n"
                                                   "  window.KeltoController.knFormSetGlobal__('seen', control.value());\n"
                                                   "}\n")}});
    // Changes what the control shows, while the record still says "Ann". Getting "Typed" back
    // proves that value() reads the live control.
    FDFormControl::of(inner(0))->showValue(QStringLiteral("Typed"));
    KTFormScriptCall call;
    call.scriptName = QStringLiteral("Reader");
    call.function = QStringLiteral("form_name");
    call.controlName = QStringLiteral("name");
    KTFormScriptHost::run(KTDocumentServices::of(f.doc.get()), view.get(), call);
    // Taken before the script has written anything and not fetched again, so the wait works only
    // because this dictionary sees later changes to the form's record.
    const KTDict record = f.doc->forms().dicts().first();
    const QString key = Runner::formGlobalKey(QStringLiteral("seen"));
    EXPECT_TRUE(waitUntil([&] { return record.value(key).isValid(); }));
    EXPECT_EQ(record.value(key), QVariant(QStringLiteral("Typed")));
    // Clears both process-wide hooks, so that later tests do not run with this test's consent or
    // runner.
    Runner::setConsentQuestion({});
    KTFormScriptHost::setRunner({});
}
