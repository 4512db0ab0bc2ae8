// The design canvas's commands: stacking, align, lock, delete with undo, copy and paste, the
// grid and the backdrop.
#include "FormDesignTestSupport.h"

#include "forms/FormDefinition.h"
#include "forms/design/FDBackground.h"
#include "forms/design/FDCanvasPane.h"
#include "forms/design/FDOverlayView.h"

#include <QClipboard>
#include <QMimeData>
#include <QScrollArea>
#include <QSet>
#include <limits>

namespace {

// A pane that writes down what it hears.
class RecordingPane : public QObject, public FDCanvasPane {
public:
    // The log is borrowed, not owned. Several panes write to one list, so their entries show the
    // order between panes, and it has to outlive them all.
    RecordingPane(const QString& name, QStringList* log) : name_(name), log_(log) {}
    void selectionWillChange() override { *log_ << name_ + " will"; }
    // The count is joined to the name without a space, so a pane called "size" that hears of one
    // selected control logs "size1".
    void selectionDidChange(const QList<FDControl*>& s) override { *log_ << name_ + QString::number(s.size()); }
    void contentTableDidChange() override { *log_ << name_ + " table"; }
    void refresh() override { *log_ << name_ + " refresh"; }

private:
    QString name_;
    QStringList* log_;
};

TEST_F(FormDesignTest, ArrangeCommandsMoveTheSelectionInTheStackingOrder)
{
    // The commands take the sender as a QObject, and the loop passes nullptr, so each of them has
    // to work without one.
    struct Case {
        const char* command;
        void (FDCanvas::*run)(QObject*);
        const char* expected;
    } cases[] = {
        {"bringToFront", &FDCanvas::bringToFront, "A,D,B,C"},
        {"sendToBack", &FDCanvas::sendToBack, "B,C,A,D"},
        {"bringForwards", &FDCanvas::bringForwards, "A,B,D,C"},
        {"sendBackwards", &FDCanvas::sendBackwards, "B,A,C,D"},
    };
    // Expected orders read from back to front. B and C are selected in A,B,C,D. Bringing forwards
    // gives A,B,D,C: C passes D while B stays behind C. Sending backwards mirrors this: B passes A
    // and C stays.
    for (const Case& c : cases) {
        // A fresh canvas for each round, so that every command starts from A,B,C,D and not from
        // what the last one left.
        canvas = std::make_unique<FDCanvas>();
        QList<FDControl*> placed;
        for (const char* name : {"A", "B", "C", "D"})
            placed << place(QRect(10, 10, 50, 30), false, QString::fromLatin1(name));
        // C is named before B on purpose. The results still have B behind C, so the order of the
        // selection list must not leak into the stacking.
        canvas->selectControls({placed[2], placed[1]});
        (canvas.get()->*c.run)(nullptr);
        EXPECT_EQ(stacking(), c.expected) << c.command;
        // What is stored follows what the user sees.
        QStringList stored;
        for (const FormControlEntry& entry : FormDefinition(canvas->dictionary()).controls())
            stored << entry.info().scriptBridgeName();
        EXPECT_EQ(stored.join(QLatin1Char(',')), c.expected) << c.command;
    }
}

TEST_F(FormDesignTest, LayoutRoundTripKeepsFramesOrderLocksMasksLabelsAndInfo)
{
    // The canvas writes into this very dictionary, not into a copy. That is why the checks below
    // can read the changes from it, and why a key the canvas does not know has to survive in it.
    KTDict record{{"Name", "People"}, {"Meta: Notes", "kept"}};
    canvas->setDictionary(record);
    canvas->setName("People");
    canvas->setContentTable("Persons");
    canvas->setMinorLineSpacing(12);
    canvas->setMajorLineInterval(5);
    canvas->setShowGrid(false);
    canvas->setBackgroundColor(QColor(10, 20, 30));
    canvas->setUsesBackgroundColor(true);
    canvas->resize(480, 320);
    FDControl* name = place(QRect(16, 16, 158, 30), true, "name");
    name->setLabelText("Name:");
    name->info().set("Value Path", "Name");
    FDControl* locked = place(QRect(200, 60, 80, 28), true, "locked");
    locked->setLocked(true);
    locked->setAutoresizingMask(18);
    FDControl* back = place(QRect(40, 100, 120, 40), true, "back");
    // Sending this one to the back makes the order back, name, locked, so placing order and stored
    // order differ. The indexes below count on that.
    canvas->selectControls({back});
    canvas->sendToBack();

    const KTDict written = canvas->dictionary();
    EXPECT_TRUE(written.isSame(record));
    const FormDefinition form(written);
    ASSERT_EQ(form.controls().size(), 3);
    // Index 1 is the name field. Its stored frame lies 4 points inside the placed one on each
    // side: 16 + 4 = 20, 158 - 8 = 150 and 30 - 8 = 22.
    EXPECT_EQ(form.controls()[1].record().string("Frame"), "{{20, 20}, {150, 22}}");
    EXPECT_EQ(record.string("Meta: Notes"), "kept");
    // A control this program cannot read stays in the form where it was.
    KTList entries = record.list("Controls");
    // The list is shared with the record, so inserting here changes the form that is read next. It
    // then holds back, the mystery entry, name and locked.
    entries.insert(1, KTDict{{"Class", "NSMysteryView"}, {"Control Data", QByteArray("junk")}, {"Frame", "{{1, 2}, {3, 4}}"}});

    FDCanvas reread;
    reread.setDictionary(record);
    EXPECT_EQ(reread.name(), "People");
    EXPECT_EQ(reread.contentTable(), "Persons");
    EXPECT_EQ(reread.size(), QSize(480, 320));
    EXPECT_EQ(reread.minorLineSpacing(), 12);
    EXPECT_EQ(reread.majorLineInterval(), 5);
    EXPECT_FALSE(reread.showGrid());
    EXPECT_TRUE(reread.usesBackgroundColor());
    EXPECT_EQ(reread.backgroundColor().rgb(), QColor(10, 20, 30).rgb());
    // The mystery entry yields no control, so canvas and form indexes part after the first: canvas
    // 0, 1 and 2 stand for form entries 0, 2 and 3.
    ASSERT_EQ(reread.controls().size(), 3);
    const QList<FDControl*> before{back, name, locked};
    for (int i = 0; i < 3; ++i) {
        FDControl* a = before[i];
        FDControl* b = reread.controls()[i];
        EXPECT_EQ(b->frameExcludingLabel(), a->frameExcludingLabel()) << i;
        EXPECT_EQ(b->isLocked(), a->isLocked()) << i;
        EXPECT_EQ(b->autoresizingMask(), a->autoresizingMask()) << i;
        EXPECT_EQ(b->labelText(), a->labelText()) << i;
        EXPECT_EQ(b->info(), a->info()) << i;
        // The info is the record's own dictionary.
        EXPECT_TRUE(b->info().isSame(FormDefinition(record).controls()[i < 1 ? 0 : i + 1].info().record())) << i;
    }
    EXPECT_EQ(reread.resetControls(false), reread.controls());
    EXPECT_TRUE(reread.selection().isEmpty());
    // A null content table takes the key out of the record, where an empty string left behind
    // would fail the last check on it.
    reread.setContentTable(QString());
    // Asking for the dictionary writes the controls back. Four entries with the mystery one still
    // at index 1 show that the rewrite merges with the old list and does not rebuild it from the
    // canvas's three controls.
    const QList<FormControlEntry> again = FormDefinition(reread.dictionary()).controls();
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again[1].className(), "NSMysteryView");
    EXPECT_FALSE(record.contains("Content Table"));

