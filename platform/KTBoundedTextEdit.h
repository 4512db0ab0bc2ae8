#pragma once
// The program's rich text view. What is pasted or dropped on it is outside input, whatever
// format comes first: it takes only what KTSealedTextDocument::pastedData() makes of it (rich
// text as the bounded HTML reader writes it again, when the view takes rich text; else the plain
// characters), so that no Markdown or HTML reaches Qt's readers unread.
//
// Every paste is tried first by a reader process (KTTextReadJob) at the view's geometry
// (setPasteGeometry(); by default the view's width): only one it read and laid out within the
// editing budget is put in where it was pasted (rich text read off the window's thread; plain
// text a part at a time between the window's events, one edit to undo). Any other (costly, past
// the bounds, not done by the deadline, or not read) goes to the view's owner whole
// (setPasteKeeper()), to be stored as it was pasted; a view without one takes its plain
// characters, a paragraph longer than Qt lays out at once in pieces. pasted() tells when a part of
// what was pasted is in; isPasting() whether more is to come.
//
// A paste goes into the text it was started for, at its place there: a view whose document was
// replaced meanwhile gives it up. Its owner keeps (keepPastes(): the plain characters of each
// paste still being read go in at once) or drops (cancelPastes()) what is still coming.

#include "platform/KTTextReaderWire.h"

#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <vector>

class KTTextReadJob;

class KTBoundedTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit KTBoundedTextEdit(QWidget* parent = nullptr);
    ~KTBoundedTextEdit() override;

    // Whether a paste is still being read or put in.
    bool isPasting() const { return !pastes_.empty(); }
    // Every paste still being read goes in now as its plain characters (to the keeper when there
    // is one), and every one being put in goes in whole.
    void keepPastes();
    // Every paste still being read or put in is dropped.
    void cancelPastes();

    // Where pastes are tried: the view's width and font unless set.
    using PasteGeometry = std::function<KTTextReaderWire::Geometry()>;
    void setPasteGeometry(PasteGeometry geometry) { pasteGeometry_ = std::move(geometry); }
    // Takes a paste the view does not lay out at once: where it goes, its text read here when
    // its read was short (none otherwise), and its plain characters.
    using PasteKeeper = std::function<void(const QTextCursor& at, const QTextDocument* formatted, const QString& plain)>;
    void setPasteKeeper(PasteKeeper keeper) { pasteKeeper_ = std::move(keeper); }

signals:
    void pasted();

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    struct Paste;
    void pasteRead(Paste* paste);
    void keep(const QTextCursor& at, const QTextDocument* formatted, const QString& plain);
    void insertInSteps(QTextCursor at, const QString& text);
    void insertStep(Paste* paste, bool first);
    std::vector<std::unique_ptr<Paste>>::iterator find(Paste* paste);
    // The most characters of a paste put in at one turn.
    static constexpr qsizetype kPasteStep = qsizetype(1) << 16;

    std::vector<std::unique_ptr<Paste>> pastes_;
    PasteGeometry pasteGeometry_;
    PasteKeeper pasteKeeper_;
    // A paste went to the keeper while others were still coming.
    bool keeping_ = false;
};
