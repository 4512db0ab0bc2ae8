// Text documents fed stored or outside text: the pictures and style sheets a text names are never
// read (a local file, a named pipe that would hold the thread for ever, an inline data: picture),
// whichever way the text reaches a document (HTML set, a copy laid out, a text view, styled text
// of a record), and HTML past the bounds of size, element count and depth is not parsed.
#include "platform/KTAttributedString.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTBoundedTextEdit.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"
#include "platform/testing/KTTestFileWatch.h"
#include "platform/testing/KTTestWait.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextFrame>
#include <gtest/gtest.h>

namespace {

// Whether any pixel of the picture is (nearly) pure red: the watched picture drawn.
bool showsRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200)
                return true;
        }
    return false;
}

QImage drawn(QTextDocument& document)
{
    document.setTextWidth(160);
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
    return image;
}

QByteArray redPng()
{
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    return bytes;
}

class SealedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("red.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(redPng());
        file.close();
        picture = std::make_unique<KTTestFileWatch>(file.fileName());
        pipe = std::make_unique<KTTestFileWatch>(dir.filePath("pipe"), KTTestFileWatch::Make::Pipe);
        ASSERT_TRUE(picture->isValid());
        ASSERT_TRUE(pipe->isValid());
    }

    // The hostile texts, each naming the file at %1 in one of the ways a text document reads.
    static QStringList hostileHtml(const QString& path)
    {
        const QString url = QUrl::fromLocalFile(path).toString();
        QStringList texts;
        for (const QString& at : {path, url}) {
            texts << QStringLiteral("<body background='%1'><p>words</p></body>").arg(at)
                  << QStringLiteral("<p style=\"background-image: url('%1')\">words</p>").arg(at)
                  << QStringLiteral("<table background='%1'><tr><td>words</td></tr></table>").arg(at)
                  << QStringLiteral("<p>words <img src='%1' width='40' height='40'></p>").arg(at)
                  << QStringLiteral("<p>words <img src='%1'></p>").arg(at)
                  << QStringLiteral("<link rel='stylesheet' href='%1'><p>words</p>").arg(at);
        }
        return texts;
    }

    void expectNothingRead(const std::string& how)
    {
        EXPECT_FALSE(picture->opened()) << how;
        EXPECT_FALSE(pipe->opened()) << how;
    }

    QTemporaryDir dir;
    std::unique_ptr<KTTestFileWatch> picture;
    std::unique_ptr<KTTestFileWatch> pipe;
};

}  // namespace

TEST_F(SealedText, NothingATextNamesIsReadWhicheverWayTheTextComes)
{
    QStringList texts = hostileHtml(picture->path()) + hostileHtml(pipe->path());
    // A picture inlined as a data: address is not one the document was given either.
    texts << QStringLiteral("<p>words <img src='data:image/png;base64,%1'></p>").arg(QString::fromLatin1(redPng().toBase64()));
    for (const QString& html : texts) {
        const std::string how = html.left(120).toStdString();
        {
            KTSealedTextDocument document;
            document.setHtml(html);
            EXPECT_FALSE(showsRed(drawn(document))) << how;
            // A copy is sealed too (a clone would be a plain document that reads the files).
            const std::unique_ptr<KTSealedTextDocument> copy = KTSealedTextDocument::copyOf(document);
            EXPECT_FALSE(showsRed(drawn(*copy))) << how;
        }
        expectNothingRead("document: " + how);
        {
            // A text view's own document asks the view, which lets Qt read the file: sealed, it
            // reads nothing, whether the text is set or pasted.
            QTextEdit view;
            KTSealedTextDocument::seal(&view);
            view.resize(200, 150);
            view.setHtml(html);
            EXPECT_FALSE(showsRed(view.grab().toImage())) << how;
            view.textCursor().insertHtml(html);
            EXPECT_FALSE(showsRed(view.grab().toImage())) << how;
        }
        expectNothingRead("text view: " + how);
        {
            // A record's styled text in the report editor's form.
            const KTAttributedString styled(QStringLiteral("words"), KTDict{{QStringLiteral("HTML"), html}});
            (void)styled.runs();
            KTSealedTextDocument document;
            styled.writeToDocument(&document);
            EXPECT_FALSE(showsRed(drawn(document))) << how;
        }
        expectNothingRead("styled text: " + how);
    }

    // What the owner gives is answered: a resource added, a source of its own.
    KTSealedTextDocument given;
    given.addResource(QTextDocument::ImageResource, QUrl("red"), QImage::fromData(redPng()));
    given.setHtml("<img src='red'>");
    EXPECT_TRUE(showsRed(drawn(given)));
    KTSealedTextDocument sourced([](int type, const QUrl& url) {
        return type == QTextDocument::ImageResource && url == QUrl("mine") ? QVariant(QImage::fromData(redPng())) : QVariant();
    }, nullptr);
    sourced.setHtml(QStringLiteral("<img src='mine'><img src='%1'>").arg(pipe->path()));
    EXPECT_TRUE(showsRed(drawn(sourced)));
    expectNothingRead("own source");
}

