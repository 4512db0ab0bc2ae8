// Shapes in forms: stored with the form's controls and read back whole, archives beyond the
// bounds refused, shown on a live form beside bound controls, and dragged from the palette.

#include "forms/tests/FormTestSupport.h"

#include "core/data/FDControlArchiver.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/controls/FDTextField.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/FDOptionsControlsPane.h"
#include "forms/tests/ShapeTitleTestSupport.h"
#include "platform/KTList.h"

#include <QDropEvent>
#include <functional>
#include <plist/plist.h>
#include <QMimeData>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// A shape with every property away from its value at creation.
std::unique_ptr<FDShapeControl> fullShape()
{
    // The other tests compare against this shape, so a property left at its creation value would
    // let a reader that drops it go unnoticed.
    auto shape = std::make_unique<FDShapeControl>();
    shape->setGeometry(30, 40, 120, 70);
    shape->setShapeType(FDShapeControl::Oval);
    shape->setStrokeColor(QColor(10, 20, 30));
    shape->setStrokeWidth(3);
    // The alpha of 128 shows whether a translucent colour keeps its transparency, and the stop at
    // 0.25 in the gradient below shows whether positions are stored and not spread evenly.
    shape->setFillColor(QColor(200, 100, 50, 128));
    shape->setFillGradient(QGradientStops{{0, Qt::red}, {0.25, Qt::green}, {1, Qt::blue}});
    shape->setFillGradientAngle(270);
    // Width and height differ, so a picture read back with its sides swapped would not compare
    // equal.
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    shape->setBackgroundImage(picture);
    shape->setTitle(ShapeTitle::twoStyles());
    shape->setShadow(KTDict{{"Blur", 6}, {"Color", QColor(Qt::gray)}});
    return shape;
}

// Compares the properties a shape draws with, but not its geometry: a placed shape takes its place
// from the form, so callers check the size themselves.
void expectSameShape(const FDShapeControl& a, const FDShapeControl& b)
{
    EXPECT_EQ(a.shapeType(), b.shapeType());
    EXPECT_EQ(a.strokeColor(), b.strokeColor());
    EXPECT_EQ(a.strokeWidth(), b.strokeWidth());
    EXPECT_EQ(a.fillColor(), b.fillColor());
    EXPECT_EQ(a.fillGradient(), b.fillGradient());
    EXPECT_FLOAT_EQ(a.fillGradientAngle(), b.fillGradientAngle());
    // QImage counts two pictures of different pixel formats as unequal, and a stored picture may
    // come back in another format. Bringing both to ARGB32 leaves only the pixels to compare.
    EXPECT_EQ(a.backgroundImage().convertToFormat(QImage::Format_ARGB32),
              b.backgroundImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(a.title(), b.title());
    // The count catches a key lost or added, and the two lookups catch a changed value. Together
    // they cover the two keys that fullShape() sets.
    EXPECT_EQ(a.shadow().count(), b.shadow().count());
    EXPECT_EQ(a.shadow().value("Blur").toInt(), b.shadow().value("Blur").toInt());
    EXPECT_EQ(a.shadow().value("Color").value<QColor>(), b.shadow().value("Color").value<QColor>());
}

// Gives null for a null placed control and also for one that wraps a control of another class, so
// a test can assert on the result before using it.
FDShapeControl* shapeOf(FDControl* placed) { return placed ? qobject_cast<FDShapeControl*>(placed->NSControl()) : nullptr; }

// The shape makes two trips: through the control archive alone, then inside a canvas record
// through the document's archive. The result is compared with the first original, so a loss on
// either trip shows.
TEST(FormShapes, StoredInTheFormRecordAndReadBackWhole)
{
    const std::unique_ptr<FDShapeControl> original = fullShape();
    std::unique_ptr<QWidget> copy(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(original.get())));
    auto* shape = qobject_cast<FDShapeControl*>(copy.get());
    ASSERT_TRUE(shape);

    FDCanvas canvas;
    canvas.resize(500, 400);
    // release() gives up the test's hold on the widget, which the unique_ptr would otherwise
    // delete a second time once the placed control has taken it over.
    FDControl* placed = FDControl::fdcontrolFromControl(copy.release(), &canvas, true);
    // The placed frame includes the 4-point margin on every side. A frame of (16, 26, 128, 78)
    // therefore leaves (20, 30, 120, 70) for the shape, which is the frame the stored entry must
    // hold. The shape's own position of (30, 40) plays no part.
    placed->setFrameExcludingLabel(QRect(16, 26, 128, 78));
    canvas.addControl(placed);
    KTDict record = canvas.dictionary();

    // Through the document's own archive of its forms, as a save and an open would.
    const QVariant reopened = FDControlArchiver::unarchiveControl(FDControlArchiver::archiveControl(QVariant(record)));
    const FormDefinition form(reopened.value<KTDict>());
    ASSERT_EQ(form.controls().size(), 1);
    const FormControlEntry entry = form.controls().first();
    EXPECT_EQ(entry.className(), QStringLiteral("FDShapeControl"));
    EXPECT_EQ(entry.frame(), QRectF(20, 30, 120, 70));

    // A fresh canvas shares nothing with the first, so what it shows can only come from the
    // record. It has to add the margin again to reach the same outer frame.
    FDCanvas again;
    again.setDictionary(form.record());
    ASSERT_EQ(again.controls().size(), 1);
    FDShapeControl* back = shapeOf(again.controls().first());
    ASSERT_TRUE(back);
    expectSameShape(*back, *original);
    EXPECT_EQ(again.controls().first()->frameExcludingLabel(), QRect(16, 26, 128, 78));
    EXPECT_EQ(back->size(), QSize(120, 70));
}

