#include "platform/KTSealedTextDocument.h"

#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextFormat>
#include <QAbstractTextDocumentLayout>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <limits>
#include <iterator>

namespace {

// libxml2 compares each attribute of a start tag with every one before it (time with the square
// of their count): a text is read only when none of its start tags has more than this many,
constexpr int kMaxAttributes = 1000;
// and the elements read together have at most this sum of the squares of their attribute counts.
constexpr qint64 kMaxAttributeWork = 5'000'000;

struct Reading {
    startElementSAXFunc start = nullptr;
    qsizetype elements = 0;
    qint64 attributeWork = 0;
    bool past = false;
};

// Marks a <p> that libxml2 put in for text standing outside any element (Qt reads such text as a
// paragraph of no margins): it is written without its tags.
char impliedParagraph = 0;

bool isFrame(const xmlChar* name)
{
    return xmlStrEqual(name, BAD_CAST "html") || xmlStrEqual(name, BAD_CAST "head") || xmlStrEqual(name, BAD_CAST "body");
}

// The depth of the element just begun, not counting html, head and body, which every text has.
int depthOf(htmlParserCtxtPtr ctxt)
{
    int depth = ctxt->nameNr;
    for (int i = 0; i < ctxt->nameNr && i < 3; ++i)
        if (isFrame(ctxt->nameTab[i]))
            --depth;
    return depth;
}

void startElement(void* context, const xmlChar* name, const xmlChar** attributes)
{
    auto* ctxt = static_cast<htmlParserCtxtPtr>(context);
    auto* reading = static_cast<Reading*>(ctxt->_private);
    qint64 count = 0;
    for (const xmlChar** a = attributes; a && *a; a += 2)
        ++count;
    reading->attributeWork += count * count;
    // A tag the text holds has just been read up to its ">" (or "/>"); one libxml2 puts in has not.
    const xmlChar* at = ctxt->input ? ctxt->input->cur : nullptr;
    const bool written = !at || *at == '>' || (*at == '/' && at[1] == '>');
    reading->start(context, name, attributes);
    if (!written && xmlStrEqual(name, BAD_CAST "p") && ctxt->node && xmlStrEqual(ctxt->node->name, BAD_CAST "p"))
        ctxt->node->_private = &impliedParagraph;
    if (!isFrame(name))
        ++reading->elements;
    if (reading->elements > KTSealedTextDocument::maxHtmlElements || depthOf(ctxt) > KTSealedTextDocument::maxHtmlDepth
        || reading->attributeWork > kMaxAttributeWork) {
        reading->past = true;
        xmlStopParser(ctxt);
    }
}

bool isNameStart(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '.'; }

bool isNameChar(uchar c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

bool isName(const xmlChar* name)
{
    if (!name || !*name)
        return false;
    for (const xmlChar* c = name; *c; ++c)
        if (!isNameChar(*c))
            return false;
    return true;
}

// libxml2 drops the characters XML does not take (NUL and the other controls but tab, line feed
// and carriage return; U+FFFE and U+FFFF), and UTF-8 holds no half of a surrogate pair: Qt keeps
// them all in its HTML. Each is handed to libxml2 as kEscape followed by kEscaped plus its code
// (two characters it keeps as they are), and a kEscape of the text itself as two kEscapes; the
// text libxml2 gives back is read again the other way (restored()).
constexpr char32_t kEscape = 0x10FFFD;
constexpr char32_t kEscaped = 0xF0000;

bool keptByLibxml(char16_t c)
{
    return (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c != 0xFFFE && c != 0xFFFF;
}

// The text with every character libxml2 would not keep escaped; none when nothing needs it.
std::optional<QString> escapedForReading(QStringView html)
{
    const QString escape = QString::fromUcs4(&kEscape, 1);
    auto kept = [&](qsizetype i) {
        const QChar c = html.at(i);
        if (c.isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, html.at(i + 1)) != kEscape;
        return !c.isSurrogate() && keptByLibxml(c.unicode());
    };
    qsizetype first = 0;
    while (first < html.size() && kept(first))
        first += html.at(first).isHighSurrogate() ? 2 : 1;
    if (first >= html.size())
        return std::nullopt;
    QString out;
    out.reserve(html.size() + 64);
    out += html.left(first);
    for (qsizetype i = first; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c.isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()) {
            if (QChar::surrogateToUcs4(c, html.at(i + 1)) == kEscape)
                out += escape;
            out += c;
            out += html.at(++i);
        } else if (c.isSurrogate() || !keptByLibxml(c.unicode())) {
            const char32_t code = kEscaped + c.unicode();
            out += escape;
            out += QString::fromUcs4(&code, 1);
        } else {
            out += c;
        }
    }
    return out;
}

// Qt reads a numeric character reference otherwise than libxml2 in places: it reads one only up
// to a ";" within its first nine characters (without it, "&" stays a character), turns 128 to 159
// into the characters of Windows' Latin-1 (as browsers do), and gives the characters libxml2 drops
// (the controls, a NUL, halves of surrogate pairs, past U+10FFFF) as it gives a written one. Each
// reference that libxml2 would read otherwise is put in as the characters Qt reads for it (escaped
// like the text's own, see escapedForReading()), or its "&" as "&amp;" where Qt reads none; so is
// one of the escape character itself. None is touched inside a style sheet or a script, which
// neither reads references in. Answers whether anything was put in.
bool withQtReferences(QStringView html, QString* out)
{
    static constexpr char16_t windowsLatin1[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    qsizetype from = 0;  // what is copied to out up to here
    bool changed = false;
    auto put = [&](qsizetype at, qsizetype length, const QString& instead) {
        if (!changed) {
            out->clear();
            out->reserve(html.size() + 64);
        }
        changed = true;
        *out += html.mid(from, at - from);
        *out += instead;
        from = at + length;
    };
    auto startsRaw = [&](qsizetype at, QLatin1String name) {
        return html.mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0
               && (at + name.size() >= html.size() || !html.at(at + name.size()).isLetterOrNumber());
    };
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            for (const QLatin1String raw : {QLatin1String("style"), QLatin1String("script")}) {
                if (!startsRaw(i + 1, raw))
                    continue;
                const qsizetype close = html.indexOf(QLatin1String("</") + raw, i + 1, Qt::CaseInsensitive);
                i = close < 0 ? html.size() : close;
                break;
            }
            continue;
        }
        if (c != QLatin1Char('&') || i + 1 >= html.size() || html.at(i + 1) != QLatin1Char('#'))
            continue;
        // The reference as Qt reads it: up to ";" (or the text's end) within nine characters.
        bool literal = false;
        qsizetype stop = html.size();
        for (qsizetype at = i + 1, k = 0; at < html.size(); ++at, ++k) {
            const QChar e = html.at(at);
            if (e.isSpace() || k + 1 > 9) {
                literal = true;
                break;
            }
            if (e == QLatin1Char(';')) {
                stop = at;
                break;
            }
        }
        const QStringView entity = html.mid(i + 1, stop - (i + 1));
        uint written = 0;
        if (!literal && entity.size() > 1) {
            QStringView digits = entity.mid(1);
            int base = 10;
            if (digits.at(0).toLower() == QLatin1Char('x')) {
                digits = digits.mid(1);
                base = 16;
            }
            bool ok = false;
            written = digits.toUInt(&ok, base);
            literal = !ok;
        } else {
            literal = true;
        }
        if (literal) {
            put(i, 1, QStringLiteral("&amp;"));
            continue;
        }
        const uint code = written >= 0x80 && written < 0xA0 ? windowsLatin1[written - 0x80] : written;
        const bool libxmlKeeps = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
                                 || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (libxmlKeeps && code == written && code != kEscape)
            continue;
        QString characters;
        if (QChar::requiresSurrogates(code)) {
            characters += QChar(QChar::highSurrogate(code));
            characters += QChar(QChar::lowSurrogate(code));
        } else {
            characters += QChar(char16_t(code));
        }
        put(i, qMin(stop + 1, html.size()) - i, characters);
        i = from - 1;
    }
    if (changed)
        *out += html.mid(from);
    return changed;
}

// Text libxml2 gave back, the characters escaped for it restored.
QString restored(QString text)
{
    const QChar high = QChar::highSurrogate(kEscape);
    const QChar low = QChar::lowSurrogate(kEscape);
    qsizetype at = text.indexOf(high);
    while (at >= 0 && !(at + 1 < text.size() && text.at(at + 1) == low))
        at = text.indexOf(high, at + 1);
    if (at < 0)
        return text;
    QString out = text.left(at);
    for (qsizetype i = at; i < text.size(); ++i) {
        const bool escape = i + 3 < text.size() && text.at(i) == high && text.at(i + 1) == low && text.at(i + 2).isHighSurrogate()
                            && text.at(i + 3).isLowSurrogate();
        if (escape) {
            const char32_t next = QChar::surrogateToUcs4(text.at(i + 2), text.at(i + 3));
            if (next == kEscape) {
                out += text.mid(i, 2);
                i += 3;
                continue;
            }
            if (next >= kEscaped && next <= kEscaped + 0xFFFF) {
                out += QChar(char16_t(next - kEscaped));
                i += 3;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString fromLibxml(const xmlChar* utf8, bool escaped)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8));
    return escaped ? restored(std::move(text)) : text;
}

void appendEscaped(QString& out, const QString& text, bool quoted)
{
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"':
            if (quoted) {
                out += QLatin1String("&quot;");
                break;
            }
            Q_FALLTHROUGH();
        default: out += c;
        }
    }
}

