// The action pane: bridge-name rules, the script link, and the stubs "Add Action" writes into
// the script named like the form.

#include "FormDataTestSupport.h"
#include "FormDesignTestSupport.h"
#include "forms/inspector/FDOptionsActionPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJSEngine>
#include <QLineEdit>

namespace {

class FormActionPaneTest : public FormDesignTest {
protected:
    void SetUp() override
    {
        FormDesignTest::SetUp();
        canvas->setName("Orders");
        pane.setCanvas(canvas.get());
        pane.setDocument(&d.doc);
        canvas->setActionPane(&pane);
    }
    QString code(const QString& script) const
    {
        for (const KTDict& s : d.doc.scripts().dicts())
            if (s.string("Name") == script)
                return s.string("Code String");
        return QStringLiteral("<missing>");
    }
    static bool parses(const QString& source)
    {
        QJSEngine engine;
        const QJSValue result = engine.evaluate(source);
        return !result.isError();
    }
    FormDataDocument d;
    FDOptionsActionPane pane;
};

TEST_F(FormActionPaneTest, BridgeNameRules)
{
    struct Case { const char* name; bool refused; };
    const Case cases[] = {
        {"total", false}, {"a1_$", false}, {"Z", false}, {"", false},
        {"1st", true}, {"_x", true}, {"two-words", true}, {"has space", true}, {"é", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FDOptionsActionPane::validateScriptBridgeName(QString::fromUtf8(c.name)), c.refused) << c.name;
}

TEST_F(FormActionPaneTest, TypedNamesAreCheckedAgainstTheRulesAndTheOtherControls)
{
    FDControl* a = place(QRect(10, 10, 80, 20), false, "first");
    FDControl* b = place(QRect(10, 40, 80, 20), false, "second");
    canvas->selectControls({a});
    struct Case { const char* typed; bool stored; const char* after; };
    const Case cases[] = {
        {"9lives", false, "first"},
        {"SECOND", false, "first"},  // another control's name in another case
        {"First", true, "First"},    // only the case of its own name
        {"price", true, "price"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const int before = beeps;
        pane.nameField()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(pane.controlName(), c.stored) << c.typed;
        EXPECT_EQ(a->info().string("Script Bridge Name"), QString::fromLatin1(c.after)) << c.typed;
        EXPECT_EQ(beeps - before, c.stored ? 0 : 1) << c.typed;
    }
    EXPECT_EQ(b->info().string("Script Bridge Name"), QStringLiteral("second"));

    // A name typed without Return is stored on the control that was selected.
    pane.nameField()->setText("amount");
    canvas->selectControls({b});
    EXPECT_EQ(a->info().string("Script Bridge Name"), QStringLiteral("amount"));
    EXPECT_EQ(pane.nameField()->text(), QStringLiteral("second"));
}

TEST_F(FormActionPaneTest, ScriptPopUpAndCallButtonWriteTheLink)
{
    d.doc.scripts().append(KTDict{{"Name", "None"}, {"Code String", ""}});
    d.doc.scripts().append(KTDict{{"Name", "Helpers"}, {"Code String", ""}});
    pane.reloadScripts();
    FDControl* a = place(QRect(10, 10, 80, 20), false, "first");
    canvas->selectControls({a});
    pane.scriptPopUp()->setCurrentIndex(pane.scriptPopUp()->findText("Helpers"));
    pane.popup();
    EXPECT_EQ(a->info().string("Control Action Script"), QStringLiteral("Helpers"));
    EXPECT_EQ(a->info().string("Control Action Type"), QStringLiteral("Call"));  // a new control calls
    pane.callButton()->setChecked(false);
    pane.radioButton();
    EXPECT_EQ(a->info().string("Control Action Type"), QStringLiteral("Run"));

    pane.scriptPopUp()->setCurrentIndex(0);  // "None": unlinked, not linked to the script "None"
    pane.popup();
    EXPECT_FALSE(a->info().value("Control Action Script").isValid());
    canvas->selectControls({});
    EXPECT_FALSE(pane.scriptPopUp()->isEnabled());
}

TEST_F(FormActionPaneTest, AddActionWritesStubsIntoTheFormsScript)
{
    FDControl* a = place(QRect(10, 10, 80, 20), false, "total");
    FDControl* b = place(QRect(10, 40, 80, 20), false, "tax");
    FDControl* c = place(QRect(10, 70, 80, 20));
    c->info().remove("Script Bridge Name");  // placed controls get a name; this one has none
    // A script whose name would match the form's name taken as a pattern is not the form's.
    d.doc.scripts().append(KTDict{{"Name", "Ord*"}, {"Code String", "// other"}});

    canvas->selectControls({a});
    pane.addAction();
    const QString first = QStringLiteral("function form_total(ctrl)\n{\n\t\n}\n");
    EXPECT_EQ(code("Orders"), first);
    EXPECT_EQ(a->info().string("Control Action Script"), QStringLiteral("Orders"));
    EXPECT_EQ(a->info().string("Control Action Type"), QStringLiteral("Call"));
    EXPECT_EQ(code("Ord*"), QStringLiteral("// other"));

    canvas->selectControls({b});
    pane.addAction();
    EXPECT_EQ(code("Orders"), first + "\n\nfunction form_tax(ctrl)\n{\n\t\n}\n");
    EXPECT_TRUE(parses(code("Orders")));

    canvas->selectControls({c});  // no bridge name: the script stays, the control is linked
    pane.addAction();
    EXPECT_EQ(code("Orders"), first + "\n\nfunction form_tax(ctrl)\n{\n\t\n}\n");
    EXPECT_EQ(c->info().string("Control Action Script"), QStringLiteral("Orders"));
    EXPECT_EQ(d.doc.scripts().count(), 2);

    canvas->selectControls({a, b});  // several: nothing
    pane.addAction();
    EXPECT_EQ(d.doc.scripts().count(), 2);
}

TEST_F(FormActionPaneTest, AddActionFindsTheFormsScriptIgnoringCaseAndMakesTheOtherStub)
{
    FDControl* c = place(QRect(10, 70, 80, 20));
    c->info().remove("Script Bridge Name");
    canvas->selectControls({c});
    pane.addAction();
    EXPECT_EQ(code("Orders"), FDOptionsActionPane::didActionStub());
    EXPECT_TRUE(parses(code("Orders")));

    canvas->setName("ORDERS");
    FDControl* a = place(QRect(10, 10, 80, 20), false, "total");
    canvas->selectControls({a});
    pane.addAction();
    EXPECT_EQ(d.doc.scripts().count(), 1);
    EXPECT_EQ(a->info().string("Control Action Script"), QStringLiteral("Orders"));
    EXPECT_TRUE(parses(code("Orders")));
}

}