// Two outcomes are kept apart here. A value over a size bound refuses the whole control, while a
// value of the wrong kind, or a picture that cannot be used, costs the shape only that property.
TEST(FormShapes, ArchivesBeyondTheBoundsOrBrokenGiveNoShape)
{
    // This test hands FDArchivedControl values to FDControlArchiver itself and not through
    // FDControlCoder::archiveControl, so the registration comes first.
    FDControlCoder::registerArchiving();
    const std::unique_ptr<FDShapeControl> shape = fullShape();
    const FDArchivedControl good = FDControlCoder::archivedControl(shape.get());
    const QByteArray goodBytes = FDControlArchiver::archiveControl(QVariant::fromValue(good));
    ASSERT_FALSE(goodBytes.isEmpty());

    KTList manyStops = KTList::make();
    // The <= makes one entry more than the bound, the smallest list that must be refused. The
    // shadow loop below does the same, with a different number as each key so that no entry
    // replaces another.
    for (int i = 0; i <= FDShapeControl::kMaxGradientStops; ++i)
        manyStops.append(QVariant(KTList{0.5, QColor(Qt::red)}));
    KTDict bigShadow = KTDict::make();
    for (int i = 0; i <= FDShapeControl::kMaxShadowKeys; ++i)
        bigShadow.set(QString::number(i), i);

    // A picture header that claims 100000 x 100000 pixels: refused before any pixel is read.
    const QByteArray hugePicture = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000186a0000186a00806000000a8520bc8");

    struct Case {
        const char* what;
        QString key;
        QVariant value;
        bool givesShape;
    };
    // The picture that claims too many pixels is only a few bytes long, so it passes the bound on
    // bytes and is dropped later for its dimensions. That is why it still gives a shape, unlike
    // the first case.
    const Case cases[] = {
        {"picture bytes over the bound", "Background Image", QByteArray(FDShapeControl::kMaxImageBytes + 1, 'x'), false},
        {"too many gradient stops", "Fill Gradient", manyStops, false},
        {"a shadow of too many keys", "Shadow", bigShadow, false},
        {"an over-long title", "Title", QString(FDControlCoder::MaxTextLength + 1, 'x'), false},
        {"an over-long formatted title", "Title",
         QVariant::fromValue(*KTAttributedString::withRuns(QString(FDControlCoder::MaxTextLength + 1, 'x'),
                                                           {{FDControlCoder::MaxTextLength + 1, KTDict{{"NSColor", QColor(Qt::red)}}}})),
         false},
        {"a picture too large to draw", "Background Image", hugePicture, true},
        {"a picture that is no picture", "Background Image", QByteArray("\x89PNG garbage", 12), true},
        {"a colour of the wrong kind", "Stroke Color", 42, true},
        {"gradient stops of the wrong kind", "Fill Gradient", KTList{QStringLiteral("red"), 3}, true},
        {"a shadow that is text", "Shadow", QStringLiteral("soft"), true},
    };
    for (const Case& c : cases) {
        // The deep copy keeps the damage out of the good fields. If the cases shared one
        // dictionary, each would also carry the faults of those before it, and a refusal could no
        // longer be put down to its own key.
        FDArchivedControl bad{good.className, good.fields.deepCopy()};
        bad.fields.set(c.key, c.value);
        const QByteArray bytes = FDControlArchiver::archiveControl(QVariant::fromValue(bad));
        // Writing must succeed even for values over the bounds, because the case is about what the
        // reader does. Empty bytes would give no shape for the wrong reason.
        ASSERT_FALSE(bytes.isEmpty()) << c.what;
        std::unique_ptr<QWidget> control(FDControlCoder::unarchiveControl(bytes));
        EXPECT_EQ(control != nullptr, c.givesShape) << c.what;
        auto* s = qobject_cast<FDShapeControl*>(control.get());
        // A refused control has nothing more to check. The test for null also covers a shape that
        // was expected but did not come, so the checks below never use a null pointer.
        if (!c.givesShape || !s)
            continue;
        // The one unreadable value reads as nothing; the rest of the shape is kept.
        EXPECT_EQ(s->title(), ShapeTitle::twoStyles()) << c.what;
        if (c.key == QLatin1String("Background Image"))
            EXPECT_TRUE(s->backgroundImage().isNull()) << c.what;
        if (c.key == QLatin1String("Stroke Color"))
            EXPECT_FALSE(s->strokeColor().has_value()) << c.what;
        if (c.key == QLatin1String("Fill Gradient"))
            EXPECT_FALSE(s->fillGradient().has_value()) << c.what;
        if (c.key == QLatin1String("Shadow"))
            EXPECT_TRUE(s->shadow().isEmpty()) << c.what;
    }

    // Cut short or scribbled over: nothing, never a crash.
    EXPECT_EQ(FDControlCoder::unarchiveControl(goodBytes.left(goodBytes.size() / 2)), nullptr);
    // The first 8 bytes, as long as a binary property list's header, stay whole so that the reader
    // goes on into the damaged part. From there every seventh byte is overwritten: 8, 15, 22 and
    // so on.
    QByteArray scribbled = goodBytes;
    for (qsizetype i = 8; i < scribbled.size(); i += 7)
        scribbled[i] = char(0xff);
    // Either answer will do here, null or some control, as long as the call returns. Deleting null
    // does nothing, so the result needs no check.
    delete FDControlCoder::unarchiveControl(scribbled);
}

