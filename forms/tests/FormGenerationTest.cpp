// Generating a form from a table: where the controls go, their labels and script names, the
// canvas size, and the form stored in the document.

#include "FormDataTestSupport.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/design/FDFormGenerator.h"

#include <gtest/gtest.h>

namespace {

// Labels as wide as 7 points a character, so the geometry is exact.
qreal sevenPerCharacter(const QString& text) { return 7 * text.size(); }

}  // namespace

TEST(FormGeneration, ControlsStackFromTwentyWithLabelsAligned)
{
    FormDataDocument d;
    d.addTable("Log", {"Note:Text", "When:Date", "Done:Yes/No", "Picture:Image"}, false);
    const FDGeneratedLayout l = FDFormGenerator::layout(d.db.get(), "Log", {400, 400}, sevenPerCharacter);
    ASSERT_EQ(l.controls.size(), 4);
    struct Expected {
        const char* field;
        const char* cls;
        qreal y, w, h;
    } expected[] = {
        {"Note", "NSTextField", 20, 150, 22},
        {"When", "RNFormDatePicker", 50, 150, 22},
        {"Done", "NSButton", 80, 18, 18},
        {"Picture", "RNNSImageView", 106, 72, 72},
    };
    const qreal widest = 7 * QString("Picture:").size();
    for (int i = 0; i < 4; ++i) {
        const FDGeneratedControl& c = l.controls[i];
        EXPECT_EQ(c.field, expected[i].field);
        EXPECT_EQ(c.controlClass, expected[i].cls);
        EXPECT_EQ(c.frame, QRectF(28 + widest, expected[i].y, expected[i].w, expected[i].h)) << c.field.toStdString();
        EXPECT_EQ(c.labelText, c.field + ":");
        EXPECT_EQ(c.bridgeName, c.field);
        // Every label ends at the same x; the widest one starts the placed control at 20.
        EXPECT_EQ(c.placedFrame.left() + c.labelWidth, 20 + widest);
    }
    EXPECT_EQ(l.controls[3].placedFrame.left(), 20);
    // 20 beyond the widest right edge (the text fields), 16 below the last placed control.
    EXPECT_EQ(l.canvasSize, QSizeF(20 + 20 + widest + 12 + 150, 106 - 4 + 72 + 8 + 16));
}

TEST(FormGeneration, CanvasReachesPastANarrowFirstControl)
{
    FormDataDocument d;
    d.addTable("T", {"Ok:Yes/No", "Attachment:Attachment"}, false);
    const FDGeneratedLayout l = FDFormGenerator::layout(d.db.get(), "T", {400, 400}, sevenPerCharacter);
    ASSERT_EQ(l.controls.size(), 2);
    EXPECT_EQ(l.canvasSize.width(), l.controls[1].placedFrame.right() + 20);
}

TEST(FormGeneration, TablesWithoutControlsOrMissing)
{
    FormDataDocument d;
    d.addTable("Bare", {}, false);
    const FDGeneratedLayout bare = FDFormGenerator::layout(d.db.get(), "Bare", {400, 400}, sevenPerCharacter);
    EXPECT_TRUE(bare.controls.isEmpty());
    EXPECT_EQ(bare.canvasSize, QSizeF(400, 30));
    for (const char* table : {"", "Nowhere"}) {
        const FDGeneratedLayout none = FDFormGenerator::layout(d.db.get(), table, {400, 400}, sevenPerCharacter);
        EXPECT_FALSE(none.tableFound);
        EXPECT_EQ(none.canvasSize, QSizeF(400, 400));
    }
}

TEST(FormGeneration, OptionsShowTheDefaultOrTheFirst)
{
    FormDataDocument d;
    KTDict design = d.addTable("Pick", {"A:Options", "B:Options", "C:Options"}, false);
    KTList fields = design.list("Fields");
    fields.dictAt(1).set("Options", QStringList{"A", "B"});
    fields.dictAt(2).set("Options", QStringList{"A", "B"});
    fields.dictAt(2).set("Default", "B");
    const FDGeneratedLayout l = FDFormGenerator::layout(d.db.get(), "Pick", {400, 400}, sevenPerCharacter);
    ASSERT_EQ(l.controls.size(), 3);
    EXPECT_EQ(l.controls[0].selectedOption, "A");
    EXPECT_EQ(l.controls[1].selectedOption, "B");
    EXPECT_TRUE(l.controls[2].options.isEmpty());
    EXPECT_EQ(l.controls[2].selectedOption, "");
}

TEST(FormGeneration, ScriptNamesAreIdentifiers)
{
    struct Case {
        const char* field;
        QStringList taken;
        const char* expected;
    } cases[] = {
        {"Name", {}, "Name"},
        {"First Name", {}, "First_Name"},
        {"e-mail", {}, "e_mail"},
        {"2nd", {}, "_2nd"},
        {"Größe", {}, "Gr__e"},
        {"", {}, "field"},
        {"a b", {"a_b"}, "a_b_2"},
        {"a-b", {"a_b", "a_b_2"}, "a_b_3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FDFormGenerator::scriptBridgeName(c.field, c.taken), c.expected) << c.field;
}

TEST(FormGeneration, StoresOneFormNamedLikeTheTable)
{
    FormDataDocument d;
    d.addTable("Notes", {"Title:Text", "Done:Yes/No", "Kind:Options", "Scan:Video"}, false);
    d.markClean();
    ASSERT_TRUE(FDFormGenerator::generateForm(&d.doc, "Notes"));
    EXPECT_TRUE(d.changed());
    ASSERT_EQ(d.doc.forms().count(), 1);
    const FormDefinition form(d.doc.forms().dictAt(0));
    EXPECT_EQ(form.name(), "Notes");
    EXPECT_EQ(form.contentTable(), "Notes");
    EXPECT_FALSE(form.record().string("Meta: Creator").isNull());
    const QList<FormControlEntry> entries = form.controls();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].frame().y(), 20);
    EXPECT_EQ(entries[1].frame().y(), 50);
    EXPECT_EQ(entries[2].frame().y(), 76);
    for (const FormControlEntry& e : entries) {
        EXPECT_EQ(e.info().valuePath() + ":", e.info().labelText());
        EXPECT_EQ(e.info().scriptBridgeName(), e.info().valuePath());
        EXPECT_FALSE(e.isLocked());
    }
    // The form view makes every generated control back from its archive, the movie well too.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::unique_ptr<QWidget>(FDControlCoder::unarchiveControl(entries[i].controlData()))) << i;
    const QRectF canvas = form.canvas().canvasSize();
    EXPECT_EQ(canvas.height(), entries.last().frame().bottom() + 4 + 16);

    // A second call with the same name makes nothing.
    EXPECT_FALSE(FDFormGenerator::generateForm(&d.doc, "Notes"));
    EXPECT_EQ(d.doc.forms().count(), 1);

    // A table of the id field alone: a form without controls, 400 by 30.
    d.addTable("Bare", {}, false);
    ASSERT_TRUE(FDFormGenerator::generateForm(&d.doc, "Bare"));
    const FormDefinition bare(d.doc.forms().dictAt(1));
    EXPECT_TRUE(bare.controls().isEmpty());
    EXPECT_EQ(bare.canvas().canvasSize().size(), QSizeF(400, 30));
}
