// Rich text in keyed archives: the report editor's styled text through an archive and back, the
// platform's own form of it (characters with runs of fonts, colours and paragraph styles) read
// into styled text, and damaged runs that must leave the text plain or fail the read cleanly.
#include "platform/KTAttributedString.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTParagraphStyle.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <plist/plist.h>

namespace {

// Styled text as the report editor keeps it: paragraphs of several runs, in three families and
// sizes, bold, italic, underlined and coloured, with four alignments and an indent.
std::unique_ptr<QTextDocument> styledDocument()
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    auto run = [&](const QString& text, const QString& family, double size, QFont::Weight weight, bool italic,
                   const QColor& colour = QColor(), bool underline = false) {
        QTextCharFormat format;
        format.setFontFamilies({family});
        format.setFontPointSize(size);
        format.setFontWeight(weight);
        format.setFontItalic(italic);
        format.setFontUnderline(underline);
        if (colour.isValid())
            format.setForeground(colour);
        cursor.insertText(text, format);
    };
    auto paragraph = [&](Qt::Alignment alignment, double indent = 0) {
        QTextBlockFormat format;
        format.setAlignment(alignment);
        if (indent > 0)
            format.setLeftMargin(indent);
        cursor.insertBlock(format);
    };
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    run("Contacts", "DejaVu Serif", 18, QFont::Bold, false, QColor(160, 20, 10));
    paragraph(Qt::AlignLeft);
    run("Name: ", "DejaVu Sans", 12, QFont::Normal, false);
    run("<<Name>>", "DejaVu Sans", 12, QFont::Bold, true, QColor(0, 0, 200));
    run(" née ", "DejaVu Sans", 12, QFont::Normal, false, QColor(), true);
    run("€ 5", "DejaVu Serif", 14, QFont::Normal, true);
    paragraph(Qt::AlignRight);
    run("page $CUR$", "DejaVu Sans Mono", 9, QFont::Normal, true);
    paragraph(Qt::AlignJustify, 36);
    run("Justified and indented text.", "DejaVu Sans", 11, QFont::Normal, false, QColor(0, 128, 0));
    return document;
}

// The report editor's stored form of a document.
KTAttributedString editorText(const QTextDocument& document)
{
    return KTAttributedString(document.toPlainText(), KTDict{{"HTML", document.toHtml()}});
}

// What a reader sees of a document: per paragraph its alignment and indent, per stretch of
// characters its text, font and colour.
QStringList looks(const QTextDocument& document)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat b = block.blockFormat();
        out << QString("paragraph align=%1 left=%2").arg(int(b.alignment() & Qt::AlignHorizontal_Mask)).arg(b.leftMargin());
        QString text, look;
        auto flush = [&] {
            if (!text.isEmpty())
                out << text + " | " + look;
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QFont font = f.font().resolve(document.defaultFont());
            const QString fragmentLook = QString("%1 %2pt w%3%4%5 %6")
                                             .arg(font.family())
                                             .arg(font.pointSizeF())
                                             .arg(font.weight())
                                             .arg(font.italic() ? " italic" : "")
                                             .arg(f.fontUnderline() ? " underline" : "")
                                             .arg(f.foreground().style() == Qt::NoBrush ? "-" : f.foreground().color().name());
            if (fragmentLook != look)
                flush();
            look = fragmentLook;
            text += it.fragment().text();
        }
        flush();
    }
    return out;
}

KTAttributedString throughArchive(const KTAttributedString& text)
{
    QString error;
    const QByteArray bytes = KTKeyedArchive::archiveRootObject(QVariant::fromValue(text), "key", &error);
    EXPECT_FALSE(bytes.isEmpty()) << error.toStdString();
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(bytes, &error);
    EXPECT_TRUE(top) << error.toStdString();
    const QVariant value = top ? top->value("key") : QVariant();
    EXPECT_EQ(value.userType(), qMetaTypeId<KTAttributedString>());
    return value.value<KTAttributedString>();
}