// What Qt's style sheets cost it on every element and text of a document. Qt tries every selector
// of a sheet on every element: a simple one looks at the element alone, one with a descendant or
// child step (`div p`, `li > i`) walks the element's ancestors, one with a sibling step (`h1 + p`,
// `h1 ~ p`) its earlier siblings; every declaration of a rule may then be applied to it. The words
// of an at-rule (@media, @page) are no selector. Comments and quoted strings are passed over.
struct StyleWork {
    qint64 simple = 0;        // selectors that look at the element alone
    qint64 ancestors = 0;     // selectors that walk its ancestors
    qint64 siblings = 0;      // selectors that walk its earlier siblings
    qint64 declarations = 0;  // declarations of the rules

    StyleWork& operator+=(const StyleWork& other)
    {
        simple += other.simple;
        ancestors += other.ancestors;
        siblings += other.siblings;
        declarations += other.declarations;
        return *this;
    }
    // The pairs of a selector step and an element or text Qt may try, at most, on a document of
    // so many of them, nested so deep with so many children at most to one element.
    qint64 selectorMatches(qint64 nodes, qint64 depth, qint64 widest) const
    {
        return times(simple + times(ancestors, qMax<qint64>(1, depth)) + times(siblings, qMax<qint64>(1, widest)), nodes);
    }
    // The pairs of a declaration and an element or text it may be applied to, at most.
    qint64 declarationMatches(qint64 nodes) const { return times(declarations, nodes); }

private:
    static qint64 times(qint64 a, qint64 b)
    {
        return a > 0 && b > std::numeric_limits<qint64>::max() / a ? std::numeric_limits<qint64>::max() : a * b;
    }
};

