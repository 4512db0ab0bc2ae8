/*
 * Grows a random document out of a seed, with odd scripts, extreme sizes, nesting and long
 * repeats, and writes it out in several forms. The constructor lets a Builder draw a tree of nodes
 * and then draws a list of style rules from the same generator, so the order of the draws decides
 * what a seed gives. A node holds a repeat count instead of copies, which keeps the tree small
 * until a writer unrolls it. The HTML, the plain text, the styled title and the short description
 * all come from that one tree, and the smaller variants are copies of it with one thing taken out
 * or cut down.
 */
#include "app/tests/KTHostileText.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

using Rng = std::mt19937_64;

// Answers 0 to n - 1. The generator's sequence is fixed by the C++ standard but the distribution's
// is not, so a seed repeats its document only with the same standard library.
int pick(Rng& rng, int n)
{
    // With n of 1 or less nothing is drawn: the range would be a single value, or upside down,
    // which the distribution does not allow.
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng);
}

// pick gives 0 to 99, so 0 percent never happens and 100 percent always does.
bool chance(Rng& rng, int percent) { return pick(rng, 100) < percent; }

// From 1 to most, each power of two as likely as the next.
int logCount(Rng& rng, qint64 most)
{
    // This also takes in a limit of zero or less, so the answer is at least 1 whatever room the
    // caller has left.
    if (most <= 1)
        return 1;
    // The cap of 2^30 keeps the result within an int. The + 1 gives most itself a share: with most
    // = 7, top is log2(8) = 3.
    const double top = std::log2(double(std::min<qint64>(most, 1 << 30)) + 1);
    // The exponent is drawn evenly, not the number. With top = 3, a draw of 0.5 gives 1.41 and so
    // 1, and a draw of 2.5 gives 5.66 and so 5.
    const double drawn = std::uniform_real_distribution<double>(0, top)(rng);
    // The conversion cuts off the fraction, and the clamp catches a power that rounding has lifted
    // to most + 1.
    return int(std::clamp<qint64>(qint64(std::exp2(drawn)), 1, most));
}

// The list must not be empty, since index 0 is read even then. The answer is a reference into the
// list, so the list has to outlive its use; the callers here pass static lists.
template <class T>
const T& one(Rng& rng, const QList<T>& list)
{
    return list.at(pick(rng, int(list.size())));
}

// What text is made of: plain words and a long word, then what costs a layout most.
const QStringList& units()
{
    // Built once and kept, so the references that one() hands out stay good. Adding, removing or
    // moving an entry changes the document of existing seeds.
    static const QStringList list = {
        QStringLiteral("word "),
        QStringLiteral("x"),
        QStringLiteral("\u2067\u2066"),          // right-to-left and left-to-right isolates
        QStringLiteral("\u2067a\u2069"),         // an isolate around a letter, closed
        QStringLiteral("\u202Eb\u202C"),         // an override around a letter
        QStringLiteral("a\u05D0"),               // Latin and Hebrew letters by turns
        QStringLiteral("\u0301"),                // a train of accents
        QStringLiteral("e\u0301\u0327 "),        // letters with a few marks
        QStringLiteral("a\u03B1\u0430\u0627"),   // four scripts by turns
        QStringLiteral("\u0628\u0633\u0645 "),   // Arabic words
        QStringLiteral("1\u05D0"),               // numbers in right-to-left text
        QStringLiteral("\u65E5\u672C\u306E"),    // Han and Hiragana
        QStringLiteral("\u0E01\u0E32\u0E23"),    // Thai
        QStringLiteral("\t"),
        QStringLiteral("1,"),                     // numbers and commas: coloured by turns in a script
        QStringLiteral("\U0001F600"),
        QStringLiteral("a\u200D"),
        QStringLiteral("\u00AD"),
        QStringLiteral("$Name$ "),               // the report language: a field of the record
        QStringLiteral("@@Contacts.:asTable@@"), // ... a table of a table's rows
    };
    return list;
}

