/*
 * Colours the script in a text view line by line, in short slices so that typing is not held up.
 * colourLine turns a line's text and the state of the line above into spans and a new state;
 * colourBlock stores these as layout formats and as the block's user state. A user state of -1
 * marks a line as waiting, and work() goes from resume_ downwards until no line waits and the
 * states agree again. Edits arrive through contentsChange, changed settings through
 * settingChanged, which recolours the whole text. Caret moves only redo the current-line and
 * bracket highlights.
 */
#include "scripting/colouring/SMLSyntaxColouring.h"

#include "core/data/FDControlArchiver.h"
#include "core/util/RNColor.h"
#include "platform/KTEnvironment.h"
#include "platform/KTPropertyList.h"
#include "platform/KTSettings.h"
#include "scripting/colouring/KTEditorFont.h"
#include "scripting/colouring/KTSyntaxPrefController.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

namespace {

// The state a line ends in. "Cut" states end a line whose multi-line comment has no end marker
// anywhere after it and, with "OnlyColourTillTheEndOfLine", stops at the line's end: the next
// line starts as after Normal.
enum State {
    // These values are kept in QTextBlock::userState, where -1 is Qt's value for a block that was
    // never given one. No state may be -1, since work() takes that for a line still to be
    // coloured.
    Normal = 0,
    InFirstComment = 1,
    InSecondComment = 2,
    InFirstString = 3,
    InSecondString = 4,
    CutFirstComment = 5,
    CutSecondComment = 6
};

constexpr int kEditBudgetMs = 4;    // colouring done at once for an edit
constexpr int kSliceBudgetMs = 8;   // each later slice on the event loop
// Each format carries its category number under this property, so that categoryOfFormat can tell
// the category even when two of them look alike.
constexpr int kCategoryProperty = QTextFormat::UserProperty + 17;

const QString kHighlighting = QStringLiteral("KTSyntaxHighlighting");

QVariantMap loadDefinition()
{
    // The property list is read on the first call and shared by later ones; a change to the
    // definition needs a new start of the program.
    static const QVariantMap definition = [] {
        const std::optional<QVariant> v = KTPropertyList::readFile(QStringLiteral(":/javascript.plist"));
        if (v && v->typeId() == QMetaType::QVariantMap)
            return v->toMap();
        // Without the definition only plain text is applied.
        return QVariantMap{{QStringLiteral("name"), QStringLiteral("Standard")},
                           {QStringLiteral("file"), QStringLiteral("standard")},
                           {QStringLiteral("extensions"), QString()}};
    }();
    return definition;
}

QSet<QString> wordSet(const QVariant& list, bool lower)
{
    QSet<QString> set;
    for (const QVariant& v : list.toList()) {
        const QString w = v.toString();
        if (!w.isEmpty())
            set.insert(lower ? w.toLower() : w);
    }
    return set;
}

QSet<QChar> charSet(const QString& text)
{
    QSet<QChar> set;
    for (QChar c : text)
        set.insert(c);
    return set;
}

// The built-in test for the first character of a word. isWordStart applies the definition's
// exclusions and additions on top of it.
bool isBaseWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool isBaseWordEnd(QChar c)
{
    // The underscore counts as punctuation in Unicode, so it has to be let through before the test
    // below; otherwise "my_name" would end after "my".
    if (c == QLatin1Char('_'))
        return false;
    return c.isSpace() || c.isPunct() || c.isSymbol() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool at(const QString& text, int i, const QString& marker)
{
    // An unset marker must match nowhere: every text starts with the empty string, so without the
    // first test a missing comment marker would turn each line into a comment.
    return !marker.isEmpty() && QStringView(text).mid(i).startsWith(marker);
}

// Words after which "/" begins a regular expression rather than a division.
const QSet<QString>& regexPrefixWords()
{
    // These words end in a letter, as a variable name does, so regexMayStartAfter cannot tell them
    // from an operand by their last character and looks them up here.
    static const QSet<QString> words = {
        QStringLiteral("return"), QStringLiteral("typeof"), QStringLiteral("instanceof"), QStringLiteral("in"),
        QStringLiteral("of"),     QStringLiteral("new"),    QStringLiteral("delete"),     QStringLiteral("void"),
        QStringLiteral("throw"),  QStringLiteral("case"),   QStringLiteral("do"),         QStringLiteral("else"),
        QStringLiteral("yield"),  QStringLiteral("await")};
    return words;
}

}  // namespace

QString SMLSyntaxColouring::titleOf(Category category)
{
    // The titles are part of the theme's keys (see themeKey), so a changed spelling here would no
    // longer find the category in stored themes.
    switch (category) {
    case PlainText: return QStringLiteral("Plain Text");
    case Keywords: return QStringLiteral("Keywords");
    case Functions: return QStringLiteral("Functions");
    case Classes: return QStringLiteral("Classes");
    case Numbers: return QStringLiteral("Numbers");
    case Regexes: return QStringLiteral("/Regexes/");
    case Strings: return QStringLiteral("\"Strings\"");
    case Comments: return QStringLiteral("/* Comments */");
    case CategoryCount: break;
    }
    return QString();
}

void SMLSyntaxColouring::registerEditorDefaults()
{
    QVariantMap d;
    for (const char* key : {"ColourCommands", "ColourInstructions", "ColourKeywords", "ColourAutocomplete", "ColourVariables",
                            "ColourStrings", "ColourAttributes", "ColourComments", "HighlightCurrentLine", "ShowMatchingBraces"})
        d.insert(QLatin1String(key), true);
    d.insert(QStringLiteral("HighlightLineColourWell"),
             FDControlArchiver::archiveControl(QColor::fromRgbF(0.929f, 0.953f, 0.996f)));
    KTSettings::standard().registerDefaults(d);
}

int SMLSyntaxColouring::categoryOfFormat(const QTextCharFormat& format)
{
    // -1 tells the caller that the format was not built by buildFormats; 0 cannot serve for that,
    // as it is a category of its own.
    return format.hasProperty(kCategoryProperty) ? format.intProperty(kCategoryProperty) : -1;
}

SMLSyntaxColouring::SMLSyntaxColouring(SMLSyntaxColouringOwner* owner, QObject* parent)
    : SMLSyntaxColouring(owner, loadDefinition(), parent)
{
}

SMLSyntaxColouring::SMLSyntaxColouring(SMLSyntaxColouringOwner* owner, const QVariantMap& definition, QObject* parent)
    : QObject(parent), owner_(owner)
{
    setup(definition);
}

SMLSyntaxColouring::~SMLSyntaxColouring()
{
    disconnect(settingsConnection_);
}

// The order matters: the timers must exist before pageRecolour, which may start the slice timer,
// and the definition and formats must be ready before the first line is coloured. Without a view
// document_ stays null, and the colouring methods return at once.
void SMLSyntaxColouring::setup(const QVariantMap& definition)
{
    view_ = owner_ ? owner_->firstTextView() : nullptr;
    sliceTimer_ = new QTimer(this);
    sliceTimer_->setSingleShot(true);
    // With an interval of 0 the next slice runs once the event loop has handled what is waiting,
    // so key presses get in between slices.
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, [this] { work(kSliceBudgetMs); });
    flashTimer_ = new QTimer(this);
    flashTimer_->setSingleShot(true);
    flashTimer_->setInterval(120);
    connect(flashTimer_, &QTimer::timeout, this, [this] {
        flashedAt_ = -1;
        updateExtraSelections();
    });
    completionTimer_ = new QTimer(this);
    completionTimer_->setSingleShot(true);
    connect(completionTimer_, &QTimer::timeout, this, [this] {
        if (!view_)
            return;
        const QTextCursor c = view_->textCursor();
        // characterCount includes the paragraph separator that closes the document, hence the 1
        // less: for "abc" it answers 4 and n is 3, the last caret position.
        const int n = view_->document()->characterCount() - 1;
        const int q = c.position();
        if (c.hasSelection() || n == 0 || q > n)
            return;
        const QChar ch = view_->document()->characterAt(q);
        // Completion is offered at the end of the text or before a separator, not while the caret
        // stands inside a word. The test runs when the delay is over, so it sees the caret where
        // it is then.
        if (q == n || ch.isSymbol() || ch.isSpace() || ch.isPunct() || ch == QChar::ParagraphSeparator)
            emit completionRequested();
    });