StyleWork styleOf(QStringView css)
{
    StyleWork work;
    bool started = false;
    qsizetype preludeStart = 0;  // where the selectors of the rule being read begin
    bool atRule = false;
    bool inRule = false;     // between a rule's braces
    bool declared = false;   // a declaration of the rule has begun
    bool blank = false;      // a blank since the last word of the selector
    bool walksUp = false, walksBack = false;  // the selector being read
    auto endSelector = [&] {
        if (walksBack)
            ++work.siblings;
        else if (walksUp)
            ++work.ancestors;
        else
            ++work.simple;
        walksUp = walksBack = blank = false;
    };
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (c == QLatin1Char('/') && i + 1 < css.size() && css.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = css.indexOf(c, i + 1);
            if (end < 0)
                break;
            i = end;
            if (inRule)
                declared = true;
            else
                started = true;
            continue;
        }
        if (inRule) {
            if (c == QLatin1Char('}')) {
                work.declarations += declared ? 1 : 0;
                inRule = declared = false;
            } else if (c == QLatin1Char(';')) {
                work.declarations += declared ? 1 : 0;
                declared = false;
            } else if (!c.isSpace()) {
                declared = true;
            }
            continue;
        }
        if (c == QLatin1Char('{')) {
            if (started && !atRule) {
                endSelector();
                inRule = true;
                declared = false;
            }
        } else if (c != QLatin1Char('}') && c != QLatin1Char(';')) {
            if (!started && !c.isSpace()) {
                started = true;
                preludeStart = i;
                atRule = c == QLatin1Char('@');
            }
            if (atRule)
                continue;
            if (c == QLatin1Char(',')) {
                if (started)
                    endSelector();
            } else if (c == QLatin1Char('>')) {
                walksUp = true;
                blank = false;
            } else if (c == QLatin1Char('+') || c == QLatin1Char('~')) {
                walksBack = true;
                blank = false;
            } else if (c.isSpace()) {
                blank = true;
            } else {
                // A word after a blank within one selector: a descendant step.
                const QChar before = i > 0 ? css.at(i - 1) : QChar();
                if (blank && before.isSpace()) {
                    qsizetype back = i - 1;
                    while (back >= preludeStart && css.at(back).isSpace())
                        --back;
                    const QChar previous = back >= preludeStart ? css.at(back) : QChar();
                    if (back >= preludeStart && previous != QLatin1Char(',') && previous != QLatin1Char('>')
                        && previous != QLatin1Char('+') && previous != QLatin1Char('~'))
                        walksUp = true;
                }
                blank = false;
            }
            continue;
        }
        // An at-rule's block (@media) holds rules of its own: they are read on inside it.
        started = false;
        atRule = false;
        walksUp = walksBack = blank = false;
    }
    return work;
}