QString number(Rng& rng)
{
    // Used for style lengths and for attributes such as colspan alike. The last one does not fit a
    // 32-bit integer, and one is negative.
    static const QStringList numbers = {QStringLiteral("0"),        QStringLiteral("1"),         QStringLiteral("7"),
                                        QStringLiteral("100"),      QStringLiteral("10000"),     QStringLiteral("1000000"),
                                        QStringLiteral("100000000"), QStringLiteral("1000000000"), QStringLiteral("-1000000000"),
                                        QStringLiteral("99999999999")};
    return one(rng, numbers);
}

// One "property: value" without a semicolon; the callers join several with "; ".
QString declaration(Rng& rng)
{
    static const QStringList sized = {QStringLiteral("font-size"),     QStringLiteral("margin"),      QStringLiteral("margin-left"),
                                      QStringLiteral("margin-top"),    QStringLiteral("padding"),     QStringLiteral("line-height"),
                                      QStringLiteral("width"),         QStringLiteral("height"),      QStringLiteral("text-indent"),
                                      QStringLiteral("letter-spacing"), QStringLiteral("word-spacing"), QStringLiteral("border-width")};
    static const QStringList fixed = {QStringLiteral("white-space: pre"),     QStringLiteral("white-space: nowrap"),
                                      QStringLiteral("direction: rtl"),       QStringLiteral("font-weight: bold"),
                                      QStringLiteral("font-family: serif"),   QStringLiteral("border: 3px solid red"),
                                      QStringLiteral("vertical-align: super"), QStringLiteral("float: left"),
                                      QStringLiteral("list-style-type: upper-roman"), QStringLiteral("page-break-before: always"),
                                      QStringLiteral("text-align: justify"),  QStringLiteral("background-color: #ffe"),
                                      QStringLiteral("color: blue"),          QStringLiteral("font-style: italic"),
                                      QStringLiteral("text-decoration: underline"), QStringLiteral("background-image: url(p.png)")};
    if (chance(rng, 40))
        return one(rng, fixed);
    // Within this function the name hides units(), the list of text units.
    static const QStringList units = {QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("%"), QStringLiteral("em")};
    return one(rng, sized) + QStringLiteral(": ") + number(rng) + one(rng, units);
}

// c0 to c3, the same few names for elements and for selectors, so that rules of the style sheet
// find elements to match.
QString className(Rng& rng) { return QStringLiteral("c%1").arg(pick(rng, 4)); }

// Draws the body's tree. The multiplier passed down is the product of the repeats of all enclosing
// nodes, that is, how often a child is written in the end. A node's own repeat must therefore be
// set before its children are made.
struct Builder {
    Rng rng;
    // Chooses between the large limits and the small ones for counts and repeats.
    bool full = false;
    // Shared by the whole tree and spent by text() alone; tags, attributes and pictures take
    // nothing from it. It can fall below zero, and the loops that add children stop once it is no
    // longer positive.
    qint64 budget = 0;  // characters still to write
    // From this depth on, block() makes paragraphs and inlines() stops nesting, which ends the
    // recursion.
    int deepest = 0;

    using Node = KTHostileText::Node;

