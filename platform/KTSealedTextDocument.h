#pragma once
// A text document that reads nothing it was not given, and the bounds of the HTML it takes from
// stored or outside text.
//
// A QTextDocument left to itself reads what its text names: the pictures of <img>, a body's
// background and a style's background-image, linked style sheets. Its loadResource() reads any
// local file (all of /dev/zero, or for ever nothing from a named pipe), and a picture it did not
// get is then read again straight from the file by the image handler. A document's forms and
// reports, a template and the clipboard are outside input: every text document that shows them is
// one of these. It answers only what its owner gives it (addResource(), or a source of the
// owner's own, as the help view has for its pages); every other picture is an empty one (a
// transparent pixel, so that nothing is read in its place), anything else nothing.
//
// Documents made from one of these by QTextDocument::clone() are plain text documents again:
// copyOf() makes the copy sealed too. A text view's own document (QTextEdit, QTextBrowser) asks
// its view, whose answer of nothing lets Qt read the file: seal() gives the view a sealed one.
//
// Qt's HTML reader takes time that grows with the square of how deeply the elements nest (20,000
// levels: seconds), and time and memory with the count of its elements, and it reads as tags much
// that looks like text (a "<" before a blank, a quote or a reference). HTML from stored or outside
// text is therefore never handed to it as it is: libxml2's HTML reader reads it, in pieces and
// stopped at the bounds below, and Qt is given only the HTML written again from libxml2's tree
// (every element closed where it ends, every attribute quoted, the text's "<", ">" and "&" as
// references), whose elements and depth are simply counted (boundedHtml(), setBoundedHtml()).
// Every character of the text comes back as Qt reads its own HTML: the controls, a NUL and a half
// of a surrogate pair that libxml2 does not take are handed to it escaped and restored after.
//
// What Qt then spends on the text is bounded too: it tries every selector of the text's style
// sheets on every element (twenty thousand rules over as many paragraphs: minutes), walking the
// element's ancestors for a selector of several steps, applies a rule's declarations to each
// element it matches (ten thousand declarations over as many paragraphs: many seconds), and it lays a
// paragraph out in time that grows with the square of its length (four million characters in
// one: minutes). A text past these bounds is shown as plain text, its long paragraphs in pieces.
//
// Pasted and dropped data reaches a text view as pastedData() makes it: the text views of the
// program are KTBoundedTextEdit and KTBoundedPlainTextEdit, which take nothing else.

#include <QString>
#include <QStringView>
#include <QTextDocument>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QTextEdit;

class KTSealedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    // A resource the owner reads for the text (type as QTextDocument::ResourceType names it);
    // an invalid answer refuses it.
    using Source = std::function<QVariant(int type, const QUrl& url)>;

    // The longest HTML read from stored or outside text, in characters (8 MB of UTF-16): a report
    // of about 17,000 paragraphs as the program writes it (some 400 pages).
    static constexpr qsizetype maxHtmlChars = qsizetype(4) << 20;
    // The most elements read: the same report holds some 70,000 (each costs the reader some tens
    // of microseconds, so this many take seconds).
    static constexpr qsizetype maxHtmlElements = 100000;
    // The deepest nesting of elements read (the program's own HTML nests a dozen levels, tables
    // in tables a few more each); elements left open count as nested.
    static constexpr int maxHtmlDepth = 200;
    // The most pairs of a style sheet's selector step and an element or text Qt tries it on (a
    // selector with a descendant, child or sibling step walks an element's ancestors or earlier
    // siblings), and the most pairs of a declaration and an element it may be applied to: about a
    // second's work each (the program's own HTML has five selectors, a template some dozens).
    static constexpr qint64 maxStyleMatches = 10'000'000;
    // The longest paragraph a text is shown in pieces of when it is past the bounds, and the most
    // of the sum of the squares of the paragraphs' lengths (about a second's layout): the
    // longest text in paragraphs of that length, or one paragraph of some 130,000 characters.
    static constexpr qsizetype plainPiece = 4096;
    static constexpr qint64 maxParagraphWork = qint64(maxHtmlChars) * plainPiece;

    explicit KTSealedTextDocument(QObject* parent = nullptr);
    KTSealedTextDocument(Source source, QObject* parent);

    // What a resource the document was not given is answered with: an empty picture for a
    // picture, nothing for anything else.
    static QVariant refusedResource(int type);

    // A sealed document with the text, formats, page size, fonts and options of the given one
    // (what QTextDocument::clone() copies, save for resources given to it).
    static std::unique_ptr<KTSealedTextDocument> copyOf(const QTextDocument& document, QObject* parent = nullptr);
    // Gives the text view a sealed document of its own, with the view's font (the view's text
    // goes: call it before filling the view).
    static void seal(QTextEdit* view);

    // The HTML as libxml2 reads it, written again from its tree, when it is within the bounds: at
    // most maxHtmlChars characters, maxHtmlElements elements, nested at most maxHtmlDepth deep
    // (html, head and body, which every text has, not counted), each start tag with at most some
    // thousand attributes, at most maxStyleMatches selectors by elements and paragraphs within
    // maxParagraphWork; none otherwise. What it gives is the HTML to hand Qt.
    static std::optional<QString> boundedHtml(QStringView html);
    static bool htmlWithinBounds(QStringView html);
    // The characters libxml2 reads of the HTML (within its bound of length; none past it).
    static QString plainOfHtml(QStringView html);
    // The HTML written again (boundedHtml()) into the document when it is within the bounds;
    // otherwise the plain text instead (a null plain text: the characters libxml2 read) as
    // setBoundedPlainText() hands it over, and false.
    static bool setBoundedHtml(QTextDocument* document, const QString& html, const QString& plainText);
    // The same, except that a text past the bounds leaves the document as it is: its plain text,
    // as setBoundedPlainText() would hand it over, goes to plainInstead (for a text too long to be
    // laid out where the document is).
    static bool setBoundedHtml(QTextDocument* document, const QString& html, const QString& plainText,
                               QString* plainInstead);
    // The plain text into the document whole when its paragraphs are within maxParagraphWork,
    // and true; otherwise with every paragraph longer than plainPiece in pieces of that length,
    // and false (such a document is no copy of the text: it is never written back).
    static bool setBoundedPlainText(QTextDocument* document, const QString& text);
    // The same, except that a text past the bound leaves the document as it is: its pieces go to
    // plainInstead.
    static bool setBoundedPlainText(QTextDocument* document, const QString& text, QString* plainInstead);
    // The plain text as setBoundedPlainText() hands it to a document (whole: the text itself).
    static QString boundedPlainText(const QString& text, bool* whole = nullptr);
    // The sum of the squares of the lengths of the paragraphs of a plain text, as a document
    // parts them.
    static qint64 paragraphWork(QStringView text);

    // What a text view lays out at once, on the window's thread: at most laidOutChars characters
    // in at most laidOutRuns runs of one format (each run a text view starts anew costs it some
    // tens of microseconds: fonts looked up, text shaped; eighty thousand runs over as many
    // characters take seconds). A longer text is laid out off the window's thread, or comes in as
    // its plain characters a part at a time.
    static constexpr qsizetype laidOutChars = 250000;
    static constexpr qsizetype laidOutRuns = 5000;
    static bool laysOutAtOnce(const QTextDocument& document);
    // The runs of one format the document's text is in (a run goes on from one paragraph into the
    // next of the same format), counted up to `most` + 1.
    static qsizetype formatRuns(const QTextDocument& document, qsizetype most);

    // The tallest layout Qt holds, in its units (it keeps lengths as 26.6 fixed-point numbers: a
    // height past this wraps round to a negative one, and the text comes out as one blank page).
    static constexpr qreal maxLayoutHeight = 33'000'000;
    // Whether the text asks for a length past that (a picture, a margin, a padding, a border, a
    // line height, an indent), without laying it out: a linear walk over its formats.
    static bool asksPastLayoutHeight(const QTextDocument& document);
    // Whether the text, laid out, is past that height or asks for more (asksPastLayoutHeight()).
    static bool pastLayoutHeight(const QTextDocument& document);

    // What a text view takes of data pasted or dropped on it: when it takes rich text, the HTML
    // (Qt's own rich text before other HTML, whatever format comes first) as boundedHtml() writes
    // it again; always the plain text, or else the characters of a Markdown text (never read as
    // Markdown: its HTML blocks would reach Qt unread) or those libxml2 read of the HTML.
    static std::unique_ptr<QMimeData> pastedData(const QMimeData* source, bool richText);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    Source source_;
};