    // A form without controls stores an empty list.
    FDCanvas empty;
    EXPECT_EQ(empty.dictionary().list("Controls").count(), 0);
    // The null check tells an empty list that was stored from no list at all.
    EXPECT_FALSE(empty.dictionary().list("Controls").isNull());
}

TEST_F(FormDesignTest, PanesHearTheSelectionInTheirOrder)
{
    QStringList log;
    RecordingPane size("size", &log), attributes("attributes", &log), data("data", &log), action("action", &log),
        canvasPane("canvas", &log);
    QObject deaf;  // a pane that answers nothing hears nothing
    canvas->setSizePane(&size);
    canvas->setAttributesPane(&attributes);
    canvas->setDataPane(&data);
    canvas->setActionPane(&action);
    canvas->setCanvasPane(&canvasPane);
    // Placed before the log is cleared, so whatever the panes hear of the placing is not counted.
    FDControl* a = place(QRect(0, 0, 20, 20));
    log.clear();
    canvas->selectControls({a});
    // Only the action pane is told before the change. Afterwards size, attributes, data and action
    // hear the new count in that order, and the canvas pane hears nothing of a selection.
    EXPECT_EQ(log, QStringList({"action will", "size1", "attributes1", "data1", "action1"}));
    log.clear();
    canvas->setContentTable("T");
    // The first "data table" comes from setting the table, the second from reading the dictionary.
    // The selection dropped by the read is announced without a "will" beforehand.
    canvas->setDictionary(KTDict::make());
    // The selection went with the controls read before: the panes hear that none is selected.
    EXPECT_EQ(log, QStringList({"data table", "data table", "canvas refresh", "size0", "attributes0", "data0", "action0"}));
    // The setter accepts any QObject, so a pane that does not implement FDCanvasPane is passed
    // over, and the others keep their order.
    canvas->setAttributesPane(&deaf);
    log.clear();
    // A click on the bare backdrop clears the selection.
    FDBackground backdrop;
    backdrop.setCanvas(canvas.get());
    // The selection is empty already since the dictionary was replaced, yet the click is still
    // announced. Leaving out notices for an unchanged selection would break this.
    click(&backdrop, {3, 3});
    EXPECT_EQ(log, QStringList({"action will", "size0", "data0", "action0"}));
}

