/*
 * Translates key presses into command names and offers them to a delegate before QLineEdit sees
 * them, while painting its own background. Delegates are held as plain QObject pointers and cast
 * at each use, so one that is gone or lacks the interface is skipped.
 */
#include "queries/DVSearchMenuField.h"

#include "shell/window/DVSearchFieldNoSelect.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

DVSearchMenuField::DVSearchMenuField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(DVSearchFieldNoSelect::wellTextMargins());
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setClearButtonEnabled(true);
    setStyleSheet(QStringLiteral("DVSearchMenuField { background: transparent; border: none; font-size: 12px; }"));
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (auto* d = dynamic_cast<DVSearchMenuFieldDelegate*>(delegate_.data()))
            d->controlTextDidChange(this);
    });
}

QByteArray DVSearchMenuField::commandForKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        return "moveUp:";
    case Qt::Key_Down:
        return "moveDown:";
    case Qt::Key_Home:
        return "scrollToBeginningOfDocument:";
    case Qt::Key_End:
        return "scrollToEndOfDocument:";
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return "insertNewline:";
    default:
        return {};
    }
}

void DVSearchMenuField::keyPressEvent(QKeyEvent* event)
{
    const QByteArray command = commandForKey(event);
    if (!command.isEmpty()) {
        if (auto* d = dynamic_cast<DVSearchMenuFieldDelegate*>(delegate_.data())) {
            if (d->doCommandBySelector(this, command)) {
                event->accept();
                return;
            }
        }
    }
    // An arrow is accepted here because QLineEdit ignores it; otherwise it would go on to the
    // parent widget, and DVSearchMenuView would act on it too.
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        if (auto* a = dynamic_cast<DVArrowKeyDelegate*>(arrowKeyDelegate_.data()))
            a->arrowKeyMove(event->key());
        event->accept();
    }
}

void DVSearchMenuField::focusInEvent(QFocusEvent* event)
{
    // Typing goes on after the text already there, which stays unselected.
    QLineEdit::focusInEvent(event);
    // The base class must run first, since it selects all the text on tab or shortcut focus.
    deselect();
    end(false);
}

void DVSearchMenuField::paintEvent(QPaintEvent* event)
{
    {
        // This painter must end before QLineEdit opens its own on the same widget, hence the inner
        // block.
        QPainter p(this);
        DVSearchFieldNoSelect::paintWell(p, rect(), false);
    }
    QLineEdit::paintEvent(event);
}
