// The simple form designer: fields dropped into columns, the stored "Is Simple" record with
// label-inclusive frames, reopening that keeps the fields, name checks and forms it must not
// write back.
#include "FormDataTestSupport.h"

#include "forms/simple/DVSimpleFormDesign.h"
#include "forms/simple/FDSCanvas.h"
#include "core/data/FDSerializationServices.h"
#include "platform/KTEnvironment.h"

#include <QLineEdit>
#include <gtest/gtest.h>

class SimpleFormDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.addTable("People", {"Name:Text", "Age:Number", "Born:Date"}, false);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        forms = KTList::make();
    }
    void TearDown() override { KTEnvironment::setBeepOverride({}); }

    FormDataDocument d;
    KTList forms;
    int beeps = 0;
};

TEST_F(SimpleFormDesignTest, DroppedFieldsAreStoredAsASimpleForm)
{
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, QString());
    EXPECT_TRUE(design.firstTime());
    // Names are checked as in the full designer: never empty.
    EXPECT_FALSE(design.closeAskForName("", "People"));
    EXPECT_EQ(beeps, 1);
    ASSERT_TRUE(design.closeAskForName("Contacts", "People"));
    ASSERT_EQ(forms.count(), 1);

    FDSCanvas* canvas = design.canvas();
    const QPointF right = canvas->column(1)->geometry().center();
    EXPECT_TRUE(canvas->dropFieldName("Name", right));
    EXPECT_TRUE(canvas->dropFieldName("Age", right));
    EXPECT_TRUE(canvas->dropFieldName("Born", right)) << "a Date field adds nothing but the drop is taken";
    EXPECT_FALSE(canvas->dropFieldName("", right));
    EXPECT_TRUE(canvas->dropFieldName("Name", QPointF(2, 2))) << "outside the columns: taken, nothing added";
    ASSERT_EQ(canvas->controls().size(), 2);
    ASSERT_EQ(canvas->rows(1).size(), 2);
    EXPECT_EQ(canvas->rows(1)[1]->y(), canvas->rows(1)[0]->geometry().bottom() + 1) << "appended below";
    EXPECT_EQ(canvas->controls()[0]->labelString(), "Name:");

    design.cleanUp();
    const KTDict stored = forms.dictAt(0);
    EXPECT_EQ(stored.string("Name"), "Contacts");
    EXPECT_EQ(stored.string("Content Table"), "People");
    EXPECT_TRUE(stored.boolValue("Is Simple"));
    const KTList controls = stored.list("Controls");
    ASSERT_EQ(controls.count(), 2);
    const KTDict first = controls.dictAt(0);
    EXPECT_EQ(first.string("Springs Struts"), "2");
    EXPECT_EQ(first.dict("Info").string("Value Path"), "Name");
    EXPECT_EQ(first.dict("Info").string("Label Text"), "Name:");
    // The stored frame holds the label: it starts at the column's left edge, 4 points in.
    const QRectF frame = FDSerializationServices::unserializeRect(first.string("Frame"));
    EXPECT_EQ(frame.x(), canvas->column(1)->x() + 4);
    EXPECT_EQ(frame.width(), canvas->column(1)->width() - 8);
}

TEST_F(SimpleFormDesignTest, ReopeningAndWritingBackKeepsTheFields)
{
    {
        DVSimpleFormDesign design(forms, d.db.get(), nullptr, QString());
        ASSERT_TRUE(design.closeAskForName("Contacts", "People"));
        design.canvas()->dropFieldName("Name", design.canvas()->column(0)->geometry().center());
        design.canvas()->dropFieldName("Age", design.canvas()->column(1)->geometry().center());
        design.cleanUp();
    }
    DVSimpleFormDesign again(forms, d.db.get(), nullptr, "Contacts");
    EXPECT_FALSE(again.firstTime());
    ASSERT_EQ(again.canvas()->controls().size(), 2);
    EXPECT_EQ(again.canvas()->rows(0).size(), 1);
    EXPECT_EQ(again.canvas()->rows(1).size(), 1);
    again.cleanUp();
    const KTList controls = forms.dictAt(0).list("Controls");
    ASSERT_EQ(controls.count(), 2);
    EXPECT_EQ(controls.dictAt(0).dict("Info").string("Value Path"), "Name");
    EXPECT_EQ(controls.dictAt(1).dict("Info").string("Value Path"), "Age");

    // Renaming onto another stored form's name is refused; its own name is fine.
    forms.append(KTDict{{"Name", QString("Other")}, {"Is Simple", true}});
    EXPECT_FALSE(again.closeAskForName("Other", "People"));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(again.closeAskForName("Contacts", "People"));
    EXPECT_TRUE(again.closeAskForName("Friends", "People"));
    EXPECT_EQ(forms.dictAt(0).string("Name"), "Friends");
}

TEST_F(SimpleFormDesignTest, AFormOfTheFullDesignerIsNeverWrittenBack)
{
    const KTDict advanced{{"Name", QString("Full")}, {"Content Table", QString("People")},
                          {"Controls", QVariant(KTList::make())}};
    forms.append(advanced);
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, "Full");
    EXPECT_TRUE(design.isAdvanced());
    design.canvas()->dropFieldName("Name", design.canvas()->column(0)->geometry().center());
    design.cleanUp();
    EXPECT_TRUE(forms.dictAt(0).isSame(advanced));
    EXPECT_FALSE(forms.dictAt(0).contains("Is Simple"));
}
