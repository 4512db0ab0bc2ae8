#pragma once
// The program's plain text view. What is pasted or dropped on it comes in as plain characters
// only (KTSealedTextDocument::pastedData()): Qt's own view would read a Markdown text that comes
// first as Markdown, and the HTML blocks in it with Qt's HTML reader, unbounded.

#include <QPlainTextEdit>

class KTBoundedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KTBoundedPlainTextEdit(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