    QList<std::pair<QString, QString>> commonAttributes()
    {
        QList<std::pair<QString, QString>> attributes;
        if (chance(rng, 30))
            attributes.append({QStringLiteral("class"), className(rng)});
        // One to three declarations, drawn independently, so a property may come twice with
        // different values.
        if (chance(rng, 25)) {
            QStringList declarations;
            for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i)
                declarations << declaration(rng);
            attributes.append({QStringLiteral("style"), declarations.join(QStringLiteral("; "))});
        }
        return attributes;
    }

    // A leaf: no tag, just a unit and its count. It charges the budget for every copy the
    // enclosing repeats will write.
    Node text(qint64 multiplier)
    {
        Node t;
        t.unit = one(rng, units());
        // How many units the budget still pays for, but at least 1, so a leaf is never empty. With
        // budget 200, multiplier 100 and a unit of 5 characters, 200 / 500 is 0 and becomes 1; the
        // leaf then costs 500 and leaves the budget at -300.
        const qint64 room = std::max<qint64>(1, budget / std::max<qint64>(1, multiplier * t.unit.size()));
        t.count = logCount(rng, std::min<qint64>(room, full ? 300000 : 300));
        // Accents are gathered on a single letter: the count moves into the unit, which becomes
        // "a" and up to 100000 marks, written once. Repeating the unit instead would put a new
        // letter before each mark.
        if (t.unit == QStringLiteral("\u0301"))
            t.unit = QStringLiteral("a") + QStringLiteral("\u0301").repeated(std::min(t.count, 100000)), t.count = 1;
        // Comes after the accents are gathered, so it charges the lengthened unit with its count
        // of 1.
        budget -= qint64(t.count) * t.unit.size() * multiplier;
        return t;
    }

    // How often an element is written: once in six cases of ten, otherwise up to a limit that
    // reckons 20 characters for every copy. With budget 4000 and multiplier 10 that is 4000 / 200
    // = 20, which the small size lowers to 8.
    int repeat(qint64 multiplier, int most)
    {
        if (!chance(rng, 40))
            return 1;
        return logCount(rng, std::min<qint64>(full ? most : 8, std::max<qint64>(1, budget / std::max<qint64>(1, multiplier * 20))));
    }

    // Inline content: text, runs in their own styles, line breaks and pictures.
    void inlines(Node* into, int depth, qint64 multiplier)
    {
        // The budget is looked at before every child, because the one before may have used it up.
        for (int i = 0, n = 1 + pick(rng, 4); i < n && budget > 0; ++i) {
            switch (pick(rng, 8)) {
            case 0:
            case 1:
            case 2:
                into->children.append(text(multiplier));
                break;
            case 3: {
                static const QStringList tags = {QStringLiteral("span"), QStringLiteral("b"), QStringLiteral("i"),
                                                 QStringLiteral("a"),    QStringLiteral("sub"), QStringLiteral("sup"),
                                                 QStringLiteral("font")};
                // Values in braces are evaluated from left to right, so the tag is drawn before
                // the attributes. Parentheses would leave that order to the compiler.
                Node span{one(rng, tags), commonAttributes()};
                if (span.tag == QLatin1String("a"))
                    span.attributes.append({QStringLiteral("href"), QStringLiteral("#x")});
                if (span.tag == QLatin1String("font"))
                    span.attributes.append({QStringLiteral("size"), number(rng)});
                // Set before the content is made, which needs the repeat in its multiplier.
                span.repeat = repeat(multiplier, 5000);
                if (depth < deepest && chance(rng, 30))
                    inlines(&span, depth + 1, multiplier * span.repeat);
                else
                    span.children.append(text(multiplier * span.repeat));
                into->children.append(span);
                break;
            }
            case 4:
                into->children.append(Node{QStringLiteral("br")});
                break;
            case 5: {
                // The height is always given and the width half the time, so a picture may be
                // sized in one direction only.
                Node image{QStringLiteral("img"), {{QStringLiteral("src"), QStringLiteral("p.png")}}};
                image.attributes.append({QStringLiteral("height"), number(rng)});
                if (chance(rng, 50))
                    image.attributes.append({QStringLiteral("width"), number(rng)});
                into->children.append(image);
                break;
            }
            // Together with cases 0 to 2 this makes five draws in eight plain text.
            default:
                into->children.append(text(multiplier));
                break;
            }
        }
    }

    // Makes one block and everything in it. Kinds 0, 5 and 6 have no case of their own and fall to
    // the paragraph, so three draws in seven end there even where deeper nesting is allowed.
    Node block(int depth, qint64 multiplier)
    {
        // At the deepest level the kind is fixed without a draw.
        const int kind = depth >= deepest ? 0 : pick(rng, 7);
        switch (kind) {
        case 1: {  // a table of rows of cells, cells holding blocks
            Node table{QStringLiteral("table"), commonAttributes()};
            if (chance(rng, 40))
                table.attributes.append({QStringLiteral("border"), QStringLiteral("1")});
            if (chance(rng, 30))
                table.attributes.append({QStringLiteral("cellpadding"), number(rng)});
            // The table holds one row and the row one cell; their repeats make the grid. All cells
            // are therefore alike.
            Node row{QStringLiteral("tr")};
            row.repeat = repeat(multiplier, 400);
            Node cell{chance(rng, 20) ? QStringLiteral("th") : QStringLiteral("td"), commonAttributes()};
            if (chance(rng, 25))
                cell.attributes.append({QStringLiteral("colspan"), number(rng)});
            if (chance(rng, 15))
                cell.attributes.append({QStringLiteral("rowspan"), number(rng)});
            if (chance(rng, 15))
                cell.attributes.append({QStringLiteral("width"), number(rng)});
            // The row's repeat already counts here, so many rows leave the budget room for fewer
            // cells in each.
            cell.repeat = repeat(multiplier * row.repeat, 400);
            // With 10 rows of 20 cells in a table written once this is 200, so a unit of 5
            // characters in the cell costs 1000.
            const qint64 inCell = multiplier * row.repeat * cell.repeat;
            if (chance(rng, 60))
                cell.children.append(block(depth + 1, inCell));
            else
                inlines(&cell, depth + 1, inCell);
            row.children.append(cell);
            table.children.append(row);
            return table;
        }
        case 2: {  // a list of items, items holding text or a list
            Node list{chance(rng, 50) ? QStringLiteral("ol") : QStringLiteral("ul"), commonAttributes()};
            if (list.tag == QLatin1String("ol") && chance(rng, 30))
                list.attributes.append({QStringLiteral("start"), number(rng)});
            Node item{QStringLiteral("li"), commonAttributes()};
            // The list has a single item too, and its repeat gives the list its length.
            item.repeat = repeat(multiplier, 60000);
            if (chance(rng, 40))
                item.children.append(block(depth + 1, multiplier * item.repeat));
            else
                inlines(&item, depth + 1, multiplier * item.repeat);
            list.children.append(item);
            return list;
        }
        case 3: {  // blocks in a block
            static const QStringList tags = {QStringLiteral("div"), QStringLiteral("blockquote")};
            Node div{one(rng, tags), commonAttributes()};
            div.repeat = repeat(multiplier, 2000);
            // The first child is made whenever the budget was positive on the way in; later ones
            // depend on what it left.
            for (int i = 0, n = 1 + pick(rng, 3); i < n && budget > 0; ++i)
                div.children.append(block(depth + 1, multiplier * div.repeat));
            return div;
        }
        case 4:
            return Node{QStringLiteral("hr")};
        default: {  // a paragraph
            // "p" stands twice to make it as likely as the two others together.
            static const QStringList tags = {QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("h1"), QStringLiteral("pre")};
            Node p{one(rng, tags), commonAttributes()};
            p.repeat = repeat(multiplier, 20000);
            inlines(&p, depth + 1, multiplier * p.repeat);
            return p;
        }
        }
    }
};

