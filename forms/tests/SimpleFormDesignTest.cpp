// The simple form designer: fields dropped into columns, the stored "Is Simple" record with
// label-inclusive frames, reopening that keeps the fields, name checks and forms it must not
// write back.
#include "FormDataTestSupport.h"

#include "forms/simple/DVSimpleFormDesign.h"
#include "forms/simple/FDSCanvas.h"
#include "forms/simple/FDSFieldTableView.h"
#include "core/data/FDSerializationServices.h"
#include "forms/controls/FDTextField.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/window/DVAttributesView.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <gtest/gtest.h>

// Drives the simple form designer over a People table and checks what it leaves in the list of
// stored forms. A design opened with an empty name is new: closeAskForName() gives it a name and a
// table and stores its record, dropped fields become controls in the canvas columns, and cleanUp()
// writes those controls to the record. The list belongs to the fixture and outlives a design, so a
// later design can open the same form by name. Refused names show as a false result and a counted
// beep.
class SimpleFormDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.addTable("People", {"Name:Text", "Age:Number", "Born:Date"}, false);
        // The override captures the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        forms = KTList::make();
        // The name panel's slides land at once.
        RNBlockAnimator::reset();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    }
    // Puts back what outlives the fixture: the beep override, the standard settings and the
    // animator, which later tests in the same process would otherwise meet as they were left here.
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
        RNBlockAnimator::reset();
    }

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
    // Naming the form is enough to store its record; cleanUp() fills in the controls later.
    ASSERT_EQ(forms.count(), 1);

    FDSCanvas* canvas = design.canvas();
    const QPointF right = canvas->column(1)->geometry().center();
    // The result says whether the drop was taken, not whether a control came of it: of the five
    // drops here four return true, yet two controls are made.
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
    // The frame leaves 4 points free on either side, so a column 200 wide gives a frame 192 wide.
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
    // The first design is destroyed by now, so what this one shows has to come from the stored
    // record.
    DVSimpleFormDesign again(forms, d.db.get(), nullptr, "Contacts");
    EXPECT_FALSE(again.firstTime());
    ASSERT_EQ(again.canvas()->controls().size(), 2);
    EXPECT_EQ(again.canvas()->rows(0).size(), 1);
    EXPECT_EQ(again.canvas()->rows(1).size(), 1);
    // Nothing was changed since opening, so this write must give the same fields in the same
    // order.
    again.cleanUp();
    const KTList controls = forms.dictAt(0).list("Controls");
    ASSERT_EQ(controls.count(), 2);
    EXPECT_EQ(controls.dictAt(0).dict("Info").string("Value Path"), "Name");
    EXPECT_EQ(controls.dictAt(1).dict("Info").string("Value Path"), "Age");

    // Renaming onto another stored form's name is refused; its own name is fine.
    forms.append(KTDict{{"Name", QString("Other")}, {"Is Simple", true}});
    EXPECT_FALSE(again.closeAskForName("Other", "People"));
    EXPECT_EQ(beeps, 1);
    // The form's own record must not count as a duplicate, or confirming the panel with the name
    // unchanged would be refused.
    EXPECT_TRUE(again.closeAskForName("Contacts", "People"));
    EXPECT_TRUE(again.closeAskForName("Friends", "People"));
    EXPECT_EQ(forms.dictAt(0).string("Name"), "Friends");
}

TEST_F(SimpleFormDesignTest, AFormOfTheFullDesignerIsNeverWrittenBack)
{
    // The record lacks the Is Simple key that this designer writes into its own forms, and it
    // opens as advanced.
    const KTDict advanced{{"Name", QString("Full")}, {"Content Table", QString("People")},
                          {"Controls", QVariant(KTList::make())}};
    forms.append(advanced);
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, "Full");
    EXPECT_TRUE(design.isAdvanced());
    // The drop gives cleanUp() a change that it could write, so an untouched record shows that it
    // held back.
    design.canvas()->dropFieldName("Name", design.canvas()->column(0)->geometry().center());
    design.cleanUp();
    EXPECT_TRUE(forms.dictAt(0).isSame(advanced));
    EXPECT_FALSE(forms.dictAt(0).contains("Is Simple"));
}

