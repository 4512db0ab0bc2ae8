// Reports written as documents: evaluated over their content table, one page per row, in each
// format, with the report's page setup; failures named; RTF escaping.
#include "exchange/DVReportImporterExporter.h"
#include "exchange/tests/RealReaderSupport.h"
#include "exchange/tests/TableExportTestSupport.h"
#include "platform/KTAttributedString.h"
#include "reports/language/DVReportParser.h"
#include "reports/print/DVReportPrintableMailMerge.h"
#include "shell/window/KTReportEvaluation.h"

#include <QBuffer>
#include <QFile>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtEndian>
#include <zlib.h>

namespace {

using Format = DVReportImporterExporter::Format;

// The entries of a zip, read through its central directory.
QMap<QString, QByteArray> zipEntries(const QByteArray& zip)
{
    // Nothing is searched for here: fixed offsets of the zip format lead from the end record to
    // the central directory, and from there to each entry's local header and data. The two lambdas
    // read little-endian numbers, as zip stores them on every platform.
    QMap<QString, QByteArray> entries;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    // The end record takes 22 bytes when the archive has no comment, so it is expected exactly
    // there. A shorter input, or an archive with a trailing comment, gives an empty map.
    const qsizetype end = zip.size() - 22;
    if (end < 0 || u32(end) != 0x06054b50u)
        return entries;
    // In the end record, offset 16 holds the start of the central directory and offset 10 the
    // number of entries. The loop also stops where a 46-byte header would run into the end record.
    qsizetype at = u32(end + 16);
    for (int i = 0; i < u16(end + 10) && at + 46 <= end; ++i) {
        const qsizetype local = u32(at + 42);
        const QString name = QString::fromLatin1(zip.mid(at + 46, u16(at + 28)));
        // The name and extra field lengths are taken from the local header, because its extra
        // field may differ from the one in the central directory. With the 8-byte name "mimetype"
        // and no extra field the data starts at local + 38.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        EXPECT_EQ(u32(local), 0x04034b50u);
        // The compressed size comes from the central directory, since a local header may hold
        // zeros there when the sizes follow the data.
        const QByteArray stored = zip.mid(data, u32(at + 20));
        if (u16(local + 8) == 0) {
            entries.insert(name, stored);
                    } else {
            // Deflated (Qt's ODF writer): inflated raw.
            QByteArray plain(qsizetype(u32(at + 24)), '\0');
            z_stream z{};
            // Negative window bits tell zlib to expect bare deflate data; a zip entry has no zlib
            // header or checksum around it.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
            z.avail_in = uInt(stored.size());
            z.next_out = reinterpret_cast<Bytef*>(plain.data());
            z.avail_out = uInt(plain.size());
            // The buffer has the uncompressed size the directory declares, so one call has to
            // finish the stream. A declared size that is too small, or data cut short, gives
            // another result and fails here.
            EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << name.toStdString();
            inflateEnd(&z);
            entries.insert(name, plain);
        }
        // The next header follows the 46 fixed bytes and the three variable parts: name, extra
        // field and comment.
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return entries;
}

// Gives each test a document with two authors and the report "Letter" over them, so an export has
// two pages. The evaluator is a static setting shared by the whole program, which is why the
// constructor installs it and the destructor takes it out again.
struct ReportExport : ::testing::Test {
    ReportExport()
    {
        KTReportEvaluation::setEvaluator(&DVReportPrintableMailMerge::evaluateForExport);
        f.addTable("Authors", {{"Name", "Text"}});
        f.insert({1, "Herbert"});
        // Braces and a backslash are RTF's own syntax, and the last two characters lie outside
        // ASCII, so this name shows whether a format escapes and encodes its text.
        f.insert({2, QString::fromUtf16(u"Austen {\\} \u00e9\u65e5")});
        const QString html = QStringLiteral("<p align=\"center\"><b>Dear</b> &lt;&lt;Name&gt;&gt;</p>");
        // The report exists twice, as plain text and as HTML, and in the HTML the formula's angle
        // brackets are written as entities. The centred paragraph and the bold "Dear" are the
        // styles the tests look for in the output.
        text = QVariant::fromValue(KTAttributedString(QStringLiteral("Dear <<Name>>"), KTDict{{"HTML", html}}));
        // All four margins differ, so two that were swapped would show. The values are points; RTF
        // and Word want twentieths of a point, so 595 becomes 11900 and 36 becomes 720.
        f.doc.reports().append(KTDict{{"Name", "Letter"},
                                      {"Attributed String", text},
                                      {"Content Table", "Authors"},
                                      {"Print Info", KTDict{{"Paper Width", 595.0},
                                                            {"Paper Height", 842.0},
                                                            {"Left Margin", 36.0},
                                                            {"Right Margin", 40.0},
                                                            {"Top Margin", 50.0},
                                                            {"Bottom Margin", 60.0}}}});
    }
    ~ReportExport() override { KTReportEvaluation::setEvaluator(nullptr); }

    QByteArray exported(Format format, QString* error = nullptr)
    {
        return DVReportImporterExporter::exportReport("Letter", &f.doc, format, error);
    }

    ExportFixture f;
    QVariant text;
};

TEST_F(ReportExport, PlainTextIsEveryPageAfterAByteOrderMark)
{
    const QByteArray bytes = exported(Format::PlainText);
    ASSERT_GE(bytes.size(), 2);
    // An even size is needed because the bytes are viewed below as 16-bit units, in the byte order
    // of this machine.
    ASSERT_EQ(bytes.size() % 2, 0);
    // Taken as they are: decoding as UTF-16 would drop the mark.
    const QString decoded(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(decoded.at(0), QChar(0xFEFF));
    // A form feed separates the two pages and none follows the last one.
    EXPECT_EQ(decoded.mid(1), QString::fromUtf16(u"Dear Herbert\fDear Austen {\\} \u00e9\u65e5"));
    // The stored report keeps its formulas.
    const KTDict record = f.doc.reports().at(0).value<KTDict>();
    EXPECT_EQ(record.value("Attributed String").value<KTAttributedString>().string(), "Dear <<Name>>");
}

TEST_F(ReportExport, RichFormatsCarryTextStyleAndPageSetup)
{
    const QByteArray html = exported(Format::HTML);
    // Reading the HTML back into a document tests the text itself, whatever markup carries it.
    QTextDocument back;
    back.setHtml(QString::fromUtf8(html));
    // Each page its own paragraph, breaking the page before it.
    EXPECT_EQ(back.toPlainText(), QString::fromUtf16(u"Dear Herbert\nDear Austen {\\} \u00e9\u65e5"));
    // The break stands first in its style: readers such as LibreOffice stop at Qt's own
    // "-qt-" properties and would show one long page.
    EXPECT_EQ(html.count("page-break-before:always"), 1) << html.toStdString();
    // Together with the count before it, this proves that the one page break of the file is also
    // the first property of its style.
    EXPECT_EQ(html.count("style=\"page-break-before:always; "), 1) << html.toStdString();
    // CSS lists margins as top, right, bottom, left, hence 50, 40, 60, 36.
    EXPECT_TRUE(html.contains("@page { size: 595pt 842pt; margin: 50pt 40pt 60pt 36pt; }"));
    EXPECT_TRUE(html.contains("font-weight"));

    const QByteArray rtf = exported(Format::RTF);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    EXPECT_TRUE(rtf.contains("\\paperw11900\\paperh16840\\margl720\\margr800\\margt1000\\margb1200"));
    EXPECT_TRUE(rtf.contains("\\qc")) << rtf.toStdString();
    // The brace right after "Dear" closes the bold group, so the rest of the line is not bold.
    EXPECT_TRUE(rtf.contains("\\b Dear}"));
    EXPECT_TRUE(rtf.contains(" Herbert\\page }")) << rtf.toStdString();
    // Each syntax character gets a backslash. A character outside ASCII is written as its decimal
    // code, 233 for U+00E9 and 26085 for U+65E5, followed by a question mark for readers that know
    // no Unicode.
    EXPECT_TRUE(rtf.contains("Austen \\{\\\\\\} \\u233?\\u26085?}"));
    // Braces stay balanced whatever the text held.
    int depth = 0;
    // A backslash skips the character after it, so escaped braces and backslashes do not count as
    // groups. The depth may not fall below zero on the way, which a mere comparison of totals
    // would miss.
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
            EXPECT_GE(--depth, 0);
    }
    EXPECT_EQ(depth, 0);

    // OpenDocument text: a package whose first entry names its kind; each page after the first
    // starts on a new page.
    const QByteArray odt = exported(Format::OpenDocument);
    EXPECT_TRUE(odt.startsWith("PK"));
    // Name and content can touch like this only if the entry is stored uncompressed and its local
    // header has no extra field; programs that recognise the file by its first bytes depend on
    // that.
    EXPECT_TRUE(odt.contains("mimetypeapplication/vnd.oasis.opendocument.text"));
    const QByteArray content = zipEntries(odt).value("content.xml");
    EXPECT_TRUE(content.contains("fo:break-before=\"page\"")) << content.toStdString();
    QXmlStreamReader xml(content);
    QStringList paragraphs;
    // Child elements are included because the bold word may sit in a span of its own; by default
    // readElementText reports an error on meeting one.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"p")
            paragraphs << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    // The loop also ends at a parse error, so without this check a broken document could pass for
    // a short one.
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(paragraphs, QStringList({"Dear Herbert", QString::fromUtf16(u"Dear Austen {\\} \u00e9\u65e5")}));
}

TEST_F(ReportExport, WordDocumentIsAReadablePackage)
{
    const QByteArray docx = exported(Format::Word);
    const QMap<QString, QByteArray> entries = zipEntries(docx);
    EXPECT_EQ(qFromLittleEndian<quint16>(docx.constData() + 8), 0);  // stored entries
    // QMap returns its keys sorted, so this proves which entries exist but not their order in the
    // package.
    EXPECT_EQ(entries.keys(), QStringList({"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
    QXmlStreamReader xml(entries.value("word/document.xml"));
    QString text;
    // The values are collected in the order of the key list below, not in that of the attributes,
    // so the comparison does not depend on how an element is written. The page size has to come
    // before the margins.
    QStringList pageSetup;
    int pageBreaks = 0;
    int bold = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Names are compared without their prefix, while attributes are looked up with it. The
        // text runs are joined with nothing between them, which is why the two pages touch in the
        // expected text.
        if (xml.name() == u"t")
            text += xml.readElementText();
        else if (xml.name() == u"b")
            ++bold;
        else if (xml.name() == u"br" && xml.attributes().value("w:type") == u"page")
            ++pageBreaks;
        else if (xml.name() == u"pgSz" || xml.name() == u"pgMar")
            for (const char* key : {"w:w", "w:h", "w:left", "w:right", "w:top", "w:bottom"})
                if (xml.attributes().hasAttribute(key))
                    pageSetup << xml.attributes().value(key).toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(text, QString::fromUtf16(u"Dear HerbertDear Austen {\\} \u00e9\u65e5"));
    EXPECT_EQ(pageBreaks, 1);
    // One bold run for "Dear" on each of the two pages.
    EXPECT_EQ(bold, 2);
    EXPECT_EQ(pageSetup, QStringList({"11900", "16840", "720", "800", "1000", "1200"}));
}

// The packages as other programs read them: unzip lists and unpacks them and xmllint finds every
// XML part well formed; Python decodes the text and HTML files by the encodings they declare.
TEST_F(ReportExport, OtherProgramsReadTheFiles)
{
    const QString unzip = findProgram("unzip");
    const QString xmllint = findProgram("xmllint");
    // findProgram looks in the given folder before PATH, so the system's own Python wins over
    // another one.
    const QString python = findProgram("python3", {"/usr/bin"});
    if (unzip.isEmpty() || xmllint.isEmpty() || python.isEmpty())
        GTEST_SKIP() << "unzip, xmllint (libxml2-utils) or python3 is not installed";
    // The file is closed, and so flushed, when the lambda returns; the program that is started
    // next sees all of its bytes.
    auto save = [&](const QString& name, const QByteArray& bytes) {
        const QString path = f.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // The first name in parts must also be the first entry of the package, as the end of the loop
    // checks; the others may stand anywhere.
    struct Package {
        Format format;
        const char* name;
        QStringList parts;
    } packages[] = {
        {Format::OpenDocument, "letter.odt", {"mimetype", "content.xml", "styles.xml", "META-INF/manifest.xml"}},
        {Format::Word, "letter.docx", {"[Content_Types].xml", "_rels/.rels", "word/document.xml"}},
    };
    for (const Package& package : packages) {
        SCOPED_TRACE(package.name);
        const QString path = save(package.name, exported(package.format));
        // With -t unzip unpacks every entry and compares its checksum, which zipEntries does not
        // do.
        const ProgramRun test = runProgram(unzip, {"-t", "-q", path});
        EXPECT_TRUE(test.ok()) << test.message();
        const ProgramRun list = runProgram(unzip, {"-Z1", path});
        ASSERT_TRUE(list.ok()) << list.message();
        const QStringList entries = QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts);
        for (const QString& part : package.parts)
            EXPECT_TRUE(entries.contains(part)) << part.toStdString();
        for (const QString& entry : entries) {
            if (!entry.endsWith(".xml") && !entry.endsWith(".rels"))
                continue;
            // unzip reads [ and ] as a pattern: they are escaped.
            QString pattern = entry;
            // "[Content_Types].xml" becomes "[[]Content_Types].xml", a set holding just the
            // opening bracket. The closing bracket left over then stands for itself.
            pattern.replace('[', "[[]");
            const ProgramRun part = runProgram(unzip, {"-p", path, pattern});
            ASSERT_TRUE(part.ok()) << part.message();
            EXPECT_FALSE(part.out.isEmpty()) << entry.toStdString();
            // The part goes in through standard input, and --nonet keeps xmllint from fetching
            // anything over the network.
            const ProgramRun wellFormed = runProgram(xmllint, {"--noout", "--nonet", "-"}, part.out);
            EXPECT_TRUE(wellFormed.ok()) << entry.toStdString() << ": " << wellFormed.message();
            if (entry == "styles.xml") {
                // The page of the report's setup: paper size, then top, bottom, left and right margins.
                QStringList page;
                // Matching on local-name() saves declaring the namespaces. A missing attribute
                // gives an empty string, so it shows up in the comparison as a gap at its place.
                for (const char* name : {"page-width", "page-height", "margin-top", "margin-bottom", "margin-left", "margin-right"}) {
                    const ProgramRun value = runProgram(
                        xmllint, {"--nonet", "--xpath",
                                  QStringLiteral("string(//*[local-name()='page-layout-properties']/@*[local-name()='%1'])").arg(name), "-"},
                        part.out);
                    page << QString::fromUtf8(value.out.trimmed());
                }
                EXPECT_EQ(page, QStringList({"595pt", "842pt", "50pt", "60pt", "36pt", "40pt"}));
            }
            // Every entry must be listed in the manifest except the mimetype entry and the
            // manifest itself.
            if (entry == "META-INF/manifest.xml")
                for (const QString& named : entries)
                    if (named != "mimetype" && named != "META-INF/manifest.xml")
                        EXPECT_TRUE(part.out.contains("manifest:full-path=\"" + named.toUtf8() + '"')) << named.toStdString();
        }
        EXPECT_EQ(entries.first(), package.parts.first());
    }

    const QString expected = QString::fromUtf16(u"Dear Herbert\fDear Austen {\\} \u00e9\u65e5");
    // Python's utf-16 codec takes the byte order from the mark and drops it, so the expected text
    // has none. Writing through sys.stdout.buffer keeps the locale's encoding out of the result.
    const char* readText = "import sys\nsys.stdout.buffer.write(open(sys.argv[1], encoding='utf-16').read().encode('utf-8'))\n";
    const ProgramRun text = runProgram(python, {"-c", readText, save("letter.txt", exported(Format::PlainText))});
    ASSERT_TRUE(text.ok()) << text.message();
    EXPECT_EQ(QString::fromUtf8(text.out), expected);
    // The HTML file names its encoding, and its bytes are that encoding.
    const char* readHtml = "import re, sys\nb = open(sys.argv[1], 'rb').read()\n"
                           "m = re.search(rb'charset=\"?([A-Za-z0-9_-]+)', b)\n"
                           "sys.stdout.buffer.write(b.decode(m.group(1).decode()).encode('utf-8') if m else b'no charset')\n";
    const QByteArray html = exported(Format::HTML);
    const ProgramRun page = runProgram(python, {"-c", readHtml, save("letter.html", html)});
    ASSERT_TRUE(page.ok()) << page.message();
    // The script decodes by the declared charset and encodes again as UTF-8. The bytes come back
    // unchanged only if the declaration fits them; a file without one gives "no charset" and
    // fails.
    EXPECT_EQ(page.out, html);
}

TEST_F(ReportExport, FailuresWriteNothingAndSayWhy)
{
    f.doc.reports().append(KTDict{{"Name", "Empty"}});
    // A formula that runs past the evaluation's time limit: what the report would show is not
    // all there, so nothing is written.
    f.doc.reports().append(KTDict{{"Name", "Runaway"}, {"Attributed String", "<<Name>> !!2^9999999!!"}, {"Content Table", "Authors"}});
    // The limit is shared by the whole program, so it is kept here and put back after the loop.
    // The loop uses EXPECT and no ASSERT, so a failed check cannot return before that.
    const int limit = DVReportParser::timeLimit();
    DVReportParser::setTimeLimit(300);
    struct Case {
        const char* name;
        Format format;
        const char* error;
    } cases[] = {{"Missing", Format::RTF, "no report"}, {"Empty", Format::Word, "no text"}, {"Runaway", Format::HTML, "Stopped after"}};
    for (const Case& c : cases) {
        QString error;
        // Each case must give both an empty result and a message with the expected words, since an
        // empty result alone would not tell the caller what went wrong.
        EXPECT_TRUE(DVReportImporterExporter::exportReport(c.name, &f.doc, c.format, &error).isEmpty()) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.name << ": " << error.toStdString();
    }
    DVReportParser::setTimeLimit(limit);
    QString error;
    EXPECT_TRUE(DVReportImporterExporter::exportReport("Letter", nullptr, Format::RTF, &error).isEmpty());

    // A device that takes no bytes is a failure, not a success.
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    // Cleared so that a message left by the call before cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(DVReportImporterExporter::exportReport("Letter", &f.doc, Format::PlainText, &readOnly, &error));
    EXPECT_FALSE(error.isEmpty());

    // Without the report language nothing is exported.
    KTReportEvaluation::setEvaluator(nullptr);
    // "Letter" is the same report the other tests export with success, so the missing evaluator is
    // what makes this one fail.
    error.clear();
    EXPECT_TRUE(exported(Format::PlainText, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportExportRtf, Escaping)
{
    // A space ends each control word, or the next letter would be read as part of it. A 16-bit
    // unit above 32767 is written minus 65536: U+FFFD is 65533 and gives -3, and the halves of
    // U+1F600, 55357 and 56832, give -10179 and -8704. The last text is passed with its length, 6,
    // because it holds a NUL.
    struct Case {
        QString text;
        QByteArray rtf;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"{a}\\b", "\\{a\\}\\\\b"},
        {"a\tb\fc\nd", "a\\tab b\\page c\\line d"},
        {QString::fromUtf16(u"x\u2028y\u2029z"), "x\\line y\\par z"},
        {QString::fromUtf16(u"\u00e9\u00a0\u65e5"), "\\u233?\\u160?\\u26085?"},
        // Beyond 32767 the number is negative; beyond the basic plane each half is written.
        {QString::fromUtf16(u"\uFFFD\U0001F600"), "\\u-3?\\u-10179?\\u-8704?"},
        // Other control characters and inline objects carry no text.
        {QString::fromUtf16(u"a\u0001\u0000\u007f\uFFFCb", 6), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVReportImporterExporter::rtfEscape(c.text), c.rtf) << c.text.toStdString();
}

TEST(ReportExportFormats, IndexAndExtension)
{
    // The position in this list is the format's index, so a new order of the formats would show
    // here.
    const QStringList extensions{"docx", "rtf", "txt", "odt", "html"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DVReportImporterExporter::fileExtension(DVReportImporterExporter::formatForIndex(i)), extensions[i]);
    // An index outside the list falls back to RTF.
    EXPECT_EQ(DVReportImporterExporter::formatForIndex(9), Format::RTF);
    EXPECT_TRUE(DVReportImporterExporter::isAvailable(Format::Word));
}

}  // namespace