// Text leaves written short: their unit with its odd characters as escapes.
QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// The elements after which plain text starts a new line. Cells are not among them, so cells
// holding bare text run together until their row ends.
bool isBlock(const QString& tag)
{
    static const QStringList blocks = {QStringLiteral("p"),  QStringLiteral("h1"), QStringLiteral("pre"), QStringLiteral("div"),
                                       QStringLiteral("li"), QStringLiteral("tr"), QStringLiteral("blockquote"), QStringLiteral("br"),
                                       QStringLiteral("hr")};
    return blocks.contains(tag);
}

// Elements written without content or a closing tag.
bool isEmptyElement(const QString& tag)
{
    return tag == QLatin1String("br") || tag == QLatin1String("hr") || tag == QLatin1String("img");
}

}  // namespace

// The draws run in a fixed order: budget, depth, body, rules. A draw added or moved changes all
// that follow it for the same seed.
KTHostileText::KTHostileText(quint64 seed, Size size)
    : seed_(seed)
{
    Builder b;
    b.rng.seed(seed);
    b.full = size == Size::Full;
    // logCount gives at least 1, so the body gets its first block in any case. The full size
    // varies widely from seed to seed, as small budgets are as likely as large ones on the scale
    // of powers.
    b.budget = b.full ? logCount(b.rng, 3'000'000) : 4000;
    b.deepest = b.full ? logCount(b.rng, 70) : 1 + pick(b.rng, 4);
    body_.tag = QStringLiteral("body");
    for (int i = 0, n = 1 + pick(b.rng, 3); i < n && b.budget > 0; ++i)
        body_.children.append(b.block(0, 1));
    // The style sheet: rules of selectors that walk ancestors and siblings, classes and
    // attributes, and declarations that size everything.
    const int ruleCount = chance(b.rng, 40) ? 0 : logCount(b.rng, b.full ? 3000 : 6);
    for (int i = 0; i < ruleCount; ++i) {
        Rule rule;
        switch (pick(b.rng, 8)) {
        case 0:
            // A count of 3 gives "div div div p", a chain of ancestors to look for.
            rule.selector = QStringLiteral("div ").repeated(logCount(b.rng, b.full ? 200 : 4)) + QStringLiteral("p");
            break;
        case 1:
            // The same class over and over: a count of 3 gives ".c0.c0.c0", which matches what
            // ".c0" does but is longer to read.
            rule.selector = QStringLiteral(".c0").repeated(logCount(b.rng, b.full ? 200000 : 4));
            break;
        case 2:
            rule.selector = QStringLiteral("table td ") + className(b.rng).prepend(QLatin1Char('.'));
            break;
        case 3:
            rule.selector = QStringLiteral("p > b, li > span");
            break;
        case 4:
            rule.selector = QStringLiteral("[class]:not(.c1) li:nth-child(2n+1)");
            break;
        case 5:
            rule.selector = QStringLiteral("*");
            break;
        default:
            rule.selector = QStringLiteral("p, li, td");
            break;
        }
        // The 10 percent chance is drawn for the full size alone; the small size skips that draw
        // and stays at 4 at most.
        const int declarations = logCount(b.rng, b.full && chance(b.rng, 10) ? 20000 : 4);
        for (int d = 0; d < declarations; ++d)
            rule.declarations << declaration(b.rng);
        rules_.append(rule);
    }
}