TEST_F(SealedText, ACopyKeepsWhatAQtCloneKeeps)
{
    KTSealedTextDocument document;
    document.setHtml("<h1>Title</h1><p style='color:#123456'>one <b>two</b></p><table><tr><td>cell</td></tr></table>");
    document.setPageSize(QSizeF(300, 400));
    document.setIndentWidth(17);
    document.setDefaultFont(QFont("Serif", 15));
    document.setDefaultStyleSheet("p { margin: 3px }");
    document.setMetaInformation(QTextDocument::DocumentTitle, "The title");
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setLeftMargin(33);
    document.rootFrame()->setFrameFormat(root);
    const std::unique_ptr<QTextDocument> clone(document.clone());
    const std::unique_ptr<KTSealedTextDocument> copy = KTSealedTextDocument::copyOf(document);
    EXPECT_EQ(copy->toHtml(), clone->toHtml());
    EXPECT_EQ(copy->pageSize(), clone->pageSize());
    EXPECT_EQ(copy->indentWidth(), clone->indentWidth());
    EXPECT_EQ(copy->defaultFont(), clone->defaultFont());
    EXPECT_EQ(copy->defaultStyleSheet(), clone->defaultStyleSheet());
    EXPECT_EQ(copy->rootFrame()->frameFormat(), clone->rootFrame()->frameFormat());
    EXPECT_EQ(copy->metaInformation(QTextDocument::DocumentTitle), "The title");

    // An empty text keeps the formats of its paragraph.
    KTSealedTextDocument empty;
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCursor(&empty).setBlockFormat(centred);
    EXPECT_EQ(KTSealedTextDocument::copyOf(empty)->begin().blockFormat().alignment(), Qt::AlignHCenter);
}

TEST(SealedTextBounds, HtmlPastItsSizeElementCountOrDepthIsNotParsed)
{
    auto nested = [](const QString& open, const QString& close, int depth) {
        return open.repeated(depth) + QStringLiteral("words") + close.repeated(depth);
    };
    const int deepest = KTSealedTextDocument::maxHtmlDepth;
    const struct {
        const char* what;
        QString html;
        bool within;
    } cases[] = {
        {"nested to the bound", nested("<div>", "</div>", deepest), true},
        {"one level deeper", nested("<div>", "</div>", deepest + 1), false},
        {"200,000 levels", nested("<b>", "</b>", 200000), false},
        {"elements left open", QStringLiteral("<div>x").repeated(deepest + 1), false},
        {"paragraphs left open, each closing the one before", QStringLiteral("<p>x").repeated(deepest + 1), true},
        {"closed elements one after another", QStringLiteral("<p>x</p>").repeated(5000), true},
        {"elements that hold nothing", QStringLiteral("x<br><img src=a><hr><meta charset=utf-8>").repeated(5000), true},
        {"elements closed by />", QStringLiteral("<span/><p />").repeated(5000), true},
        {"tags in a comment", QStringLiteral("<!--") + QStringLiteral("<div>").repeated(deepest + 1) + "-->", true},
        {"tags in a quoted value", QStringLiteral("<p title='<div><div>'>x</p>").repeated(deepest + 1), true},
        {"a > in a quoted value", nested("<div title='a>b'>", "</div>", deepest + 1), false},
        {"a < of the text", QStringLiteral("1 < 2 and 3 <4 ").repeated(1000), true},
        {"too many elements", QStringLiteral("<b>x</b>").repeated(KTSealedTextDocument::maxHtmlElements + 1), false},
        {"too long", QStringLiteral("<p>") + QString(KTSealedTextDocument::maxHtmlChars, QLatin1Char('x')) + "</p>", false},
        {"the program's own HTML", [] {
             QTextDocument own;
             own.setHtml("<table><tr><td><table><tr><td><ul><li><b><i>x</i></b></li></ul></td></tr></table></td></tr></table>");
             return own.toHtml();
         }(),
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KTSealedTextDocument::htmlWithinBounds(c.html), c.within) << c.what;
        KTSealedTextDocument document;
        EXPECT_EQ(KTSealedTextDocument::setBoundedHtml(&document, c.html, "the plain text"), c.within) << c.what;
        if (!c.within)
            EXPECT_EQ(document.toPlainText(), "the plain text") << c.what;
    }

    // Styled text whose HTML is past the bounds shows its plain characters and has no runs of
    // the HTML's styles.
    const KTAttributedString deep(QStringLiteral("words"), KTDict{{QStringLiteral("HTML"), nested("<b>", "</b>", 200000)}});
    EXPECT_TRUE(deep.runs().isEmpty());
    KTSealedTextDocument document;
    deep.writeToDocument(&document);
    EXPECT_EQ(document.toPlainText(), "words");
}