TEST_F(SimpleFormDesignTest, ANewFormIsNamedThroughTheSlidingPanel)
{
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, QString());
    DVIdentifiedView* view = design.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->identifier(), "Form Design Simple");
    EXPECT_EQ(view->controller(), &design);
    EXPECT_FALSE(design.drape()->isHidden()) << "the drape waits for the name";
    EXPECT_FALSE(design.isNamePanelOpen());

    // 0.2 seconds later the panel comes down with the auto-generate box shown and on.
    ASSERT_TRUE(KTTestWait::until([&] { return design.isNamePanelOpen(); }));
    const int h = DVSimpleFormDesign::kPanelHeight;
    EXPECT_EQ(design.namePanel()->geometry(), QRect(0, 0, view->width(), h));
    EXPECT_EQ(design.splitView()->geometry(), QRect(0, h, view->width(), view->height() - h));
    EXPECT_FALSE(design.askForNameAutoGenerate()->isHidden());
    EXPECT_TRUE(design.askForNameAutoGenerate()->isChecked());
    EXPECT_EQ(design.fieldList()->rowCount(), 0) << "no table yet";

    // An empty name is refused and the panel stays.
    design.askForNameTable()->setText("People");
    // Invoked from the same thread, the click runs at once and its effects can be checked on the
    // next line. The table is filled in, which leaves the empty name as the reason for the
    // refusal.
    QMetaObject::invokeMethod(design.namePanel()->findChild<QPushButton*>("askForNameOkButton"), "click");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(design.isNamePanelOpen());

    design.askForNameText()->setText("Contacts");
    QMetaObject::invokeMethod(design.namePanel()->findChild<QPushButton*>("askForNameOkButton"), "click");
    EXPECT_FALSE(design.isNamePanelOpen());
    EXPECT_TRUE(design.drape()->isHidden());
    // bottom() of a QRect is y + height - 1, so -1 puts the panel just above the view: with a
    // height of 100 its y is -100.
    EXPECT_EQ(design.namePanel()->geometry().bottom(), -1) << "the panel left upwards";
    EXPECT_EQ(design.splitView()->geometry(), QRect(QPoint(0, 0), view->size()));
    ASSERT_EQ(forms.count(), 1);
    EXPECT_EQ(forms.dictAt(0).string("Name"), "Contacts");
    EXPECT_EQ(forms.dictAt(0).string("Content Table"), "People");
    EXPECT_EQ(forms.dictAt(0).list("Controls").count(), 0) << "auto-generate adds nothing";
    // Choosing the table fills the list that was empty before. The Date field is listed too,
    // although dropping one adds no control.
    EXPECT_EQ(design.fieldList()->names(), QStringList({"id", "Name", "Age", "Born"}));

    // Renaming: the box is hidden and off, the stored record is replaced.
    design.openAskForName();
    EXPECT_TRUE(design.askForNameAutoGenerate()->isHidden());
    EXPECT_FALSE(design.askForNameAutoGenerate()->isChecked());
    EXPECT_TRUE(design.drape()->isHidden());
    EXPECT_EQ(design.askForNameText()->text(), "Contacts");
    design.askForNameText()->setText("Friends");
    // Called without arguments, it takes the name from the panel's text field, which was set just
    // above.
    EXPECT_TRUE(design.closeAskForName());
    ASSERT_EQ(forms.count(), 1);
    EXPECT_EQ(forms.dictAt(0).string("Name"), "Friends");
}

TEST_F(SimpleFormDesignTest, FieldListDragsTheFieldName)
{
    forms.append(KTDict{{"Name", QString("Contacts")}, {"Content Table", QString("People")}, {"Is Simple", true}});
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, "Contacts");
    FDSFieldTableView* list = design.fieldTableView();
    // The height is fixed so that the last point tried, y = 290, is still inside the list but past
    // its four rows.
    list->resize(200, 300);
    ASSERT_EQ(design.fieldList()->rowCount(), 4);
    // Rows count from 0 and id comes first, so row 2 is Age. Half a row height further down is the
    // middle of that row.
    const int rowTwo = list->rowViewportPosition(2) + FDSFieldTableView::kRowHeight / 2;
    std::unique_ptr<QDrag> drag = list->dragForPoint(QPoint(60, rowTwo));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->mimeData()->text(), "Age");
    EXPECT_EQ(drag->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_EQ(drag->hotSpot(), QPoint(0, 0));
    const QFontMetrics plain(QApplication::font());
    const QImage image = drag->pixmap().toImage();
    // The picture is the text's width plus 17 by the font's height plus 1, so a text 24 wide in a
    // font 15 high gives 41 by 16.
    EXPECT_EQ(image.size(), QSize(plain.horizontalAdvance("Age") + 17, plain.height() + 1));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corners";
    EXPECT_GT(image.pixelColor(2, image.height() / 2).alpha(), 150);
    // Below the rows nothing starts.
    EXPECT_FALSE(list->dragForPoint(QPoint(60, 290)));
}