    setColours();
    setSyntaxDefinition(definition);
    buildFormats();

    if (view_) {
        document_ = view_->document();
        connect(document_, &QTextDocument::contentsChange, this, &SMLSyntaxColouring::contentsChange);
        connect(view_, &QPlainTextEdit::cursorPositionChanged, this, &SMLSyntaxColouring::selectionChanged);
        // Cursors rather than plain numbers: Qt moves them along when text is inserted or removed
        // before them, so the range still to be coloured stays on its lines while edits come in
        // between slices.
        resume_ = QTextCursor(document_);
        farthest_ = QTextCursor(document_);
    }
    settingsConnection_ = connect(&KTSettings::standard(), &KTSettings::changed, this, &SMLSyntaxColouring::settingChanged);
    applyFont();
    pageRecolour();
}

void SMLSyntaxColouring::setSyntaxDefinition(const QVariantMap& d)
{
    // Everything colourLine needs from the definition is unpacked here once, as sets, strings and
    // tables. Missing entries become empty and match nothing.
    const QSet<QString> keywords = wordSet(d.value(QStringLiteral("keywords")), false);
    functions_ = wordSet(d.value(QStringLiteral("apiMethods")), false);
    classes_ = wordSet(d.value(QStringLiteral("autocompleteWords")), false);
    keywords_ = keywords;
    if (KTSettings::standard().boolValue(QStringLiteral("ColourAutocompleteWordsAsKeywords")))
        keywords_ = keywords + functions_ + classes_;
    keywordsCaseSensitive_ = d.value(QStringLiteral("keywordsCaseSensitive"), false).toBool();
    // Both sides are folded: the set here, the word in colourLine. Class and function names are
    // not folded and have to match exactly.
    if (!keywordsCaseSensitive_) {
        QSet<QString> lower;
        for (const QString& k : std::as_const(keywords_))
            lower.insert(k.toLower());
        keywords_ = lower;
    }
    auto text = [&d](const char* key) { return d.value(QLatin1String(key)).toString(); };
    firstString_ = text("firstString");
    secondString_ = text("secondString");
    firstSingleLineComment_ = text("firstSingleLineComment");
    secondSingleLineComment_ = text("secondSingleLineComment");
    beginFirstMultiLineComment_ = text("beginFirstMultiLineComment");
    endFirstMultiLineComment_ = text("endFirstMultiLineComment");
    beginSecondMultiLineComment_ = text("beginSecondMultiLineComment");
    endSecondMultiLineComment_ = text("endSecondMultiLineComment");
    numberDefinition_ = text("numberDefinition");
    startRemove_ = charSet(text("excludeFromKeywordStartCharacterSet"));
    endRemove_ = charSet(text("excludeFromKeywordEndCharacterSet"));
    startAdd_ = charSet(text("includeInKeywordStartCharacterSet"));
    endAdd_ = charSet(text("includeInKeywordEndCharacterSet"));
    // Precomputed answers for the ASCII characters, which spare most script text the set lookups.
    // An addition wins over an exclusion: a character in both sets is accepted. isWordStart and
    // isWordEnd repeat the same formula for characters from 128 up, so the two places must be
    // changed together.
    for (int i = 0; i < 128; ++i) {
        const QChar c(i);
        startTable_[i] = (isBaseWordStart(c) && !startRemove_.contains(c)) || startAdd_.contains(c);
        endTable_[i] = (isBaseWordEnd(c) && !endRemove_.contains(c)) || endAdd_.contains(c);
    }
    prepareRegularExpressions();
}