TEST_F(FormDesignTest, SendToBackTwiceKeepsTheLaterOneBehind)
{
    FDControl* a = place(QRect(0, 0, 20, 20), false, "A");
    FDControl* b = place(QRect(0, 0, 20, 20), false, "B");
    FDControl* c = place(QRect(0, 0, 20, 20), false, "C");
    (void)a;
    // Each call goes behind everything, also behind what was sent back earlier: A,B,C becomes
    // C,A,B and then B,C,A.
    canvas->selectControls({c});
    canvas->sendToBack();
    canvas->selectControls({b});
    canvas->sendToBack();
    EXPECT_EQ(stacking(), "B,C,A");
}

TEST_F(FormDesignTest, AlignMovesEverySelectedControlToTheReference)
{
    // The control selected first stays put. For right, its edge is 40 + 100 = 140, so the other
    // moves to 140 - 60 = 80. For bottom, the edge is 10 + 20 = 30 and the taller control lands at
    // 30 - 40 = -10: positions are not clamped to the canvas.
    struct Case {
        const char* command;
        void (FDCanvas::*run)(QObject*);
        QRect ref, other, refAfter, otherAfter;
    } cases[] = {
        {"left", &FDCanvas::align_left, {40, 0, 100, 20}, {100, 50, 60, 20}, {40, 0, 100, 20}, {40, 50, 60, 20}},
        {"right", &FDCanvas::align_right, {40, 0, 100, 20}, {0, 50, 60, 20}, {40, 0, 100, 20}, {80, 50, 60, 20}},
        {"top", &FDCanvas::align_top, {0, 15, 30, 20}, {50, 90, 30, 40}, {0, 15, 30, 20}, {50, 15, 30, 40}},
        {"bottom", &FDCanvas::align_bottom, {0, 10, 30, 20}, {50, 90, 30, 40}, {0, 10, 30, 20}, {50, -10, 30, 40}},
    };
    for (const Case& c : cases) {
        canvas = std::make_unique<FDCanvas>();
        // The reference carries a label, and the frames compared leave it out, so edges are
        // aligned by the control itself.
        FDControl* ref = place(c.ref, true);
        FDControl* other = place(c.other);
        other->setLocked(true);  // locked controls align too
        canvas->selectControls({ref, other});
        (canvas.get()->*c.run)(nullptr);
        EXPECT_EQ(ref->frameExcludingLabel(), c.refAfter) << c.command;
        EXPECT_EQ(other->frameExcludingLabel(), c.otherAfter) << c.command;
    }
}