// The archive as the Mac platform would write it again: without keys of ours.
QByteArray withoutOurKeys(const QByteArray& bytes)
{
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    plist_t objects = root ? plist_dict_get_item(root, "$objects") : nullptr;
    for (uint32_t i = 0; objects && i < plist_array_get_size(objects); ++i) {
        plist_t object = plist_array_get_item(objects, i);
        if (plist_get_node_type(object) == PLIST_DICT && plist_dict_get_item(object, "KTAttributes"))
            plist_dict_remove_item(object, "KTAttributes");
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (root)
        plist_to_bin(root, &out, &length);
    const QByteArray result(out, qsizetype(length));
    plist_to_bin_free(out);
    plist_free(root);
    return result;
}

// ---- The platform's form, written by hand ---------------------------------------------------------

QString uid(int n) { return QString("<dict><key>CF$UID</key><integer>%1</integer></dict>").arg(n); }

// An NSMutableAttributedString of two paragraphs in two runs: "Title" bold 18-point serif, red,
// centred, with a shadow (a class this program does not read); then "\nBody" italic 12-point.
struct PlatformText {
    QString characters = "<string>Title\nBody</string>";
    QString attributes = QString("<dict><key>$class</key>%1<key>NS.objects</key><array>%2%3</array></dict>")
                             .arg(uid(6), uid(7), uid(8));
    QByteArray info = QByteArray::fromHex("0500" "0501");  // (5 characters, record 0), (5, record 1)
    QString infoObject;  // in place of the bytes of info
    bool withInfo = true;
    QString size = "<real>18</real>";
    QString alignment = "<integer>2</integer>";
    QString headIndent = "<real>10</real>";
    QString fontName = "DejaVuSerif-Bold";

    QByteArray archive() const
    {
        const QString infoEntry = withInfo ? QString("<key>NSAttributeInfo</key>%1").arg(uid(5)) : QString();
        return QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key>%U1</dict>
<key>$objects</key><array>
<string>$null</string>
<dict><key>$class</key>%U2<key>NSString</key>%U3<key>NSAttributes</key>%U4%INFO</dict>
<dict><key>$classname</key><string>NSMutableAttributedString</string><key>$classes</key><array><string>NSMutableAttributedString</string><string>NSAttributedString</string><string>NSObject</string></array></dict>
%CHARACTERS
%ATTRIBUTES
%INFOOBJECT
<dict><key>$classname</key><string>NSArray</string><key>$classes</key><array><string>NSArray</string><string>NSObject</string></array></dict>
<dict><key>$class</key>%U9<key>NS.keys</key><array>%U10%U11%U12%U13</array><key>NS.objects</key><array>%U14%U15%U16%U17</array></dict>
<dict><key>$class</key>%U9<key>NS.keys</key><array>%U10</array><key>NS.objects</key><array>%U18</array></dict>
<dict><key>$classname</key><string>NSDictionary</string><key>$classes</key><array><string>NSDictionary</string><string>NSObject</string></array></dict>
<string>NSFont</string>
<string>NSColor</string>
<string>NSParagraphStyle</string>
<string>NSShadow</string>
<dict><key>$class</key>%U19<key>NSName</key>%U20<key>NSSize</key>%SIZE<key>NSfFlags</key><integer>16</integer></dict>
<dict><key>$class</key>%U21<key>NSColorSpace</key><integer>1</integer><key>NSRGB</key><data>MSAwIDAA</data></dict>
<dict><key>$class</key>%U22<key>NSAlignment</key>%ALIGNMENT<key>NSHeadIndent</key>%HEADINDENT<key>NSFirstLineHeadIndent</key><real>10</real></dict>
<dict><key>$class</key>%U23<key>NSShadowBlurRadius</key><real>2</real></dict>
<dict><key>$class</key>%U19<key>NSName</key>%U24<key>NSSize</key><real>12</real><key>NSfFlags</key><integer>16</integer></dict>
<dict><key>$classname</key><string>NSFont</string><key>$classes</key><array><string>NSFont</string><string>NSObject</string></array></dict>
<string>%FONTNAME</string>
<dict><key>$classname</key><string>NSColor</string><key>$classes</key><array><string>NSColor</string><string>NSObject</string></array></dict>
<dict><key>$classname</key><string>NSParagraphStyle</string><key>$classes</key><array><string>NSParagraphStyle</string><string>NSObject</string></array></dict>
<dict><key>$classname</key><string>NSShadow</string><key>$classes</key><array><string>NSShadow</string><string>NSObject</string></array></dict>
<string>DejaVuSerif-Italic</string>
</array></dict></plist>)")
            .replace("%INFOOBJECT", infoObject.isEmpty() ? "<data>" + QString::fromLatin1(info.toBase64()) + "</data>" : infoObject)
            .replace("%INFO", infoEntry)
            .replace("%CHARACTERS", characters)
            .replace("%ATTRIBUTES", attributes)
            .replace("%SIZE", size)
            .replace("%ALIGNMENT", alignment)
            .replace("%HEADINDENT", headIndent)
            .replace("%FONTNAME", fontName)
            .replace(QRegularExpression("%U(\\d+)"), uid(0).replace("0<", "\\1<"))
            .toUtf8();
    }
};

}  // namespace