TEST_F(SimpleFormDesignTest, NumberFieldsGetTheFieldsFormatter)
{
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, QString());
    ASSERT_TRUE(design.closeAskForName("Contacts", "People"));
    const QList<FDSControl*> made = design.canvas()->controlsFromFields({"Name", "Age"});
    ASSERT_EQ(made.size(), 2);
    EXPECT_FALSE(qobject_cast<FDTextField*>(made[0]->NSControl())->formatter());
    EXPECT_TRUE(qobject_cast<FDTextField*>(made[1]->NSControl())->formatter());
    qDeleteAll(made);
}

// Drop slots of a column and what a drag over the canvas draws: over an empty column only the
// column's frame, fully opaque; over rows inside a slot the insertion bar, and the frame half
// transparent.
TEST_F(SimpleFormDesignTest, DropSlotsAndTheirHighlight)
{
    DVSimpleFormDesign design(forms, d.db.get(), nullptr, QString());
    ASSERT_TRUE(design.closeAskForName("Contacts", "People"));
    FDSCanvas* canvas = design.canvas();
    canvas->dropFieldName("Name", canvas->rectForColumn(0).center());
    canvas->dropFieldName("Age", canvas->rectForColumn(0).center());
    const QRectF r0 = canvas->rectForColumnRow(0, 0);
    const QRectF r1 = canvas->rectForColumnRow(0, 1);
    ASSERT_FALSE(r1.isNull());
    // The slots meet at the middles of the rows, so two rows give three slots. With rows at 0 to
    // 30 and 30 to 60 they are 0 to 15, 15 to 45 and 45 to 60; a point in the lower half of the
    // first row already means the place between the two.
    EXPECT_EQ(canvas->rectForColumnHalfRow(0, 0), QRectF(r0.x(), 0, r0.width(), r0.center().y()));
    EXPECT_EQ(canvas->rectForColumnHalfRow(0, 1),
              QRectF(r1.x(), r0.center().y(), r1.width(), r1.center().y() - r0.center().y()));
    EXPECT_EQ(canvas->rectForColumnHalfRow(0, 2), QRectF(r1.x(), r1.center().y(), r1.width(), r1.bottom() - r1.center().y()));
    EXPECT_TRUE(canvas->rectForColumnHalfRow(1, 0).isNull()) << "an empty column has no slot";

    const QColor full = canvas->highlightColor();
    // Every call paints the canvas anew through grab(), so it shows the dragging point set just
    // before without a turn of the event loop.
    auto pixel = [&](const QPointF& at) { return canvas->grab().toImage().pixelColor(at.toPoint()); };
    auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
    };
    // Over the empty right column: its frame at full strength.
    const QRectF right = canvas->rectForColumn(1);
    canvas->setDraggingPoint(right.center());
    EXPECT_TRUE(near(pixel(QPointF(right.center().x(), right.top())), full));

    // Between the two rows of the left column: the bar in the slot's middle, the frame at half.
    const QRectF left = canvas->rectForColumn(0);
    // Slots are relative to their column, so the column's corner is added to get a point on the
    // canvas.
    const QRectF slot = canvas->rectForColumnHalfRow(0, 1).translated(left.topLeft());
    canvas->setDraggingPoint(slot.center());
    // toPoint() rounds halves up, so half a point is taken off first: a centre at 30.5 reads row
    // 30 instead of 31, and one at 30 still reads row 30.
    EXPECT_TRUE(near(pixel(QPointF(slot.center().x(), slot.center().y() - 0.5)), full));
    const QColor frame = pixel(QPointF(left.center().x(), left.bottom()));
    // A half transparent frame mixes with what lies behind it, so it must match neither the full
    // colour nor the background.
    EXPECT_FALSE(near(frame, full));
    EXPECT_FALSE(near(frame, canvas->backgroundColor()));

    // A null point means no drag, so the right column's frame, seen at full strength earlier, has
    // to be gone.
    canvas->setDraggingPoint(QPointF());
    EXPECT_TRUE(near(pixel(QPointF(right.center().x(), right.top())), canvas->backgroundColor()));
}
