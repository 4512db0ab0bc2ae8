#include "platform/KTBoundedPlainTextEdit.h"

#include "platform/KTSealedTextDocument.h"

#include <QMimeData>

KTBoundedPlainTextEdit::KTBoundedPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void KTBoundedPlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(source, false);
    QPlainTextEdit::insertFromMimeData(taken.get());
}
