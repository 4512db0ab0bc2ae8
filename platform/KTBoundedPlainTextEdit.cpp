/*
 * Lets pasted and dropped text into a plain text view only after weighing it against the layout
 * bounds, and feeds a long one in by parts. A long paste keeps its state in paste_: the first part
 * goes in at once, then a zero timer brings each further part, until the text is all in or
 * something else changes the document. The view is read-only meanwhile, so whatever needs the full
 * text or an editable view calls finishPasting() first. A refused text leaves the document alone
 * and raises an alert.
 */
#include "platform/KTBoundedPlainTextEdit.h"

#include "platform/KTModalAlert.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextLimits.h"
#include "platform/KTTextLines.h"

#include <QDropEvent>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>

KTBoundedPlainTextEdit::KTBoundedPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString KTBoundedPlainTextEdit::refusalText()
{
    const QLocale locale;
    return QStringLiteral("It would give the text a line longer than %1 characters, more than %2 characters in %3 "
                          "lines in a row, or more than %4 MB of text in all: more than a text view lays out at once. "
                          "A character that changes the script or the direction of writing, or that carries a long "
                          "train of accents, counts for many.")
        .arg(locale.toString(KTTextLines::maxLineChars), locale.toString(KTTextLines::maxScreenChars),
             locale.toString(KTTextLines::screenLines), QString::number(KTTextLimits::maxScriptChars >> 20));
}

// Weighs the text as it would stand with the selection replaced; with no selection both ends are
// the cursor's place and nothing is taken off.
bool KTBoundedPlainTextEdit::mayInsert(const QString& text)
{
    const QTextCursor at = textCursor();
    return KTTextLines::fitsReplacing(document(), at.selectionStart(), at.selectionEnd(), text);
}

void KTBoundedPlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(source, false);
    // No characters (an empty text, or none at all) insert nothing; Qt's own insertion would
    // read the first of the data's formats when it has none.
    if (taken->text().isEmpty())
        return;
    // An earlier paste must be all in before the weighing, or its missing part would not be
    // counted. This also gives the view back its own read-only state.
    finishPasting();
    if (!mayInsert(taken->text())) {
        refuseInsert();
        return;
    }
    const QString text = taken->text();
    // Either limit alone is enough: 65,537 characters in one line go in by parts, and so do 4,097
    // short lines.
    if (text.size() > pasteStepChars || text.count(QLatin1Char('\n')) > pasteStepLines) {
        pasteLong(text);
        return;
    }
    QPlainTextEdit::insertFromMimeData(taken.get());
}

namespace {

// The end of the part of `text` from `from` put in at one turn: after a line break, at most
// KTBoundedPlainTextEdit::pasteStepLines of them and about pasteStepChars characters (more only
// to end a "\r\n" or a character).
qsizetype partEnd(QStringView text, qsizetype from)
{
    const qsizetype most = std::min(text.size(), from + KTBoundedPlainTextEdit::pasteStepChars);
    qsizetype end = from;
    qsizetype lines = 0;
    qsizetype lastBreak = -1;
    while (end < most && lines < KTBoundedPlainTextEdit::pasteStepLines) {
        if (text[end] == u'\n') {
            ++lines;
            lastBreak = end + 1;
        }
        ++end;
    }
    // With more text to come, the part is cut back to its last line break; without one it ends at
    // the limit. In 70,000 plain characters with one break at index 100, the parts end at 101,
    // 65,637 and 70,000.
    if (end < text.size() && lastBreak > from)
        end = lastBreak;
    if (end < text.size() && text[end - 1] == u'\r' && text[end] == u'\n')
        ++end;
    if (end < text.size() && text[end - 1].isHighSurrogate())
        ++end;
    return end;
}

}  // namespace