// The control archive with the title's object (the one holding its runs) changed in place.
QByteArray withTitleChanged(const QByteArray& bytes, const std::function<void(plist_t title, plist_t objects)>& change)
{
    // If the bytes cannot be parsed, root stays null, the loop is skipped and the count of 0 fails
    // the expectation below. The function then returns an empty array.
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    plist_t objects = root ? plist_dict_get_item(root, "$objects") : nullptr;
    int found = 0;
    // A keyed archive keeps its objects in one flat array, where they refer to each other by
    // index. The title is therefore found by scanning for the dictionary that has the run lengths,
    // not by following a path from the root.
    for (uint32_t i = 0; objects && i < plist_array_get_size(objects); ++i) {
        plist_t object = plist_array_get_item(objects, i);
        if (plist_get_node_type(object) == PLIST_DICT && plist_dict_get_item(object, "NSAttributeInfo")) {
            // The nodes still belong to root, so the callback edits them in place and must not
            // free them. A node it sets into a dictionary passes to that dictionary.
            change(object, objects);
            ++found;
        }
    }
    // Exactly one match is required: with none the case would test an undamaged archive, and with
    // two it would damage more than the title.
    EXPECT_EQ(found, 1);
    char* out = nullptr;
    uint32_t length = 0;
    if (root)
        plist_to_bin(root, &out, &length);
    // QByteArray copies the bytes here, so the library's buffer can be freed on the next line.
    const QByteArray result(out, qsizetype(length));
    plist_to_bin_free(out);
    plist_free(root);
    return result;
}

