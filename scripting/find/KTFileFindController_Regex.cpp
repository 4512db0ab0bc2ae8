/*
 * Finds and replaces with regular expressions through Oniguruma, working directly on UTF-16 text.
 * Searching and replacing go through eachMatch(), which runs the pattern over a range and hands
 * the matches to a callback that can stop the pass. compiled() caches the last pattern with the
 * syntax and options it was built for, which are read afresh from the settings, and a Template
 * holds the replace expression in parsed form. Engine limits and a clock end a pass that takes too
 * long, with the reason left in lastError_. Replace All builds its result within the base class's
 * bounds before the document changes.
 */
#include "scripting/find/KTFileFindController_Regex.h"

#include "core/data/RNICURegex.h"
#include "platform/KTEnvironment.h"
#include "platform/KTTextLimits.h"
#include "platform/KTSettings.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <mutex>
#include <oniguruma.h>

namespace {

// Bounds of one call of the engine. A search goes through its range in stretches of start
// positions, with a look at the clock between them.
constexpr unsigned long kRetryLimitInMatch = 10'000'000UL;
constexpr unsigned long kRetryLimitInSearch = 10'000'000UL;
constexpr unsigned int kMatchStackLimit = 4'000'000U;
// Counted in UTF-16 units. A smaller stretch reads the clock more often, a larger one lets more
// time pass between two looks.
constexpr int kStretch = 4096;

OnigEncoding textEncoding()
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return ONIG_ENCODING_UTF16_LE;
#else
    return ONIG_ENCODING_UTF16_BE;
#endif
}

const OnigUChar* bytes(const QString& s) { return reinterpret_cast<const OnigUChar*>(s.utf16()); }

// The eight syntaxes, each Oniguruma's own with the capture-history operator "(?@...)" added.
OnigSyntaxType* syntaxNumbered(int number)
{
    // Copies are changed so that the library's own syntaxes stay as they are. onig_new() gets its
    // syntax from here, so the engine is initialised before its first use.
    static OnigSyntaxType copies[8];
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {textEncoding()};
        onig_initialize(encodings, 1);
        OnigSyntaxType* originals[8] = {ONIG_SYNTAX_POSIX_BASIC, ONIG_SYNTAX_POSIX_EXTENDED, ONIG_SYNTAX_EMACS,
                                        ONIG_SYNTAX_GREP,        ONIG_SYNTAX_GNU_REGEX,      ONIG_SYNTAX_JAVA,
                                        ONIG_SYNTAX_PERL,        ONIG_SYNTAX_RUBY};
        for (int i = 0; i < 8; ++i) {
            onig_copy_syntax(&copies[i], originals[i]);
            onig_set_syntax_op2(&copies[i], onig_get_syntax_op2(&copies[i]) | ONIG_SYN_OP2_ATMARK_CAPTURE_HISTORY);
        }
    });
    // Numbers start at 1 and are clamped: 0 gives the first syntax, 9 the eighth.
    return &copies[qBound(1, number, 8) - 1];
}

// info lets a compile error quote the part of the pattern it is about; errors from matching come
// without it.
QString engineMessage(int code, OnigErrorInfo* info = nullptr)
{
    OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
    const int len = info ? onig_error_code_to_str(buf, code, info) : onig_error_code_to_str(buf, code);
    return QString::fromLatin1(reinterpret_cast<const char*>(buf), len > 0 ? len : 0);
}

// These codes mean that a limit was reached, not that the pattern is wrong; eachMatch() turns them
// into one message.
bool ranOver(int code)
{
    return code == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER || code == ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER
        || code == ONIGERR_MATCH_STACK_LIMIT_OVER;
}

// A well-formed subject: the engine expects UTF-16 without lone surrogates. A lone one becomes
// U+FFFD (same length, so positions stay those of the text).
QString wellFormed(const QString& text)
{
    // Stays null until the first broken unit is met, so well-formed text is returned as it came.
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        bool broken = false;
        if (ch.isHighSurrogate()) {
            // Steps over the low half of a valid pair, which would count as a lone surrogate if it
            // were tested by itself.
            if (i + 1 < n && text.at(i + 1).isLowSurrogate())
                ++i;
            else
                broken = true;
        } else if (ch.isLowSurrogate()) {
            broken = true;
        }
        if (broken) {
            if (out.isNull())
                out = text;
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return out.isNull() ? text : out;
}

}  // namespace