void KTBoundedPlainTextEdit::pasteLong(const QString& text)
{
    paste_ = std::make_unique<Paste>();
    paste_->text = text;
    // Must be read before setReadOnly(true) below, as endPaste() restores it.
    paste_->readOnly = isReadOnly();
    paste_->at = textCursor();
    // The first part replaces the selection, as one edit with the parts after it.
    const qsizetype end = partEnd(text, 0);
    paste_->inserting = true;
    paste_->at.beginEditBlock();
    paste_->at.removeSelectedText();
    paste_->at.insertFragment(QTextDocumentFragment::fromPlainText(text.left(end)));
    paste_->at.endEditBlock();
    paste_->inserting = false;
    paste_->done = end;
    // Anything else that changes the text meanwhile (an Undo, a text given anew) ends the paste
    // where it is, the view as it was.
    paste_->watch = connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (paste_ && !paste_->inserting)
            endPaste();
    });
    setReadOnly(true);
    // The first part can already be the whole text: 65,537 characters ending in their only "\r\n"
    // go in as one, since partEnd() does not split that pair.
    if (paste_->done < text.size())
        QTimer::singleShot(0, this, &KTBoundedPlainTextEdit::pasteTurn);
    else
        endPaste();
}

void KTBoundedPlainTextEdit::pasteTurn()
{
    // The paste may have ended since this turn was queued, by a key or another edit.
    if (!paste_)
        return;
    if (pasteStep())
        QTimer::singleShot(0, this, &KTBoundedPlainTextEdit::pasteTurn);
    else
        endPaste();
}

// Needs a paste in progress; the callers check paste_ first.
bool KTBoundedPlainTextEdit::pasteStep()
{
    const qsizetype end = partEnd(paste_->text, paste_->done);
    paste_->inserting = true;
    // Joins the edit block of the part before, so that one Undo takes back the whole paste.
    paste_->at.joinPreviousEditBlock();
    paste_->at.insertFragment(QTextDocumentFragment::fromPlainText(QStringView(paste_->text).mid(paste_->done, end - paste_->done).toString()));
    paste_->at.endEditBlock();
    // Cleared only after endEditBlock(), since the document reports the change when the block
    // closes; cleared sooner, the watch would take this part for a foreign edit and end the paste.
    paste_->inserting = false;
    paste_->done = end;
    return paste_->done < paste_->text.size();
}

void KTBoundedPlainTextEdit::endPaste()
{
    // Taken out of the member first, so that isPasting() is already false for whatever runs on the
    // calls and the signal below.
    const std::unique_ptr<Paste> ended = std::move(paste_);
    disconnect(ended->watch);
    setReadOnly(ended->readOnly);
    // The cursor moves behind the text only when all of it went in; a paste cut short leaves the
    // cursor alone. pasted() is sent in both cases.
    if (ended->done == ended->text.size()) {
        setTextCursor(ended->at);
        ensureCursorVisible();
    }
    emit pasted();
}

void KTBoundedPlainTextEdit::finishPasting()
{
    while (paste_ && pasteStep()) {
    }
    if (paste_)
        endPaste();
}

void KTBoundedPlainTextEdit::focusOutEvent(QFocusEvent* event)
{
    finishPasting();
    QPlainTextEdit::focusOutEvent(event);
}

void KTBoundedPlainTextEdit::hideEvent(QHideEvent* event)
{
    finishPasting();
    QPlainTextEdit::hideEvent(event);
}

void KTBoundedPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    // The view is read-only during a paste and would drop the key; finishing first lets it act on
    // the full text.
    finishPasting();
    QPlainTextEdit::keyPressEvent(event);
}


void KTBoundedPlainTextEdit::dropEvent(QDropEvent* event)
{
    finishPasting();
    if (!isReadOnly() && event->mimeData() && canInsertFromMimeData(event->mimeData())) {
        const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(event->mimeData(), false);
        const int at = cursorForPosition(event->position().toPoint()).position();
        // Weighed here and not left to insertFromMimeData(): for text dragged within the view, Qt
        // takes it from its old place before inserting it, so a refusal there would come too late.
        // Nothing is replaced at the drop point, hence the same place twice.
        if (!KTTextLines::fitsReplacing(document(), at, at, taken->text())) {
            event->ignore();
            refuseInsert();
            return;
        }
    }
    QPlainTextEdit::dropEvent(event);
}

void KTBoundedPlainTextEdit::refuseInsert()
{
    emit insertRefused();
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("The text was not added."),
                                  QMessageBox::Ok, window());
    alert->setObjectName(QStringLiteral("TextNotAddedAlert"));
    alert->setInformativeText(refusal_);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    KTModalAlert::styleAlert(alert);
    // open() returns at once, so callers go on while the alert is still up; it deletes itself when
    // closed.
    alert->open();
}