// A stored title is outside input: runs that do not fit its characters leave it plain; a title
// that cannot be read at all (characters that are no text, an object of a class not read) leaves
// the shape without one. The shape is kept every time, and what is read is written back as read.
TEST(FormShapes, DamagedTitlesLeaveTheShapeWithAPlainTitleOrNone)
{
    FDShapeControl shape;
    // A new shape is a rectangle, so finding an oval after reading proves that the stored shape
    // was read and not merely a default one created.
    shape.setShapeType(FDShapeControl::Oval);
    shape.setTitle(ShapeTitle::twoStyles());
    const QByteArray good = FDControlCoder::archiveControl(&shape);
    ASSERT_FALSE(good.isEmpty());

    struct Case {
        const char* what;
        std::function<void(plist_t, plist_t)> damage;
        QString text;  // what is left of the title, plain
    };
    // The title has 9 characters. Lengths of 6 and 3 would fit them, so the second case is refused
    // only because they come as text and not as bytes.
    const Case cases[] = {
        {"runs past the characters' end",
         [](plist_t title, plist_t) { plist_dict_set_item(title, "NSAttributeInfo", plist_new_data("\x06\x00\x09\x01", 4)); },
         QStringLiteral("Total sum")},
        {"run lengths that are no bytes",
         [](plist_t title, plist_t) { plist_dict_set_item(title, "NSAttributeInfo", plist_new_string("6 3")); },
         QStringLiteral("Total sum")},
        {"characters that are no text",
         [](plist_t title, plist_t) { plist_dict_set_item(title, "NSString", plist_new_uint(5)); }, QString()},
        {"an object of a class not read",
         [](plist_t title, plist_t objects) {
             // An object names its class by an index into the same array, so the class name is
             // changed in the entry that index points to and not in the title itself.
             uint64_t uid = 0;
             plist_get_uid_val(plist_dict_get_item(title, "$class"), &uid);
             plist_dict_set_item(plist_array_get_item(objects, uint32_t(uid)), "$classname",
                                 plist_new_string("NSFancyText"));
         },
         QString()},
        {"a reference outside the archive",
         [](plist_t title, plist_t) { plist_dict_set_item(title, "NSString", plist_new_uid(100000)); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = withTitleChanged(good, c.damage);
        std::unique_ptr<QWidget> read(FDControlCoder::unarchiveControl(bytes));
        auto* s = qobject_cast<FDShapeControl*>(read.get());
        ASSERT_TRUE(s) << "the shape went with its title";
        EXPECT_EQ(s->shapeType(), int(FDShapeControl::Oval));
        // Comparing with a plain attributed string checks two things at once: the characters that
        // are left, and that no run survived the damage.
        EXPECT_EQ(s->title(), KTAttributedString(c.text));
        // The new archive is not compared with the damaged one, which may hold things the reader
        // dropped. What must hold is that reading and writing it once more changes nothing.
        const QByteArray again = FDControlCoder::archiveControl(s);
        std::unique_ptr<QWidget> reread(FDControlCoder::unarchiveControl(again));
        ASSERT_TRUE(qobject_cast<FDShapeControl*>(reread.get()));
        EXPECT_EQ(FDControlCoder::archiveControl(reread.get()), again);
    }

    // A title longer than a shape shows is cut, its runs with it.
    FDControlCoder::registerArchiving();
    FDArchivedControl archived = FDControlCoder::archivedControl(&shape);
    // The second run starts 96 characters before the limit and is 1000 long, so the title is 904
    // characters too long. The cut falls inside that run: the first keeps its length and the
    // second shrinks from 1000 to 96.
    const qsizetype head = FDShapeControl::kMaxTitleLength - 96;
    const KTDict red{{"NSColor", QColor(Qt::red)}}, blue{{"NSColor", QColor(Qt::blue)}};
    archived.fields.set("Title", QVariant::fromValue(*KTAttributedString::withRuns(
                                     QString(head + 1000, 'x'), {{head, red}, {1000, blue}})));
    std::unique_ptr<QWidget> read(
        FDControlCoder::unarchiveControl(FDControlArchiver::archiveControl(QVariant::fromValue(archived))));
    auto* s = qobject_cast<FDShapeControl*>(read.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->titleText().size(), FDShapeControl::kMaxTitleLength);
    const QList<KTAttributedString::Run> runs = s->title().runs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].length, head);
    EXPECT_EQ(runs[1].length, 96);
    EXPECT_EQ(runs[1].attributes.value("NSColor").value<QColor>(), QColor(Qt::blue));
}

