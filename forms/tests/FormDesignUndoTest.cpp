// Every change made in the form designer marks the document changed and is one step that the
// Edit menu's Undo and Redo (through DVUndoTarget, as the menu finds it from the focus) take
// back and make again.

#include "FormDataTestSupport.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDBackground.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDCanvasResizeHandle.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"
#include "forms/inspector/DVDualSelectorField.h"
#include "forms/inspector/DVOptionsDataPane.h"
#include "forms/inspector/FDOptionsActionPane.h"
#include "forms/inspector/FDOptionsCanvasPane.h"
#include "forms/inspector/FDOptionsForm.h"
#include "forms/inspector/FDOptionsSizePane.h"
#include "forms/inspector/FDOptionsSpringStrut.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVUndoTarget.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives a form designer with synthesized mouse, key and drop events and with direct calls to its
// option panes, then looks at the document's changed flag, the controller's undo stack and the
// form as the canvas would commit it. openDesigner builds the state the tests share (controller,
// canvas, two placed controls) and has to end with a clean document, since the flag would prove
// nothing otherwise. Undo and redo are reached through DVUndoTarget, from the focus or from the
// canvas, or straight on the stack.
class FormDesignUndo : public ::testing::Test {
public:
    void SetUp() override
    {
        d.addTable("People", {"Name:Text"});
        openDesigner();
    }
    // A designer on the form "People", with two placed controls, the document clean.
    void openDesigner()
    {
        // The former designer goes before the form it was opened on is replaced. From here until
        // they are assigned again below, canvas, a and b must not be used.
        c.reset();
        // An empty "Controls" list in the form's slot, so nothing placed or changed in an earlier
        // case carries over into the next one.
        d.doc.forms().replace(0, KTDict{{"Name", "People"}, {"Content Table", "People"}, {"Controls", KTList::make()}});
        c = std::make_unique<DVFormDesignController>("People", d.db.get(), &d.window, &d.doc);
        c->setUpSubviews();
        c->view()->show();  // the placed controls lay out their parts as they are resized
        canvas = c->canvas();
        a = place(QRect(40, 40, 100, 22), "First:");
        b = place(QRect(40, 100, 100, 22), "Second:");
        // Placing the controls is preparation, not a change under test: with the flag reset here,
        // a later d.changed() can only come from what the test did.
        d.markClean();
    }

    // The caption is set before the frame because the frame leaves the caption out: set last, it
    // is the field itself that lands on the given rectangle, and the tests read the same rectangle
    // back with frameExcludingLabel().
    FDControl* place(const QRect& frame, const QString& caption)
    {
        FDControl* control =
            FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 40, 20)), canvas, true);
        canvas->addControl(control);
        control->setLabelText(caption);
        control->setFrameExcludingLabel(frame);
        return control;
    }
    // The form as the designer would commit it now.
    KTDict record() { return canvas->dictionary().deepCopy(); }

    // One point serves as local, window and screen position. A drag needs just the differences
    // between its events, so the screen position may be a made-up one as long as all events of the
    // gesture use the same origin.
    void mouse(QWidget* w, QEvent::Type type, const QPoint& at)
    {
        // Qt reports the buttons held after the event, so a release of the one pressed button
        // carries none.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // Two moves, so that a drag made of several steps is covered. By (20, 30) goes to (10, 15) and
    // then (20, 30) from the press; the second point is computed from the whole distance, so
    // halving loses nothing by rounding.
    void drag(QWidget* w, const QPoint& from, const QPoint& by)
    {
        mouse(w, QEvent::MouseButtonPress, from);
        mouse(w, QEvent::MouseMove, from + by / 2);
        mouse(w, QEvent::MouseMove, from + by);
        mouse(w, QEvent::MouseButtonRelease, from + by);
    }
    // Goes straight to the canvas, so the tests that use it need no keyboard focus or active
    // window.
    void key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
    }
    // Shows the designer and gives the canvas the keyboard focus, as a click on it does.
    void focusCanvas()
    {
        // A widget gets the focus only in the active window, and DVUndoTarget::forFocus() starts
        // from the focus widget, so the order is activate, focus, then let the pending events
        // through.
        QApplication::setActiveWindow(c->view());
        canvas->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    // Declared before the controller, which holds pointers to the document's parts: members are
    // destroyed in reverse order, so the controller goes first.
    FormDataDocument d;
    std::unique_ptr<DVFormDesignController> c;
    // Not owned here. These three point into the current designer and are renewed by openDesigner.
    FDCanvas* canvas = nullptr;
    FDControl* a = nullptr;
    FDControl* b = nullptr;
};

