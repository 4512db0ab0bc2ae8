// The stored form record: keys, frame texts, springs, defaults of a missing key, records of
// their own, and the bounds on what a document may put in a frame.

#include "forms/FormDefinition.h"

#include "core/data/FDControlArchiver.h"
#include "platform/KTKeyedArchive.h"

#include <gtest/gtest.h>

namespace {

// Values go in through the typed setters, or straight into a record, and are read back both as
// stored text and as typed values. The first test takes its two controls from this helper and
// sends the whole form through archive bytes, so what it compares is what a reader of those bytes
// gets. The other tests build their own small records and share no state.
FormControlEntry entry(const QRectF& frame, int springs, const QString& label, bool locked)
{
    FormControlEntry e = FormControlEntry::make();
    e.setClassName(QStringLiteral("NSTextField"));
    e.setFrame(frame);
    e.setSpringsStruts(springs);
    ControlInfo info = ControlInfo::makeForNewControl();
    info.setText(ControlInfo::LabelText, label);
    info.setText(ControlInfo::ValuePath, QStringLiteral("Name"));
    e.setInfo(info);
    e.setControlData(QByteArray("bytes"));
    e.setLocked(locked);
    return e;
}

}  // namespace

TEST(StoredForm, WritesFrameTextsAndReadsTheSameLayoutBack)
{
    FormDefinition form = FormDefinition::make();
    form.setName(QStringLiteral("People"));
    form.setContentTable(QStringLiteral("Person"));
    form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 640, 480)));
    form.setControls({entry(QRectF(20, 20, 150, 22), 36, QStringLiteral("Name:"), true),
                      entry(QRectF(20.5, 60, 300, 80), 18, QStringLiteral("Notes:"), false)});
    // Set past the typed setters: record() has to reach the form's own dictionary, and a key
    // without a setter here has to survive the archive.
    form.record().set(QStringLiteral("Meta: Notes"), QStringLiteral("kept"));

    // Through the document's own archive form and back.
    const QByteArray bytes = FDControlArchiver::archiveControl(QVariant(form.record()));
    ASSERT_FALSE(bytes.isEmpty());
    const FormDefinition back(FDControlArchiver::unarchiveControl(bytes).value<KTDict>());
    ASSERT_FALSE(back.isNull());

    EXPECT_EQ(back.record().string(QStringLiteral("Meta: Notes")), QStringLiteral("kept"));
    const auto controls = back.controls();
    // Fatal on a wrong count, since the lines below index both controls.
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(controls[0].record().string(FormControlEntry::Frame), QStringLiteral("{{20, 20}, {150, 22}}"));
    EXPECT_EQ(controls[1].record().string(FormControlEntry::Frame), QStringLiteral("{{20.5, 60}, {300, 80}}"));
    EXPECT_EQ(controls[0].frame(), QRectF(20, 20, 150, 22));
    EXPECT_EQ(controls[0].record().string(FormControlEntry::SpringsStruts), QStringLiteral("36"));
    EXPECT_EQ(controls[1].springsStruts(), 18);
    EXPECT_TRUE(controls[0].isLocked());
    EXPECT_FALSE(controls[1].isLocked());
    // Unlocked is stored as no key at all, even though setLocked(false) was called.
    EXPECT_FALSE(controls[1].record().contains(FormControlEntry::IsLocked));
    EXPECT_EQ(controls[1].info().labelText(), QStringLiteral("Notes:"));
    EXPECT_EQ(controls[0].info().valuePath(), QStringLiteral("Name"));
    EXPECT_EQ(controls[0].controlData(), QByteArray("bytes"));

    const FormCanvasSettings canvas = back.canvas();
    EXPECT_TRUE(canvas.showGrid());
    EXPECT_TRUE(canvas.snapToGrid());
    EXPECT_EQ(canvas.minorLineSpacing(), 10);
    EXPECT_EQ(canvas.majorLineInterval(), 7);
    EXPECT_FALSE(canvas.usesBackgroundColor());
    EXPECT_EQ(canvas.backgroundColor(), QColor(Qt::white));
    // QColor keeps an RGB component in 16 bits, steps of about 0.000015, so 0.9575 comes back
    // slightly rounded.
    EXPECT_NEAR(canvas.minorLineColor().redF(), 0.9575, 1e-4);
    EXPECT_EQ(canvas.canvasSize(), QRectF(0, 0, 640, 480));
    EXPECT_EQ(canvas.record().string(FormCanvasSettings::ShowGrid), QStringLiteral("1"));
}

