#pragma once
// The colouring of script text. One engine serves one QPlainTextEdit: it reads the JavaScript
// language definition (the resource "javascript.plist": word lists, string delimiters, comment
// markers, the number expression, word-boundary adjustments) and gives every line the
// character formats of the current colour theme (setting "KTSyntaxHighlighting"), category by
// category: plain text, keywords, functions, classes, numbers, regular-expression literals,
// strings and comments.
//
// An unterminated multi-line comment colours to the end of the text, or only to the end of its
// line with "OnlyColourTillTheEndOfLine".
//
// Colouring is incremental. Each line (text block) keeps the state in which it ends (in a
// multi-line comment of either kind, in a string continued with a backslash or, with
// "ColourMultiLineStrings", in an open string): an edit recolours the lines it touched and the
// lines after them only while their starting state changes. Long runs (a new text, a comment
// opened above a megabyte of script, a theme change) go on in short slices on the event loop,
// so that typing never waits for the whole text. The formats are display-only layout formats:
// they are not part of the text and record no undo step.
//
// Beside the colours: the line holding the caret is highlighted ("HighlightCurrentLine", colour
// "HighlightLineColourWell"), and a closing bracket the caret has just passed over by one
// character flashes its opening partner for 0.12 s ("ShowMatchingBraces"); a ), ] or } with no
// partner beeps.
//
// The owner says which view to colour and whether colouring is on; the engine follows the
// settings it depends on (theme, font, the Colour... switches) through KTSettings.

#include <QHash>
#include <climits>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVariantMap>

class QPlainTextEdit;
class QTextBlock;
class QTextDocument;
class QTimer;

class SMLSyntaxColouringOwner {
public:
    virtual ~SMLSyntaxColouringOwner() = default;
    virtual QPlainTextEdit* firstTextView() const = 0;
    virtual bool isSyntaxColoured() const = 0;
};

class SMLSyntaxColouring : public QObject {
    Q_OBJECT
public:
    enum Category { PlainText, Keywords, Functions, Classes, Numbers, Regexes, Strings, Comments, CategoryCount };
    // The theme title of a category ("Keywords", "\"Strings\"", "/* Comments */"...).
    static QString titleOf(Category category);
    // The category a format was written for (the engine marks each one), -1 for none.
    static int categoryOfFormat(const QTextCharFormat& format);

    struct Span {
        int start = 0;
        int length = 0;
        Category category = PlainText;
        bool operator==(const Span&) const = default;
    };
    // The state at the start of the text (no open comment or string).
    static constexpr int NormalState = 0;
    // Characters of a line that get colours: the rest of a longer line stays plain.
    static constexpr int longLineLimit = 4096;

    // The defaults the script editor registers when it opens: the Colour... switches on, the
    // current-line highlight and the bracket flash on, and a pale line-highlight colour.
    static void registerEditorDefaults();

    explicit SMLSyntaxColouring(SMLSyntaxColouringOwner* owner, QObject* parent = nullptr);
    // Uses the language definition given instead of the resource (tests and tools).
    SMLSyntaxColouring(SMLSyntaxColouringOwner* owner, const QVariantMap& definition, QObject* parent = nullptr);
    ~SMLSyntaxColouring() override;

    // Colours one line that starts in the given state; answers the state at its end.
    // Numbers and words that start at or after `recognisedUpTo` are not looked up (they would get
    // no colour there): the line's strings, comments and regular expressions, which decide the
    // state at its end, are still followed to its end.
    int colourLine(const QString& text, int state, QList<Span>* spans, int recognisedUpTo = INT_MAX) const;

    // Recolours the whole text (in slices when it is long). The owner calls it after it replaced
    // the text; setting changes call it too.
    void pageRecolour();
    // Finishes all pending colouring at once (tests, benchmarks, printing).
    void flush();
    bool hasPendingWork() const { return pending_; }

    // Lines coloured since the engine was made (for tests of the incremental scheme).
    qint64 linesColoured() const { return linesColoured_; }

    void setColours();
    void applyFont();
    QTextCharFormat formatFor(Category category) const { return formats_[category]; }

    // The current-line highlight and bracket flash, as extra selections of the view.
    void highlightCurrentLine();
    // The bracket flash for the caret now at location; answers the matching opening bracket's
    // position, -1 when none flashed.
    int flashMatchingBracket(int location);
    int flashedBracket() const { return flashedAt_; }

signals:
    // After a pause in typing, with "AutocompleteSuggestAutomatically", at the end of a word.
    void completionRequested();

private:
    void setup(const QVariantMap& definition);
    void setSyntaxDefinition(const QVariantMap& definition);
    void prepareRegularExpressions();
    void buildFormats();
    void contentsChange(int from, int removed, int added);
    void settingChanged(const QString& key);
    void selectionChanged();
    // Colours from the first dirty line on, for at most budgetMs (negative: no limit).
    void work(int budgetMs);
    bool colourBlock(QTextBlock& block);
    void updateExtraSelections();
    // Marks a line start as needing colouring: the next slice starts no later, and the work
    // goes on at least that far.
    void noteDirty(int position);
    int farthestDirty() const;
    void scheduleCompletion();
    // "OnlyColourTillTheEndOfLine": where the last end marker of each multi-line comment kind
    // stands (-1 for none); an opening after it has no end. Found lazily, then followed through
    // edits (from the edit's own text, unless it broke the last marker), so that a marker typed
    // or removed recolours the comment it ends.
    int lastEndMarker(int kind);
    void findEndMarkers();
    void followEndMarkers(int from, int added);

    bool isWordStart(QChar c) const;
    bool isWordEnd(QChar c) const;
    bool regexMayStartAfter(const QString& text, int pos) const;
    int scanString(const QString& text, int from, QChar delimiter, bool* closed, bool* continued) const;

    SMLSyntaxColouringOwner* owner_ = nullptr;
    QPointer<QPlainTextEdit> view_;
    QPointer<QTextDocument> document_;

    // Language definition.
    QSet<QString> keywords_;
    QSet<QString> functions_;
    QSet<QString> classes_;
    bool keywordsCaseSensitive_ = false;
    QString firstString_;
    QString secondString_;
    QString firstSingleLineComment_;
    QString secondSingleLineComment_;
    QString beginFirstMultiLineComment_;
    QString endFirstMultiLineComment_;
    QString beginSecondMultiLineComment_;
    QString endSecondMultiLineComment_;
    QString numberDefinition_;
    QRegularExpression numberPattern_;
    QSet<QChar> startAdd_, startRemove_, endAdd_, endRemove_;
    bool startTable_[128] = {};
    bool endTable_[128] = {};

    // Settings read when colouring.
    bool colourKeywords_ = false;
    bool colourStrings_ = false;
    bool colourComments_ = false;
    bool multiLineStrings_ = false;
    bool onlyTillEndOfLine_ = false;
    bool markersKnown_ = false;
    bool lastEndExists_[2] = {false, false};
    QTextCursor lastEnd_[2];

    QTextCharFormat formats_[CategoryCount];
    bool plainHasTraits_ = false;

    // Incremental colouring: blocks whose user state is -1 are still to be coloured; pending_
    // says some remain, resume_ is where the next slice starts.
    bool pending_ = false;
    QTextCursor resume_;
    QTextCursor farthest_;
    bool inOwnChange_ = false;
    QTimer* sliceTimer_ = nullptr;
    qint64 linesColoured_ = 0;

    // Display aids.
    int lastCaret_ = 0;
    int flashedAt_ = -1;
    QTimer* flashTimer_ = nullptr;
    QTimer* completionTimer_ = nullptr;
    QMetaObject::Connection settingsConnection_;
};