void SMLSyntaxColouring::prepareRegularExpressions()
{
    // A number expression that does not compile colours no numbers (it is the definition's
    // fault, not the user's: the rest of the colouring goes on).
    numberPattern_ = QRegularExpression();
    if (!numberDefinition_.isEmpty()) {
        QRegularExpression re(numberDefinition_);
        if (re.isValid()) {
            // Prepares the pattern now rather than during the first matches, which would fall into
            // the short time allowed for an edit.
            re.optimize();
            numberPattern_ = re;
        }
    }
    // Read here and not in buildFormats, so settingChanged has to call this method when that
    // setting changes, before the text is coloured again.
    multiLineStrings_ = KTSettings::standard().boolValue(QStringLiteral("ColourMultiLineStrings"));
}

bool SMLSyntaxColouring::isWordStart(QChar c) const
{
    if (c.unicode() < 128)
        return startTable_[c.unicode()];
    return (isBaseWordStart(c) && !startRemove_.contains(c)) || startAdd_.contains(c);
}

bool SMLSyntaxColouring::isWordEnd(QChar c) const
{
    if (c.unicode() < 128)
        return endTable_[c.unicode()];
    return (isBaseWordEnd(c) && !endRemove_.contains(c)) || endAdd_.contains(c);
}

// Takes a snapshot of the switches and the theme, so that colouring a line does not go to the
// settings. Lines already coloured hold copies of the old formats and change only when they are
// coloured again, as settingChanged does through pageRecolour.
void SMLSyntaxColouring::buildFormats()
{
    KTSettings& s = KTSettings::standard();
    colourKeywords_ = s.boolValue(QStringLiteral("ColourKeywords"));
    colourStrings_ = s.boolValue(QStringLiteral("ColourStrings"));
    colourComments_ = s.boolValue(QStringLiteral("ColourComments"));
    onlyTillEndOfLine_ = s.boolValue(QStringLiteral("OnlyColourTillTheEndOfLine"));
    // The end markers are not followed while "OnlyColourTillTheEndOfLine" is off, so known
    // positions may not outlive a change of that setting; the next question searches again.
    markersKnown_ = false;
    const QVariantMap theme = s.value(kHighlighting).toMap();
    for (int c = 0; c < CategoryCount; ++c) {
        const QVariantMap entry = theme.value(KTSyntaxPrefController::themeKey(titleOf(Category(c)))).toMap();
        QTextCharFormat f;
        f.setProperty(kCategoryProperty, c);
        bool ok = false;
        const QString fg = entry.value(QStringLiteral("FG")).toString();
        if (!fg.isEmpty()) {
            KTCalibratedColor colour = KTSyntaxPrefController::rgbaStringToColor(fg, &ok);
            // Text is drawn opaque whatever alpha the theme holds. A colour string without any
            // number leaves ok false, and the category then has no foreground of its own.
            colour.alpha = 1.0;
            if (ok)
                f.setForeground(colour.toQColor());
        }
        const bool bold = entry.value(QStringLiteral("Bold")).toBool();
        const bool italic = entry.value(QStringLiteral("Italic")).toBool();
        const bool underline = entry.value(QStringLiteral("Underline")).toBool();
        if (bold)
            f.setFontWeight(QFont::Bold);
        if (italic)
            f.setFontItalic(true);
        if (underline)
            f.setFontUnderline(true);
        // Plain text gets its colour from the view's palette (setColours). A format range for it
        // is needed only for bold, italic or underline, and colourBlock adds one when this flag is
        // set.
        if (c == PlainText)
            plainHasTraits_ = bold || italic || underline;
        formats_[c] = f;
    }
}

// Puts the theme's background and plain text colour into the view's palette, so that characters
// without a format are right as they stand. The background is the "FG" entry of the category
// "Background"; without a usable one it is white.
void SMLSyntaxColouring::setColours()
{
    if (!view_)
        return;
    QPalette pal = view_->palette();
    QColor background = Qt::white;
    bool ok = false;
    const QVariantMap theme = KTSettings::standard().value(kHighlighting).toMap();
    const QString bg = theme.value(KTSyntaxPrefController::themeKey(QStringLiteral("Background"))).toMap().value(QStringLiteral("FG")).toString();
    if (!bg.isEmpty()) {
        KTCalibratedColor c = KTSyntaxPrefController::rgbaStringToColor(bg, &ok);
        c.alpha = 1.0;
        if (ok)
            background = c.toQColor();
    }
    pal.setColor(QPalette::Base, background);
    const QString plain = theme.value(KTSyntaxPrefController::themeKey(QStringLiteral("Plain Text"))).toMap().value(QStringLiteral("FG")).toString();
    KTCalibratedColor text = plain.isEmpty() ? KTCalibratedColor{0, 0, 0, 1} : KTSyntaxPrefController::rgbaStringToColor(plain, &ok);
    text.alpha = 1.0;
    pal.setColor(QPalette::Text, text.toQColor());
    view_->setPalette(pal);
}

void SMLSyntaxColouring::applyFont()
{
    if (view_)
        view_->setFont(KTEditorFont::fromSettings());
}

// ---- one line --------------------------------------------------------------------------------

int SMLSyntaxColouring::scanString(const QString& text, int from, QChar delimiter, bool* closed, bool* continued) const
{
    *closed = false;
    *continued = false;
    const int n = int(text.size());
    int j = from;
    while (j < n) {
        const QChar c = text.at(j);
        // A backslash takes the next character with it, so an escaped delimiter does not close the
        // string: in a\"b" the scan goes from 1 to 3 and closes at 4, answering 5, the position
        // after the delimiter. As the last character of the line it sets *continued, which carries
        // the string on to the next line.
        if (c == QLatin1Char('\\')) {
            if (j + 1 >= n) {
                *continued = true;
                return n;
            }
            j += 2;
            continue;
        }
        if (c == delimiter) {
            *closed = true;
            return j + 1;
        }
        ++j;
    }
    return n;
}

