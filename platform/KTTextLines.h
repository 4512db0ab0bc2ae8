#pragma once
// The lines of a plain text as a text view lays them out, what laying a line out costs, and the
// bounds of what a plain text view (KTBoundedPlainTextEdit) lays out.
//
// A text view lays a line out whole, at every change of it and whenever any of it shows, and
// draws all of it whenever any of it is drawn. What that costs grows with the line's characters
// and far faster with some of them: every change of script or of writing direction and every
// isolate or embedding starts a run of its own (120,000 alternating isolates take seconds at
// every drawing), a character with a long train of combining marks is one cluster measured again
// and again ("a" and 100,000 accents take seconds), and a wrapped word is measured again for
// every line it is broken over (a word of 260,000 letters takes seconds in a wrapping view).
// LineCost weighs a line by its characters, never by laying it out: the weight is the number of
// plain characters whose layout costs as much, in one pass over the line that stops nowhere.
//
// A view takes a text only when no line weighs more than maxLineChars and no screenLines lines in
// a row more than maxScreenChars (some million take a second to lay out), the whole no longer than
// KTTextLimits::maxScriptChars: a paste, a drop or a replacement that would pass these bounds is
// refused. A stored text past them (a script) is shown read-only with its costly lines cut
// (shownText()), the text kept whole.
//
// A line ends where a text document begins a new block: at "\n", "\r", "\r\n", U+2029 and the two
// characters it takes as frame ends (U+FDD0, U+FDD1); U+2028 breaks a line within its block.

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
#include <functional>

class QTextDocument;

class KTTextLines {
public:
    // The heaviest line laid out (about a third of a second's layout at every change of it, in
    // characters of plain text).
    static constexpr qsizetype maxLineChars = qsizetype(256) << 10;
    // The most weight of any screenLines lines in a row (more than a tall screen shows).
    static constexpr qsizetype screenLines = 256;
    static constexpr qsizetype maxScreenChars = qsizetype(512) << 10;
    // What a text shown with its costly lines cut shows of each: a start of at most this weight
    // (at most as many characters). Then any screenLines lines in a row stay within
    // maxScreenChars.
    static constexpr qsizetype shownLineChars = 2000;

    // The weight of one line, taken a part at a time (a part may end between the two halves of a
    // character): at least its length in UTF-16 units, more for what makes its layout costly.
    // `wraps`: whether the view breaks long lines at its width.
    class LineCost {
    public:
        explicit LineCost(bool wraps = false) : wraps_(wraps) {}
        void add(QStringView part);
        // The weight of the characters added so far (half a character at the end counts as one).
        qsizetype cost() const;

    private:
        void addCharacter(char32_t c, qsizetype units);
        void endWord();
        qsizetype wordCost() const;

        bool wraps_;
        qsizetype cost_ = 0;
        char16_t high_ = 0;          // a high surrogate whose other half is still to come
        int script_ = -1;            // the script of the run, from its first letter
        int flow_ = 0;               // the run's direction (see KTTextLines.cpp)
        int strong_ = 0;             // the last strong direction
        qsizetype marks_ = 0;        // the combining marks of the cluster so far
        qsizetype formats_ = 0;      // the format characters in a row so far
        qsizetype wordChars_ = 0;    // the unbreakable stretch so far (a wrapping view)
        qsizetype wordRuns_ = 0;
    };

    // The weight of a line.
    static qsizetype layoutCost(QStringView line, bool wraps = false);
    // The end of the longest start of `line` that weighs no more than `most` (never between the
    // halves of a character).
    static qsizetype startWithin(QStringView line, qsizetype most, bool wraps = false);

    // Takes the weights of lines one after another; answers false once they pass a bound.
    class Meter {
    public:
        bool add(qsizetype cost);
        bool fits() const { return fits_; }

    private:
        std::array<qsizetype, screenLines> window_{};
        qsizetype count_ = 0;
        qsizetype sum_ = 0;
        bool fits_ = true;
    };

    // Calls `line` with the length of each line of the texts taken one after the other (a line
    // may run from one into the next); stops when it answers false.
    static void eachLine(const QList<QStringView>& texts, const std::function<bool(qsizetype)>& line);
    // The same with the weight of each line.
    static void eachLineCost(const QList<QStringView>& texts, bool wraps, const std::function<bool(qsizetype)>& line);
    // Whether a view lays the text out.
    static bool fits(QStringView text, bool wraps = false);
    // Whether the document's text, with the characters from..to replaced by `with`, is one a view
    // lays out, looking at the lines the replacement touches and the screens around them (the
    // rest of a document a view shows is laid out already) and at the whole text's length. The
    // lines wrap as the document's default text option says.
    static bool fitsReplacing(const QTextDocument* document, int from, int to, QStringView with);
    // The text shown for one a view does not lay out: each line weighing more than
    // shownLineChars cut to its start of that weight and an ellipsis, every line ending in "\n"
    // (so that the lines are the text's lines, in number and order). Lines are weighed as a view
    // that does not wrap them weighs them.
    static QString shownText(QStringView text);
    // Where in the text the place at `column` of line `line` (from 0) of its shown text is: a
    // place in the cut-off part of a line stands for the line's end.
    static qsizetype positionInText(QStringView text, int line, int column);
};