namespace {

// The elements and depth of HTML written again from libxml2's tree, read as it is written: every
// "<" starts a tag (those of the text and of values are references), every element is closed.
struct Shape {
    qsizetype elements = 0;
    int deepest = 0;
    bool balanced = true;
};

Shape shapeOf(const QString& html)
{
    Shape shape;
    QStringList open;
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        const qsizetype end = html.indexOf(QLatin1Char('>'), at);
        if (end < 0)
            return Shape{shape.elements, shape.deepest, false};
        const QString tag = html.mid(at + 1, end - at - 1);
        const QString name = tag.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('/'));
        if (tag.startsWith(QLatin1Char('/'))) {
            if (open.isEmpty() || open.takeLast() != name)
                shape.balanced = false;
        } else {
            ++shape.elements;
            if (!tag.endsWith(QLatin1Char('/'))) {
                open.append(name);
                const int frame = int(open.count(QStringLiteral("html")) + open.count(QStringLiteral("head")) + open.count(QStringLiteral("body")));
                shape.deepest = qMax(shape.deepest, int(open.size()) - frame);
            }
        }
    }
    shape.balanced = shape.balanced && open.isEmpty();
    return shape;
}

}  // namespace

TEST(SealedTextBounds, EveryWayOfWritingATagIsReadWithinTheBounds)
{
    const struct {
        const char* what;
        QString html;
        bool within;
        QString plain;  // the text Qt then shows, where it is known
    } cases[] = {
        {"closing tags that match nothing", QStringLiteral("<b></i>").repeated(40000), false, {}},
        {"a blank after <", QStringLiteral("< b>").repeated(20000), true, QStringLiteral("< b>").repeated(20000)},
        {"a tab after <", QStringLiteral("<\tb>x").repeated(20000), true, QStringLiteral("< b>x").repeated(20000)},
        {"a quote after <", QStringLiteral("<\"b\">").repeated(20000), true, QStringLiteral("<\"b\">").repeated(20000)},
        {"a reference after <", QStringLiteral("<&#98;>").repeated(20000), true, QStringLiteral("<b>").repeated(20000)},
        {"a million levels in 4 MB", QStringLiteral("<b>").repeated(1000000) + QStringLiteral("x"), false, {}},
        // (Read, it is one paragraph of 1,500,000 characters, longer than Qt lays out at once.)
        {"paragraphs after a blank", QStringLiteral("< p>a").repeated(300000), false, {}},
        {"paragraphs after a blank, fewer", QStringLiteral("< p>a").repeated(20000), true, QStringLiteral("< p>a").repeated(20000)},
        {"paragraphs, each closing the one before", QStringLiteral("<p>a").repeated(50000), true, {}},
        {"too many elements, one after another", QStringLiteral("<br>").repeated(KTSealedTextDocument::maxHtmlElements + 1), false, {}},
        {"tables opened in cells", QStringLiteral("<table><tr><td>").repeated(100000), false, {}},
        {"a tag of 80,000 attributes", QStringLiteral("<p") + QStringLiteral(" a").repeated(80000) + QStringLiteral(">x</p>"), false, {}},
        {"many tags of many attributes", [] {
             QString tag = QStringLiteral("<i");
             for (int i = 0; i < 600; ++i)
                 tag += QStringLiteral(" a%1=\"1\"").arg(i);
             return (tag + QStringLiteral(">x</i>")).repeated(1000);
         }(),
         false, {}},
        {"attributes whose values hold tags", QStringLiteral("<p title=\"<b><b><b>\" lang='<i>'>x</p>").repeated(2000), true, QStringList(2000, QStringLiteral("x")).join(QLatin1Char('\n'))},
        {"an unfinished comment", QStringLiteral("<!--") + QStringLiteral("<div>").repeated(500000), true, QString()},
        {"an unfinished quoted value", QStringLiteral("<p title=\"") + QStringLiteral("<div>").repeated(500000), true, {}},
        {"a NUL", QStringLiteral("<b>a") + QChar(u'\0') + QStringLiteral("b</b>"), true, QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
        {"a script and a style sheet holding tags",
         QStringLiteral("<style>p { color: red } <b><b></style><script><b><b></script><p>x</p>"), true, QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        const std::optional<QString> bounded = KTSealedTextDocument::boundedHtml(c.html);
        EXPECT_EQ(bounded.has_value(), c.within) << c.what;
        KTSealedTextDocument document;
        EXPECT_EQ(KTSealedTextDocument::setBoundedHtml(&document, c.html, "the plain text"), c.within) << c.what;
        if (!bounded) {
            EXPECT_EQ(document.toPlainText(), "the plain text") << c.what;
            continue;
        }
        const Shape shape = shapeOf(*bounded);
        EXPECT_TRUE(shape.balanced) << c.what;
        EXPECT_LE(shape.elements, KTSealedTextDocument::maxHtmlElements + 3) << c.what;
        EXPECT_LE(shape.deepest, KTSealedTextDocument::maxHtmlDepth) << c.what;
        if (!c.plain.isNull())
            EXPECT_EQ(document.toPlainText().left(60).toStdString(), c.plain.left(60).toStdString()) << c.what;
    }
}

TEST(SealedTextBounds, FormattedTextReadsAsQtReadsItsOwnHtml)
{
    QTextDocument formatted;
    formatted.addResource(QTextDocument::ImageResource, QUrl("picture.png"), QImage(4, 4, QImage::Format_ARGB32));
    formatted.setHtml(QStringLiteral(
        "<h1>Title &amp; more</h1>"
        "<p style='color:#123456; background-color:#fedcba'>one <b>two</b> <i>three</i> <u>four</u> "
        "<span style='font-family:Serif; font-size:17pt'>five</span> a &lt; b &gt; c&nbsp;d \u00e9\u20ac\U0001F600</p>"
        "<p align='center'>centred<br>next line <a href='https://example.org/?a=1&amp;b=2'>link</a> "
        "<img src='picture.png' width='4' height='4'></p>"
        "<ul><li>first</li><li>second<ol><li>inner</li></ol></li></ul>"
        "<table border='1' cellpadding='2'><tr><td>cell</td><td bgcolor='#ff0000'><b>bold cell</b></td></tr>"
        "<tr><td colspan='2'><table><tr><td>inner</td></tr></table></td></tr></table>"
        "<hr><pre>  kept   spaces\n  and lines</pre><p>  leading and   inner blanks  </p>"));
    const QString own = formatted.toHtml();
    QTextDocument direct;
    direct.setHtml(own);
    KTSealedTextDocument bounded;
    ASSERT_TRUE(KTSealedTextDocument::setBoundedHtml(&bounded, own, QString()));
    EXPECT_EQ(bounded.toHtml().toStdString(), direct.toHtml().toStdString());
    EXPECT_EQ(bounded.toPlainText(), formatted.toPlainText());

    // HTML of other writers: fragments, text outside any element, upper-case tags, unquoted values.
    for (const char* html : {"plain words", "plain <b>bold</b> words", "<B>bold</B><I>italic</I>",
                             "<font color=red size=5>red</font> after", "<meta charset='utf-8'><span>pasted</span>",
                             "<html><body>\n<!--StartFragment-->some <b>text</b><!--EndFragment-->\n</body></html>"}) {
        QTextDocument theirs;
        theirs.setHtml(QString::fromUtf8(html));
        KTSealedTextDocument ours;
        ASSERT_TRUE(KTSealedTextDocument::setBoundedHtml(&ours, QString::fromUtf8(html), QString())) << html;
        EXPECT_EQ(ours.toHtml().toStdString(), theirs.toHtml().toStdString()) << html;
    }
}

namespace {

QString ucs4(char32_t c) { return QString::fromUcs4(&c, 1); }

// Formatted text around the characters as the program writes it: a bold word before them in a
// paragraph of its own style, a link whose address holds them, and a paragraph after.
QTextDocument* formattedAround(QTextDocument* document, const QString& characters)
{
    QTextCursor cursor(document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Dear"), bold);
    cursor.insertText(QStringLiteral(" a") + characters + QStringLiteral("b "), QTextCharFormat());
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/") + characters);
    cursor.insertText(QStringLiteral("x") + characters + QStringLiteral("y"), link);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("next") + characters, bold);
    return document;
}

}  // namespace

// Stored formatted text comes back character for character whichever way it is read (a report
// or a mail merge, a shape's title, the archive's runs, a paste), as Qt reads its own HTML: the
// controls another writer's line break is among, a NUL, halves of surrogate pairs, the
// characters libxml2 does not take, and those the reader escapes them with.
TEST(SealedTextBounds, FormattedTextKeepsEveryCharacter)
{
    const struct {
        const char* what;
        QString characters;
    } cases[] = {
        {"a vertical tab (a line break of other writers)", QStringLiteral("\v")},
        {"other controls", QStringLiteral("\x01\x08\x0c\x1b\x1f\x7f") + QChar(0x85) + QChar(0x9f)},
        {"a NUL", QString(QChar(u'\0'))},
        {"a lone first half", QString(QChar(0xD800))},
        {"a lone second half", QString(QChar(0xDC00))},
        {"halves the wrong way round", QString(QChar(0xDC00)) + QChar(0xD800)},
        {"a line separator", QString(QChar(QChar::LineSeparator))},
        {"non-characters", QString(QChar(0xFFFE)) + QChar(0xFFFF)},
        {"the characters the reader escapes with", ucs4(0x10FFFD) + ucs4(0xF000B) + ucs4(0x10FFFD) + ucs4(0x10FFFD) + QStringLiteral("\v")},
        {"an escape before a control", ucs4(0x10FFFD) + QStringLiteral("\v") + QChar(0xD800) + ucs4(0x1F600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument written;
        formattedAround(&written, c.characters);
        const QString html = written.toHtml();
        QTextDocument direct;
        direct.setHtml(html);
        ASSERT_EQ(direct.toRawText(), written.toRawText()) << "Qt keeps them";

        // A report, a mail merge: the HTML set.
        KTSealedTextDocument bounded;
        ASSERT_TRUE(KTSealedTextDocument::setBoundedHtml(&bounded, html, QString()));
        EXPECT_EQ(bounded.toRawText(), written.toRawText());
        EXPECT_EQ(bounded.toHtml(), direct.toHtml());

        // A record's styled text: shown, and its runs (a shape's title, the archive) over every
        // character, kept through the archive.
        const KTAttributedString stored(written.toPlainText(), KTDict{{QStringLiteral("HTML"), html}});
        KTSealedTextDocument shown;
        EXPECT_TRUE(stored.writeToDocument(&shown));
        EXPECT_EQ(shown.toRawText(), written.toRawText());
        const QList<KTAttributedString::Run> runs = stored.runs();
        qsizetype covered = 0;
        for (const KTAttributedString::Run& run : runs)
            covered += run.length;
        EXPECT_GT(runs.size(), 1);
        EXPECT_EQ(covered, stored.string().size());
        const std::optional<KTDict> back =
            KTKeyedArchive::unarchive(KTKeyedArchive::archive({{QStringLiteral("text"), QVariant::fromValue(stored)}}));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->value(QStringLiteral("text")).value<KTAttributedString>().string(), stored.string());

        // Pasted into a rich text view, as plain Qt pastes it.
        auto* clip = new QMimeData;
        clip->setHtml(html);
        clip->setText(written.toPlainText());
        QGuiApplication::clipboard()->setMimeData(clip);
        KTBoundedTextEdit view;
        view.paste();
        ASSERT_TRUE(KTTestWait::until([&] { return !view.isPasting(); }));
        QTextEdit plainQt;
        KTSealedTextDocument::seal(&plainQt);
        plainQt.paste();
        EXPECT_EQ(view.document()->toRawText(), plainQt.document()->toRawText());
        EXPECT_TRUE(view.document()->toRawText().contains(QStringLiteral(" a") + c.characters + QStringLiteral("b")));
    }
}

// A character written as a numeric reference reads as Qt reads it, kept through the archive and
// read again: the controls libxml2 drops, Windows' Latin-1 of 128 to 159, the escape character
// itself and what follows it, a reference Qt reads as text, whether or not the text also holds a
// raw control (which has the reader escape).
TEST(SealedTextBounds, ReferencedCharactersReadAsQtReadsThem)
{
    const char* const references[] = {
        "&#11;", "&#0;", "&#x1;", "&#x7F;", "&#150;", "&#x9F;", "&#x81;", "&#xD800;", "&#xFFFE;", "&#x10FFFD;&#xF0041;",
        "&#x10FFFD;A", "&#x110000;", "&#99999999999;", "&#65b", "&#X41;", "&#0065;", "&#;", "&#x;", "&#x1F600;", "&amp;#11;",
    };
    for (const char* reference : references) {
        for (const QString& around : {QString(), QStringLiteral("\v")}) {
            SCOPED_TRACE(std::string(reference) + (around.isEmpty() ? "" : " beside a raw control"));
            for (const QString& html :
                 {QStringLiteral("<p>a%1b%2</p>").arg(QLatin1String(reference), around),
                  QStringLiteral("<p style=\"white-space: pre-wrap\">a%1b%2</p><a href=\"x%1\">l</a>").arg(QLatin1String(reference), around)}) {
                QTextDocument direct;
                direct.setHtml(html);
                KTSealedTextDocument bounded;
                ASSERT_TRUE(KTSealedTextDocument::setBoundedHtml(&bounded, html, QString()));
                EXPECT_EQ(bounded.toRawText(), direct.toRawText());
                EXPECT_EQ(bounded.toHtml(), direct.toHtml());
                // Stored, archived, read back and shown again: the same characters.
                const KTAttributedString stored(direct.toPlainText(), KTDict{{QStringLiteral("HTML"), html}});
                const std::optional<KTDict> back =
                    KTKeyedArchive::unarchive(KTKeyedArchive::archive({{QStringLiteral("text"), QVariant::fromValue(stored)}}));
                ASSERT_TRUE(back);
                KTSealedTextDocument shown;
                EXPECT_TRUE(back->value(QStringLiteral("text")).value<KTAttributedString>().writeToDocument(&shown));
                EXPECT_EQ(shown.toRawText(), direct.toRawText());
            }
        }
    }
}

namespace {

QString styledParagraphs(int rules, int paragraphs)
{
    QString html = QStringLiteral("<html><head><style type=\"text/css\">");
    for (int i = 0; i < rules; ++i)
        html += QStringLiteral(".c%1 { color: #%2; }\n").arg(i).arg(i % 0x1000, 3, 16, QLatin1Char('0'));
    html += QStringLiteral("</style></head><body>");
    for (int i = 0; i < paragraphs; ++i)
        html += QStringLiteral("<p class=\"c%1\">line %1</p>").arg(i % qMax(rules, 1));
    return html + QStringLiteral("</body></html>");
}

qsizetype longestBlock(const QTextDocument& document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = qMax(longest, qsizetype(block.length()));
    return longest;
}

}  // namespace

// What Qt spends on a text within the bounds of its size is bounded too: the selectors of its
// style sheets tried on its elements, and the layout of long paragraphs. A text past them is
// shown as its plain characters, long paragraphs in pieces no longer than Qt lays out at once.
TEST(SealedTextBounds, WhatQtSpendsOnATextIsBounded)
{
    const QString words = QStringLiteral("four thousand words ");
    const struct {
        const char* what;
        QString html;
        bool within;
    } cases[] = {
        {"2,000 rules over 5,000 paragraphs", styledParagraphs(2000, 5000), false},
        {"200 rules over 5,000 paragraphs", styledParagraphs(200, 5000), true},
        {"rules of many selectors", QStringLiteral("<style>") + QStringLiteral("p, .a, .b, li > i, h1 {}\n").repeated(4000)
                                        + QStringLiteral("</style>") + QStringLiteral("<p>x</p>").repeated(1000),
         false},
        {"selectors in comments, strings and an at-rule's words", QStringLiteral("<style>") + QStringLiteral("/* a, b { */ p { font-family: 'a, b {', x } @media a, b, c { i {} }\n").repeated(200)
                                                                    + QStringLiteral("</style>") + QStringLiteral("<p>x</p>").repeated(10000),
         true},
        {"selectors that walk the ancestors of deeply nested paragraphs",
         QStringLiteral("<style>") + QStringLiteral("span1 div div p { color: red }\n").repeated(50) + QStringLiteral("</style>")
             + QStringLiteral("<div>").repeated(150) + QStringLiteral("<p>x</p>").repeated(2000) + QStringLiteral("</div>").repeated(150),
         false},
        {"the same selectors over shallow paragraphs", QStringLiteral("<style>") + QStringLiteral("span1 div div p { color: red }\n").repeated(50)
                                                          + QStringLiteral("</style><div>") + QStringLiteral("<p>x</p>").repeated(500) + QStringLiteral("</div>"),
         true},
        {"one rule of many declarations", QStringLiteral("<style>p {") + QStringLiteral("color: red; ").repeated(2000) + QStringLiteral("}</style>")
                                              + QStringLiteral("<p>x</p>").repeated(6000),
         false},
        {"selectors that walk the earlier siblings", QStringLiteral("<style>h1 ~ p { color: red } h2 + p { color: blue }</style>")
                                                         + QStringLiteral("<p>x</p>").repeated(5000),
         false},
        {"one paragraph of 140,000 characters", QStringLiteral("<p>") + words.repeated(7000) + QStringLiteral("</p>"), false},
        {"a paragraph of inline elements", QStringLiteral("<p>") + (QStringLiteral("<b>") + words.repeated(100) + QStringLiteral("</b> ")).repeated(70) + QStringLiteral("</p>"), false},
        {"the same characters in paragraphs of 4,000", (QStringLiteral("<p>") + words.repeated(200) + QStringLiteral("</p>")).repeated(50), true},
        {"lines of a paragraph", QStringLiteral("<p>") + (words.repeated(100) + QStringLiteral("<br>")).repeated(70) + QStringLiteral("</p>"), false},
        {"the program's own report", [] {
             QTextDocument own;
             QTextCursor cursor(&own);
             for (int i = 0; i < 5000; ++i) {
                 cursor.insertText(QStringLiteral("Order %1: three chairs and a table").arg(i));
                 cursor.insertBlock();
             }
             return own.toHtml();
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.html.size(), KTSealedTextDocument::maxHtmlChars);
        EXPECT_EQ(KTSealedTextDocument::htmlWithinBounds(c.html), c.within);
        KTSealedTextDocument document;
        EXPECT_EQ(KTSealedTextDocument::setBoundedHtml(&document, c.html, QString()), c.within);
        if (c.within)
            continue;
        // Nothing of the style sheet, the text in paragraphs Qt lays out at once.
        EXPECT_EQ(document.toHtml().count(QStringLiteral("color:")), 0);
        EXPECT_LE(longestBlock(document), KTSealedTextDocument::plainPiece + 2);  // with its end, and a second half
        EXPECT_LE(KTSealedTextDocument::paragraphWork(document.toPlainText()), KTSealedTextDocument::maxParagraphWork);
    }

    // Plain and styled text of the program's own record: a paragraph too long is laid out in
    // pieces, the characters all there; the pieces never split a character.
    const QString longLine = (QStringLiteral("a") + ucs4(0x1F600)).repeated(50000);
    const struct {
        const char* what;
        KTAttributedString text;
    } records[] = {
        {"plain", KTAttributedString(longLine)},
        {"HTML", KTAttributedString(longLine, KTDict{{QStringLiteral("HTML"), QStringLiteral("<p>") + longLine + QStringLiteral("</p>")}})},
        {"runs", *KTAttributedString::withRuns(longLine, {{longLine.size(), KTDict{{QStringLiteral("NSUnderline"), 1}}}})},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.what);
        KTSealedTextDocument document;
        EXPECT_FALSE(r.text.writeToDocument(&document));
        EXPECT_LE(longestBlock(document), KTSealedTextDocument::plainPiece + 2);  // with its end, and a second half
        EXPECT_EQ(document.toPlainText().remove(QLatin1Char('\n')), longLine);
    }
    KTSealedTextDocument shortText;
    EXPECT_TRUE(KTAttributedString(longLine.left(2000)).writeToDocument(&shortText));
    EXPECT_EQ(shortText.toPlainText(), longLine.left(2000));
}

// Data pasted or dropped on a text view reaches Qt only as the bounded reader gives it, whatever
// format comes first: Markdown (whose HTML blocks Qt's reader would take unbounded) comes in as
// its characters, in rich and plain text views alike.
TEST(SealedTextBounds, PastedDataIsReadBoundedWhicheverFormatComesFirst)
{
    // Nested a hundred times deeper than the bound, on a line a plain text view lays out.
    const QString nested = QStringLiteral("<div>").repeated(20000) + QStringLiteral("deep") + QStringLiteral("</div>").repeated(20000);
    const QString markdown = QStringLiteral("# Title\n\nsome **bold** words\n\n") + nested + QStringLiteral("\n");
    auto mime = [&](bool withText, bool withHtml) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
        if (withHtml)
            data->setHtml(QStringLiteral("<p>some <b>bold</b> words</p>") + nested);
        if (withText)
            data->setText(QStringLiteral("some bold words"));
        return data;
    };
    const struct {
        const char* what;
        std::function<QMimeData*()> data;
        QString richShown;   // what a rich text view shows
        QString plainShown;  // what a plain one shows
    } cases[] = {
        {"Markdown alone", [&] { return mime(false, false); }, markdown, markdown},
        {"Markdown and plain text", [&] { return mime(true, false); }, QStringLiteral("some bold words"), QStringLiteral("some bold words")},
        {"Markdown, then HTML past the bounds and plain text", [&] { return mime(true, true); }, QStringLiteral("some bold words"), QStringLiteral("some bold words")},
        {"Markdown, then HTML past the bounds", [&] { return mime(false, true); }, markdown, markdown},
        {"HTML within the bounds after Markdown", [&] {
             auto* data = new QMimeData;
             data->setData(QStringLiteral("text/markdown"), QByteArray("# not read"));
             data->setHtml(QStringLiteral("<p>some <b>bold</b> words</p>"));
             data->setText(QStringLiteral("plain words"));
             return data;
         },
         QStringLiteral("some bold words"), QStringLiteral("plain words")},
    };
    const int budget = KTTextReadJob::editingBudget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A line of some 200,000 characters takes the layout longer than the editing budget of the
        // program: measured so, it comes in in pieces.
        KTTextReadJob::setEditingBudget(c.richShown.size() > KTSealedTextDocument::plainPiece ? 0 : budget);
        KTBoundedTextEdit rich;
        KTBoundedTextEdit notRich;
        notRich.setAcceptRichText(false);
        KTBoundedPlainTextEdit plain;
        QGuiApplication::clipboard()->setMimeData(c.data());
        rich.paste();
        notRich.paste();
        plain.paste();
        ASSERT_TRUE(KTTestWait::until([&] { return !rich.isPasting() && !notRich.isPasting(); }));
        // A rich text view takes a paragraph longer than it lays out at once in pieces.
        const auto characters = [](QString text) { return text.remove(QLatin1Char('\n')); };
        EXPECT_EQ(characters(rich.toPlainText()), characters(c.richShown));
        EXPECT_EQ(characters(notRich.toPlainText()), characters(c.plainShown));
        EXPECT_EQ(plain.toPlainText(), c.plainShown);
        for (const KTBoundedTextEdit* view : {&rich, &notRich}) {
            EXPECT_LE(view->document()->blockCount(),
                      markdown.count(QLatin1Char('\n')) + 2 + markdown.size() / KTSealedTextDocument::plainPiece);
            EXPECT_LE(longestBlock(*view->document()), KTSealedTextDocument::plainPiece + 2);
        }
    }
    KTTextReadJob::setEditingBudget(budget);
}

// A text view lays out at once a text of at most laidOutChars characters in at most laidOutRuns
// runs of one format; a run goes on over paragraphs of the same format.
TEST(SealedTextBounds, WhatATextViewLaysOutAtOnceIsCountedInRunsOfOneFormat)
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    auto written = [&](int runs, int paragraphsPerRun) {
        auto document = std::make_unique<QTextDocument>();
        QTextCursor cursor(document.get());
        for (int r = 0; r < runs; ++r)
            for (int p = 0; p < paragraphsPerRun; ++p) {
                if (r > 0 || p > 0)
                    cursor.insertBlock();
                cursor.insertText(QStringLiteral("ab"), r % 2 ? bold : QTextCharFormat());
            }
        return document;
    };
    const qsizetype most = KTSealedTextDocument::laidOutRuns;
    const struct {
        const char* what;
        std::unique_ptr<QTextDocument> document;
        qsizetype runs;
        bool atOnce;
    } cases[] = {
        {"empty", written(0, 1), 0, true},
        {"ten paragraphs of one format", written(1, 10), 1, true},
        {"runs at the bound", written(int(most), 1), most, true},
        {"one run more", written(int(most) + 1, 1), most + 1, false},
        {"many more, counted no further", written(int(most) * 3, 1), most + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KTSealedTextDocument::formatRuns(*c.document, most), c.runs);
        EXPECT_EQ(KTSealedTextDocument::laysOutAtOnce(*c.document), c.atOnce);
    }
    QTextDocument long_;
    long_.setPlainText(QString(KTSealedTextDocument::laidOutChars, QLatin1Char('x')));
    EXPECT_FALSE(KTSealedTextDocument::laysOutAtOnce(long_)) << "one character more than the bound, with its end";
}
