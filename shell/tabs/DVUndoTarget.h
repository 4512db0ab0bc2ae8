#pragma once
// What the Edit menu's Undo and Redo act on, found from the keyboard focus:
//   1. a text editor with the focus (line edit, text edit, the field of a spin box or an
//      editable combo box) undoes its own typing, as its own Ctrl+Z does;
//   2. otherwise the steps of the tab whose view holds the focus (its controller answers
//      DVTabUndo);
//   3. otherwise, in a document window, the steps of the tab shown there.
// Without any of these there is nothing to undo and the items stand dimmed. Finding the target
// walks up the focus's parents only: nothing here grows with the size of a table.

#include <QPointer>
#include <QString>
#include <QUndoStack>
#include <QWidget>

class DVUndoTarget {
public:
    // For the widget with the keyboard focus; with none, for the active window.
    static DVUndoTarget forFocus();
    // For a widget as if it had the focus (nothing: no target).
    static DVUndoTarget forWidget(QWidget* widget);

    bool canUndo() const;
    bool canRedo() const;
    // "Undo", or "Undo <name of the step>" when the next step has a name; "Redo" likewise.
    QString undoTitle() const;
    QString redoTitle() const;
    // Each answers whether it did something.
    bool undo();
    bool redo();

    // The text editor that undoes its own typing, or the tab's stack (at most one of them).
    QWidget* editor() const { return editor_; }
    QUndoStack* stack() const { return stack_; }

private:
    QPointer<QWidget> editor_;
    QPointer<QUndoStack> stack_;
};