// Decides whether a "/" at pos begins a regular expression by the nearest character before it that
// is no space. Nothing before it, or an operator or opening bracket, means yes; after a name or
// number it is a division unless the word is one of regexPrefixWords. So "a / b" divides, while
// "return /b/" holds an expression. A closing ")" or "]" answers no.
bool SMLSyntaxColouring::regexMayStartAfter(const QString& text, int pos) const
{
    int k = pos - 1;
    while (k >= 0 && text.at(k).isSpace())
        --k;
    if (k < 0)
        return true;
    const QChar p = text.at(k);
    if (QStringLiteral("(,=:[!&|?{};+-*%<>~^").contains(p))
        return true;
    if (p.isLetterOrNumber() || p == QLatin1Char('_') || p == QLatin1Char('$')) {
        int b = k;
        while (b > 0 && (text.at(b - 1).isLetterOrNumber() || text.at(b - 1) == QLatin1Char('_') || text.at(b - 1) == QLatin1Char('$')))
            --b;
        return regexPrefixWords().contains(text.mid(b, k - b + 1));
    }
    return false;
}

// Works on the line's text alone and changes nothing in the object; the answer is the state for
// the line below. Spans are appended from left to right and do not overlap, which colourBlock
// relies on when it stops at the first one past its limit. Strings and comments are followed to
// the end of the line even beyond recognisedUpTo, because the answered state depends on them.
int SMLSyntaxColouring::colourLine(const QString& text, int state, QList<Span>* spans, int recognisedUpTo) const
{
    const int n = int(text.size());
    auto add = [spans](int start, int length, Category c) {
        if (length > 0)
            spans->append({start, length, c});
    };
    int i = 0;

    // What the line above left open.
    if (state == InFirstComment || state == InSecondComment) {
        const QString& end = state == InFirstComment ? endFirstMultiLineComment_ : endSecondMultiLineComment_;
        const int e = end.isEmpty() ? -1 : int(text.indexOf(end));
        // No end marker on this line: it is comment throughout and hands the same state on. With a
        // two-character marker found at 3, the span covers 0 to 5 and the scan goes on at 5.
        if (e < 0) {
            add(0, n, Comments);
            return state;
        }
        add(0, e + int(end.size()), Comments);
        i = e + int(end.size());
        state = Normal;
    } else if (state == InFirstString || state == InSecondString) {
        const QString& delimiter = state == InFirstString ? firstString_ : secondString_;
        bool closed = false, continued = false;
        const int j = delimiter.isEmpty() ? n : scanString(text, 0, delimiter.at(0), &closed, &continued);
        add(0, j, Strings);
        // An open string goes on to the next line after a final backslash, or whenever multi-line
        // strings are switched on; otherwise it ends here and the next line starts afresh.
        if (!closed)
            return (continued || multiLineStrings_) ? state : Normal;
        i = j;
        state = Normal;
    } else if (state != Normal) {
        state = Normal;
    }

    // Each character of a line is looked at a bounded number of times, whatever the line holds
    // (a line may be a quarter of a million characters long):
    // - a string delimiter whose partner the rest of the line lacks: the scan from every later
    //   delimiter of its kind meets the same backslashes in step, so it finds none either;
    // - a regular-expression literal that does not close: the line holds no more of them (a
    //   script's line cannot go on after one);
    // - whether the line holds "#!" is looked up once.
    int unclosedFrom[2] = {n, n};
    bool regexUnclosed = false;
    int hashBang = -1;
    while (i < n) {
        const QChar c = text.at(i);
        if (colourComments_) {
            // Comments are tried before strings, and the multi-line markers before the single-line
            // ones, so where two could begin at the same character the earlier test wins. A marker
            // inside a string is not met here, as the string is taken whole further down.
            if (at(text, i, beginFirstMultiLineComment_) || at(text, i, beginSecondMultiLineComment_)) {
                const bool first = at(text, i, beginFirstMultiLineComment_);
                const QString& begin = first ? beginFirstMultiLineComment_ : beginSecondMultiLineComment_;
                const QString& end = first ? endFirstMultiLineComment_ : endSecondMultiLineComment_;
                const int e = end.isEmpty() ? -1 : int(text.indexOf(end, i + begin.size()));
                if (e < 0) {
                    add(i, n - i, Comments);
                    return first ? InFirstComment : InSecondComment;
                }
                add(i, e + int(end.size()) - i, Comments);
                i = e + int(end.size());
                continue;
            }
            bool lineComment = false;
            for (const QString* marker : {&firstSingleLineComment_, &secondSingleLineComment_}) {
                if (!at(text, i, *marker))
                    continue;
                const QChar before = i > 0 ? text.at(i - 1) : QChar();
                // "//" right after ":" (an address), "#" in a "#!" line or after "$" or "&",
                // and "%" after a backslash begin no comment.
                if (*marker == QLatin1String("//") && before == QLatin1Char(':'))
                    continue;
                if (*marker == QLatin1String("#") && n > 1 && hashBang < 0)
                    hashBang = text.contains(QLatin1String("#!")) ? 1 : 0;
                if (*marker == QLatin1String("#") && n > 1
                    && (hashBang == 1 || before == QLatin1Char('$') || before == QLatin1Char('&')))
                    continue;
                if (*marker == QLatin1String("%") && marker == &firstSingleLineComment_ && n > 1 && before == QLatin1Char('\\'))
                    continue;
                lineComment = true;
                break;
            }
            if (lineComment) {
                add(i, n - i, Comments);
                return Normal;
            }
        }
        if (colourStrings_) {
            // Only the first character of a string definition is used as the delimiter, both to
            // open and to close. The index k also picks the state answered for an open string, so
            // the order here must match InFirstString and InSecondString.
            const QString* delimiters[2] = {&firstString_, &secondString_};
            bool handled = false;
            for (int k = 0; k < 2 && !handled; ++k) {
                const QString& delimiter = *delimiters[k];
                if (delimiter.isEmpty() || c != delimiter.at(0))
                    continue;
                if (i > unclosedFrom[k]) {
                    ++i;
                    handled = true;
                    continue;
                }
                bool closed = false, continued = false;
                const int j = scanString(text, i + 1, delimiter.at(0), &closed, &continued);
                if (closed) {
                    add(i, j - i, Strings);
                    i = j;
                    handled = true;
                } else if (continued || multiLineStrings_) {
                    add(i, n - i, Strings);
                    return k == 0 ? InFirstString : InSecondString;
                } else {
                    // A delimiter without its partner on the line opens no string.
                    unclosedFrom[k] = i;
                    ++i;
                    handled = true;
                }
            }
            if (handled)
                continue;
            // A slash followed by "/" or "*" is left alone here even when comments are not
            // coloured. The test of what stands before comes last, as it may have to walk back
            // over spaces and a whole word.
            if (c == QLatin1Char('/') && !regexUnclosed && !secondString_.isEmpty() && i + 1 < n
                && text.at(i + 1) != QLatin1Char('/') && text.at(i + 1) != QLatin1Char('*') && regexMayStartAfter(text, i)) {
                int j = i + 1;
                bool inClass = false;
                bool found = false;
                // A slash within square brackets does not close the expression: in "/[/]/g" the
                // one at 2 is passed over, the one at 4 closes, and the loop below takes the flag
                // "g", which makes the span 6 long. After a final backslash j steps past the end,
                // which leaves found false.
                while (j < n) {
                    const QChar r = text.at(j);
                    if (r == QLatin1Char('\\')) {
                        j += 2;
                        continue;
                    }
                    if (r == QLatin1Char('['))
                        inClass = true;
                    else if (r == QLatin1Char(']'))
                        inClass = false;
                    else if (r == QLatin1Char('/') && !inClass) {
                        found = true;
                        break;
                    }
                    ++j;
                }
                if (found) {
                    ++j;
                    while (j < n && text.at(j).isLetter())
                        ++j;
                    add(i, j - i, Regexes);
                    i = j;
                    continue;
                }
                // The slash itself then falls through to the tests below like any other character,
                // and the rest of the line is still searched for words, strings and comments.
                regexUnclosed = true;
            }
        }
        // Beyond this point numbers and words are skipped, but character by character, so that the
        // comment and string tests above still see each position they need.
        if (i >= recognisedUpTo) {
            ++i;
            continue;
        }
        if (numberPattern_.isValid() && !numberDefinition_.isEmpty()
            && (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text.at(i + 1).isDigit()))) {
            // The expression sees a window around the number, not the whole line: the matcher
            // checks its whole subject before every match, which on a line of 200 KB with
            // thousands of numbers would take seconds.
            const int from = std::max(0, i - 16);
            // The window begins up to 16 characters before the number, so the expression can look
            // back, and reaches 512 from it. For i = 100 it starts at 84 and the match is tried at
            // offset 16; for i = 5 it starts at 0 with offset 5. The match is anchored there, so
            // the captured length counts from i.
            const QRegularExpressionMatch m =
                numberPattern_.match(QStringView(text).mid(from, i - from + 512), i - from, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch() && m.capturedLength() > 0) {
                add(i, int(m.capturedLength()), Numbers);
                i += int(m.capturedLength());
                continue;
            }
        }
        if (isWordStart(c)) {
            // The first character is taken without asking whether it ends a word: "#", "@" and ":"
            // can both start and end one, and the scan would otherwise stand still on them.
            int j = i + 1;
            while (j < n && !isWordEnd(text.at(j)))
                ++j;
            const QString word = text.mid(i, j - i);
            // The order settles words found in several sets: class before function before keyword.
            // "ColourKeywords" switches off the last group alone.
            if (classes_.contains(word))
                add(i, j - i, Classes);
            else if (functions_.contains(word))
                add(i, j - i, Functions);
            else if (colourKeywords_ && keywords_.contains(keywordsCaseSensitive_ ? word : word.toLower()))
                add(i, j - i, Keywords);
            i = j;
            continue;
        }
        ++i;
    }
    return state;
}

