#include "platform/KTSealedTextDocument.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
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

void appendEscaped(QString& out, const xmlChar* utf8, bool quoted)
{
    if (!utf8)
        return;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8));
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

// Writes libxml2's tree as HTML: every element closed where it ends, every attribute quoted,
// "<", ">" and "&" of the text as references; no comments, scripts or processing instructions.
// Counts the elements written and their depth (html, head and body not counted in it).
class Writer {
public:
    QString html;
    QString text;  // the characters of the text, for a text past the bounds
    qsizetype elements = 0;
    int deepest = 0;

    void children(xmlNodePtr parent, int depth, bool raw)
    {
        for (xmlNodePtr n = parent->children; n; n = n->next)
            node(n, depth, raw);
    }

private:
    void node(xmlNodePtr n, int depth, bool raw)
    {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (raw) {
                // A style sheet: its characters as they are, save a "<" (none is a tag there).
                html += QString::fromUtf8(reinterpret_cast<const char*>(n->content)).replace(QLatin1Char('<'), QLatin1String("\\3c "));
            } else {
                appendEscaped(html, n->content, false);
                text += QString::fromUtf8(reinterpret_cast<const char*>(n->content));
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
        html += QLatin1Char('<') + name;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            if (!isName(a->name))
                continue;
            html += QLatin1Char(' ') + QString::fromLatin1(reinterpret_cast<const char*>(a->name));
            if (!a->children)
                continue;
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            html += QLatin1String("=\"");
            appendEscaped(html, value, true);
            html += QLatin1Char('"');
            xmlFree(value);
        }
        const htmlElemDesc* known = htmlTagLookup(n->name);
        if (known && known->empty) {
            html += QLatin1String(" />");
            return;
        }
        html += QLatin1Char('>');
        children(n, inner, xmlStrEqual(n->name, BAD_CAST "style"));
        html += QLatin1String("</") + name + QLatin1Char('>');
    }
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
    // A NUL would end libxml2's reading: it stands as U+FFFD.
    QByteArray utf8 = html.toString().replace(QChar(u'\0'), QChar(0xFFFD)).toUtf8();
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
    Writer writer;
    if (doc)
        writer.children(reinterpret_cast<xmlNodePtr>(doc), 0, false);
    xmlFreeDoc(doc);
    read.text = writer.text;
    if (!reading.past && writer.elements <= KTSealedTextDocument::maxHtmlElements
        && writer.deepest <= KTSealedTextDocument::maxHtmlDepth)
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

bool KTSealedTextDocument::htmlWithinBounds(QStringView html)
{
    return boundedHtml(html).has_value();
}

bool KTSealedTextDocument::setBoundedHtml(QTextDocument* document, const QString& html, const QString& plainText)
{
    const Read read = readHtml(html);
    if (!read.html) {
        document->setPlainText(plainText.isNull() ? read.text : plainText);
        return false;
    }
    document->setHtml(*read.html);
    return true;
}