TEST_F(FormDesignTest, AlignNeedsTwoControlsAndBeepsOnNone)
{
    FDControl* only = place(QRect(40, 40, 30, 20));
    // Placing a control does not select it, so this runs on an empty selection and beeps. With one
    // control selected, the second call neither beeps nor moves it.
    canvas->align_right();
    EXPECT_EQ(beeps, 1);
    canvas->selectControls({only});
    canvas->align_right();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(only->frameExcludingLabel(), QRect(40, 40, 30, 20));
}

TEST_F(FormDesignTest, LockUnlockLocksAllWhileAnyIsUnlocked)
{
    FDControl* a = place(QRect(0, 0, 20, 20));
    FDControl* b = place(QRect(30, 0, 20, 20));
    a->setLocked(true);
    canvas->selectControls({a, b});
    // One is locked and one is not. Flipping each by itself would only swap them, so a mixed
    // selection is locked as a whole, and only a fully locked one is unlocked.
    canvas->lockUnlock();
    EXPECT_TRUE(a->isLocked() && b->isLocked());
    canvas->lockUnlock();
    EXPECT_FALSE(a->isLocked() || b->isLocked());
}

TEST_F(FormDesignTest, DeleteUndoRedoPutsControlsBackWhereTheyStood)
{
    FDControl* a = place(QRect(0, 0, 20, 20), false, "A");
    FDControl* b = place(QRect(10, 0, 20, 20), false, "B");
    place(QRect(20, 0, 20, 20), false, "C");
    FDControl* d = place(QRect(30, 0, 20, 20), false, "D");
    (void)a;
    // B and D are not neighbours, so undo has to remember a place for each. Putting them back
    // together or at the end would not give A,B,C,D.
    canvas->selectControls({b, d});
    key(Qt::Key_Backspace);
    EXPECT_EQ(stacking(), "A,C");
    EXPECT_TRUE(canvas->selection().isEmpty());
    EXPECT_EQ(canvas->controls().size(), 2);

    canvas->undoStack()->undo();
    EXPECT_EQ(stacking(), "A,B,C,D");
    // The list the canvas keeps must agree with the one resetControls returns, or stacking and
    // stored order would drift apart after an undo.
    EXPECT_EQ(canvas->controls(), canvas->resetControls(false));
    EXPECT_TRUE(canvas->selection().isEmpty());
    canvas->undoStack()->redo();
    EXPECT_EQ(stacking(), "A,C");

    // The Edit menu's delete and cut make the same step.
    canvas->undoStack()->undo();
    // The pointer from before the deletion is used again, so undo must bring back the same object
    // and not a rebuilt one.
    canvas->selectControls({b});
    canvas->cut();
    EXPECT_EQ(stacking(), "A,C,D");
    canvas->undoStack()->undo();
    EXPECT_EQ(stacking(), "A,B,C,D");
}

TEST_F(FormDesignTest, DeletingNothingRecordsNoStep)
{
    place(QRect(0, 0, 20, 20));
    key(Qt::Key_Delete);
    canvas->delete_();
    // Placing through the fixture is no undo step either, so a count of zero means that neither
    // the key nor the menu command pushed an empty one.
    EXPECT_EQ(canvas->undoStack()->count(), 0);
    EXPECT_EQ(canvas->controls().size(), 1);
}

