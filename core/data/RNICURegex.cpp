#include "core/data/RNICURegex.h"

#include <QElapsedTimer>
#include <climits>
#include <QtEndian>
#include <mutex>
#include <oniguruma.h>

namespace {

// Bounds of one search. Ten million backtracking steps from one start position, and fifty
// million over all start positions of a search, take well under a second on texts of normal
// size; a pattern that needs more is pathological ("(a*)*b" on a long run of "a").
constexpr unsigned long kRetryLimitInMatch = 10'000'000UL;
constexpr unsigned long kRetryLimitInSearch = 50'000'000UL;
constexpr unsigned int kMatchStackLimit = 4'000'000U;
// Texts up to this length are searched in one call of the engine: even a slow pattern is quick
// on them. Longer ones are searched one start position at a time, with a look at the clock.
constexpr qsizetype kShortText = 512;

qint64& timeLimitStore()
{
    static qint64 limit = 1000;
    return limit;
}

// QString holds UTF-16 in the machine's byte order; the engine reads it in place.
OnigEncoding textEncoding()
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return ONIG_ENCODING_UTF16_LE;
#else
    return ONIG_ENCODING_UTF16_BE;
#endif
}

void initialiseEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {textEncoding()};
        onig_initialize(encodings, 1);
        onig_set_default_syntax(ONIG_SYNTAX_RUBY);
    });
}