// A pattern together with the key it was compiled for. A pattern that failed is kept as well, with
// reg null and the reason in error.
struct KTFileFindController_Regex::Compiled {
    QString pattern;
    int syntax = 0;
    unsigned options = 0;
    regex_t* reg = nullptr;
    QString error;
    ~Compiled()
    {
        if (reg)
            onig_free(reg);
    }
};

// The engine counts in bytes from the subject's start: with base 10, a group beginning at byte 6
// is at 10 + 6 / 2 = 13 in the text. begin() answers -1 for a group that took no part or does not
// exist. end() does not check this, so begin() has to be asked first.
struct KTFileFindController_Regex::Match {
    const OnigRegion* region;
    int base;  // where the subject starts in the text
    int begin(int group) const
    {
        return group < region->num_regs && region->beg[group] != ONIG_REGION_NOTPOS ? base + region->beg[group] / 2 : -1;
    }
    int end(int group) const { return base + region->end[group] / 2; }
};

// A replace expression taken apart once, then expanded for each match.
struct KTFileFindController_Regex::Template {
    enum Kind { Literal, Group, Named, Whole, Highest, Before, After, Since };
    struct Piece {
        Kind kind;
        QString literal;
        QList<int> groups;
    };
    QList<Piece> pieces;

    Template(const QString& expression, regex_t* reg)
    {
        QString literal;
        // Literal text is collected until a reference or the end comes, which keeps the pieces in
        // order: "a\1b" becomes the literal "a", group 1 and the literal "b".
        auto flush = [&] {
            if (!literal.isEmpty())
                pieces.append({Literal, literal, {}});
            literal.clear();
        };
        auto add = [&](Kind kind, QList<int> groups = {}) {
            flush();
            pieces.append({kind, QString(), groups});
        };
        const qsizetype n = expression.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = expression.at(i);
            if (ch != QLatin1Char('\\')) {
                literal += ch;
                continue;
            }
            if (++i >= n)
                break;  // a final backslash stands for nothing
            const QChar e = expression.at(i);
            if (e >= QLatin1Char('0') && e <= QLatin1Char('9')) {
                // Just one digit is read: "\12" is group 1 followed by the character 2. "\0" is
                // the whole match.
                add(Group, {e.unicode() - '0'});
            } else if (e == QLatin1Char('g') && i + 1 < n && expression.at(i + 1) == QLatin1Char('<')) {
                const qsizetype close = expression.indexOf(QLatin1Char('>'), i + 2);
                const QString name = close < 0 ? QString() : expression.mid(i + 2, close - i - 2);
                // On failure i stays where it is, so the brackets follow as ordinary text:
                // "\g<1a>" gives "g<1a>".
                if (!addReference(name, reg, add)) {
                    literal += e;  // not a reference: the "g" itself
                    continue;
                }
                i = close;
            } else if (e == QLatin1Char('x') && i + 1 < n && expression.at(i + 1) == QLatin1Char('{')) {
                const qsizetype close = expression.indexOf(QLatin1Char('}'), i + 2);
                bool ok = false;
                const QString hex = close < 0 ? QString() : expression.mid(i + 2, close - i - 2);
                const uint code = hex.size() >= 1 && hex.size() <= 4 ? hex.toUInt(&ok, 16) : 0;
                // toUInt() would accept a sign, so it is refused here: "\x{41}" gives "A", while
                // "\x{+41}" gives "x{+41}".
                if (!ok || hex.startsWith(QLatin1Char('+')) || hex.startsWith(QLatin1Char('-'))) {
                    literal += e;
                    continue;
                }
                literal += QChar(char16_t(code));
                i = close;
            } else if (e == QLatin1Char('&')) {
                add(Whole);
            } else if (e == QLatin1Char('+')) {
                add(Highest);
            } else if (e == QLatin1Char('`')) {
                add(Before);
            } else if (e == QLatin1Char('\'')) {
                add(After);
            } else if (e == QLatin1Char('-')) {
                add(Since);
            } else if (e == QLatin1Char('t')) {
                literal += QLatin1Char('\t');
            } else if (e == QLatin1Char('n')) {
                literal += QLatin1Char('\n');
            } else if (e == QLatin1Char('r')) {
                literal += QLatin1Char('\r');
            } else {
                literal += e;
            }
        }
        flush();
    }

    // "\g<digits>" or "\g<name>"; false when the brackets hold neither.
    template <typename Add>
    static bool addReference(const QString& name, regex_t* reg, Add add)
    {
        if (name.isEmpty())
            return false;
        bool digits = true;
        for (QChar c : name)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits) {
            // toInt() answers 0 for a number too large for it, which would mean the whole match.
            // INT_MAX lies beyond the groups of a match and so expands to nothing.
            add(Group, {name.size() > 6 ? INT_MAX : name.toInt()});
            return true;
        }
        const QChar first = name.at(0);
        if (!(first.isLetter() || first == QLatin1Char('_')))
            return false;
        for (QChar c : name)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                return false;
        int* numbers = nullptr;
        // The name is passed as UTF-16 bytes, two for a unit. An unknown name gives a negative
        // count, so the list stays empty and the piece expands to nothing.
        const int count = onig_name_to_group_numbers(reg, bytes(name), bytes(name) + name.size() * 2, &numbers);
        QList<int> groups;
        for (int k = 0; k < count; ++k)
            groups.append(numbers[k]);
        add(Named, groups);
        return true;
    }

    // Appends the expansion for one match; rangeFrom/rangeTo: the searched range, since: where
    // the previous match ended.
    void expand(QString& out, const QString& text, const Match& m, int rangeFrom, int rangeTo, int since) const
    {
        // Positions refer to the searched text and not to out, whose length may already differ. A
        // group that took no part adds nothing.
        auto group = [&](int g) {
            const int b = m.begin(g);
            if (b >= 0)
                out += QStringView(text).mid(b, m.end(g) - b);
        };
        for (const Piece& p : pieces) {
            switch (p.kind) {
            case Literal: out += p.literal; break;
            case Group: group(p.groups.first()); break;
            case Named:
                // A name used by several groups stands for the last of them that took part.
                for (qsizetype k = p.groups.size() - 1; k >= 0; --k)
                    if (m.begin(p.groups.at(k)) >= 0) {
                        group(p.groups.at(k));
                        break;
                    }
                break;
            case Whole: group(0); break;
            case Highest:
                // Goes down from the highest group number to the first group that took part; group
                // 0 is left out, so a pattern without groups adds nothing.
                for (int g = m.region->num_regs - 1; g >= 1; --g)
                    if (m.begin(g) >= 0) {
                        group(g);
                        break;
                    }
                break;
            // In "foo=bar;", searched as a whole with "=" matched, this adds "foo" and the next
            // case adds "bar;".
            case Before: out += QStringView(text).mid(rangeFrom, m.begin(0) - rangeFrom); break;
            case After: out += QStringView(text).mid(m.end(0), rangeTo - m.end(0)); break;
            case Since: out += QStringView(text).mid(since, m.begin(0) - since); break;
            }
        }
    }
};