TEST_F(FormDesignTest, PasteOffsetsCopiesAndGivesThemIdentitiesOfTheirOwn)
{
    FDControl* a = place(QRect(20, 30, 50, 22), true, "A");
    FDControl* b = place(QRect(100, 30, 50, 22), false, "B");
    // Set before copying, so that the copied data holds a connection between two controls that are
    // both in it.
    a->info().set(QStringLiteral("Target"), b->info().string("UUID"));
    a->setLocked(true);
    canvas->selectControls({a, b});
    canvas->copy();

    QList<FDControl*> firstPaste, secondPaste;
    canvas->paste();
    // A paste selects its copies in the order they were copied, which is how the test gets hold of
    // them.
    firstPaste = canvas->selection();
    canvas->paste();
    secondPaste = canvas->selection();
    ASSERT_EQ(firstPaste.size(), 2);
    ASSERT_EQ(secondPaste.size(), 2);
    EXPECT_EQ(canvas->controls().size(), 6);
    QSet<QString> uuids, names;
    for (FDControl* c : canvas->controls()) {
        uuids << c->info().string("UUID");
        names << c->info().string("Script Bridge Name");
    }
    // Sets drop duplicates, so six entries for six controls mean that no copy shares an identity
    // or name with its original or with the other paste.
    EXPECT_EQ(uuids.size(), 6);
    EXPECT_EQ(names.size(), 6);
    for (const QList<FDControl*>& paste : {firstPaste, secondPaste}) {
        // Both pastes land 10 points right and down of the copied frames, on each other.
        EXPECT_EQ(paste[0]->frameExcludingLabel(), QRect(30, 40, 50, 22));
        EXPECT_EQ(paste[1]->frameExcludingLabel(), QRect(110, 40, 50, 22));
        // The original is locked, but its copy is not.
        EXPECT_FALSE(paste[0]->isLocked());
        EXPECT_EQ(paste[0]->labelText(), "Label:");
        // The copied connection joins the two copies.
        EXPECT_EQ(paste[0]->info().string("Target"), paste[1]->info().string("UUID"));
    }
    // Each paste is a step; undone, it takes its copies off again.
    EXPECT_EQ(canvas->undoStack()->count(), 2);
    canvas->undoStack()->undo();
    // Only the second paste is gone. The lists are compared in order, so the first copies must
    // still stand after the originals.
    EXPECT_EQ(canvas->controls(), (QList<FDControl*>{a, b} + firstPaste));
}

TEST_F(FormDesignTest, PasteOfAnEmptyCopyOrForeignDataAddsNothing)
{
    place(QRect(0, 0, 20, 20));
    // Nothing is selected here, so there is nothing to copy.
    canvas->copy();
    canvas->paste();
    EXPECT_EQ(canvas->controls().size(), 1);
    EXPECT_TRUE(canvas->selection().isEmpty());

    for (const QByteArray& bytes : {QByteArray("not an archive"), QByteArray()}) {
        QMimeData mime;
        // The type is right and only the bytes are bad, so the refusal has to come from reading
        // them. The plain text below fails on its type instead.
        mime.setData(FDControl::fileContentsMimeType(), bytes);
        EXPECT_FALSE(canvas->pasteFromMimeData(&mime));
    }
    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(canvas->pasteFromMimeData(&text));
    EXPECT_EQ(canvas->controls().size(), 1);
}

