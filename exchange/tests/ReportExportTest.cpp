// Reports written as documents: evaluated over their content table, one page per row, in each
// format, with the report's page setup; failures named; RTF escaping.
#include "exchange/DVReportImporterExporter.h"
#include "exchange/tests/TableExportTestSupport.h"
#include "platform/KTAttributedString.h"
#include "reports/print/DVReportPrintableMailMerge.h"
#include "shell/window/KTReportEvaluation.h"

#include <QBuffer>
#include <QTextDocument>

namespace {

using Format = DVReportImporterExporter::Format;

struct ReportExport : ::testing::Test {
    ReportExport()
    {
        KTReportEvaluation::setEvaluator(&DVReportPrintableMailMerge::evaluateForExport);
        f.addTable("Authors", {{"Name", "Text"}});
        f.insert({1, "Herbert"});
        f.insert({2, QString::fromUtf16(u"Austen {\\} \u00e9\u65e5")});
        const QString html = QStringLiteral("<p align=\"center\"><b>Dear</b> &lt;&lt;Name&gt;&gt;</p>");
        text = QVariant::fromValue(KTAttributedString(QStringLiteral("Dear <<Name>>"), KTDict{{"HTML", html}}));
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
    ASSERT_EQ(bytes.size() % 2, 0);
    // Taken as they are: decoding as UTF-16 would drop the mark.
    const QString decoded(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(decoded.at(0), QChar(0xFEFF));
    EXPECT_EQ(decoded.mid(1), QString::fromUtf16(u"Dear Herbert\fDear Austen {\\} \u00e9\u65e5"));
    // The stored report keeps its formulas.
    const KTDict record = f.doc.reports().at(0).value<KTDict>();
    EXPECT_EQ(record.value("Attributed String").value<KTAttributedString>().string(), "Dear <<Name>>");
}

TEST_F(ReportExport, RichFormatsCarryTextStyleAndPageSetup)
{
    const QByteArray html = exported(Format::HTML);
    QTextDocument back;
    back.setHtml(QString::fromUtf8(html));
    EXPECT_TRUE(back.toPlainText().contains("Dear Herbert"));
    EXPECT_TRUE(back.toPlainText().contains(QString::fromUtf16(u"Dear Austen {\\} \u00e9\u65e5")));
    EXPECT_TRUE(html.contains("@page { size: 595pt 842pt; margin: 50pt 40pt 60pt 36pt; }"));
    EXPECT_TRUE(html.contains("font-weight"));

    const QByteArray rtf = exported(Format::RTF);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    EXPECT_TRUE(rtf.contains("\\paperw11900\\paperh16840\\margl720\\margr800\\margt1000\\margb1200"));
    EXPECT_TRUE(rtf.contains("\\qc")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\b Dear}"));
    EXPECT_TRUE(rtf.contains(" Herbert\\page }")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Austen \\{\\\\\\} \\u233?\\u26085?}"));
    // Braces stay balanced whatever the text held.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
            EXPECT_GE(--depth, 0);
    }
    EXPECT_EQ(depth, 0);

    // OpenDocument text: a package whose first entry names its kind.
    const QByteArray odt = exported(Format::OpenDocument);
    EXPECT_TRUE(odt.startsWith("PK"));
    EXPECT_TRUE(odt.contains("mimetypeapplication/vnd.oasis.opendocument.text"));
    EXPECT_TRUE(odt.contains("content.xml"));
}

TEST_F(ReportExport, FailuresWriteNothingAndSayWhy)
{
    f.doc.reports().append(KTDict{{"Name", "Empty"}});
    struct Case {
        const char* name;
        Format format;
    } cases[] = {{"Missing", Format::RTF}, {"Empty", Format::HTML}, {"Letter", Format::Word}};
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(DVReportImporterExporter::exportReport(c.name, &f.doc, c.format, &error).isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    QString error;
    EXPECT_TRUE(DVReportImporterExporter::exportReport("Letter", nullptr, Format::RTF, &error).isEmpty());

    // A device that takes no bytes is a failure, not a success.
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    error.clear();
    EXPECT_FALSE(DVReportImporterExporter::exportReport("Letter", &f.doc, Format::PlainText, &readOnly, &error));
    EXPECT_FALSE(error.isEmpty());

    // Without the report language nothing is exported.
    KTReportEvaluation::setEvaluator(nullptr);
    error.clear();
    EXPECT_TRUE(exported(Format::PlainText, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportExportRtf, Escaping)
{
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
    const QStringList extensions{"doc", "rtf", "txt", "odt", "html"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DVReportImporterExporter::fileExtension(DVReportImporterExporter::formatForIndex(i)), extensions[i]);
    EXPECT_EQ(DVReportImporterExporter::formatForIndex(9), Format::RTF);
    EXPECT_FALSE(DVReportImporterExporter::isAvailable(Format::Word));
    EXPECT_TRUE(DVReportImporterExporter::isAvailable(Format::OpenDocument));
}

}  // namespace