// Writes libxml2's tree as HTML: every element closed where it ends, every attribute quoted,
// "<", ">" and "&" of the text as references; no comments, scripts or processing instructions.
// Counts the elements written and their depth (html, head and body not counted in it), the
// selectors of its style sheets and the text nodes they are tried on, and the lengths of its
// paragraphs (the text between two elements that are not inline ones, as Qt lays it out in one
// block).
class Writer {
public:
    explicit Writer(bool escaped) : escaped_(escaped) {}

    QString html;
    QString text;  // the characters of the text, for a text past the bounds
    qsizetype elements = 0;
    qsizetype textNodes = 0;
    int deepest = 0;
    int widest = 0;  // the most children of one element
    StyleWork style;
    qint64 paragraphWork = 0;  // the sum of the squares of the paragraphs' lengths

    void children(xmlNodePtr parent, int depth, bool raw)
    {
        int count = 0;
        for (xmlNodePtr n = parent->children; n; n = n->next) {
            node(n, depth, raw);
            ++count;
        }
        widest = qMax(widest, count);
    }

    // A paragraph ends: in the characters a line break stands for it.
    void endParagraph()
    {
        paragraphWork += qint64(paragraph_) * qint64(paragraph_);
        paragraph_ = 0;
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }

private:
    void node(xmlNodePtr n, int depth, bool raw)
    {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            ++textNodes;
            if (raw) {
                // A style sheet: its characters as they are, save a "<" (none is a tag there).
                const QString sheet = fromLibxml(n->content, escaped_);
                style += styleOf(sheet);
                html += QString(sheet).replace(QLatin1Char('<'), QLatin1String("\\3c "));
            } else {
                const QString characters = fromLibxml(n->content, escaped_);
                appendEscaped(html, characters, false);
                text += characters;
                paragraph_ += characters.size();
            }
            return;
        case XML_ELEMENT_NODE:
            break;
        case XML_COMMENT_NODE:
            html += QLatin1String("<!---->");  // what it holds goes; where it stood stays
            return;
        default:
            return;
        }
        if (xmlStrEqual(n->name, BAD_CAST "script"))
            return;
        if (n->_private == &impliedParagraph || !isName(n->name)) {
            children(n, depth, raw);
            return;
        }
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(n->name));
        const int inner = isFrame(n->name) ? depth : depth + 1;
        if (!isFrame(n->name))
            ++elements;
        deepest = qMax(deepest, inner);
        const htmlElemDesc* known = htmlTagLookup(n->name);
        const bool block = known && !known->isinline;
        if (block)
            endParagraph();
        html += QLatin1Char('<') + name;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            if (!isName(a->name))
                continue;
            html += QLatin1Char(' ') + QString::fromLatin1(reinterpret_cast<const char*>(a->name));
            if (!a->children)
                continue;
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            html += QLatin1String("=\"");
            appendEscaped(html, value ? fromLibxml(value, escaped_) : QString(), true);
            html += QLatin1Char('"');
            xmlFree(value);
        }
        if (known && known->empty) {
            html += QLatin1String(" />");
            return;
        }
        html += QLatin1Char('>');
        children(n, inner, xmlStrEqual(n->name, BAD_CAST "style"));
        html += QLatin1String("</") + name + QLatin1Char('>');
        if (block)
            endParagraph();
    }

    bool escaped_;
    qsizetype paragraph_ = 0;
};

