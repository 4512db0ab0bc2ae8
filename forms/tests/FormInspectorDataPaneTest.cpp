// The data pane: its pop-ups over the content table's fields, what it shows for a selection,
// and what a choice writes. "None" stands for no binding, never for a field named "None".

#include "FormDataTestSupport.h"
#include "FormDesignTestSupport.h"
#include "forms/inspector/DVDualSelectorField.h"
#include "forms/inspector/DVOptionsDataPane.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Checks the pop-ups through which a control is bound to fields of the canvas's content table.
// Choices run from a pane field to the selected control's info, under keys such as "Value Path",
// and come back into the pop-up when the control is selected again. The table has a field that is
// itself called "None", so item positions and not texts tell it from the item for no binding.
class FormDataPaneTest : public FormDesignTest {
protected:
    void SetUp() override
    {
        FormDesignTest::SetUp();
        // With this table the items are 0 "None", 1 an empty text, 2 "id", 3 "Name", 4 the field
        // "None" and 5 "Age"; the tests below choose by these positions.
        d.addTable("People", {"Name:Text", "None:Text", "Age:Number"}, false);
        pane.setCanvas(canvas.get());
        pane.setDatabase(d.db.get());
        canvas->setDataPane(&pane);
        canvas->setContentTable("People");
        // Told by hand after the table name is set, with canvas and database already in place, so
        // that the pop-ups list this table's fields.
        pane.contentTableDidChange();
    }
    QStringList items(DVOptionsDataPane::Path p) const
    {
        QStringList out;
        const QComboBox* box = pane.field(p)->popUpButton();
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    void choose(DVOptionsDataPane::Path p, int index)
    {
        // Choosing from code is not a user's activation for QComboBox, so the pane's handler is
        // called right after it.
        pane.field(p)->popUpButton()->setCurrentIndex(index);
        pane.dualSelector(pane.field(p));
    }
    FormDataDocument d;
    DVOptionsDataPane pane;
};

TEST_F(FormDataPaneTest, PopUpsListNoneThenTheTablesFields)
{
    for (auto p : {DVOptionsDataPane::Value, DVOptionsDataPane::Enabled, DVOptionsDataPane::Visible, DVOptionsDataPane::Tooltip})
        EXPECT_EQ(items(p), (QStringList{"None", "", "id", "Name", "None", "Age"}));
    // A table that does not exist must clear out the old fields and leave just the first two
    // items.
    canvas->setContentTable("Missing");
    pane.contentTableDidChange();
    EXPECT_EQ(items(DVOptionsDataPane::Value), (QStringList{"None", ""}));
}

TEST_F(FormDataPaneTest, ChoicesAreWrittenAndShownBack)
{
    FDControl* a = place(QRect(10, 10, 80, 20));
    FDControl* b = place(QRect(10, 40, 80, 20));
    canvas->selectControls({a});
    EXPECT_TRUE(pane.field(DVOptionsDataPane::Value)->isEnabled());
    choose(DVOptionsDataPane::Value, 3);     // "Name"
    choose(DVOptionsDataPane::Visible, 5);   // "Age" -> "Visible Path"
    EXPECT_EQ(a->info().string("Value Path"), QStringLiteral("Name"));
    EXPECT_EQ(a->info().string("Visible Path"), QStringLiteral("Age"));

    canvas->selectControls({b});
    // The choices made for the first control must neither be written to this one nor stay visible
    // in the pop-up.
    EXPECT_EQ(pane.field(DVOptionsDataPane::Value)->popUpButton()->currentIndex(), 0);  // b has none
    canvas->selectControls({a});
    EXPECT_EQ(pane.field(DVOptionsDataPane::Value)->popUpButton()->currentText(), QStringLiteral("Name"));

    canvas->selectControls({a, b});
    // Bindings are edited for exactly one control, so two selected controls disable the fields
    // just as none does.
    EXPECT_FALSE(pane.field(DVOptionsDataPane::Value)->isEnabled());
    canvas->selectControls({});
    EXPECT_FALSE(pane.field(DVOptionsDataPane::Tooltip)->isEnabled());
}

TEST_F(FormDataPaneTest, NoneRemovesTheBindingAndAFieldNamedNoneStillBinds)
{
    FDControl* a = place(QRect(10, 10, 80, 20));
    canvas->selectControls({a});
    choose(DVOptionsDataPane::Value, 4);  // the field called "None"
    EXPECT_EQ(a->info().value("Value Path").toString(), QStringLiteral("None"));
    canvas->selectControls({});
    canvas->selectControls({a});
    // Both items read "None", so finding the stored name by text from the top would stop at 0 and
    // show the control as unbound.
    EXPECT_EQ(pane.field(DVOptionsDataPane::Value)->popUpButton()->currentIndex(), 4);

    choose(DVOptionsDataPane::Value, 0);  // the "None" item: no binding
    // No binding means that the entry is gone: an invalid value, not an empty text or the word
    // "None".
    EXPECT_FALSE(a->info().value("Value Path").isValid());
}

TEST_F(FormDataPaneTest, TextModeStoresTheTypedPath)
{
    FDControl* a = place(QRect(10, 10, 80, 20));
    canvas->selectControls({a});
    DVDualSelectorField* f = pane.field(DVOptionsDataPane::Value);
    choose(DVOptionsDataPane::Value, 3);
    // Switches the field from its pop-up to free text, which must start out with the path chosen
    // so far.
    f->switcherButtonAction();
    ASSERT_TRUE(f->onText());
    EXPECT_EQ(f->textField()->text(), QStringLiteral("Name"));
    // A path may go on past a field name, which the pop-up cannot express, so text mode has to
    // store it whole.
    f->textField()->setText(QStringLiteral("Age.years"));
    pane.dualSelector(f);
    EXPECT_EQ(a->info().string("Value Path"), QStringLiteral("Age.years"));
    f->switcherButtonAction();  // back: the part before the point is chosen
    EXPECT_EQ(f->popUpButton()->currentText(), QStringLiteral("Age"));
    EXPECT_EQ(a->info().string("Value Path"), QStringLiteral("Age.years"));  // toggling writes nothing
}

}
