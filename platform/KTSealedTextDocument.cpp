#include "platform/KTSealedTextDocument.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>

namespace {

// Elements that never hold anything: they close themselves.
bool isEmptyElement(QStringView name)
{
    static const char* const names[] = {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* known : names)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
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

bool KTSealedTextDocument::htmlWithinBounds(QStringView html)
{
    if (html.size() > maxHtmlChars)
        return false;
    const qsizetype n = html.size();
    int depth = 0;
    qsizetype elements = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), i);
        if (open < 0 || open + 1 >= n)
            break;
        const QChar next = html.at(open + 1);
        if (html.mid(open, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), open + 4);
            if (end < 0)
                break;
            i = end + 3;
        } else if (next == QLatin1Char('/')) {
            depth = qMax(0, depth - 1);
            const qsizetype end = html.indexOf(QLatin1Char('>'), open + 2);
            if (end < 0)
                break;
            i = end + 1;
        } else if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), open + 2);
            if (end < 0)
                break;
            i = end + 1;
        } else if (isNameChar(next)) {
            qsizetype at = open + 1;
            while (at < n && isNameChar(html.at(at)))
                ++at;
            const QStringView name = html.mid(open + 1, at - open - 1);
            // The tag's end, past the quoted values of its attributes.
            QChar quote;
            QChar last;
            for (; at < n; ++at) {
                const QChar c = html.at(at);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                } else if (!c.isSpace()) {
                    last = c;
                }
            }
            if (++elements > maxHtmlElements)
                return false;
            if (last != QLatin1Char('/') && !isEmptyElement(name) && ++depth > maxHtmlDepth)
                return false;
            i = at + 1;
        } else {
            i = open + 1;  // a "<" of the text
        }
    }
    return true;
}

bool KTSealedTextDocument::setBoundedHtml(QTextDocument* document, const QString& html, const QString& plainText)
{
    if (!htmlWithinBounds(html)) {
        document->setPlainText(plainText);
        return false;
    }
    document->setHtml(html);
    return true;
}