KTFileFindController_Regex::KTFileFindController_Regex() = default;
KTFileFindController_Regex::~KTFileFindController_Regex() = default;

int KTFileFindController_Regex::syntax() const
{
    static const QStringList titles = {QStringLiteral("POSIX Basic"), QStringLiteral("POSIX Extended"),
                                       QStringLiteral("Emacs"),       QStringLiteral("grep"),
                                       QStringLiteral("GNU"),         QStringLiteral("Java"),
                                       QStringLiteral("Perl")};
    const qsizetype at = titles.indexOf(KTSettings::standard().string(QStringLiteral("KTFF Syntax Type")));
    // The number is the list position plus one: "Perl" at 6 gives 7. A missing or unknown title
    // gives 8, the Ruby syntax.
    return at < 0 ? 8 : int(at) + 1;
}

unsigned KTFileFindController_Regex::regexOptions(bool) const
{
    const KTSettings& s = KTSettings::standard();
    unsigned o = 0;
    if (s.boolValue(QStringLiteral("Dot Matches Newlines")))
        o |= ONIG_OPTION_MULTILINE;
    // The option as its title says: "^" and "$" at every line's start and end, in every syntax
    // (some syntaxes make them whole-text anchors by default); off, at the range's ends only.
    o |= s.boolValue(QStringLiteral("^ and $ Match Line Boundaries")) ? ONIG_OPTION_NEGATE_SINGLELINE
                                                                      : ONIG_OPTION_SINGLELINE;
    if (s.boolValue(QStringLiteral("Free Spacing")))
        o |= ONIG_OPTION_EXTEND;
    // Not an option of the engine: compiled() masks it out before onig_new(), and eachMatch() acts
    // on it.
    if (s.boolValue(QStringLiteral("Ignore Empty Matches")))
        o |= ignoreEmptyMatches;
    o |= s.boolValue(QStringLiteral("Capture Numbered Groups")) ? ONIG_OPTION_CAPTURE_GROUP
                                                                : ONIG_OPTION_DONT_CAPTURE_GROUP;
    if (ignoreCase_)
        o |= ONIG_OPTION_IGNORECASE;
    return o;
}