struct Read {
    std::optional<QString> html;  // none past the bounds
    QString text;
};

bool isBlank(uchar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The most attributes any start tag of the text has as libxml2 reads it (2.9): from every "<" and
// ASCII letter, wherever it stands (in a comment, a value, a script: counting a tag that libxml2
// does not read only counts more), its reading of a start tag is followed through: the name, then
// attributes, each a name (counted), blanks, and after "=" a value in double or single quotes
// (anything up to the same quote), else up to a blank or ">"; a character that starts no name is
// skipped with what follows up to a blank, ">" or "/>"; the tag ends at ">" or "/>" outside a
// quoted value. The readings begun at different places that reach the same state at the same
// place go on alike and are kept as one (with the larger count), so that at most a few are
// followed at a time and the work is linear in the text. Stops early once a tag has more than
// the bound.
int mostAttributes(const QByteArray& utf8)
{
    enum State : uchar { TagName, Attributes, AttributeName, AfterName, AfterEquals, DoubleQuoted, SingleQuoted, Unquoted, Skipped, States };
    // The count of the reading in each state, -1 for none.
    int count[States];
    std::fill(std::begin(count), std::end(count), -1);
    int most = 0;
    const auto* b = reinterpret_cast<const uchar*>(utf8.constData());
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n && most <= kMaxAttributes; ++i) {
        const uchar c = b[i];
        const uchar next = i + 1 < n ? b[i + 1] : 0;
        int step[States];
        std::fill(std::begin(step), std::end(step), -1);
        auto go = [&step](State state, int value) { step[state] = qMax(step[state], value); };
        const bool ends = c == '>' || (c == '/' && next == '>');
        // This character where an attribute may begin: the tag's end, a blank, a name, or what
        // is skipped.
        auto attributeAt = [&](int k) {
            if (ends)
                return;
            if (isBlank(c)) {
                go(Attributes, k);
            } else if (isNameStart(c)) {
                go(AttributeName, k + 1);
                most = qMax(most, k + 1);
            } else {
                go(Skipped, k);
            }
        };
        for (int state = 0; state < States; ++state) {
            const int k = count[state];
            if (k < 0)
                continue;
            switch (State(state)) {
            case TagName:
                if (isNameChar(c))
                    go(TagName, k);
                else
                    attributeAt(k);
                break;
            case Attributes:
                attributeAt(k);
                break;
            case AttributeName:
                if (isNameChar(c)) {
                    go(AttributeName, k);
                    break;
                }
                [[fallthrough]];  // past its name, as after it
            case AfterName:
                if (c == '=')
                    go(AfterEquals, k);
                else if (isBlank(c))
                    go(AfterName, k);
                else
                    attributeAt(k);
                break;
            case AfterEquals:
                if (isBlank(c))
                    go(AfterEquals, k);
                else if (c == '"')
                    go(DoubleQuoted, k);
                else if (c == '\'')
                    go(SingleQuoted, k);
                else if (c != '>')
                    go(Unquoted, k);
                break;
            case DoubleQuoted:
                go(c == '"' ? Attributes : DoubleQuoted, k);
                break;
            case SingleQuoted:
                go(c == '\'' ? Attributes : SingleQuoted, k);
                break;
            case Unquoted:
                if (c != '>')
                    go(isBlank(c) ? Attributes : Unquoted, k);
                break;
            case Skipped:
                if (!ends)
                    go(isBlank(c) ? Attributes : Skipped, k);
                break;
            default:
                break;
            }
        }
        // A tag may begin here.
        if (c == '<' && ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')))
            step[TagName] = qMax(step[TagName], 0);
        std::copy(std::begin(step), std::end(step), std::begin(count));
    }
    return most;
}

Read readHtml(QStringView html)
{
    Read read;
    if (html.size() > KTSealedTextDocument::maxHtmlChars)
        return read;
    // Characters libxml2 would drop or change (a NUL would even end its reading) go to it escaped.
    QString referenced;
    const QStringView source = withQtReferences(html, &referenced) ? QStringView(referenced) : html;
    const std::optional<QString> escaped = escapedForReading(source);
    QByteArray utf8 = escaped ? escaped->toUtf8() : source.toUtf8();
    // Text that stands before any element (a "<" of it among the rest) is read in a body, as Qt
    // reads it: libxml2 drops such a "<" and puts other such text in a paragraph of its own.
    const QByteArray lead = utf8.trimmed().left(2);
    const bool tagFirst = lead.size() == 2 && lead[0] == '<'
                          && (isNameStart(uchar(lead[1])) || lead[1] == '!' || lead[1] == '?' || lead[1] == '/');
    if (!tagFirst)
        utf8.prepend("<html><body>");
    if (mostAttributes(utf8) > kMaxAttributes)
        return read;
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    Q_UNUSED(initialised);
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt)
        return read;
    Reading reading;
    reading.start = ctxt->sax->startElement;
    ctxt->sax->startElement = startElement;
    ctxt->_private = &reading;
    xmlDocPtr doc = htmlCtxtReadMemory(ctxt, utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                                           | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD);
    if (!doc) {
        doc = ctxt->myDoc;
        ctxt->myDoc = nullptr;
    }
    htmlFreeParserCtxt(ctxt);
    Writer writer(escaped.has_value());
    if (doc)
        writer.children(reinterpret_cast<xmlNodePtr>(doc), 0, false);
    writer.endParagraph();
    xmlFreeDoc(doc);
    read.text = writer.text;
    if (read.text.endsWith(QLatin1Char('\n')))
        read.text.chop(1);
    // Besides the reading, what Qt then does with the text is bounded: it tries every selector of
    // the style sheets on every element and text (the frame's three and one text among them), and
    // lays a paragraph out in time that grows with the square of its length.
    const qint64 nodes = qint64(writer.elements + writer.textNodes + 4);
    const qint64 styleMatches = std::max(writer.style.selectorMatches(nodes, writer.deepest + 3, writer.widest),
                                         writer.style.declarationMatches(nodes));
    if (!reading.past && writer.elements <= KTSealedTextDocument::maxHtmlElements
        && writer.deepest <= KTSealedTextDocument::maxHtmlDepth && styleMatches <= KTSealedTextDocument::maxStyleMatches
        && writer.paragraphWork <= KTSealedTextDocument::maxParagraphWork)
        read.html = writer.html;
    return read;
}

}  // namespace