// Nothing is escaped: the units and attribute values made above hold no quote, angle bracket or
// ampersand. One that did would change the markup instead of appearing in it.
void KTHostileText::writeHtml(const Node& node, QString* out)
{
    for (int r = 0; r < node.repeat; ++r) {
        if (node.tag.isEmpty()) {
            *out += node.unit.repeated(node.count);
            continue;
        }
        *out += QLatin1Char('<') + node.tag;
        for (const auto& [name, value] : node.attributes)
            *out += QStringLiteral(" %1=\"%2\"").arg(name, value);
        *out += QLatin1Char('>');
        // Goes on to the next repeat instead of returning, or a repeated element of this kind
        // would be written once.
        if (isEmptyElement(node.tag))
            continue;
        for (const Node& child : node.children)
            writeHtml(child, out);
        *out += QStringLiteral("</") + node.tag + QLatin1Char('>');
    }
}

// Walks the tree in the same order as writeHtml(), with the repeats unrolled, but keeps just the
// text and the line ends.
void KTHostileText::writePlain(const Node& node, QString* out)
{
    for (int r = 0; r < node.repeat; ++r) {
        if (node.tag.isEmpty()) {
            *out += node.unit.repeated(node.count);
            continue;
        }
        for (const Node& child : node.children)
            writePlain(child, out);
        // The line end follows the content, so nested blocks that close together give several in a
        // row.
        if (isBlock(node.tag))
            *out += QLatin1Char('\n');
    }
}