// The returned pointer belongs to compiled_ and lasts until a call finds the pattern, syntax or
// options changed. A broken pattern is compiled only once too: further calls with the same key
// just set lastError_ again and answer null.
KTFileFindController_Regex::Compiled* KTFileFindController_Regex::compiled()
{
    if (!find_) {
        lastError_ = QStringLiteral("no expression");
        return nullptr;
    }
    const int syn = syntax();
    const unsigned options = regexOptions(true) & ~ignoreEmptyMatches;
    if (!compiled_ || compiled_->pattern != *find_ || compiled_->syntax != syn || compiled_->options != options) {
        auto c = std::make_unique<Compiled>();
        c->pattern = *find_;
        c->syntax = syn;
        c->options = options;
        const QString source = wellFormed(*find_);
        OnigErrorInfo info;
        const int r = onig_new(&c->reg, bytes(source), bytes(source) + source.size() * 2, options, textEncoding(),
                               syntaxNumbered(syn), &info);
        ++compileCount_;
        if (r != ONIG_NORMAL) {
            // Null marks the failure for later calls and keeps the destructor from freeing
            // anything.
            c->reg = nullptr;
            c->error = engineMessage(r, &info);
            if (c->error.isEmpty())
                c->error = QStringLiteral("invalid regular expression");
        }
        compiled_ = std::move(c);
    }
    if (!compiled_->reg) {
        lastError_ = compiled_->error;
        return nullptr;
    }
    return compiled_.get();
}

