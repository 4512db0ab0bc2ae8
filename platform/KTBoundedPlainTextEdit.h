#pragma once
// The program's plain text view. What is pasted or dropped on it comes in as plain characters
// only (KTSealedTextDocument::pastedData()): Qt's own view would read a Markdown text that comes
// first as Markdown, and the HTML blocks in it with Qt's HTML reader, unbounded.
//
// A view lays each line out whole (KTTextLines): what is pasted or dropped goes in only when the
// text stays within the bounds of KTTextLines, its lines weighed by what their layout costs (as
// the view wraps them or not), else it is refused with an alert on the window saying so
// (insertRefused() tells of it), and nothing changes.
//
// A long paste or drop (more than some tens of thousands of characters or some thousands of
// lines: Qt takes a second for 150,000 lines) goes in a part at a time between the window's
// events, as one edit that Undo takes back, the view read-only meanwhile. Whatever reads the text
// whole first puts the rest in at once (finishPasting()): the view does so when it loses the
// focus, is hidden or takes a key.

#include <QPlainTextEdit>
#include <QTextCursor>

#include <memory>

class KTBoundedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KTBoundedPlainTextEdit(QWidget* parent = nullptr);

    // What the refusal's alert says after "The text was not added." (its informative text).
    static QString refusalText();
    void setRefusalText(const QString& text) { refusal_ = text; }

    // Whether a long paste is still going in.
    bool isPasting() const { return paste_ != nullptr; }
    // Puts the rest of a long paste in at once.
    void finishPasting();
    // The most characters and lines a paste puts in at one turn.
    static constexpr qsizetype pasteStepChars = qsizetype(1) << 16;
    static constexpr qsizetype pasteStepLines = 4096;

signals:
    void insertRefused();
    // A long paste is all in.
    void pasted();

protected:
    void insertFromMimeData(const QMimeData* source) override;
    // A drop is weighed where it falls, before anything moves.
    void dropEvent(QDropEvent* event) override;
    // Whether the plain characters pasted or dropped may go in where they go (over the view's
    // selection): by default, whether the text stays within the bounds of KTTextLines.
    virtual bool mayInsert(const QString& text);
    // Tells the person that what was pasted or dropped did not go in.
    void refuseInsert();
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Paste {
        QString text;
        qsizetype done = 0;     // characters in so far
        QTextCursor at;         // where the next part goes
        bool readOnly = false;  // the view's before the paste
        bool inserting = false; // a part going in now
        QMetaObject::Connection watch;  // another change of the text ends the paste where it is
    };
    void pasteLong(const QString& text);
    void pasteTurn();
    // Puts the next part in; answers whether more is to come.
    bool pasteStep();
    void endPaste();

    QString refusal_ = refusalText();
    std::unique_ptr<Paste> paste_;
};
