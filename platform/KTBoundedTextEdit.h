#pragma once
// The program's rich text view. What is pasted or dropped on it is outside input, whatever
// format comes first: it takes only what KTSealedTextDocument::pastedData() makes of it (rich
// text as the bounded HTML reader writes it again, when the view takes rich text; else the plain
// characters), so that no Markdown or HTML reaches Qt's readers unread.

#include <QTextEdit>

class KTBoundedTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit KTBoundedTextEdit(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