TEST_F(FormDesignUndo, MovingAControlMarksTheDocumentAndTheEditMenuUndoesAndRedoesIt)
{
    focusCanvas();
    ASSERT_EQ(QApplication::focusWidget(), canvas);
    // Looked up again after each change below rather than kept, so what is asked is what the menu
    // would find at that moment.
    DVUndoTarget target = DVUndoTarget::forFocus();
    EXPECT_EQ(target.stack(), c->undoStack());
    EXPECT_FALSE(target.canUndo());

    // The control's own coordinates begin at its caption, so labelOffset() + 30 presses on the
    // field. The drag takes the frame from (40, 40) to (60, 70) and leaves its size alone.
    drag(a, QPoint(a->labelOffset() + 30, 10), QPoint(20, 30));
    EXPECT_EQ(a->frameExcludingLabel(), QRect(60, 70, 100, 22));
    EXPECT_TRUE(d.changed());

    target = DVUndoTarget::forFocus();
    ASSERT_TRUE(target.canUndo());
    EXPECT_EQ(target.undoTitle(), "Undo");
    // Cleared between the move and its undo; otherwise the flag left by the move would hide an
    // undo that does not mark the document.
    d.markClean();
    EXPECT_TRUE(target.undo());
    EXPECT_EQ(a->frameExcludingLabel(), QRect(40, 40, 100, 22));
    EXPECT_TRUE(d.changed());  // the undone move is a change of the document too
    EXPECT_FALSE(DVUndoTarget::forFocus().canUndo());

    ASSERT_TRUE(DVUndoTarget::forFocus().canRedo());
    EXPECT_TRUE(DVUndoTarget::forFocus().redo());
    EXPECT_EQ(a->frameExcludingLabel(), QRect(60, 70, 100, 22));
    EXPECT_FALSE(DVUndoTarget::forFocus().canRedo());

    // A press and release without movement, or a drag of a locked control, changes nothing and
    // leaves no step that would undo nothing.
    a->setLocked(true);
    drag(a, QPoint(a->labelOffset() + 30, 10), QPoint(20, 30));
    mouse(b, QEvent::MouseButtonPress, QPoint(b->labelOffset() + 30, 10));
    mouse(b, QEvent::MouseButtonRelease, QPoint(b->labelOffset() + 30, 10));
    // The one step is the first move, made again by the redo above.
    EXPECT_EQ(c->undoStack()->count(), 1);

    // The commit ends the history.
    c->cleanUp();
    EXPECT_FALSE(DVUndoTarget::forFocus().canUndo());
}

