#pragma once
// What of a stored text a view lays out. Laying out a text (measuring it, eliding it, wrapping
// it) costs time and memory in proportion to its whole length, and a value can be many
// megabytes long: a view that draws it whole freezes the program. So a text is first cut to
// the characters that can possibly show in the room drawn, and only those are laid out.
//
// A character is taken to be at least one pixel wide: a line of w pixels shows at most w + 1
// of them (the one cut by the edge included). The line breaks are those item views, labels and
// tooltips draw: "\n", U+2028 and U+2029 ("\r" takes a place in its line like any other
// character). A cut never falls between the two halves of a surrogate pair, and a cut text ends
// with an ellipsis ("…"), so that a view that elides still elides and a reader sees that more
// follows. A text that can show whole comes back unchanged.
//
// Editors hold a text whole where they open at once; a longer text is shown read-only, by its
// start (editorPreview), and nothing is ever written back from such an editor.

#include <QString>
#include <QStyle>
#include <QStyleOptionButton>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

class KTShownText {
public:
    // No line is drawn or measured wider than this (wider than any screen).
    static constexpr qreal kWidest = 4096;
    // The longest line an editor holds (a line editor's own maximum length).
    static constexpr qsizetype kEditorLine = 32767;
    // The most text, and the most paragraphs, a text editor holds.
    static constexpr qsizetype kEditorText = qsizetype(1) << 20;
    static constexpr qsizetype kEditorLines = qsizetype(1) << 14;
    // What an editor shows of a text it cannot hold.
    static constexpr qsizetype kPreview = 4096;

    // The start of `text` that can show in `lines` lines of `width` pixels. Without wrapping
    // every line is cut on its own and the lines after the last one shown are left out; with
    // wrapping the lines share the room of `lines` lines (a wrapped line takes several).
    static QString cut(const QString& text, qreal width, int lines = 1, bool wraps = false);
    // The start of a control's title that its frame can show (its width, and as many lines as
    // its height holds and one more).
    static QString cutToFrame(const QString& text, const QWidget* control);
    // The most lines of a title a control is measured by.
    static constexpr int kMeasuredLines = 8;
    // The size a button of the style's kind (a push button, a check box) asks for, its title
    // measured by at most kMeasuredLines lines of kWidest pixels.
    static QSize buttonSize(const QWidget* button, QStyleOptionButton option, QStyle::ContentsType type);

    // The first `length` characters of `text` and an ellipsis, or the whole text when it is no
    // longer.
    static QString start(const QString& text, qsizetype length);

    // The same for a tooltip, which shows its lines unwrapped on one screen.
    static QString forToolTip(const QString& text);

    // Whether an editor opens at once on the whole of `text`: a line editor on one of no more
    // than kEditorLine characters, a text editor on one of no more than kEditorText characters
    // in no more than kEditorLines paragraphs of no more than kEditorLine characters each (it
    // lays a paragraph out whole, and every paragraph costs it a block); either only on a text
    // whose lines a plain text view lays out (KTTextLines: a line of many changes of script or
    // direction, or of characters with long trains of marks, costs more than its length).
    static bool fitsEditor(const QString& text, bool multiLine);
    // What an editor shows of a text it cannot hold: its start and an ellipsis, no more than
    // kPreview characters in all, fewer where they cost more to lay out (KTTextLines).
    static QString editorPreview(const QString& text);

    // Puts a text into an editor: whole when it fits, else its preview, the editor read-only
    // and marked as holding a part. A read-only editor given a text that fits stays read-only.
    static void showInEditor(QLineEdit* editor, const QString& text);
    static void showInEditor(QPlainTextEdit* editor, const QString& text);
    // Whether an editor was given its text whole (an editor showing a preview is never read
    // back).
    static bool holdsWhole(const QWidget* editor);

    static bool isLineBreak(QChar c)
    {
        return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    }
};