// ---- incremental colouring -------------------------------------------------------------------

bool SMLSyntaxColouring::colourBlock(QTextBlock& block)
{
    const QTextBlock previous = block.previous();
    int state = previous.isValid() ? previous.userState() : Normal;
    // A block above that has no state yet answers -1 and counts as Normal. work() goes downwards
    // and redoes the line below when a state changes, so a wrong guess does not last.
    if (state < 0)
        state = Normal;
    QList<Span> spans;
    // With colouring switched off by the owner there are no spans and the state is Normal; the
    // empty list then replaces formats set earlier, which takes the colours away.
    const bool coloured = owner_ && owner_->isSyntaxColoured();
    const QString text = block.text();
    // Past longLineLimit nothing gets colours (below): its numbers and words are not looked up.
    int out = coloured ? colourLine(text, state, &spans, longLineLimit) : Normal;
    if (onlyTillEndOfLine_ && (out == InFirstComment || out == InSecondComment)) {
        // A comment opened on this line (not one carried in from above) whose end marker stands
        // nowhere after it ends with the line.
        const Span* opening = nullptr;
        for (qsizetype k = spans.size() - 1; k >= 0 && !opening; --k)
            if (spans.at(k).category == Comments)
                opening = &spans.at(k);
        // A comment carried in from above begins at 0 and leaves the state as it came; it stays
        // open. If it was closed and another opened further on, the last comment span starts later
        // and is examined.
        if (opening && !(state == out && opening->start == 0)) {
            const bool first = out == InFirstComment;
            // The position just behind the begin marker. In a block at 100 with a two-character
            // marker at 2 this is 104: a last end marker at 50 cuts the comment at the line's end,
            // one at 300 lets it run on.
            const int begin = block.position() + opening->start
                              + int((first ? beginFirstMultiLineComment_ : beginSecondMultiLineComment_).size());
            if (lastEndMarker(first ? 0 : 1) < begin)
                out = first ? CutFirstComment : CutSecondComment;
        }
    }
    QList<QTextLayout::FormatRange> ranges;
    if (coloured && plainHasTraits_ && !text.isEmpty())
        ranges.append({0, int(text.size()), formats_[PlainText]});
    // A very long line (generated data, a minified library) is coloured over its first
    // longLineLimit characters only: laying out tens of thousands of coloured runs on every
    // keystroke would keep the window waiting. The state it hands on is that of the whole line.
    for (const Span& s : std::as_const(spans)) {
        if (s.start >= longLineLimit)
            break;
        ranges.append({s.start, std::min(s.length, longLineLimit - s.start), formats_[s.category]});
    }
    block.setUserState(out);
    ++linesColoured_;
    QTextLayout* layout = block.layout();
    // Answers whether the look of the line changed, so that work() has only such lines to report
    // for painting. The state may change without it, which work() checks for itself.
    if (!layout || layout->formats() == ranges)
        return false;
    // Formats of the layout are no part of the document's content: they add no undo steps and are
    // not copied with the text.
    layout->setFormats(ranges);
    return true;
}

