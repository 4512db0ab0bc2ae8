// The labelled rows view: row placement by label width, rebuilding, values and the action.
#include "forms/controls/RNForm.h"

#include <QLineEdit>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// Labels measure as the table says, so row placement does not depend on the font at hand.
class MeasuredForm : public RNForm {
public:
    // A label missing from the table measures 0, so a test that sets no widths gets rows with
    // equal label widths.
    QMap<QString, int> widths;

protected:
    int labelWidth(const QString& label) const override { return widths.value(label); }
};

class Receiver : public QObject {
    Q_OBJECT
public:
    // Flat list: each call appends two entries, the text and then the label.
    QStringList got;
public slots:
    void argumentEdited(const QString& text, const QString& label) { got << text << label; }
};

}  // namespace

TEST(LabelledRows, NarrowerLabelsMoveTheRowRightByTheDifferencePlusNine)
{
    MeasuredForm form;
    form.resize(300, 200);
    form.widths = {{"Name", 40}, {"Email", 40}, {"Age", 25}};
    form.setFields({"Name", "Email", "Age"});
    ASSERT_EQ(form.forms().size(), 3);
    EXPECT_EQ(form.forms()[0]->geometry(), QRect(0, 0, 300, 22));
    EXPECT_EQ(form.forms()[1]->geometry(), QRect(0, 32, 300, 22));
    // The widest label is 40 and this one 25, so x is 40 - 25 + 9 = 24 and the width 300 - 24 =
    // 276. Rows are 22 high with 10 between them, which puts the third at y 64.
    EXPECT_EQ(form.forms()[2]->geometry(), QRect(24, 64, 276, 22));
    EXPECT_EQ(form.forms()[2]->label(), "Age");

    // Rebuilding replaces the rows; an empty list leaves none.
    form.setFields({"Age"});
    ASSERT_EQ(form.forms().size(), 1);
    // Alone, "Age" is itself the widest label, so the shift of 24 is gone.
    EXPECT_EQ(form.forms()[0]->geometry(), QRect(0, 0, 300, 22));
    form.setFields({});
    EXPECT_TRUE(form.forms().isEmpty());
    // Looks at the child widgets too: rows dropped from the list but still parented to the form
    // would be found here.
    EXPECT_TRUE(form.findChildren<RNFormRow*>().isEmpty());
}

TEST(LabelledRows, ValuesMustMatchTheRows)
{
    MeasuredForm form;
    form.setFields({"a", "b", "c"});
    // Two values for three rows are refused as a whole; not even the first two rows are filled.
    EXPECT_FALSE(form.setFieldValues({"1", "2"}));
    for (RNFormRow* row : form.forms())
        EXPECT_TRUE(row->text().isEmpty());
    EXPECT_TRUE(form.setFieldValues({"1", "2", "3"}));
    EXPECT_EQ(form.forms()[2]->text(), "3");
}

TEST(LabelledRows, AnEditedRowSendsItsTextThenItsLabel)
{
    MeasuredForm form;
    form.setFields({"Table", "Field"});
    form.setFieldValues({"People", "Name"});
    Receiver receiver;
    form.setTarget(&receiver);

    form.setAction("noSuchMethod");
    // Emitting the signal directly stands in for the end of an edit, without needing focus or a
    // key press.
    emit form.forms()[1]->entry()->editingFinished();
    EXPECT_TRUE(receiver.got.isEmpty());

    form.setAction("argumentEdited");
    emit form.forms()[1]->entry()->editingFinished();
    EXPECT_EQ(receiver.got, QStringList({"Name", "Field"}));
}

#include "LabelledRowsTest.moc"
