#pragma once
// The lines of a plain text as a text view lays them out, and the bounds of what a plain text
// view (KTBoundedPlainTextEdit) lays out.
//
// A text view lays a line out whole, at every change of it and whenever any of it shows: four
// million characters on one line hold the window some seconds at every keystroke, and a screen
// of a few dozen lines of a hundred thousand characters each as long at every scroll. So a view
// takes a text only when no line is longer than maxLineChars and no screenLines lines in a row
// hold more than maxScreenChars characters (some million take a second to lay out), the whole
// no longer than KTTextLimits::maxScriptChars: a paste, a drop or a replacement that would pass
// these bounds is refused. A stored text past them (a script) is shown read-only with its long
// lines cut (shownText()), the text kept whole.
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
    // The longest line laid out (about a third of a second's layout at every change of it).
    static constexpr qsizetype maxLineChars = qsizetype(256) << 10;
    // The most characters in any screenLines lines in a row (more than a tall screen shows).
    static constexpr qsizetype screenLines = 256;
    static constexpr qsizetype maxScreenChars = qsizetype(512) << 10;
    // What a text shown with its long lines cut shows of each: then any screenLines lines in a
    // row stay within maxScreenChars.
    static constexpr qsizetype shownLineChars = 2000;

    // Takes the lengths of lines one after another; answers false once they pass a bound.
    class Meter {
    public:
        bool add(qsizetype length);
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
    // Whether a view lays the text out.
    static bool fits(QStringView text);
    // Whether the document's text, with the characters from..to replaced by `with`, is one a view
    // lays out, looking at the lines the replacement touches and the screens around them (the
    // rest of a document a view shows is laid out already) and at the whole text's length.
    static bool fitsReplacing(const QTextDocument* document, int from, int to, QStringView with);
    // The text shown for one a view does not lay out: each line longer than shownLineChars cut to
    // that many characters and an ellipsis, every line ending in "\n" (so that the lines are the
    // text's lines, in number and order).
    static QString shownText(QStringView text);
    // Where in the text the place at `column` of line `line` (from 0) of its shown text is: a
    // place in the cut-off part of a line stands for the line's end.
    static qsizetype positionInText(QStringView text, int line, int column);
};