// Colours waiting lines from resume_ on until the budget is used up; a negative budget means no
// limit. Stopping early keeps pending_ set and starts the timer for the next slice.
void SMLSyntaxColouring::work(int budgetMs)
{
    if (!document_ || !pending_)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document_->findBlock(resume_.position());
    bool force = false;
    int changedFrom = -1, changedTo = -1;
    int count = 0;
    bool finished = true;
    while (block.isValid()) {
        const int old = block.userState();
        if (old == -1 || force) {
            if (colourBlock(block)) {
                if (changedFrom < 0)
                    changedFrom = block.position();
                changedTo = block.position() + block.length();
            }
            // The line below depends on this state, so it is redone when the state differs. A
            // waiting line had -1, which always differs: after an edit within one line, that line
            // and the one below are coloured, and if the latter ends in the same state as before,
            // the walk can stop.
            force = block.userState() != old;
        } else if (block.position() > farthestDirty()) {
            break;  // past every line known to need colouring, and the states agree again
        }
        block = block.next();
        // The clock is read after every 32nd line, which also means that a slice gets through at
        // least 32 lines, if there are as many, before it gives way.
        if (budgetMs >= 0 && block.isValid() && (++count & 31) == 0 && clock.elapsed() >= budgetMs) {
            finished = false;
            break;
        }
    }
    if (finished) {
        pending_ = false;
    } else {
        // The next slice starts here; a line whose predecessor changed its state is redone.
        if (force)
            block.setUserState(-1);
        resume_.setPosition(block.position());
        // Keeps farthest_ from lying before resume_, so that the two still form a range when the
        // next edit extends it.
        if (block.position() > farthest_.position())
            farthest_.setPosition(block.position());
        sliceTimer_->start();
    }
    if (changedFrom >= 0) {
        // markContentsDirty makes the document report a contents change as well. Without this flag
        // contentsChange would mark the lines just coloured as waiting and start over.
        inOwnChange_ = true;
        // One range covers everything from the first to the last changed line, unchanged lines
        // between them included.
        document_->markContentsDirty(changedFrom, changedTo - changedFrom);
        inOwnChange_ = false;
    }
}

int SMLSyntaxColouring::farthestDirty() const { return farthest_.position(); }

// Widens the range work() has to visit so that it includes position; if nothing is pending, the
// range starts out as that single point. It does not touch the line itself: the caller has to set
// its state to -1, or work() passes over it.
void SMLSyntaxColouring::noteDirty(int position)
{
    if (!document_)
        return;
    if (!pending_) {
        resume_.setPosition(position);
        farthest_.setPosition(position);
        pending_ = true;
        return;
    }
    if (position < resume_.position())
        resume_.setPosition(position);
    if (position > farthest_.position())
        farthest_.setPosition(position);
}

void SMLSyntaxColouring::findEndMarkers()
{
    markersKnown_ = true;
    const QString* markers[2] = {&endFirstMultiLineComment_, &endSecondMultiLineComment_};
    // An empty marker counts as found, so that the search can stop early. lastEndExists_ stays
    // false for it, and lastEndMarker then answers -1.
    bool found[2] = {markers[0]->isEmpty(), markers[1]->isEmpty()};
    for (int k = 0; k < 2; ++k)
        lastEndExists_[k] = false;
    // From the end backwards: the last marker is usually close to it.
    for (QTextBlock b = document_->lastBlock(); b.isValid() && !(found[0] && found[1]); b = b.previous()) {
        const QString text = b.text();
        for (int k = 0; k < 2; ++k) {
            if (found[k])
                continue;
            const qsizetype at = text.lastIndexOf(*markers[k]);
            if (at < 0)
                continue;
            found[k] = true;
            lastEndExists_[k] = true;
            // Held as a cursor so that later edits move it along; followEndMarkers then has to
            // check only whether the marker is still whole.
            lastEnd_[k] = QTextCursor(document_);
            lastEnd_[k].setPosition(b.position() + int(at));
        }
    }
}

// Searches on first use after the positions were dropped. With no marker the answer is -1, which
// lies before any comment, so colourBlock cuts the comment at its line's end.
int SMLSyntaxColouring::lastEndMarker(int kind)
{
    if (!document_)
        return -1;
    if (!markersKnown_)
        findEndMarkers();
    return lastEndExists_[kind] ? lastEnd_[kind].position() : -1;
}