// Writes a node once with its repeat in front, so the length follows the tree and not the unrolled
// text. Three copies of a "b" holding 40 times "x" come out as ×3<b>⟦x×40⟧</b>.
void KTHostileText::writeShort(const Node& node, QString* out)
{
    if (node.repeat > 1)
        *out += QStringLiteral("\u00D7%1").arg(node.repeat);
    // A unit is cut at 40 characters, which matters for the gathered accents, whose unit can be
    // 100001 long.
    if (node.tag.isEmpty()) {
        *out += QStringLiteral("\u27E6%1\u00D7%2\u27E7").arg(escaped(node.unit.left(40)) + (node.unit.size() > 40 ? QStringLiteral("…") : QString()))
                    .arg(node.count);
        return;
    }
    *out += QLatin1Char('<') + node.tag;
    for (const auto& [name, value] : node.attributes)
        *out += QStringLiteral(" %1=\"%2\"").arg(name, value);
    *out += QLatin1Char('>');
    if (isEmptyElement(node.tag))
        return;
    for (const Node& child : node.children)
        writeShort(child, out);
    *out += QStringLiteral("</") + node.tag + QLatin1Char('>');
}

QString KTHostileText::html() const
{
    QString out = QStringLiteral("<html><head><style>");
    for (const Rule& rule : rules_)
        out += rule.selector + QStringLiteral(" { ") + rule.declarations.join(QStringLiteral("; ")) + QStringLiteral(" }\n");
    out += QStringLiteral("</style></head>");
    writeHtml(body_, &out);
    return out + QStringLiteral("</html>");
}

QString KTHostileText::plain() const
{
    QString out;
    writePlain(body_, &out);
    return out;
}