TEST(FormShapes, ALiveFormShowsItsShapesAndStillShowsAndWritesRecords)
{
    FormFixture f;
    const std::unique_ptr<FDShapeControl> shape = fullShape();
    shape->setBackgroundImage(QImage());
    FormControlEntry backdrop = FormControlEntry::make();
    backdrop.setClassName(QStringLiteral("FDShapeControl"));
    backdrop.setFrame(QRectF(10, 10, 300, 120));
    backdrop.setSpringsStruts(36);
    // The archived shape is 120 by 70, but the entry's frame says 300 by 120. The live form must
    // go by the frame, as the size check below shows.
    backdrop.setControlData(FDControlCoder::archiveControl(shape.get()));
    backdrop.setInfo(ControlInfo::makeForNewControl());
    // This sets the list of controls and the calls to add() follow it, so the backdrop has index 0
    // in the view. The text field's frame lies inside the backdrop's.
    f.form.setControls({backdrop});
    // A shape bound to a field (a stored form may say anything) shows nothing and writes nothing.
    f.add(QStringLiteral("FDShapeControl"), QRectF(10, 150, 40, 40), KTDict{{ControlInfo::ValuePath, QStringLiteral("Notes")}});
    f.add(QStringLiteral("NSTextField"), QRectF(40, 40, 150, 22), KTDict{{ControlInfo::ValuePath, QStringLiteral("Name")}});

    std::unique_ptr<FEView> view = f.makeView();
    ASSERT_EQ(view->controls().size(), 3);
    auto* shown = qobject_cast<FDShapeControl*>(view->controls()[0]->NSControl());
    auto* bound = qobject_cast<FDShapeControl*>(view->controls()[1]->NSControl());
    auto* name = qobject_cast<FDTextField*>(view->controls()[2]->NSControl());
    ASSERT_TRUE(shown && bound && name);
    // The entry's frame starts at y 10, yet the shape stands at y 12 in the view, while x stays
    // the same.
    EXPECT_EQ(shown->mapTo(view.get(), QPoint(0, 0)), QPoint(10, 12));
    EXPECT_EQ(shown->size(), QSize(300, 120));
    EXPECT_EQ(shown->title(), ShapeTitle::twoStyles());
    EXPECT_EQ(shown->fillGradient(), shape->fillGradient());

    view->setRecordNumber(QStringLiteral("1"));
    EXPECT_FALSE(view->isFormEnabled());  // a record is shown
    EXPECT_EQ(name->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(shown->isVisibleTo(view.get()));

    name->setText(QStringLiteral("Anna"));
    view->controlAction(name);
    EXPECT_EQ(f.stored("Name", 1), QStringLiteral("Anna"));
    // The same call that stored the text field's edit must do nothing for a shape: the field keeps
    // its value, and the last edited field is still the one changed before.
    view->controlAction(bound);
    EXPECT_EQ(f.stored("Notes", 1), QStringLiteral("Yes"));
    EXPECT_EQ(view->lastEditedField(), QStringLiteral("Name"));

    // Changing the record refreshes the text field only. The bound shape still has no title, and
    // the backdrop keeps the one from the form.
    view->setRecordNumber(QStringLiteral("2"));
    EXPECT_EQ(name->text(), QStringLiteral("Bob"));
    EXPECT_EQ(bound->titleText(), QString());
    EXPECT_EQ(shown->title(), ShapeTitle::twoStyles());
}

TEST(FormShapes, DroppedPaletteShapesArePlacedCopiedAndUndone)
{
    FDOptionsControlsPane palette;
    // The palette is switched to its shapes before its samples are read.
    palette.shapes();
    ASSERT_EQ(palette.samples().size(), 4);
    FDControl* oval = nullptr;
    for (FDControl* sample : palette.samples())
        if (shapeOf(sample)->shapeType() == FDShapeControl::Oval)
            oval = sample;
    ASSERT_TRUE(oval);
    EXPECT_TRUE(oval->isDragCopyable());

    FDCanvas canvas;
    canvas.resize(600, 400);
    // Plays a whole drag of the oval sample at the given point and tells whether the canvas took
    // it. Each call fills its own mime data, which outlives both events because sendEvent returns
    // only after they are handled.
    auto drop = [&](const QPoint& at) {
        QMimeData mime;
        oval->copyToPasteboard(&mime);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &enter);  // a drop goes to the widget the drag entered
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
        return event.isAccepted();
    };
    ASSERT_TRUE(drop(QPoint(100, 200)));
    ASSERT_TRUE(drop(QPoint(300, 200)));
    ASSERT_EQ(canvas.controls().size(), 2);
    FDShapeControl* first = shapeOf(canvas.controls()[0]);
    FDShapeControl* second = shapeOf(canvas.controls()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    expectSameShape(*first, *shapeOf(oval));
    // expectSameShape() leaves the size out, so it is compared here.
    EXPECT_EQ(first->size(), shapeOf(oval)->size());
    // Changing one dropped shape shows whether it shares its title with the sample it came from.
    // The new title also marks the shape for the paste below.
    first->setTitle(QStringLiteral("changed"));
    EXPECT_TRUE(shapeOf(oval)->titleText().isEmpty());  // the palette's copy stays as it was

    // Copy and paste, then undo, as for any control.
    canvas.selectControls({canvas.controls()[0]});
    std::unique_ptr<QMimeData> copied(canvas.mimeDataForSelection());
    ASSERT_TRUE(canvas.pasteFromMimeData(copied.get()));
    ASSERT_EQ(canvas.controls().size(), 3);
    EXPECT_EQ(shapeOf(canvas.controls()[2])->titleText(), QStringLiteral("changed"));
    // The two steps undone are the paste and the second drop, which takes the canvas from 3
    // controls to 1. Setting the title directly on the shape and selecting it must not count as
    // steps, or a control too many would be left.
    canvas.undoStack()->undo();
    canvas.undoStack()->undo();
    EXPECT_EQ(canvas.controls().size(), 1);
    // The canvas then goes while its steps still hold the controls they took off it.
}

}  // namespace
