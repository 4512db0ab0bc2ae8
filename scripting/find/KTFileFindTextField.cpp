#include "scripting/find/KTFileFindTextField.h"

#include "scripting/editor/KTScriptEditorTextView.h"

#include <QKeyEvent>

KTFileFindTextField::KTFileFindTextField(QWidget* parent)
    : QLineEdit(parent)
{
}

int KTFileFindTextField::findCommandForKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_F: return mods == Qt::ControlModifier ? 1 : 0;
    case Qt::Key_G:
        if (mods == Qt::ControlModifier)
            return 2;
        return mods == (Qt::ControlModifier | Qt::ShiftModifier) ? 3 : 0;
    case Qt::Key_E: return mods == Qt::ControlModifier ? 4 : 0;
    default: return 0;
    }
}

bool KTFileFindTextField::event(QEvent* event)
{
    // The find keys beat the menus' shortcuts while a field has the focus.
    if (event->type() == QEvent::ShortcutOverride && findCommandForKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void KTFileFindTextField::keyPressEvent(QKeyEvent* event)
{
    if (const int command = findCommandForKey(event)) {
        if (auto* bar = dynamic_cast<KTFileFindTarget*>(parentWidget()))
            bar->action(command);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