// Calls found for the matches in [from, to) from left to right, without overlap, until it answers
// false. The result is false when compiling or matching failed; finding nothing, or being stopped
// by the callback, still counts as true.
bool KTFileFindController_Regex::eachMatch(const QString& text, int from, int to,
                                           const std::function<bool(const Match&)>& found)
{
    lastError_.clear();
    Compiled* c = compiled();
    if (!c)
        return false;
    const bool ignoreEmpty = regexOptions(true) & ignoreEmptyMatches;
    // The engine matches this copy, while the callbacks take their text from the original, so a
    // lone surrogate in a kept or captured part comes through unchanged.
    const QString subject = wellFormed(text);
    const int len = to - from;
    // The subject starts at from, so anchors and look-behind treat the range as the whole text and
    // see nothing around it.
    const OnigUChar* str = bytes(subject) + qsizetype(from) * 2;
    const OnigUChar* end = str + qsizetype(len) * 2;
    auto step = [&](int at) {  // one character on, a surrogate pair as one
        return at + 1 < len && subject.at(from + at).isHighSurrogate() ? at + 2 : at + 1;
    };

    // Both are freed once after the loop, so the loop has to be left with break and not with
    // return.
    OnigRegion* region = onig_region_new();
    OnigMatchParam* param = onig_new_match_param();
    onig_initialize_match_param(param);
    onig_set_retry_limit_in_match_of_match_param(param, kRetryLimitInMatch);
    onig_set_retry_limit_in_search_of_match_param(param, kRetryLimitInSearch);
    onig_set_match_stack_limit_size_of_match_param(param, kMatchStackLimit);
    QElapsedTimer clock;
    clock.start();
    const qint64 timeLimit = RNICURegex::timeLimitMs();

    bool ok = true;
    int s = 0;
    int previousEnd = -1;
    unsigned calls = 0;
    // len itself is a valid start: an empty match such as that of "$" can lie at the very end,
    // also in an empty range.
    while (s <= len) {
        int r = ONIG_MISMATCH;
        for (int stretch = s;;) {
            // The clock is read before every stretch after the first of a search and before
            // every 16th search (reading it is not free); each call of the engine is bounded by
            // the retry limits.
            if ((stretch != s || (++calls & 15) == 0) && clock.elapsed() > timeLimit) {
                // Running out of time borrows the retry limit's code, so ranOver() recognises it
                // and the same message results.
                r = ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER;
                break;
            }
            // Only the start positions are limited, a match may run on to the end of the range.
            // With a length of 10000 the stretches begin at 0, 4096 and 8192.
            int stop = qMin(len, stretch + kStretch);
            // The next stretch begins at stop, which must not fall between the halves of a
            // surrogate pair.
            if (stop < len && subject.at(from + stop).isLowSurrogate())
                ++stop;
            r = onig_search_with_param(c->reg, str, end, str + qsizetype(stretch) * 2, str + qsizetype(stop) * 2, region,
                                       ONIG_OPTION_NONE, param);
            if (r != ONIG_MISMATCH || stop >= len)
                break;
            stretch = stop;
        }
        if (r == ONIG_MISMATCH)
            break;
        if (r < 0) {
            lastError_ = ranOver(r) ? tooComplexMessage() : engineMessage(r);
            ok = false;
            break;
        }
        const int b = region->beg[0] / 2;
        const int e = region->end[0] / 2;
        if (b == e) {
            // An empty match right behind the previous match is not reported. "x*" on "axb" gives
            // an empty match at 0, then [1, 2), skips the empty one at 2 and reports the one at 3,
            // so replacing with "-" makes "-a-b-".
            const bool skip = ignoreEmpty || b == previousEnd;
            if (!skip && !found(Match{region, from}))
                break;
            if (b >= len)
                break;
            // An empty match does not move the position by itself; without this step the same one
            // would be found again without end.
            s = step(b);
        } else {
            if (!found(Match{region, from}))
                break;
            s = e;
            previousEnd = e;
        }
    }
    onig_free_match_param(param);
    onig_region_free(region, 1);
    return ok;
}

int KTFileFindController_Regex::search(bool forward, const std::optional<QString>& oldSearch)
{
    if (!text_)
        return 0;
    lastError_.clear();
    if (!compiled())
        return -1;
    const QString text = text_->toPlainText();
    Range range = searchRange(forward, oldSearch);
    bool whole = false;
    if (range.from >= range.to && !selectedTextOnly_) {
        // Nothing left to search in this direction: only a wrap-around looks further.
        if (!wrapAround_)
            return 0;
        range = {0, int(text.size())};
        // This pass covers the whole text already, so the wrap-around below need not search it a
        // second time.
        whole = true;
    }
    auto look = [&](const Range& r, int* b, int* e) {
        *b = -1;
        return eachMatch(text, r.from, r.to, [&](const Match& m) {
            *b = m.begin(0);
            *e = m.end(0);
            // The last match is the last of the pass from the left, not the rightmost possible
            // one: "aa" in "aaa" gives [0, 2), where the plain search backward would give [1, 3).
            return !forward;  // forward: the first match; backward: go on to the last
        });
    };
    int b = -1, e = -1;
    if (!look(range, &b, &e))
        return -1;
    if (b < 0 && wrapAround_ && !selectedTextOnly_ && !whole && !look({0, int(text.size())}, &b, &e))
        return -1;
    if (b < 0)
        return 0;
    selectRange(b, e);
    return 1;
}