KTSealedTextDocument::KTSealedTextDocument(QObject* parent) : QTextDocument(parent) {}

KTSealedTextDocument::KTSealedTextDocument(Source source, QObject* parent)
    : QTextDocument(parent)
    , source_(std::move(source))
{
}

QVariant KTSealedTextDocument::refusedResource(int type)
{
    if (type != QTextDocument::ImageResource)
        return QVariant();
    // A picture that answers nothing is read from its file by the image handler: an empty one
    // stands in for it.
    static const QImage empty = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    return empty;
}

QVariant KTSealedTextDocument::loadResource(int type, const QUrl& name)
{
    if (source_) {
        const QVariant given = source_(type, name);
        if (given.isValid())
            return given;
    }
    return refusedResource(type);
}

std::unique_ptr<KTSealedTextDocument> KTSealedTextDocument::copyOf(const QTextDocument& document, QObject* parent)
{
    auto copy = std::make_unique<KTSealedTextDocument>(parent);
    if (const auto* sealed = qobject_cast<const KTSealedTextDocument*>(&document))
        copy->source_ = sealed->source_;
    if (document.isEmpty()) {
        // An empty text keeps the formats of its one paragraph.
        const QTextCursor from(const_cast<QTextDocument*>(&document));
        const QTextBlockFormat block = from.blockFormat();
        if (block.isValid() && !block.isEmpty())
            QTextCursor(copy.get()).setBlockFormat(block);
        const QTextCharFormat chars = from.blockCharFormat();
        if (chars.isValid() && !chars.isEmpty())
            QTextCursor(copy.get()).setBlockCharFormat(chars);
    } else {
        QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(&document));
    }
    copy->rootFrame()->setFrameFormat(document.rootFrame()->frameFormat());
    for (const QTextDocument::MetaInformation info :
         {QTextDocument::DocumentTitle, QTextDocument::DocumentUrl, QTextDocument::CssMedia})
        copy->setMetaInformation(info, document.metaInformation(info));
    copy->setPageSize(document.pageSize());
    copy->setIndentWidth(document.indentWidth());
    copy->setDefaultTextOption(document.defaultTextOption());
    copy->setDefaultFont(document.defaultFont());
    copy->setDefaultStyleSheet(document.defaultStyleSheet());
    return copy;
}

