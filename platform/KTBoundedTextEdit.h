#pragma once
// The program's rich text view. What is pasted or dropped on it is outside input, whatever
// format comes first: it takes only what KTSealedTextDocument::pastedData() makes of it (rich
// text as the bounded HTML reader writes it again, when the view takes rich text; else the plain
// characters), so that no Markdown or HTML reaches Qt's readers unread.
//
// Pasted rich text is read off the window's thread (KTTextReadJob) and put in where it was pasted
// once read; one still being read at the deadline, or more than the view lays out at once
// (KTSealedTextDocument::laysOutAtOnce()), comes in as its plain characters. Plain text
// comes in at once, a paragraph longer than Qt lays out at once in pieces, a long text a part at
// a time between the window's events (one edit to undo). pasted() tells when a part of what was
// pasted is in; isPasting() whether more is to come.

#include <QTextCursor>
#include <QTextEdit>

#include <memory>
#include <vector>

class KTTextReadJob;

class KTBoundedTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit KTBoundedTextEdit(QWidget* parent = nullptr);
    ~KTBoundedTextEdit() override;

    // Whether a paste is still being read.
    bool isPasting() const { return !pastes_.empty(); }

signals:
    void pasted();

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    struct Paste;
    void pasteRead(Paste* paste);
    void insertInSteps(QTextCursor at, const QString& text);
    void insertStep(Paste* paste, bool first);
    // The most characters of a paste put in at one turn.
    static constexpr qsizetype kPasteStep = qsizetype(1) << 16;

    std::vector<std::unique_ptr<Paste>> pastes_;
};
