#pragma once
// The program's plain text view. What is pasted or dropped on it comes in as plain characters
// only (KTSealedTextDocument::pastedData()): Qt's own view would read a Markdown text that comes
// first as Markdown, and the HTML blocks in it with Qt's HTML reader, unbounded.
//
// A view lays each line out whole (KTTextLines): what is pasted or dropped goes in only when the
// text stays within the bounds of KTTextLines, its lines weighed by what their layout costs (as
// the view wraps them or not), else it is refused with an alert on the window saying so
// (insertRefused() tells of it), and nothing changes.

#include <QPlainTextEdit>

class KTBoundedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KTBoundedPlainTextEdit(QWidget* parent = nullptr);

    // What the refusal's alert says after "The text was not added." (its informative text).
    static QString refusalText();
    void setRefusalText(const QString& text) { refusal_ = text; }

signals:
    void insertRefused();

protected:
    void insertFromMimeData(const QMimeData* source) override;
    // A drop is weighed where it falls, before anything moves.
    void dropEvent(QDropEvent* event) override;
    // Whether the plain characters pasted or dropped may go in where they go (over the view's
    // selection): by default, whether the text stays within the bounds of KTTextLines.
    virtual bool mayInsert(const QString& text);
    // Tells the person that what was pasted or dropped did not go in.
    void refuseInsert();

private:
    QString refusal_ = refusalText();
};