TEST_F(FormDesignTest, GridLinesEveryMinorSpacingWithEveryKthMajor)
{
    // With a spacing of 10 and every 7th line major, 7 * 10 = 70 is the one major line across a
    // width of 100.
    const QList<FDCanvas::GridLine> lines = FDCanvas::gridLines(QSize(100, 30), 10, 7);
    QStringList vertical;
    for (const FDCanvas::GridLine& l : lines)
        if (l.rect.height() == 30 && l.rect.width() == 1)
            vertical << QStringLiteral("%1%2").arg(l.rect.x()).arg(l.major ? "M" : "");
    // Minor lines first, then major ones; none at 0.
    EXPECT_EQ(vertical.join(' '), "10 20 30 40 50 60 80 90 100 70M");
    // Ten vertical lines from 10 to 100 and three horizontal ones from 10 to 30: a line exactly at
    // the size counts too.
    EXPECT_EQ(lines.size(), 10 + 3);
    // A spacing of 0 would never advance, so it has to give no lines at all.
    EXPECT_TRUE(FDCanvas::gridLines(QSize(100, 100), 0, 7).isEmpty());
    // An interval below 1 draws every line minor rather than dividing by nothing.
    for (const FDCanvas::GridLine& l : FDCanvas::gridLines(QSize(50, 50), 10, 0))
        EXPECT_FALSE(l.major);
    // A spacing typed as large as a number goes draws no line where no rectangle fits.
    EXPECT_TRUE(FDCanvas::gridLines(QSize(1000000, 1000000), std::numeric_limits<int>::max(), 7).isEmpty());
    // With a 32-bit int this is 1073741824, and twice that no longer fits, so stepping to a second
    // line in plain int would overflow.
    EXPECT_EQ(FDCanvas::gridLines(QSize(100, 100), std::numeric_limits<int>::max() / 2 + 1, 0).size(), 2);

    // The picture: white background, minor and major colours where the lines are.
    canvas->resize(100, 30);
    // This test sets no spacing or interval, so the canvas's own values must put a minor line at
    // 10 and a major one at 70. Sampling at y = 5 keeps clear of horizontal lines. The coordinates
    // hold where one point is one pixel.
    const QImage image = canvas->grab().toImage();
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(10, 5), canvas->minorLineColor().rgb());
    EXPECT_EQ(image.pixel(70, 5), canvas->majorLineColor().rgb());
}

TEST_F(FormDesignTest, BackdropFillsTheScrollViewLessFifteen)
{
    QScrollArea scroll;
    // Without a frame and scroll bars the viewport is exactly as large as the scroll area, which
    // the sums below need: 500 - 15 = 485 and 400 - 15 = 385.
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.resize(500, 400);
    auto* backdrop = new QWidget;
    // The scroll area takes ownership of the backdrop, and the canvas is the backdrop's child, so
    // nothing is deleted by hand.
    scroll.setWidget(backdrop);
    auto* designCanvas = new FDCanvas(backdrop);
    scroll.show();
    ASSERT_EQ(scroll.viewport()->size(), QSize(500, 400));
    designCanvas->setFrame(QRect(20, 20, 300, 200));
    EXPECT_EQ(backdrop->size(), QSize(485, 385));
    // A wider canvas keeps its 20-point margin on the right too, so it is never cut off.
    designCanvas->setFrame(QRect(20, 20, 600, 200));
    // The width needs 20 + 600 + 20 = 640, more than 485. The height needs only 20 + 200 + 20 =
    // 240, so it stays at 385: each direction takes the larger value on its own.
    EXPECT_EQ(backdrop->size(), QSize(640, 385));
}

}  // namespace

namespace {

TEST_F(FormDesignTest, TheEditMenuReachesTheCanvasByName)
{
    // The Edit menu calls these argument-less on the widget with the focus.
    for (const char* method : {"selectAll()", "cut()", "copy()", "paste()", "undo()", "redo()"})
        EXPECT_GE(canvas->metaObject()->indexOfMethod(method), 0) << method;
    place(QRect(10, 10, 80, 22));
    place(QRect(10, 50, 80, 22));
    // Calls by name are resolved at run time. Renaming one of these methods, or hiding it from the
    // meta-object, would still compile and show only in the effects checked here.
    QMetaObject::invokeMethod(canvas.get(), "selectAll");
    EXPECT_EQ(canvas->selection().size(), 2);
    QMetaObject::invokeMethod(canvas.get(), "cut");
    EXPECT_TRUE(canvas->controls().isEmpty());
    QMetaObject::invokeMethod(canvas.get(), "undo");
    EXPECT_EQ(canvas->controls().size(), 2);
    QMetaObject::invokeMethod(canvas.get(), "redo");
    EXPECT_TRUE(canvas->controls().isEmpty());
    // The canvas is empty after the redo, so both controls come from what the cut put on the
    // clipboard.
    QMetaObject::invokeMethod(canvas.get(), "paste");
    EXPECT_EQ(canvas->controls().size(), 2);
}

}  // namespace