// The engine expects well-formed UTF-16: a lone surrogate becomes U+FFFD (same length, so
// positions stay those of the caller's text).
QString wellFormed(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    auto broken = [&](qsizetype i) {
        if (s[i].isHighSurrogate())
            return !(i + 1 < n && s[i + 1].isLowSurrogate());
        if (s[i].isLowSurrogate())
            return !(i > 0 && s[i - 1].isHighSurrogate());
        return false;
    };
    qsizetype first = -1;
    for (qsizetype i = 0; i < n && first < 0; ++i)
        if (broken(i))
            first = i;
    if (first < 0)
        return text;
    QString out = text;
    for (qsizetype i = first; i < n; ++i)
        if (broken(i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

const OnigUChar* bytes(const QString& s)
{
    return reinterpret_cast<const OnigUChar*>(s.utf16());
}

QString engineMessage(int code, OnigErrorInfo* info = nullptr)
{
    OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
    const int len = info ? onig_error_code_to_str(buf, code, info) : onig_error_code_to_str(buf, code);
    return QString::fromLatin1(reinterpret_cast<const char*>(buf), len > 0 ? len : 0);
}

OnigOptionType engineOptions(int bits)
{
    OnigOptionType o = ONIG_OPTION_CAPTURE_GROUP;
    if (bits & RNICURegex::IgnoreCase)
        o |= ONIG_OPTION_IGNORECASE;
    if (bits & RNICURegex::SingleLine)
        o |= ONIG_OPTION_SINGLELINE;
    if (bits & RNICURegex::MultiLine)
        o |= ONIG_OPTION_MULTILINE;
    return o;
}

}  // namespace

struct RNICURegex::Program {
    QString pattern;
    int options = 0;
    regex_t* reg = nullptr;
    QString error;
    QString lastError;

    ~Program()
    {
        if (reg)
            onig_free(reg);
    }
};

RNICURegex::RNICURegex()
    : p_(std::make_shared<Program>())
{
    p_->error = QStringLiteral("empty expression");
}

RNICURegex::RNICURegex(const QString& pattern, int options)
    : p_(std::make_shared<Program>())
{
    initialiseEngine();
    p_->pattern = pattern;
    p_->options = options;
    const QString source = wellFormed(pattern);
    const OnigUChar* start = bytes(source);
    OnigErrorInfo info;
    const int r = onig_new(&p_->reg, start, start + source.size() * 2, engineOptions(options),
                           textEncoding(), ONIG_SYNTAX_RUBY, &info);
    if (r != ONIG_NORMAL) {
        p_->reg = nullptr;
        p_->error = engineMessage(r, &info);
        if (p_->error.isEmpty())
            p_->error = QStringLiteral("invalid regular expression");
    }
}

std::shared_ptr<RNICURegex> RNICURegex::regexWithPattern(const QString& pattern, int options,
                                                         QString* error)
{
    auto re = std::make_shared<RNICURegex>(pattern, options);
    if (error)
        *error = re->errorString();
    if (!re->isValid())
        return nullptr;
    return re;
}

bool RNICURegex::isValid() const { return p_->reg != nullptr; }
QString RNICURegex::errorString() const { return p_->error; }
QString RNICURegex::pattern() const { return p_->pattern; }
int RNICURegex::options() const { return p_->options; }
QString RNICURegex::lastError() const { return p_->lastError; }
unsigned long RNICURegex::retryLimit() { return kRetryLimitInSearch; }
qint64 RNICURegex::timeLimitMs() { return timeLimitStore(); }
void RNICURegex::setTimeLimitMs(qint64 ms) { timeLimitStore() = ms; }
QString RNICURegex::tooComplexMessage() { return QStringLiteral("The pattern is too complex to check in time."); }

QList<QList<RNRange>> RNICURegex::search(const QString& text, RNRange range, bool all) const
{
    QList<QList<RNRange>> found;
    p_->lastError.clear();
    if (!isValid()) {
        p_->lastError = p_->error;
        return found;
    }

    const QString subject = wellFormed(text);
    const qsizetype len = subject.size();
    const qsizetype from = qBound<qsizetype>(0, range.location, len);
    const qsizetype to = range.length < 0 ? from : from + qMin(range.length, len - from);
    const OnigUChar* str = bytes(subject);
    const OnigUChar* stop = str + to * 2;

    OnigRegion* region = onig_region_new();
    OnigMatchParam* param = onig_new_match_param();
    onig_initialize_match_param(param);
    onig_set_retry_limit_in_match_of_match_param(param, kRetryLimitInMatch);
    onig_set_retry_limit_in_search_of_match_param(param, kRetryLimitInSearch);
    onig_set_match_stack_limit_size_of_match_param(param, kMatchStackLimit);

    // The engine's retry limits do not count every step (back-references make a search of a
    // long text slow without many backtracking steps), and a search cannot be interrupted. A
    // short text is searched in one call; a long one start position by start position (the
    // leftmost match, as the engine's search finds it), with a look at the clock before each.
    QElapsedTimer clock;
    clock.start();
    const qint64 timeLimit = timeLimitMs();
    constexpr int kTimeUp = INT_MIN;
    auto searchFrom = [&](qsizetype start) -> int {
        if (to - start <= kShortText)
            return onig_search_with_param(p_->reg, str, stop, str + start * 2, stop, region, ONIG_OPTION_NONE, param);
        for (qsizetype at = start; at <= to; ++at) {
            if (clock.elapsed() > timeLimit)
                return kTimeUp;
            if (at > 0 && at < len && subject.at(at).isLowSurrogate() && subject.at(at - 1).isHighSurrogate())
                continue;  // inside a character
            const int r = onig_match_with_param(p_->reg, str, stop, str + at * 2, region, ONIG_OPTION_NONE, param);
            if (r >= 0)
                return int(at * 2);
            if (r != ONIG_MISMATCH)
                return r;
        }
        return ONIG_MISMATCH;
    };
    qsizetype pos = from;
    while (pos <= to) {
        const int r = searchFrom(pos);
        if (r == ONIG_MISMATCH)
            break;
        if (r == kTimeUp) {
            p_->lastError = tooComplexMessage();
            found.clear();
            break;
        }
        if (r < 0) {
            p_->lastError = engineMessage(r);
            found.clear();
            break;
        }
        QList<RNRange> groups;
        groups.reserve(region->num_regs);
        for (int i = 0; i < region->num_regs; ++i) {
            if (region->beg[i] == ONIG_REGION_NOTPOS)
                groups.append(RNRange{});
            else
                groups.append(RNRange{region->beg[i] / 2, (region->end[i] - region->beg[i]) / 2});
        }
        found.append(groups);
        if (!all)
            break;
        if (clock.elapsed() > timeLimit) {
            p_->lastError = tooComplexMessage();
            found.clear();
            break;
        }
        const qsizetype matchEnd = region->end[0] / 2;
        if (matchEnd > region->beg[0] / 2) {
            pos = matchEnd;
        } else {
            // An empty match: go on after the character that follows it.
            if (matchEnd >= to)
                break;
            const bool pair = subject.at(matchEnd).isHighSurrogate() && matchEnd + 1 < to;
            pos = matchEnd + (pair ? 2 : 1);
        }
    }

    onig_free_match_param(param);
    onig_region_free(region, 1);
    return found;
}

std::optional<RNICURegexMatch> RNICURegex::findInString(const QString& text) const
{
    return findInString(text, RNRange{0, text.size()});
}

std::optional<RNICURegexMatch> RNICURegex::findInString(const QString& text, RNRange range) const
{
    const QList<QList<RNRange>> found = search(text, range, false);
    if (found.isEmpty())
        return std::nullopt;
    return RNICURegexMatch(*this, text, found.first());
}

bool RNICURegex::matches(const QString& text) const
{
    return !search(text, RNRange{0, text.size()}, false).isEmpty();
}

RNICURegexMatch RNICURegex::findAllInString(const QString& text) const
{
    return findAllInString(text, RNRange{0, text.size()});
}

RNICURegexMatch RNICURegex::findAllInString(const QString& text, RNRange range) const
{
    QList<RNICURegexMatch> matches;
    for (const QList<RNRange>& groups : search(text, range, true))
        matches.append(RNICURegexMatch(*this, text, groups));
    return RNICURegexMatch::allMatches(text, matches);
}

bool RNICURegex::hasGroup(const QString& name) const
{
    if (!isValid() || name.isEmpty())
        return false;
    const QString n = wellFormed(name);
    int* nums = nullptr;
    return onig_name_to_group_numbers(p_->reg, bytes(n), bytes(n) + n.size() * 2, &nums) > 0;
}

int RNICURegex::groupNumber(const QString& name, const QList<RNRange>& groups) const
{
    if (!isValid() || name.isEmpty())
        return -1;
    const QString n = wellFormed(name);
    int* nums = nullptr;
    const int count = onig_name_to_group_numbers(p_->reg, bytes(n), bytes(n) + n.size() * 2, &nums);
    if (count <= 0)
        return -1;
    // A name used by several groups refers to the last of them that took part.
    for (int i = count - 1; i >= 0; --i)
        if (nums[i] < groups.size() && groups.at(nums[i]).isFound())
            return nums[i];
    return nums[count - 1];
}

int RNICURegex::groupCount() const
{
    return isValid() ? onig_number_of_captures(p_->reg) : 0;
}