void KTSealedTextDocument::seal(QTextEdit* view)
{
    auto* document = new KTSealedTextDocument(view);
    document->setDefaultFont(view->font());
    view->setDocument(document);  // the view's own document goes with it
}

std::optional<QString> KTSealedTextDocument::boundedHtml(QStringView html)
{
    return readHtml(html).html;
}

QString KTSealedTextDocument::plainOfHtml(QStringView html)
{
    return readHtml(html).text;
}

bool KTSealedTextDocument::htmlWithinBounds(QStringView html)
{
    return boundedHtml(html).has_value();
}

bool KTSealedTextDocument::setBoundedHtml(QTextDocument* document, const QString& html, const QString& plainText)
{
    QString plain;
    if (setBoundedHtml(document, html, plainText, &plain))
        return true;
    document->setPlainText(plain);
    return false;
}

bool KTSealedTextDocument::setBoundedHtml(QTextDocument* document, const QString& html, const QString& plainText,
                                          QString* plainInstead)
{
    const Read read = readHtml(html);
    if (!read.html) {
        *plainInstead = boundedPlainText(plainText.isNull() ? read.text : plainText);
        return false;
    }
    document->setHtml(*read.html);
    return true;
}

namespace {

// Where a document ends a paragraph of plain text it is given.
bool endsParagraph(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

}  // namespace

qsizetype KTSealedTextDocument::formatRuns(const QTextDocument& document, qsizetype most)
{
    qsizetype runs = 0;
    int format = -1;
    for (QTextBlock block = document.begin(); block.isValid() && runs <= most; block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd() && runs <= most; ++it) {
            const int index = it.fragment().charFormatIndex();
            if (index != format)
                ++runs;
            format = index;
        }
    return runs;
}

bool KTSealedTextDocument::laysOutAtOnce(const QTextDocument& document)
{
    return document.characterCount() <= laidOutChars && formatRuns(document, laidOutRuns) <= laidOutRuns;
}

qint64 KTSealedTextDocument::paragraphWork(QStringView text)
{
    qint64 work = 0;
    qint64 length = 0;
    for (const QChar c : text) {
        if (endsParagraph(c)) {
            work += length * length;
            length = 0;
        } else {
            ++length;
        }
    }
    return work + length * length;
}

bool KTSealedTextDocument::setBoundedPlainText(QTextDocument* document, const QString& text)
{
    bool whole = false;
    document->setPlainText(boundedPlainText(text, &whole));
    return whole;
}

bool KTSealedTextDocument::setBoundedPlainText(QTextDocument* document, const QString& text, QString* plainInstead)
{
    bool whole = false;
    QString plain = boundedPlainText(text, &whole);
    if (!whole) {
        *plainInstead = std::move(plain);
        return false;
    }
    document->setPlainText(plain);
    return true;
}

QString KTSealedTextDocument::boundedPlainText(const QString& text, bool* whole)
{
    const bool within = paragraphWork(text) <= maxParagraphWork;
    if (whole)
        *whole = within;
    if (within)
        return text;
    QString pieces;
    pieces.reserve(text.size() + text.size() / plainPiece + 1);
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A piece ends before a character's second half, never between the two.
        if (length >= plainPiece && !endsParagraph(c) && !c.isLowSurrogate()) {
            pieces += QChar::ParagraphSeparator;
            length = 0;
        }
        pieces += c;
        length = endsParagraph(c) ? 0 : length + 1;
    }
    return pieces;
}

