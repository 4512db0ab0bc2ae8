#include "platform/KTBoundedPlainTextEdit.h"

#include "platform/KTModalAlert.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextLimits.h"
#include "platform/KTTextLines.h"

#include <QDropEvent>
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
    if (!mayInsert(taken->text())) {
        refuseInsert();
        return;
    }
    QPlainTextEdit::insertFromMimeData(taken.get());
}

void KTBoundedPlainTextEdit::dropEvent(QDropEvent* event)
{
    if (!isReadOnly() && event->mimeData() && canInsertFromMimeData(event->mimeData())) {
        const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(event->mimeData(), false);
        const int at = cursorForPosition(event->position().toPoint()).position();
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
    alert->open();
}