// What the editor writes comes back exactly: a new empty report (its template's style and no
// characters), styled text of several runs, and plain text.
TEST(KTAttributedStringArchive, EditorTextRoundTripsExactly)
{
    QTextDocument empty;
    QTextCharFormat templateStyle;
    templateStyle.setFontFamilies({"DejaVu Sans"});
    templateStyle.setFontPointSize(12);
    templateStyle.setForeground(QColor("#222222"));
    QTextCursor(&empty).setBlockCharFormat(templateStyle);
    const std::unique_ptr<QTextDocument> styled = styledDocument();
    const KTAttributedString cases[] = {editorText(empty), editorText(*styled), KTAttributedString("plain\ntext")};
    for (const KTAttributedString& text : cases) {
        const KTAttributedString back = throughArchive(text);
        EXPECT_EQ(back, text) << text.string().toStdString();
        QTextDocument before, after;
        text.writeToDocument(&before);
        back.writeToDocument(&after);
        EXPECT_EQ(after.toHtml(), before.toHtml());
    }
}

// The archive holds the text in the platform's form too: read without our own keys, as after
// the Mac platform rewrote it, the runs give the same characters, fonts, colours and paragraphs.
TEST(KTAttributedStringArchive, RunsWrittenAreThePlatformsForm)
{
    const std::unique_ptr<QTextDocument> styled = styledDocument();
    const KTAttributedString text = editorText(*styled);
    const QByteArray bytes = withoutOurKeys(KTKeyedArchive::archiveRootObject(QVariant::fromValue(text), "key"));
    for (const char* form : {"NSMutableAttributedString", "NSAttributeInfo", "NSFont", "DejaVuSerif-Bold",
                             "DejaVuSansMono-Italic", "NSParagraphStyle"})
        EXPECT_TRUE(bytes.contains(form)) << form;
    QString error;
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(bytes, &error);
    ASSERT_TRUE(top) << error.toStdString();
    const KTAttributedString back = top->value("key").value<KTAttributedString>();
    EXPECT_EQ(back.string(), text.string());
    EXPECT_TRUE(back.hasOwnRuns());
    QTextDocument fromRuns;
    back.writeToDocument(&fromRuns);
    EXPECT_EQ(looks(fromRuns), looks(*styled));
    // Such text is archived again in its own runs.
    EXPECT_EQ(throughArchive(back), back);
}

// The runs archived beside HTML rich text are written again as they were read, without reading
// the HTML again (a Save once laid a long text out for them on the window's thread): the runs of
// the editor's own document are those its HTML gives, and runs kept with a text whose HTML is past
// the bounds stay through the archive as they were.
TEST(KTAttributedStringArchive, RunsKeptBesideHtmlAreWrittenAgainUnread)
{
    const std::unique_ptr<QTextDocument> styled = styledDocument();
    const KTAttributedString text = editorText(*styled);
    const QList<KTAttributedString::Run> ofDocument = KTAttributedString::runsOf(*styled, text.string().size());
    // What a reader sees of text in runs.
    const auto looksOf = [&text](const QList<KTAttributedString::Run>& runs) {
        QTextDocument document;
        KTAttributedString::withRuns(text.string(), runs).value_or(KTAttributedString()).writeToDocument(&document);
        return looks(document);
    };
    EXPECT_EQ(looksOf(ofDocument), looks(*styled));
    EXPECT_EQ(looksOf(ofDocument), looksOf(text.runs())) << "the document's runs are its HTML's";
    EXPECT_EQ(looksOf(throughArchive(text.withHtmlRuns(ofDocument)).runs()), looks(*styled));

    const QString characters = QStringLiteral("kept runs");
    const QString pastTheBounds = QStringLiteral("<div>").repeated(300) + characters;
    const QList<KTAttributedString::Run> kept{{4, KTDict{{"NSUnderline", 1}}}, {5, KTDict{{"NSStrikethrough", 1}}}};
    const KTAttributedString stored = KTAttributedString(characters, KTDict{{"HTML", pastTheBounds}}).withHtmlRuns(kept);
    EXPECT_TRUE(KTAttributedString(characters, KTDict{{"HTML", pastTheBounds}}).runs().isEmpty()) << "its HTML gives none";
    const KTAttributedString back = throughArchive(stored);
    EXPECT_EQ(back.runs(), kept);
    EXPECT_EQ(throughArchive(back).runs(), kept);
    EXPECT_EQ(back.attributes().string("HTML"), pastTheBounds);
}