// Brings the last end markers up to date after an edit and marks the lines whose comments now end
// elsewhere. It has to run before work(), because colourBlock asks for these positions. When
// comments are not cut at the line's end, the positions are not needed and are dropped.
void SMLSyntaxColouring::followEndMarkers(int from, int added)
{
    if (!onlyTillEndOfLine_ || !markersKnown_) {
        markersKnown_ = false;
        return;
    }
    // Where the last end markers stood before the edit (their cursors followed it).
    int old[2];
    for (int k = 0; k < 2; ++k)
        old[k] = lastEndExists_[k] ? lastEnd_[k].position() : -1;
    // The edit's own text decides, so that a keystroke costs what it typed, not the whole text:
    // a marker that is still whole stays the last one unless the edit made a later one; only a
    // marker the edit broke sends the search through the text again.
    const QString* markers[2] = {&endFirstMultiLineComment_, &endSecondMultiLineComment_};
    const int count = document_->characterCount() - 1;
    auto textAt = [this, count](int start, int end) {
        QTextCursor range(document_);
        range.setPosition(std::clamp(start, 0, count));
        range.setPosition(std::clamp(end, 0, count), QTextCursor::KeepAnchor);
        return range.selectedText();
    };
    bool broken = false;
    for (int k = 0; k < 2 && !broken; ++k) {
        const QString& marker = *markers[k];
        if (marker.isEmpty())
            continue;
        const int m = int(marker.size());
        // The cursor has followed the edit, so other text at this place means that the marker
        // itself was damaged or deleted.
        if (old[k] >= 0 && textAt(old[k], old[k] + m) != marker) {
            broken = true;
            break;
        }
        const int lo = std::max(0, from - (m - 1));
        const qsizetype at = textAt(lo, from + added + (m - 1)).lastIndexOf(marker);
        if (at >= 0 && lo + int(at) > old[k]) {
            lastEndExists_[k] = true;
            lastEnd_[k] = QTextCursor(document_);
            lastEnd_[k].setPosition(lo + int(at));
        }
    }
    // This searches for both kinds again, so the comparison below uses old[], which was filled
    // before.
    if (broken)
        findEndMarkers();
    auto markDirty = [this](QTextBlock block) {
        block.setUserState(-1);
        noteDirty(block.position());
    };
    for (int k = 0; k < 2; ++k) {
        const int now = lastEndExists_[k] ? lastEnd_[k].position() : -1;
        if (now == old[k])
            continue;
        if (now > old[k]) {
            // A marker now stands after comments that were cut at their line's end: the first
            // of them runs on to it again (and holds any later ones).
            const int cut = k == 0 ? CutFirstComment : CutSecondComment;
            // Marking the first cut line is enough: its state changes when it is coloured again,
            // and work() then carries on into the lines below. The search starts at the line of
            // the old last marker, or at the top if there was none.
            for (QTextBlock b = document_->findBlock(std::max(0, old[k])); b.isValid() && b.position() <= now; b = b.next())
                if (b.userState() == cut) {
                    markDirty(b);
                    break;
                }
        } else {
            // The comment the old last marker ended may now have no end: its opening line is
            // coloured again.
            const int in = k == 0 ? InFirstComment : InSecondComment;
            // Goes up from the old marker's line while the line above ends inside the comment,
            // which leads to the line that opened it.
            QTextBlock b = document_->findBlock(old[k]);
            while (b.previous().isValid() && b.previous().userState() == in)
                b = b.previous();
            if (b.isValid())
                markDirty(b);
        }
    }
}

// Marks the lines that hold the inserted text; after a mere removal that is the one line where the
// two ends met. The time allowed for colouring here is short, and what is left over follows in
// slices.
void SMLSyntaxColouring::contentsChange(int from, int removed, int added)
{
    Q_UNUSED(removed);
    if (inOwnChange_ || !document_)
        return;
    QTextBlock block = document_->findBlock(from);
    const QTextBlock last = document_->findBlock(from + added);
    int lastPosition = block.position();
    while (block.isValid()) {
        block.setUserState(-1);
        lastPosition = block.position();
        // An end position past the text gives an invalid block that equals none of these, and the
        // loop then runs to the last line.
        if (block == last)
            break;
        block = block.next();
    }
    noteDirty(document_->findBlock(from).position());
    noteDirty(lastPosition);
    // Must come between marking and colouring: it may add lines further up or down to the range,
    // and work() needs the new marker positions.
    followEndMarkers(from, added);
    work(kEditBudgetMs);
    scheduleCompletion();
}

void SMLSyntaxColouring::pageRecolour()
{
    if (!document_)
        return;
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next())
        b.setUserState(-1);
    markersKnown_ = false;
    // Forgets a range left over from earlier slices, so that the two calls below span the whole
    // document from the first line to the last.
    pending_ = false;
    noteDirty(0);
    noteDirty(document_->lastBlock().position());
    work(kEditBudgetMs);
}

// Finishes the colouring now, for callers that need all formats in place. The timer is stopped
// first, as no slice is left for it to do.
void SMLSyntaxColouring::flush()
{
    sliceTimer_->stop();
    work(-1);
}

// ---- settings, caret and brackets --------------------------------------------------------------

void SMLSyntaxColouring::settingChanged(const QString& key)
{
    static const QSet<QString> colourKeys = {
        kHighlighting, QStringLiteral("DVForm_Color_Background"), QStringLiteral("DVForm_Color_Selection"),
        QStringLiteral("CommandsColourWell"), QStringLiteral("DVForm_Color_Comments"), QStringLiteral("InstructionsColourWell"),
        QStringLiteral("DVForm_Color_Keywords"), QStringLiteral("AutocompleteColourWell"), QStringLiteral("DVForm_Color_APIFunctions"),
        QStringLiteral("DVForm_Color_Variables"), QStringLiteral("DVForm_Color_Strings"), QStringLiteral("AttributesColourWell"),
        QStringLiteral("ColourCommands"), QStringLiteral("ColourComments"), QStringLiteral("ColourInstructions"),
        QStringLiteral("ColourKeywords"), QStringLiteral("ColourAutocomplete"), QStringLiteral("ColourVariables"),
        QStringLiteral("ColourStrings"), QStringLiteral("ColourAttributes"), QStringLiteral("ColourMultiLineStrings"),
        QStringLiteral("OnlyColourTillTheEndOfLine"), QStringLiteral("HighlightCurrentLine"), QStringLiteral("HighlightLineColourWell")};
    // A new font changes no colours, so the text is not coloured again.
    if (key == QLatin1String("DVForm_Font_Name")) {
        applyFont();
        return;
    }
    if (!colourKeys.contains(key))
        return;
    if (key == QLatin1String("ColourMultiLineStrings"))
        prepareRegularExpressions();
    // The formats have to be rebuilt before the recolouring, since colourBlock copies them into
    // the lines. The extra selections come last because they take colours from the settings and
    // the palette.
    setColours();
    buildFormats();
    pageRecolour();
    updateExtraSelections();
}