TEST(StoredForm, PlacedFrameIsTheStoredFrameGrownByFour)
{
    // Four on every side: x is 20 - 4 = 16, width 150 + 2 * 4 = 158. The second check is the exact
    // inverse.
    EXPECT_EQ(FormControlEntry::placedFrameFromStored(QRectF(20, 20, 150, 22)), QRectF(16, 16, 158, 30));
    EXPECT_EQ(FormControlEntry::storedFrameFromPlaced(QRectF(16, 16, 158, 30)), QRectF(20, 20, 150, 22));
}

TEST(StoredForm, MissingKeysReadAsNo)
{
    FormDefinition form = FormDefinition::make();
    // An empty dictionary instead of makeNew(), whose defaults (grid shown, spacing 10) would hide
    // what a missing key reads as.
    form.setCanvas(FormCanvasSettings(KTDict::make()));
    form.setControls({});
    const FormCanvasSettings canvas = form.canvas();
    EXPECT_FALSE(canvas.showGrid());
    EXPECT_EQ(canvas.minorLineSpacing(), 0);
    EXPECT_FALSE(canvas.backgroundColor().isValid());
    EXPECT_EQ(canvas.canvasSize(), QRectF());
    EXPECT_TRUE(form.controls().isEmpty());
    EXPECT_TRUE(form.record().list(FormDefinition::Controls).isEmpty());
    EXPECT_FALSE(form.record().list(FormDefinition::Controls).isNull());
    EXPECT_FALSE(FormControlEntry::make().isLocked());

    form.setContentTable(QStringLiteral("T"));
    // A null name takes the key out again; the call before it makes sure there is one to remove.
    form.setContentTable(QString());
    EXPECT_FALSE(form.record().contains(FormDefinition::ContentTable));
}

TEST(StoredForm, ContentTableNoneOrEmptyIsNoTable)
{
    const struct {
        QVariant stored;
        bool hasTable;
    } cases[] = {{QVariant(), false}, {QStringLiteral(""), false}, {QStringLiteral("None"), false},
                 {QStringLiteral("Person"), true}, {42, false}};
    for (const auto& c : cases) {
        FormDefinition form = FormDefinition::make();
        // Written into the record directly, so that values of another type, such as the number 42,
        // reach hasContentTable() as a document could hold them.
        form.record().set(FormDefinition::ContentTable, c.stored);
        EXPECT_EQ(form.hasContentTable(), c.hasTable) << c.stored.toString().toStdString();
    }
}

TEST(StoredForm, DocumentFramesAreBoundedAndSpringsKeepTheirSixBits)
{
    // 1e999 is too large for a double and becomes 0 as a coordinate, while the finite -2e7 is held
    // at -1e6. Sizes are kept within 0 to 4000, so 1e300 gives 4000 and -5 gives 0. Text that is
    // no frame gives an empty one.
    const struct {
        const char* text;
        QRectF frame;
    } cases[] = {
        {"{{20, 20}, {150, 22}}", QRectF(20, 20, 150, 22)},
        {"{{1e999, -1e999}, {1e300, -5}}", QRectF(0, 0, 4000, 0)},  // a control's size at most 4000
        {"{{5, 6}, {4001, 99999999}}", QRectF(5, 6, 4000, 4000)},
        {"{{nonsense}}", QRectF()},
        {"{{-2e7, 3}, {4, 5}}", QRectF(-1e6, 3, 4, 5)},
    };
    for (const auto& c : cases) {
        FormControlEntry e = FormControlEntry::make();
        e.record().set(FormControlEntry::Frame, QString::fromLatin1(c.text));
        EXPECT_EQ(e.frame(), c.frame) << c.text;
    }
    FormControlEntry e = FormControlEntry::make();
    e.record().set(FormControlEntry::SpringsStruts, QStringLiteral("-1"));
    // -1 has all its bits set; the lowest six alone make 63.
    EXPECT_EQ(e.springsStruts(), 63);
    e.record().set(FormControlEntry::Frame, 12);  // not text
    EXPECT_EQ(e.frame(), QRectF());
}

TEST(StoredForm, UuidIsSecondsSinceTwoThousandOneAndANumber)
{
    const QString uuid = ControlInfo::makeUUID();
    const QStringList parts = uuid.split(QLatin1Char('-'));
    ASSERT_EQ(parts.size(), 2);
    // 7e8 seconds are about 22.2 years, so the test needs a clock set later than early 2023.
    EXPECT_GT(parts[0].toDouble(), 7e8);  // after 2023
    bool ok = false;
    // toLongLong() also returns 0 when it fails, which would pass here; ok tells the two apart.
    EXPECT_GE(parts[1].toLongLong(&ok), 0);
    EXPECT_TRUE(ok);
    // Two calls this close together can share the time part, so the number has to differ.
    EXPECT_NE(uuid, ControlInfo::makeUUID());
}
