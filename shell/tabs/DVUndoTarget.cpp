/*
 * Finds what Undo and Redo act on and carries them out. forWidget() tries an editable text field
 * first, then the stack of a tab around the widget, then that of the tab shown in the widget's
 * window. The target holds an editor, a stack or neither, and the can, title and action methods
 * all work from that choice.
 */
#include "shell/tabs/DVUndoTarget.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/tabs/TBTabManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QUndoStack>

namespace {

// The editable text the widget types into, when it is one that keeps its own editing history.
QWidget* textEditorOf(QWidget* widget)
{
    // Spin boxes and combo boxes are reduced to their inner line edit. A combo box that is not
    // editable becomes null, which fails each cast below and so counts as no editor.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        widget = spin->findChild<QLineEdit*>();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        widget = combo->isEditable() ? combo->lineEdit() : nullptr;
    // A read-only field has no typing to undo, so answering null lets the tab's stack take the
    // command.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->isReadOnly() ? nullptr : line;
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->isReadOnly() ? nullptr : text;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    return nullptr;
}

// The stack of the innermost tab view around the widget whose controller keeps one.
QUndoStack* tabStackAround(QWidget* widget)
{
    // Walks outwards and passes over views whose controller has no undo interface or answers no
    // stack, so a nested view without one still reaches the tab that encloses it.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<DVIdentifiedView*>(w))
            if (auto* tab = dynamic_cast<DVTabUndo*>(view->controller()))
                if (QUndoStack* stack = tab->undoStack())
                    return stack;
    return nullptr;
}

// The stack of the tab shown in the document window that holds the widget.
QUndoStack* shownTabStack(QWidget* widget)
{
    // Any link of this chain may be absent, for instance in a window without a document; the null
    // is handed down and no stack is found.
    KTDocumentServices* doc = widget ? KTDocumentServices::forWindow(widget->window()) : nullptr;
    TBTabManager* tabs = doc ? doc->tabManager() : nullptr;
    KTTabView* view = tabs ? tabs->tabview() : nullptr;
    KTTabViewItem* item = view ? view->selectedTabViewItem() : nullptr;
    return item ? tabStackAround(item->view()) : nullptr;
}

bool editorCanUndo(QWidget* editor, bool redo)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    // Stays null when the editor has its history switched off, which then reads as nothing to undo
    // or redo.
    QTextDocument* document = nullptr;
    if (auto* text = qobject_cast<QTextEdit*>(editor))
        document = text->isUndoRedoEnabled() ? text->document() : nullptr;
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        document = plain->isUndoRedoEnabled() ? plain->document() : nullptr;
    return document && (redo ? document->isRedoAvailable() : document->isUndoAvailable());
}

// Does not check for an available step itself; undo() and redo() ask first.
void editorUndo(QWidget* editor, bool redo)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        redo ? line->redo() : line->undo();
    else if (auto* text = qobject_cast<QTextEdit*>(editor))
        redo ? text->redo() : text->undo();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        redo ? plain->redo() : plain->undo();
}

QString titled(const QString& verb, const QString& step)
{
    // "Undo" with the step "Move Field" gives "Undo Move Field"; a step without text leaves just
    // "Undo".
    return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
}

}  // namespace

DVUndoTarget DVUndoTarget::forFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget the active window stands in, so its shown tab can still be undone. If
    // both are null, the target stays empty.
    return forWidget(focus ? focus : QApplication::activeWindow());
}

DVUndoTarget DVUndoTarget::forWidget(QWidget* widget)
{
    DVUndoTarget target;
    if (!widget)
        return target;
    // The editor wins even when its history is empty: Undo is then unavailable rather than
    // reverting a step of the tab while the person is in a text field.
    if (QWidget* editor = textEditorOf(widget)) {
        target.editor_ = editor;
        return target;
    }
    QUndoStack* stack = tabStackAround(widget);
    target.stack_ = stack ? stack : shownTabStack(widget);
    return target;
}

bool DVUndoTarget::canUndo() const
{
    if (editor_)
        return editorCanUndo(editor_, false);
    return stack_ && stack_->canUndo();
}

bool DVUndoTarget::canRedo() const
{
    if (editor_)
        return editorCanUndo(editor_, true);
    return stack_ && stack_->canRedo();
}

QString DVUndoTarget::undoTitle() const
{
    const QString verb = QStringLiteral("Undo");
    // For an editor forWidget() sets no stack, so the title is the bare verb, as it is for a stack
    // with nothing to undo.
    return stack_ && stack_->canUndo() ? titled(verb, stack_->undoText()) : verb;
}

QString DVUndoTarget::redoTitle() const
{
    const QString verb = QStringLiteral("Redo");
    return stack_ && stack_->canRedo() ? titled(verb, stack_->redoText()) : verb;
}

bool DVUndoTarget::undo()
{
    // This check also covers the else branch below: without an editor, canUndo() is true only when
    // there is a stack.
    if (!canUndo())
        return false;
    if (editor_)
        editorUndo(editor_, false);
    else
        stack_->undo();
    return true;
}

bool DVUndoTarget::redo()
{
    if (!canRedo())
        return false;
    if (editor_)
        editorUndo(editor_, true);
    else
        stack_->redo();
    return true;
}