void SMLSyntaxColouring::selectionChanged()
{
    if (!view_ || document_->isEmpty())
        return;
    updateExtraSelections();
    // With the flash switched off the caret position is still noted; otherwise the first move
    // after switching it on would be measured from an outdated place.
    if (KTSettings::standard().boolValue(QStringLiteral("ShowMatchingBraces")))
        flashMatchingBracket(view_->textCursor().position());
    else
        lastCaret_ = view_->textCursor().position();
}

void SMLSyntaxColouring::highlightCurrentLine() { updateExtraSelections(); }

// setExtraSelections replaces the whole list, so the current line and the flashed bracket are put
// together here each time; setting one alone would remove the other.
void SMLSyntaxColouring::updateExtraSelections()
{
    if (!view_)
        return;
    QList<QTextEdit::ExtraSelection> selections;
    if (KTSettings::standard().boolValue(QStringLiteral("HighlightCurrentLine")) && !document_->isEmpty()) {
        const QColor colour = RNColor::colorForKey(QStringLiteral("HighlightLineColourWell"));
        if (colour.isValid()) {
            QTextEdit::ExtraSelection line;
            line.format.setBackground(colour);
            line.format.setProperty(QTextFormat::FullWidthSelection, true);
            line.cursor = view_->textCursor();
            // The full-width highlight is to mark the caret's line alone, so a selection is
            // dropped from this copy; the view's own cursor keeps it.
            line.cursor.clearSelection();
            selections.append(line);
        }
    }
    // The text may have become shorter since the flash began, and a position past its end cannot
    // be selected.
    if (flashedAt_ >= 0 && flashedAt_ < document_->characterCount() - 1) {
        QTextEdit::ExtraSelection bracket;
        bracket.format.setBackground(view_->palette().color(QPalette::Highlight));
        bracket.format.setForeground(view_->palette().color(QPalette::HighlightedText));
        bracket.cursor = QTextCursor(document_);
        bracket.cursor.setPosition(flashedAt_);
        bracket.cursor.setPosition(flashedAt_ + 1, QTextCursor::KeepAnchor);
        selections.append(bracket);
    }
    view_->setExtraSelections(selections);
}

// Looks for the partner of a closing bracket the caret has just stepped over, and answers its
// position or -1. Only a move by exactly one character counts, so clicks and longer jumps flash
// nothing.
int SMLSyntaxColouring::flashMatchingBracket(int location)
{
    const int delta = location - lastCaret_;
    lastCaret_ = location;
    // A new caret move ends the flash of the last one.
    if (flashedAt_ >= 0) {
        flashedAt_ = -1;
        flashTimer_->stop();
        updateExtraSelections();
    }
    if (!document_ || (delta != 1 && delta != -1))
        return -1;
    const int length = document_->characterCount() - 1;
    // The character stepped over: it is number 4 whether the caret goes from 4 to 5 or from 5 to
    // 4.
    const int position = delta == 1 ? location - 1 : location;
    if (position < 0 || position >= length)
        return -1;
    const QChar closing = document_->characterAt(position);
    QChar opening;
    if (closing == QLatin1Char(')'))
        opening = QLatin1Char('(');
    else if (closing == QLatin1Char(']'))
        opening = QLatin1Char('[');
    else if (closing == QLatin1Char('}'))
        opening = QLatin1Char('{');
    else if (closing == QLatin1Char('>'))
        opening = QLatin1Char('<');
    else
        return -1;
    // Backwards line by line: the text of a block is read once, not character by character.
    int level = 0;
    QTextBlock block = document_->findBlock(position);
    // If the bracket is the first character of its line this is -1, and the search goes straight
    // on to the line above.
    int offset = position - block.position() - 1;
    while (block.isValid()) {
        const QString text = block.text();
        // For the lines above offset is INT_MAX, so the minimum starts them at their last
        // character; an empty line gives -1 and is skipped.
        for (int k = std::min(offset, int(text.size()) - 1); k >= 0; --k) {
            const QChar ch = text.at(k);
            // Closing brackets met on the way each use up one opening bracket. In "(a(b))" from
            // the last character, the one at 4 raises the level to 1, the "(" at 2 lowers it to 0,
            // and the "(" at 0 is the partner.
            if (ch == closing) {
                ++level;
            } else if (ch == opening) {
                if (level == 0) {
                    flashedAt_ = block.position() + k;
                    updateExtraSelections();
                    flashTimer_->start();
                    return flashedAt_;
                }
                --level;
            }
        }
        block = block.previous();
        offset = INT_MAX;
    }
    // ">" is also the greater-than sign, which has no partner, so a failed search stays silent for
    // it.
    if (closing != QLatin1Char('>'))
        KTEnvironment::beep();
    return -1;
}

void SMLSyntaxColouring::scheduleCompletion()
{
    KTSettings& s = KTSettings::standard();
    // The setting is in seconds, the timer in milliseconds: 0.5 becomes 500. Negative values are
    // raised to 0 below.
    const int delay = int(s.doubleValue(QStringLiteral("AutocompleteAfterDelay")) * 1000.0);
    // A request already waiting is put off by each further edit, so completion appears once typing
    // has paused for the whole delay.
    if (completionTimer_->isActive()) {
        completionTimer_->start(std::max(0, delay));
        return;
    }
    if (s.boolValue(QStringLiteral("AutocompleteSuggestAutomatically")))
        completionTimer_->start(std::max(0, delay));
}
