#include "platform/KTTextLines.h"

#include "platform/KTTextLimits.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

bool endsLine(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// The end of the line that starts at `from` (the text's end when it has none), and the length
// of its line break (0 at the text's end).
qsizetype lineEnd(QStringView text, qsizetype from, qsizetype* breakLength)
{
    qsizetype i = from;
    const qsizetype n = text.size();
    while (i < n && !endsLine(text[i]))
        ++i;
    *breakLength = i == n ? 0 : (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
    return i;
}

// How much of a line a text shown with its costly lines cut keeps (never half a character).
qsizetype keptOf(QStringView line)
{
    return KTTextLines::startWithin(line, KTTextLines::shownLineChars);
}

}  // namespace

bool KTTextLines::Meter::add(qsizetype cost)
{
    if (!fits_)
        return false;
    const qsizetype slot = count_ % screenLines;
    sum_ += cost - window_[slot];
    window_[slot] = cost;
    ++count_;
    fits_ = cost <= maxLineChars && sum_ <= maxScreenChars;
    return fits_;
}

// ---- What a line's layout costs ----------------------------------------------------------------
//
// The weights are measured: Qt's layout, drawing and editing of lines of each kind against lines
// of plain words (bench/PlainTextCostBench.cpp), each weight above the most measured.

namespace {

constexpr qsizetype kRun = 24;           // a character that starts a run of its own (10 to 14)
constexpr qsizetype kTab = 16;           // a tab, a run of its own too
constexpr qsizetype kOther = 4;          // a control, format, private-use or unassigned character
constexpr char32_t kNearScripts = 0x530; // Latin, Greek and Cyrillic: in every font set
constexpr qsizetype kFarScript = 4;      // any other character: where no font holds it, Qt looks
                                         // through every font for it (CJK without fonts: 7)
constexpr qsizetype kDictionary = 12;    // Thai, Lao, Khmer, Myanmar: broken by a dictionary (10)
constexpr qsizetype kFreeMarks = 8;      // the combining marks of a cluster that cost no more than letters
constexpr qsizetype kMarkGrowth = 16;    // past those, a mark costs a unit more every so many marks
constexpr qsizetype kMostPerMark = 96;   // ... up to this (80 in a cluster of 40,000; 70 for a
                                         // soft hyphen in a run of thousands in a font without one)
constexpr qsizetype kWordRun = 16;       // a wrapped word of w characters and r runs costs
constexpr qsizetype kWordSquare = 8192;  // w * (w + 16 r) / 8192 more (measured: w * w / 19,000)

enum Flow { NoFlow = 0, LeftToRight, RightToLeft, Number };

bool isBidiControl(QChar::Direction d)
{
    switch (d) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// Characters that join the cluster before them: combining marks, the joiners, Hangul jamo.
bool extendsCluster(char32_t c, QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing || c == 0x200C || c == 0x200D || (c >= 0x1100 && c <= 0x11FF)
           || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Scripts whose words a line breaks by a dictionary, and scripts broken between any two
// characters: each character is a word of its own.
bool isDictionaryScript(QChar::Script s)
{
    return s == QChar::Script_Thai || s == QChar::Script_Lao || s == QChar::Script_Khmer || s == QChar::Script_Myanmar;
}

bool breaksAround(QChar::Script s)
{
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana
           || s == QChar::Script_Hangul || s == QChar::Script_Bopomofo || s == QChar::Script_Yi;
}

bool isBreakingSpace(char32_t c)
{
    return QChar::isSpace(c) && c != 0x00A0 && c != 0x2007 && c != 0x202F;
}

}  // namespace

qsizetype KTTextLines::LineCost::wordCost() const
{
    if (!wraps_ || wordChars_ == 0)
        return 0;
    return wordChars_ * (wordChars_ + kWordRun * wordRuns_) / kWordSquare;
}

qsizetype KTTextLines::LineCost::cost() const
{
    return cost_ + wordCost() + (high_ ? 1 + kOther : 0);
}

void KTTextLines::LineCost::endWord()
{
    cost_ += wordCost();
    wordChars_ = 0;
    wordRuns_ = 0;
}

void KTTextLines::LineCost::addCharacter(char32_t c, qsizetype units)
{
    cost_ += units;
    // Plain ASCII without looking anything up.
    const bool ascii = c < 0x80;
    const QChar::Category category = ascii ? QChar::Letter_Other : QChar::category(c);
    if (c >= kNearScripts)
        cost_ += kFarScript;
    if (!ascii && extendsCluster(c, category)) {
        ++marks_;
        if (marks_ > kFreeMarks)
            cost_ += std::min(kMostPerMark, kFreeMarks + marks_ / kMarkGrowth);
        wordChars_ += units;
        return;
    }
    marks_ = 0;
    // A long run of invisible format characters (soft hyphens, isolates, joiners...) costs as a
    // train of marks does: where the font has no glyph for them, Qt looks for one for each.
    if (!ascii && category == QChar::Other_Format) {
        ++formats_;
        if (formats_ > kFreeMarks)
            cost_ += std::min(kMostPerMark, kFreeMarks + formats_ / kMarkGrowth);
    } else {
        formats_ = 0;
    }
    if (c == u'\t') {
        cost_ += kTab;
        endWord();
        return;
    }
    // Line breaks (in a text weighed whole) end a word as spaces do.
    const bool asciiSpace = c == u' ' || (c >= 0x0A && c <= 0x0D);
    if (ascii ? ((c < 0x20 && !asciiSpace) || c == 0x7F) : (category >= QChar::Other_Control && category <= QChar::Other_NotAssigned))
        cost_ += kOther;
    const bool letter = ascii && (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    const QChar::Direction direction = ascii ? (letter ? QChar::DirL : c >= u'0' && c <= u'9' ? QChar::DirEN : QChar::DirON)
                                             : QChar::direction(c);
    const QChar::Script script = ascii ? (letter ? QChar::Script_Latin : QChar::Script_Common) : QChar::script(c);
    int flow = NoFlow;
    if (direction == QChar::DirL)
        flow = LeftToRight;
    else if (direction == QChar::DirR || direction == QChar::DirAL)
        flow = RightToLeft;
    else if ((direction == QChar::DirEN || direction == QChar::DirAN) && strong_ == RightToLeft)
        flow = Number;  // numbers in right-to-left text are runs of their own
    bool newRun = isBidiControl(direction);
    if (flow != NoFlow) {
        newRun = newRun || (flow_ != NoFlow && flow != flow_);
        flow_ = flow;
        if (flow != Number)
            strong_ = flow;
    }
    if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown) {
        newRun = newRun || (script_ >= 0 && script != script_);
        script_ = script;
    }
    if (newRun) {
        cost_ += kRun;
        ++wordRuns_;
    }
    if (ascii ? asciiSpace : isBreakingSpace(c)) {
        endWord();
    } else if (!ascii && isDictionaryScript(script)) {
        cost_ += kDictionary;
        endWord();
    } else if (!ascii && breaksAround(script)) {
        endWord();
    } else {
        wordChars_ += units;
    }
}

void KTTextLines::LineCost::add(QStringView part)
{
    for (const QChar ch : part) {
        const char16_t u = ch.unicode();
        if (high_) {
            const char16_t high = high_;
            high_ = 0;
            if (QChar::isLowSurrogate(u)) {
                addCharacter(QChar::surrogateToUcs4(high, u), 2);
                continue;
            }
            addCharacter(high, 1);
        }
        if (QChar::isHighSurrogate(u))
            high_ = u;
        else
            addCharacter(u, 1);
    }
}

qsizetype KTTextLines::layoutCost(QStringView line, bool wraps)
{
    LineCost cost(wraps);
    cost.add(line);
    return cost.cost();
}

qsizetype KTTextLines::startWithin(QStringView line, qsizetype most, bool wraps)
{
    // A line weighs at least its length: one no longer than the bound is weighed whole first, a
    // longer one is cut within the bound's number of characters.
    if (line.size() <= most && layoutCost(line, wraps) <= most)
        return line.size();
    LineCost cost(wraps);
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype next = at + (line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate() ? 2 : 1);
        LineCost after = cost;
        after.add(line.mid(at, next - at));
        if (after.cost() > most)
            break;
        cost = after;
        at = next;
    }
    return at;
}

// ---- Lines ---------------------------------------------------------------------------------------

namespace {

// Hands the lines of the texts taken one after the other to `part` a piece at a time and to `end`
// at each line's end (a line may run from one text into the next); stops when `end` answers false.
template <class Part, class End>
void splitLines(const QList<QStringView>& texts, Part part, End end)
{
    bool afterReturn = false;  // a "\n" right after "\r" ends no further line
    for (const QStringView text : texts) {
        qsizetype at = 0;
        if (afterReturn && !text.isEmpty()) {
            if (text[0] == u'\n')
                at = 1;
            afterReturn = false;
        }
        while (at <= text.size()) {
            qsizetype breakLength = 0;
            const qsizetype lineEndsAt = lineEnd(text, at, &breakLength);
            part(text.mid(at, lineEndsAt - at));
            if (breakLength == 0)
                break;  // the line goes on in the next text
            if (!end())
                return;
            afterReturn = breakLength == 1 && text[lineEndsAt] == u'\r' && lineEndsAt + 1 == text.size();
            at = lineEndsAt + breakLength;
        }
    }
    end();
}

}  // namespace

void KTTextLines::eachLine(const QList<QStringView>& texts, const std::function<bool(qsizetype)>& line)
{
    qsizetype length = 0;
    splitLines(
        texts, [&](QStringView part) { length += part.size(); },
        [&] {
            const qsizetype ended = length;
            length = 0;
            return line(ended);
        });
}

void KTTextLines::eachLineCost(const QList<QStringView>& texts, bool wraps, const std::function<bool(qsizetype)>& line)
{
    LineCost cost(wraps);
    splitLines(
        texts, [&](QStringView part) { cost.add(part); },
        [&] {
            const qsizetype ended = cost.cost();
            cost = LineCost(wraps);
            return line(ended);
        });
}

bool KTTextLines::fits(QStringView text, bool wraps)
{
    Meter meter;
    eachLineCost({text}, wraps, [&meter](qsizetype cost) { return meter.add(cost); });
    return meter.fits();
}

bool KTTextLines::fitsReplacing(const QTextDocument* document, int from, int to, QStringView with)
{
    if (!document)
        return false;
    const int count = document->characterCount() - 1;
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    if (qsizetype(count) - (to - from) + with.size() > KTTextLimits::maxScriptChars)
        return false;
    const bool wraps = document->defaultTextOption().wrapMode() != QTextOption::NoWrap;
    const QTextBlock first = document->findBlock(from);
    const QTextBlock last = document->findBlock(to);
    // The screen above the replaced lines, the replaced lines as they would be, the screen below.
    QList<qsizetype> above;
    for (QTextBlock b = first.previous(); b.isValid() && above.size() < screenLines - 1; b = b.previous())
        above.prepend(layoutCost(b.text(), wraps));
    Meter meter;
    for (const qsizetype cost : std::as_const(above))
        meter.add(cost);
    const QString head = first.text().left(from - first.position());
    const QString tail = last.text().mid(to - last.position());
    eachLineCost({head, with, tail}, wraps, [&meter](qsizetype cost) { return meter.add(cost); });
    qsizetype below = 0;
    for (QTextBlock b = last.next(); b.isValid() && below < screenLines - 1 && meter.fits(); b = b.next(), ++below)
        meter.add(layoutCost(b.text(), wraps));
    return meter.fits();
}

QString KTTextLines::shownText(QStringView text)
{
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size() + 1, qsizetype(64) << 20));
    for (qsizetype at = 0; at <= text.size();) {
        qsizetype breakLength = 0;
        const qsizetype end = lineEnd(text, at, &breakLength);
        const QStringView line = text.mid(at, end - at);
        const qsizetype kept = keptOf(line);
        shown += line.left(kept);
        if (kept < line.size())
            shown += QChar(0x2026);
        if (breakLength == 0)
            break;
        shown += QLatin1Char('\n');
        at = end + breakLength;
    }
    return shown;
}

qsizetype KTTextLines::positionInText(QStringView text, int line, int column)
{
    qsizetype at = 0;
    for (int k = 0; k < line; ++k) {
        qsizetype breakLength = 0;
        const qsizetype end = lineEnd(text, at, &breakLength);
        if (breakLength == 0)
            return text.size();
        at = end + breakLength;
    }
    qsizetype breakLength = 0;
    const qsizetype end = lineEnd(text, at, &breakLength);
    const QStringView shownLine = text.mid(at, end - at);
    const qsizetype kept = keptOf(shownLine);
    if (column < 0)
        return at;
    return column <= kept ? at + column : end;
}