std::unique_ptr<QMimeData> KTSealedTextDocument::pastedData(const QMimeData* source, bool richText)
{
    auto taken = std::make_unique<QMimeData>();
    if (!source)
        return taken;
    const QString qtRichText = QStringLiteral("application/x-qrichtext");
    const QString markdown = QStringLiteral("text/markdown");
    QString text = source->hasText() ? source->text() : QString();
    if (richText) {
        const QString html = source->hasFormat(qtRichText)
                                 ? QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") + QString::fromUtf8(source->data(qtRichText))
                             : source->hasHtml() ? source->html()
                                                 : QString();
        if (!html.isEmpty()) {
            const Read read = readHtml(html);
            if (read.html)
                taken->setHtml(*read.html);
            else if (text.isNull() && !source->hasFormat(markdown))
                text = read.text;
        }
    }
    if (text.isNull() && source->hasFormat(markdown))
        text = QString::fromUtf8(source->data(markdown));
    if (!text.isNull())
        taken->setText(text);
    return taken;
}

bool KTSealedTextDocument::asksPastLayoutHeight(const QTextDocument& document)
{
    auto past = [](qreal value) { return !(std::abs(value) < maxLayoutHeight); };
    auto pastLength = [&](const QTextLength& length) {
        return length.type() == QTextLength::FixedLength && past(length.rawValue());
    };
    for (const QTextFormat& format : document.allFormats()) {
        // Every length a format may hold, whatever kind of format it is (absent ones read 0).
        for (const int property : {int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight), int(QTextFormat::BlockTopMargin),
                                   int(QTextFormat::BlockBottomMargin), int(QTextFormat::BlockLeftMargin),
                                   int(QTextFormat::BlockRightMargin), int(QTextFormat::TextIndent),
                                   int(QTextFormat::BlockIndent), int(QTextFormat::LineHeight), int(QTextFormat::FrameBorder),
                                   int(QTextFormat::FrameMargin), int(QTextFormat::FramePadding),
                                   int(QTextFormat::FrameTopMargin), int(QTextFormat::FrameBottomMargin),
                                   int(QTextFormat::FrameLeftMargin), int(QTextFormat::FrameRightMargin),
                                   int(QTextFormat::TableCellSpacing), int(QTextFormat::TableCellPadding),
                                   int(QTextFormat::TableCellTopPadding), int(QTextFormat::TableCellBottomPadding),
                                   int(QTextFormat::TableCellLeftPadding), int(QTextFormat::TableCellRightPadding),
                                   int(QTextFormat::TableCellTopBorder), int(QTextFormat::TableCellBottomBorder),
                                   int(QTextFormat::TableCellLeftBorder), int(QTextFormat::TableCellRightBorder),
                                   int(QTextFormat::FontPointSize), int(QTextFormat::FontPixelSize),
                                   int(QTextFormat::FontLetterSpacing), int(QTextFormat::FontWordSpacing)})
            if (format.hasProperty(property) && past(format.doubleProperty(property) + format.intProperty(property)))
                return true;
        for (const int property : {int(QTextFormat::FrameHeight), int(QTextFormat::FrameWidth)})
            if (format.hasProperty(property) && pastLength(format.lengthProperty(property)))
                return true;
    }
    return false;
}

bool KTSealedTextDocument::pastLayoutHeight(const QTextDocument& document)
{
    if (asksPastLayoutHeight(document))
        return true;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (layout->pageCount() < 0)
        return true;
    const qreal height = layout->documentSize().height();
    if (!(height >= 0 && height < maxLayoutHeight))
        return true;
    // A length that wrapped round leaves a paragraph above the one before it.
    qreal top = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (!(rect.height() >= 0) || rect.bottom() >= maxLayoutHeight || (rect.top() < top && !block.textList()
                                                                           && !QTextCursor(block).currentTable()))
            return true;
        if (!QTextCursor(block).currentTable())
            top = rect.top();
    }
    return false;
}
