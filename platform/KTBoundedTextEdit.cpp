#include "platform/KTBoundedTextEdit.h"

#include "platform/KTSealedTextDocument.h"

#include <QMimeData>

KTBoundedTextEdit::KTBoundedTextEdit(QWidget* parent) : QTextEdit(parent) {}

void KTBoundedTextEdit::insertFromMimeData(const QMimeData* source)
{
    const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(source, acceptRichText());
    QTextEdit::insertFromMimeData(taken.get());
}
