#pragma once
// The plain-text search of the script editor's find bar: finds the find string in the text view,
// forward or backward, optionally only inside the selection, wrapping around at the ends, and
// replaces the selection or every occurrence. A replacement is one undo step of the text view.
//
// KTFileFindController_Regex answers the same operations with regular expressions.

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class KTFileFindController_Normal {
public:
    virtual ~KTFileFindController_Normal() = default;

    void setTextView(QPlainTextEdit* text) { text_ = text; }
    QPlainTextEdit* textView() const { return text_; }

    // Stores the find string; unless only the selection is searched, searches forward from the
    // start of the previous find string's match (1 found, 0 not, -1 invalid). With Selected Text
    // Only it answers 1 and searches nothing.
    int setFindString(const QString& find);
    std::optional<QString> findString() const { return find_; }
    void setReplaceString(const QString& replace) { replace_ = replace; }
    QString replaceString() const { return replace_; }

    // 1 found and selected, 0 not found, -1 the find string is invalid (regular expressions).
    // oldSearch: the find string before an edit of the field, whose length the search start
    // steps back by so that a longer find string can keep a match in place.
    virtual int search(bool forward, const std::optional<QString>& oldSearch = std::nullopt);
    // Replaces the selection; false (and a beep) when it is empty, or when the replacement would
    // take the text past the bounds a text view lays out (KTTextLines), which refusedTooLarge()
    // then tells.
    virtual bool replace();
    // Replaces every occurrence in the text (or the selection), as one undo step. A Replace All
    // whose text would pass the bound of a script's text, make a line longer than the bound of a
    // line (or than the text's longest line already was), or pass the other bounds of what a text
    // view lays out (unless the lines around already did), changes nothing: refusedTooLarge() then
    // answers true until the next Replace or Replace All.
    virtual void replaceAll();
    bool refusedTooLarge() const { return refusedTooLarge_; }
    // A Replace All whose new text is longer than replaceChunkChars() goes into the text piece
    // by piece, one piece per pass of the event loop, from the end of the text back, all as one
    // undo step; meanwhile the text view is read-only and isReplacing() answers true.
    bool isReplacing() const;
    // Puts the rest of a running Replace All in at once (before the text is read elsewhere).
    void finishReplacing();
    static int replaceChunkChars();
    static void setReplaceChunkChars(int chars);  // tests
    static QString tooLargeMessage()
    {
        return QStringLiteral("Nothing was replaced: the script would grow too large.");
    }

    void setWrapAround(bool on) { wrapAround_ = on; }
    bool wrapAround() const { return wrapAround_; }
    void setIgnoreCase(bool on) { ignoreCase_ = on; }
    bool ignoreCase() const { return ignoreCase_; }
    void setSelectedTextOnly(bool on) { selectedTextOnly_ = on; }
    bool selectedTextOnly() const { return selectedTextOnly_; }

    Qt::CaseSensitivity compareOptions(bool forward) const;

protected:
    // Where a search looks: the selection with Selected Text Only, else from the search start
    // forward, or from the text's start up to the selection backward.
    struct Range {
        int from = 0;
        int to = 0;
    };
    Range searchRange(bool forward, const std::optional<QString>& oldSearch) const;
    // Selects [from, to) and brings it into view.
    void selectRange(int from, int to);
    // Puts `with` in place of [from, to) as one undo step; selects the inserted text when asked.
    void replaceSpan(int from, int to, const QString& with, bool selectInserted);
    // Whether the text with [from, to) replaced by `with` is one the text view lays out
    // (KTTextLines), or one whose lines around were past its bounds already, within its length.
    bool mayReplace(int from, int to, QStringView with) const;

    // Builds a Replace All's new text piece by piece within the bounds: from is where the
    // replaced stretch starts in text. add() answers false once a bound is passed.
    class BoundedText {
    public:
        BoundedText(const QString& text, qsizetype from);
        bool add(QStringView piece);
        // Notes that the stretch's text up to oldPos (a match's end in text) is built: a piece
        // ends here when enough was built since the last one.
        void mark(qsizetype oldPos);
        // Checks the rest of the line after the stretch's end (at `to` in text).
        bool finish(qsizetype to);
        QString& result() { return out_; }
        // Where pieces end: (position in text, length of the result so far).
        QList<std::pair<qsizetype, qsizetype>>& pieces() { return pieces_; }

    private:
        const QString& text_;
        qsizetype start_ = 0;
        QString out_;
        qsizetype line_ = 0;   // length of the line being built
        qsizetype lineBound_ = 0;
        bool over_ = false;
        QList<std::pair<qsizetype, qsizetype>> pieces_;
    };
    // Puts out's text in place of [from, to) (pieces ending where out marked them).
    void replaceInPieces(qsizetype from, qsizetype to, BoundedText& out);

    QPointer<QPlainTextEdit> text_;
    bool refusedTooLarge_ = false;
    struct PieceJob;
    std::weak_ptr<PieceJob> job_;
    std::optional<QString> find_;
    QString replace_;
    bool wrapAround_ = true;
    bool ignoreCase_ = true;
    bool selectedTextOnly_ = false;
};