// Styles the plain text with a generator of its own, seeded from the document's seed. A variant
// from smaller() keeps that seed, so its title goes through the same draws for as far as its text
// reaches.
KTAttributedString KTHostileText::title() const
{
    const QString characters = plain();
    // Runs of a few hundred characters in turn: large and small fonts, colours.
    std::mt19937_64 rng(seed_ ^ 0x7E57);
    QList<KTAttributedString::Run> runs;
    for (qsizetype at = 0; at < characters.size();) {
        // Cut to what is left, so that the lengths of all runs add up to the length of the text.
        qsizetype length = std::min<qsizetype>(characters.size() - at, 1 + pick(rng, 400));
        // A run must not end between the two halves of a surrogate pair. If 10 characters would
        // end on a first half, the run takes 11; the size check keeps it within the text.
        if (at + length < characters.size() && characters.at(at + length - 1).isHighSurrogate())
            ++length;
        QFont font(chance(rng, 50) ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(chance(rng, 20) ? 2000 : 6 + pick(rng, 60));
        font.setBold(chance(rng, 30));
        runs.append({length, KTDict{{QStringLiteral("NSFont"), font}, {QStringLiteral("NSColor"), QColor::fromHsv(pick(rng, 360), 200, 200)}}});
        at += length;
    }
    // If withRuns() gives no value, the title is the same text without runs.
    return KTAttributedString::withRuns(characters, runs).value_or(KTAttributedString(characters));
}

QString KTHostileText::describe() const
{
    QString out;
    if (!rules_.isEmpty()) {
        out += QStringLiteral("<style>");
        for (const Rule& rule : rules_) {
            // A selector of ".c0" 200000 times is shown as ten of them and "…(600000 characters)".
            const QString selector = rule.selector.size() > 60
                                         ? rule.selector.left(30) + QStringLiteral("…(%1 characters)").arg(rule.selector.size())
                                         : rule.selector;
            out += selector + QStringLiteral(" { ");
            // More than six declarations are shown as the first three and the total.
            out += rule.declarations.size() > 6 ? rule.declarations.mid(0, 3).join(QStringLiteral("; ")) + QStringLiteral("; …%1 declarations").arg(rule.declarations.size())
                                                : rule.declarations.join(QStringLiteral("; "));
            out += QStringLiteral(" } ");
        }
        out += QStringLiteral("</style>");
    }
    writeShort(body_, &out);
    return out;
}

// Counts the node itself as well as everything below it; a repeated node counts once.
int KTHostileText::partCount(const Node& node)
{
    int n = 1;
    for (const Node& child : node.children)
        n += partCount(child);
    return n;
}

// how: 0 leave the part out, 1 its children in its place, 2 half its repeats, 3 half its text.
bool KTHostileText::changePart(Node* node, int* index, int how)
{
    for (qsizetype i = 0; i < node->children.size(); ++i) {
        Node& child = node->children[i];
        // Parts are numbered parent first, then its children, then the next sibling. For children
        // A (holding A1) and B, index 2 counts down to 1 at A, to 0 at A1, and matches at B. A
        // match leaves the index at -1.
        if ((*index)-- == 0) {
            switch (how) {
            case 0:
                node->children.removeAt(i);
                return true;
            case 1: {
                // Text has no children to put in its place, and for an element without any this
                // would be the same as leaving it out.
                if (child.tag.isEmpty() || child.children.isEmpty())
                    return false;
                // Copied first, because removing the child destroys it and the list it holds; the
                // reference to it must not be used after that.
                const QList<Node> inner = child.children;
                node->children.removeAt(i);
                // Inserting at i + k keeps the children in their order, at the place where their
                // parent stood.
                for (qsizetype k = 0; k < inner.size(); ++k)
                    node->children.insert(i + k, inner.at(k));
                return true;
            }
            case 2:
                if (child.repeat <= 1)
                    return false;
                child.repeat /= 2;
                return true;
            default:
                if (child.tag.isEmpty() && child.count > 1) {
                    child.count /= 2;
                    return true;
                }
                // For text whose count is 1 but whose unit is long, as with the gathered accents:
                // "a" with 1000 marks, 1001 characters, is cut to 500.
                if (child.tag.isEmpty() && child.unit.size() > 8) {
                    child.unit.truncate(child.unit.size() / 2);
                    return true;
                }
                return false;
            }
        }
        if (changePart(&child, index, how))
            return true;
        // A negative index means the part was found but could not be changed this way, so the
        // search ends instead of going on to the siblings.
        if (*index < 0)
            return false;
    }
    return false;
}

// Answers the variants that are one step smaller, leaving this document as it is. Each lacks
// something or has a count or length cut down, so taking a variant of a variant again and again
// comes to an end. An empty list means that no step is left.
QList<KTHostileText> KTHostileText::smaller() const
{
    QList<KTHostileText> out;
    for (qsizetype r = 0; r < rules_.size(); ++r) {
        KTHostileText less = *this;
        less.rules_.removeAt(r);
        out.append(less);
    }
    for (qsizetype r = 0; r < rules_.size(); ++r) {
        const Rule& rule = rules_.at(r);
        if (rule.declarations.size() > 1) {
            KTHostileText less = *this;
            less.rules_[r].declarations = rule.declarations.mid(0, rule.declarations.size() / 2);
            out.append(less);
        }
        // Selectors of up to 16 characters stay whole. The cut goes by characters, so it may fall
        // inside a name.
        if (rule.selector.size() > 16) {
            KTHostileText less = *this;
            less.rules_[r].selector = rule.selector.left(rule.selector.size() / 2);
            // "[class]:not(.c1) li:nth-child(2n+1)" has 35 characters; its first 17 end in a
            // space, and without it "[class]:not(.c1)" remains.
            if (less.rules_[r].selector.endsWith(QLatin1Char(' ')))
                less.rules_[r].selector.chop(1);
            out.append(less);
        }
    }
    // Without the body itself, which changePart() never reaches because it looks at children.
    const int parts = partCount(body_) - 1;
    // All removals come first and the halvings last, so a caller that goes through the list in
    // order meets the largest cuts to the tree early.
    for (int how : {0, 1, 2, 3})
        for (int part = 0; part < parts; ++part) {
            KTHostileText less = *this;
            // A fresh copy for every try, since changePart() counts it down.
            int index = part;
            if (changePart(&less.body_, &index, how))
                out.append(less);
        }
    return out;
}