// Each change: the document is marked changed, it is one step, Undo gives the form back as it
// was and Redo makes the change again.
TEST_F(FormDesignUndo, EveryChangeOnTheCanvasIsOneStepOfTheEditMenu)
{
    using Change = std::function<void(FormDesignUndo&)>;
    auto size = [](FormDesignUndo& t) { return dynamic_cast<FDOptionsSizePane*>(t.canvas->sizePane()); };
    // setText() does not emit editingFinished, so the signal is sent by hand, as Return or leaving
    // the field would send it.
    auto edit = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    };
    // The changes take the fixture and read its canvas, a and b when they run, because
    // openDesigner replaces all three before each case. Capturing the pointers here would leave
    // them dangling.
    const struct Case {
        const char* name;
        Change change;
    } cases[] = {
        {"align", [](FormDesignUndo& t) { t.canvas->selectControls({t.b, t.a}); t.canvas->align_top(); }},
        {"bring to front", [](FormDesignUndo& t) { t.canvas->selectControls({t.a}); t.canvas->bringToFront(); }},
        {"send to back", [](FormDesignUndo& t) { t.canvas->selectControls({t.b}); t.canvas->sendToBack(); }},
        {"lock", [](FormDesignUndo& t) { t.canvas->selectControls({t.a, t.b}); t.canvas->lockUnlock(); }},
        {"arrow keys", [](FormDesignUndo& t) {
             // Three presses in a row on the same selection, to be taken back together.
             t.canvas->selectControls({t.a});
             t.key(Qt::Key_Right);
             t.key(Qt::Key_Right);
             t.key(Qt::Key_Down);
         }},
        {"delete key", [](FormDesignUndo& t) { t.canvas->selectControls({t.a}); t.key(Qt::Key_Delete); }},
        {"cut", [](FormDesignUndo& t) { t.canvas->selectControls({t.b}); t.canvas->cut(); }},
        {"paste", [](FormDesignUndo& t) {
             t.canvas->selectControls({t.a, t.b});
             // The copy travels as mime data held here, without the system clipboard, and is freed
             // when the case ends.
             std::unique_ptr<QMimeData> copied(t.canvas->mimeDataForSelection());
             t.canvas->pasteFromMimeData(copied.get());
         }},
        {"drop", [](FormDesignUndo& t) {
             std::unique_ptr<QWidget> sample(FDControlKit::makeTextField(QRect(0, 0, 60, 22)));
             QMimeData mime;
             mime.setData(FDControl::fileContentsMimeType(), FDControlKit::dataFromControl(sample.get()));
             // A drop is preceded by the drag entering the widget, so the canvas gets both events
             // in that order.
             QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(t.canvas, &enter);
             QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(t.canvas, &drop);
         }},
        {"resize by a handle", [](FormDesignUndo& t) {
             // The selection comes first; the press is then on the last pixel of the control's
             // bottom right corner, and the drag pulls that corner by (12, 6).
             t.canvas->selectControls({t.a});
             t.drag(t.a, QPoint(t.a->width() - 1, t.a->height() - 1), QPoint(12, 6));
         }},
        {"grid", [](FormDesignUndo& t) { t.canvas->showHideGrid(); }},
        {"caption edited in place", [](FormDesignUndo& t) {
             t.a->labelView()->setText("A much longer caption:");
             emit t.a->labelView()->editingFinished();
         }},
        {"control used in its double-click mode", [](FormDesignUndo& t) {
             // The double-click enters the mode, the text goes into the inner widget, and a click
             // at (400, 300), clear of both controls, ends it.
             t.mouse(t.a, QEvent::MouseButtonDblClick, QPoint(t.a->labelOffset() + 30, 10));
             qobject_cast<QLineEdit*>(t.a->NSControl())->setText("typed into the field");
             t.mouse(t.canvas, QEvent::MouseButtonPress, QPoint(400, 300));
             t.mouse(t.canvas, QEvent::MouseButtonRelease, QPoint(400, 300));
         }},
        {"size pane", [size, edit](FormDesignUndo& t) {
             t.canvas->selectControls({t.a});
             edit(size(t)->field(FDOptionsSizePane::Width), "150");
         }},
        {"springs and struts", [size](FormDesignUndo& t) {
             t.canvas->selectControls({t.a, t.b});
             FDOptionsSpringStrut* toggle = size(t)->toggle(FDOptionsSizePane::WidthSprut);
             toggle->click(toggle->rect().center());
         }},
        {"data pane", [](FormDesignUndo& t) {
             t.canvas->selectControls({t.a});
             auto* data = dynamic_cast<DVOptionsDataPane*>(t.canvas->dataPane());
             // "Name" is the one field of the People table. The pane is told of the choice by
             // hand, since the value is set from code.
             data->field(DVOptionsDataPane::Value)->setStringValue("Name");
             data->dualSelector(data->field(DVOptionsDataPane::Value));
         }},
        {"action pane", [](FormDesignUndo& t) {
             t.canvas->selectControls({t.a});
             auto* action = dynamic_cast<FDOptionsActionPane*>(t.canvas->actionPane());
             action->nameField()->setText("firstField");
             action->controlName();
             action->callButton()->click();
         }},
        {"canvas pane", [edit](FormDesignUndo& t) {
             auto* pane = dynamic_cast<FDOptionsCanvasPane*>(t.canvas->canvasPane());
             // Two edits of different fields, so this case may leave more than one step; the loop
             // below undoes as many as it finds.
             edit(pane->minorSpacingField(), "14");
             edit(pane->widthField(), "640");
         }},
        {"canvas resize handle", [](FormDesignUndo& t) {
             FDCanvasResizeHandle* handle = t.c->backdrop()->resizeHandle();
             handle->followCanvas();
             t.drag(handle, QPoint(5, 5), QPoint(40, 30));
         }},
        {"attributes pane", [](FormDesignUndo& t) {
             t.canvas->selectControls({t.a});
             auto* attributes = qobject_cast<FDOptionsForm*>(t.canvas->attributesPane());
             attributes->labelField()->setText("Renamed:");
             attributes->labelFieldChanged();
             QCheckBox* box = nullptr;
             for (QWidget* editor : attributes->editors())
                 box = box ? box : qobject_cast<QCheckBox*>(editor);
             // ASSERT_TRUE returns from this lambda alone; the loop over the cases goes on after a
             // failure here.
             ASSERT_TRUE(box);
             box->click();
         }},
    };
    for (const Case& test : cases) {
        openDesigner();
        const KTDict before = record();
        test.change(*this);
        // Both records are deep copies, so the undo and redo below cannot alter what they are
        // compared with.
        const KTDict after = record();
        EXPECT_TRUE(d.changed()) << test.name;
        // Without a difference here, the comparisons after undo and redo would hold even if
        // neither did a thing.
        ASSERT_NE(after, before) << test.name;
        // The edits of one pane in a row are one step each; the arrow keys in a row are one.
        const int steps = c->undoStack()->count();
        EXPECT_GE(steps, 1) << test.name;
        for (int i = 0; i < steps; ++i)
            EXPECT_TRUE(DVUndoTarget::forWidget(canvas).undo()) << test.name;
        // Nothing may remain after the counted steps: a step left over would be one that came from
        // opening the designer.
        EXPECT_FALSE(DVUndoTarget::forWidget(canvas).canUndo()) << test.name;
        EXPECT_EQ(record(), before) << test.name;
        for (int i = 0; i < steps; ++i)
            EXPECT_TRUE(DVUndoTarget::forWidget(canvas).redo()) << test.name;
        EXPECT_EQ(record(), after) << test.name;
    }
}