// Rich text the Mac platform wrote: its runs style the text; an attribute of a class this program
// does not read (a shadow) is passed over.
TEST(KTAttributedStringArchive, PlatformRichTextReadsAsStyledText)
{
    QString error;
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(PlatformText().archive(), &error);
    ASSERT_TRUE(top) << error.toStdString();
    const KTAttributedString text = top->value("root").value<KTAttributedString>();
    ASSERT_TRUE(text.hasOwnRuns());
    QTextDocument document;
    text.writeToDocument(&document);
    EXPECT_EQ(looks(document), QStringList({"paragraph align=4 left=10", "Title | DejaVu Serif 18pt w700 #ff0000",
                                            "paragraph align=1 left=0", "Body | DejaVu Serif 12pt w400 italic -"}));
}

// Damaged or hostile runs: the characters stay, plain, or the read fails with an error; nothing
// crashes, and values beyond reason are brought back into range.
TEST(KTAttributedStringArchive, HostileRunsLeaveTheTextPlain)
{
    enum Outcome { Plain, Fails, Styled };
    const auto longRuns = [] {
        PlatformText t;
        t.characters = QString("<string>%1</string>").arg(QString(100'001, 'a'));
        t.info = QByteArray::fromHex("0100").repeated(100'001);
        return t;
    };
    struct Case {
        const char* what;
        std::function<void(PlatformText&)> damage;
        Outcome outcome;
    };
    const Case cases[] = {
        {"runs past the end", [](PlatformText& t) { t.info = QByteArray::fromHex("0500" "0901"); }, Plain},
        {"runs short of the end", [](PlatformText& t) { t.info = QByteArray::fromHex("0300" "0201"); }, Plain},
        {"a record outside the list", [](PlatformText& t) { t.info = QByteArray::fromHex("0500" "0507"); }, Plain},
        {"a number cut off", [](PlatformText& t) { t.info = QByteArray::fromHex("0500" "85"); }, Plain},
        {"a number beyond 64 bits", [](PlatformText& t) { t.info = QByteArray::fromHex("0500" "ffffffffffffffffff7f" "00"); }, Plain},
        {"a huge length", [](PlatformText& t) { t.info = QByteArray::fromHex("80808080808080804000"); }, Plain},
        {"no run lengths", [](PlatformText& t) { t.withInfo = false; }, Plain},
        {"run lengths that are no bytes", [](PlatformText& t) { t.infoObject = "<string>x</string>"; }, Plain},
        {"attributes that are neither list nor record", [](PlatformText& t) { t.attributes = "<string>x</string>"; }, Plain},
        {"a record that is no record",
         [](PlatformText& t) {
             t.attributes = QString("<dict><key>$class</key>%1<key>NS.objects</key><array>%2%3</array></dict>").arg(uid(6), uid(7), uid(10));
         },
         Plain},
        {"more runs than any report has", [&](PlatformText& t) { t = longRuns(); }, Plain},
        {"characters that are no text", [](PlatformText& t) { t.characters = "<integer>5</integer>"; }, Fails},
        {"a font size that is no number", [](PlatformText& t) { t.size = "<string>big</string>"; }, Styled},
        {"a font size beyond reason", [](PlatformText& t) { t.size = "<real>1e300</real>"; }, Styled},
        {"a negative font size", [](PlatformText& t) { t.size = "<real>-5</real>"; }, Styled},
        {"an unknown alignment", [](PlatformText& t) { t.alignment = "<integer>99</integer>"; }, Styled},
        {"an indent beyond reason", [](PlatformText& t) { t.headIndent = "<real>1e300</real>"; }, Styled},
        {"a font name beyond reason", [](PlatformText& t) { t.fontName = QString(1 << 20, 'A'); }, Styled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformText t;
        c.damage(t);
        QString error;
        const std::optional<KTDict> top = KTKeyedArchive::unarchive(t.archive(), &error);
        if (c.outcome == Fails) {
            EXPECT_FALSE(top);
            EXPECT_TRUE(error.contains("no text")) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(top) << error.toStdString();
        const KTAttributedString text = top->value("root").value<KTAttributedString>();
        EXPECT_EQ(text.hasOwnRuns(), c.outcome == Styled);
        EXPECT_FALSE(text.hasAttributes());
        QTextDocument document;
        text.writeToDocument(&document);
        EXPECT_EQ(document.toPlainText().size(), text.string().size());
        if (c.outcome != Styled)
            continue;
        const QTextBlock title = document.begin();
        const QFont font = title.begin().fragment().charFormat().font();
        EXPECT_GE(font.pointSizeF(), 1.0);
        EXPECT_LE(font.pointSizeF(), 1000.0);
        EXPECT_LE(title.blockFormat().leftMargin(), 10000.0);
        EXPECT_TRUE(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        EXPECT_LE(font.family().size(), 256);
    }
}

// An object that can do without its text: the text is read only when it is readable.
struct KTTestCaption {
    QVariant text;
    QString name;
};
Q_DECLARE_METATYPE(KTTestCaption)

namespace {

void registerCaption()
{
    static const bool once = [] {
        KTKeyedArchive::registerClass(
            qMetaTypeId<KTTestCaption>(), "KTTestCaption", {"KTTestCaption", "NSObject"},
            [](const QVariant& value, KTKeyedEncoder& e) {
                const KTTestCaption caption = value.value<KTTestCaption>();
                e.encodeObject("Text", caption.text);
                e.encodeObject("Name", caption.name);
            },
            [](KTKeyedDecoder& d) {
                KTTestCaption caption;
                caption.text = d.decodeObjectIfReadable("Text");
                caption.name = d.decodeObject("Name").toString();
                return QVariant::fromValue(caption);
            });
        return true;
    }();
    (void)once;
}

// Changes every object of the archive that holds the key; answers how many there were.
int changeObjectsWith(plist_t root, const char* key, const std::function<void(plist_t)>& change)
{
    plist_t objects = plist_dict_get_item(root, "$objects");
    int found = 0;
    for (uint32_t i = 0; objects && i < plist_array_get_size(objects); ++i) {
        plist_t object = plist_array_get_item(objects, i);
        if (plist_get_node_type(object) == PLIST_DICT && plist_dict_get_item(object, key)) {
            change(object);
            ++found;
        }
    }
    return found;
}

QByteArray binary(plist_t root)
{
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    const QByteArray bytes(out, qsizetype(length));
    plist_to_bin_free(out);
    return bytes;
}

}  // namespace

// A value read only if it is readable: rich text whose characters are no text stands as no
// value and the rest of the object is read; the same text reached from elsewhere, where it must
// be read, fails the read there.
TEST(KTAttributedStringArchive, TextReadOnlyIfReadableStandsAsNothingWhenBroken)
{
    registerCaption();
    const KTAttributedString text = *KTAttributedString::withRuns("Total", {{5, KTDict{{"NSColor", QColor(Qt::red)}}}});
    const QByteArray bytes =
        KTKeyedArchive::archive({{"caption", QVariant::fromValue(KTTestCaption{QVariant::fromValue(text), "first"})}});
    ASSERT_FALSE(bytes.isEmpty());
    QString error;
    std::optional<KTDict> top = KTKeyedArchive::unarchive(bytes, &error);
    ASSERT_TRUE(top) << error.toStdString();
    EXPECT_EQ(top->value("caption").value<KTTestCaption>().text.value<KTAttributedString>(), text);

    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    ASSERT_TRUE(root);
    plist_t textRef = nullptr;
    changeObjectsWith(root, "Text", [&](plist_t caption) { textRef = plist_copy(plist_dict_get_item(caption, "Text")); });
    ASSERT_EQ(changeObjectsWith(root, "NSAttributes", [](plist_t t) { plist_dict_set_item(t, "NSString", plist_new_uint(5)); }), 1);
    top = KTKeyedArchive::unarchive(binary(root), &error);
    ASSERT_TRUE(top) << error.toStdString();
    const KTTestCaption caption = top->value("caption").value<KTTestCaption>();
    EXPECT_FALSE(caption.text.isValid());
    EXPECT_EQ(caption.name, QStringLiteral("first"));

    ASSERT_TRUE(textRef);
    plist_dict_set_item(plist_dict_get_item(root, "$top"), "text", textRef);
    EXPECT_FALSE(KTKeyedArchive::unarchive(binary(root), &error));
    EXPECT_TRUE(error.contains("no text")) << error.toStdString();
    plist_free(root);
}