// Runs the expression again inside the selection and replaces the first match there, leaving the
// rest of the selection as it is. Look-around sees only the selected text, so an expression that
// needs its surroundings may find nothing here.
bool KTFileFindController_Regex::replace()
{
    if (!text_ || !text_->textCursor().hasSelection()) {
        KTEnvironment::beep();
        return false;
    }
    const QString text = text_->toPlainText();
    const QTextCursor cursor = text_->textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    Compiled* c = compiled();
    if (!c)
        return false;
    const Template expression(replace_, c->reg);
    int b = -1, e = -1;
    QString with;
    if (!eachMatch(text, from, to, [&](const Match& m) {
            b = m.begin(0);
            e = m.end(0);
            // There is no previous match, so "\-" counts from the selection's start, just as "\`"
            // does.
            expression.expand(with, text, m, from, to, from);
            return false;
        }) || b < 0)
        return false;
    refusedTooLarge_ = false;
    if (!mayReplace(b, e, with)) {
        refusedTooLarge_ = true;
        KTEnvironment::beep();
        return false;
    }
    replaceSpan(b, e, with, true);
    return true;
}

// Works on a string and leaves the text view alone; what lies outside [from, to) is copied
// unchanged. With "\d+" replaced by "#", "a1b22c" becomes "a#b#c" with a count of 2. On failure
// there is no text and count is not written.
std::optional<QString> KTFileFindController_Regex::replacedText(const QString& text, int from, int to, int* count)
{
    Compiled* c = compiled();
    if (!c)
        return std::nullopt;
    const Template expression(replace_, c->reg);
    // One pass: the text between matches and each match's expansion are appended in order.
    QString out;
    out.reserve(text.size());
    out += QStringView(text).left(from);
    int copied = from;
    int matches = 0;
    if (!eachMatch(text, from, to, [&](const Match& m) {
            const int b = m.begin(0);
            out += QStringView(text).mid(copied, b - copied);
            expression.expand(out, text, m, from, to, copied);
            copied = m.end(0);
            ++matches;
            return true;
        }))
        return std::nullopt;
    out += QStringView(text).mid(copied);
    if (count)
        *count = matches;
    return out;
}

void KTFileFindController_Regex::replaceAll()
{
    refusedTooLarge_ = false;
    if (!text_ || isReplacing())
        return;
    const QString text = text_->toPlainText();
    int from = 0;
    int to = int(text.size());
    if (selectedTextOnly_) {
        from = text_->textCursor().selectionStart();
        to = text_->textCursor().selectionEnd();
    }
    Compiled* c = compiled();
    if (!c)
        return;
    const Template expression(replace_, c->reg);
    // Made at the first match, since only then is the start of the changed stretch known.
    std::optional<BoundedText> out;
    QString expanded;
    bool fits = true;
    int first = -1;
    int copied = from;
    // eachMatch() answers true also when the callback stops at a passed bound, so fits is tested
    // by itself below. An engine error midway leaves the document as it was, because nothing has
    // been inserted yet.
    if (!eachMatch(text, from, to, [&](const Match& m) {
            const int b = m.begin(0);
            if (first < 0) {
                first = b;
                out.emplace(text, b);
            } else if (!out->add(QStringView(text).mid(copied, b - copied))) {
                fits = false;
                return false;
            }
            expanded.clear();
            // copied still is the end of the previous match here, or the range's start for the
            // first one, which "\-" needs; it moves on only afterwards.
            expression.expand(expanded, text, m, from, to, copied);
            copied = m.end(0);
            fits = out->add(expanded);
            out->mark(copied);
            return fits;
        }) || first < 0)
        return;
    // Old length less the replaced stretch plus its new text: 100 characters with [20, 50)
    // replaced by 45 make 115.
    const qsizetype length = text.size() - (copied - first) + out->result().size();
    if (!fits || !out->finish(copied) || length > KTTextLimits::maxScriptChars
        || !mayReplace(first, copied, out->result())) {
        refusedTooLarge_ = true;
        KTEnvironment::beep();
        return;
    }
    // Only the stretch from the first match to the end of the last changes, as one undo step.
    replaceInPieces(first, copied, *out);
}