// Covers how steps merge: keys in a row join into one, and typing that ends where it began cancels
// itself.
TEST_F(FormDesignUndo, KeysAndTypingInARowAreOneStepAndChangesToNothingAreNone)
{
    canvas->selectControls({a});
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(c->undoStack()->count(), 1);
    // Back at x = 40 after a single undo, so the step spans both presses and not just the last.
    c->undoStack()->undo();
    EXPECT_EQ(a->frameExcludingLabel(), QRect(40, 40, 100, 22));

    // A label typed and typed away again leaves no step.
    auto* attributes = qobject_cast<FDOptionsForm*>(canvas->attributesPane());
    ASSERT_TRUE(attributes);
    // Empties the stack, so the count below speaks of the label alone and not of the arrow keys'
    // step.
    c->undoStack()->clear();
    // The caption was "First:" from the start. "F" and "Fi" change it, and the last text brings it
    // back, so the joined step begins and ends alike and has to vanish.
    for (const QString& text : {"F", "Fi", "First:"}) {
        attributes->labelField()->setText(text);
        attributes->labelFieldChanged();
    }
    EXPECT_EQ(c->undoStack()->count(), 0);

    // Nothing selected: the commands change nothing and record nothing.
    canvas->selectControls({});
    canvas->lockUnlock();
    canvas->bringToFront();
    canvas->align_left();
    key(Qt::Key_Up);
    EXPECT_EQ(c->undoStack()->count(), 0);
}

}  // namespace
