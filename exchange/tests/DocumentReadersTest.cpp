// Exported files read by programs other than Kelto: delimited text by Python's csv module, XHTML
// pages by xmllint against the XHTML DTDs of the system's XML catalogue. A test skips, saying
// why, only where its reader is not installed.
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVCSVParser.h"
#include "exchange/DVHTMLImporterExporter.h"
#include "exchange/DVTSVImporterExporter.h"
#include "exchange/tests/RealReaderSupport.h"
#include "exchange/tests/TableExportTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Python's csv module: the records of a file, each a list of fields.
const char* kPythonCsv = "import csv, json, sys\n"
                         "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                         "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n";

// Runs the script above on the file and rebuilds its JSON output as a list of records. The caller
// must look at `error` before the records: a failed run gives an empty list, just as an empty file
// does.
QList<QStringList> pythonRecords(const QString& python, const QString& path, QChar delimiter, std::string* error)
{
    // With `-c` the script's own arguments start at `sys.argv[1]`, so the path comes first and the
    // delimiter second. `newline=''` leaves line breaks inside quoted fields as they were written,
    // and `json.dumps` escapes non-ASCII text, so the output does not depend on the console's
    // encoding.
    const ProgramRun run = runProgram(python, {"-c", kPythonCsv, path, QString(delimiter)});
    QList<QStringList> records;
    if (!run.ok()) {
        *error = run.message();
        return records;
    }
    for (const QJsonValue& record : QJsonDocument::fromJson(run.out).array()) {
        QStringList fields;
        for (const QJsonValue& field : record.toArray())
            fields << field.toString();
        records << fields;
    }
    return records;
}

// Puts the bytes in the fixture's folder, replacing an earlier file of that name. The local
// `QFile` is closed on return, which flushes it, so a program started with the returned path reads
// the whole file.
QString writeFile(ExportFixture& f, const QString& name, const QByteArray& bytes)
{
    const QString path = f.dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(DocumentReaders, PythonsCsvModuleReadsTheDelimitedText)
{
    const QString python = findProgram("python3", {"/usr/bin"});
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    ExportFixture f;
    f.addTable("Notes", {{"Note", "Text"}, {"Amount", "Number"}, {"Photo", "Image"}});
    // Each value strains one rule of quoting: either separator, lone and doubled quotes, both line
    // break characters, an empty value, a leading space and text beyond ASCII.
    const QStringList notes{"plain",     "a,b",        "say \"hi\"",   "\"",         "5'10\"",  "line1\nline2",
                            "cr\rcr",    "tab\there",  "",             " lead",      "x\"\"y",  QString::fromUtf8("\xc3\xbcn\xc3\xaf \xf0\x9f\x98\x80")};
    int id = 0;
    for (const QString& note : notes)
        f.insert({++id, note, 0.1 * id, "aGk="});

    // Both formats get the same rows, so a comma is plain text in the TSV and a tab is plain text
    // in the CSV.
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t')}) {
        SCOPED_TRACE(separator == QLatin1Char(',') ? "CSV" : "TSV");
        const QByteArray text = separator == QLatin1Char(',') ? DVCSVImporterExporter::exportTable("Notes", f.db.get())
                                                             : DVTSVImporterExporter::exportTable("Notes", f.db.get());
        std::string error;
        const QList<QStringList> read = pythonRecords(python, writeFile(f, "notes.txt", text), separator, &error);
        ASSERT_TRUE(error.empty()) << error;
        // Stops here on a wrong count, since the loop below indexes `read` by note. One record per
        // note is expected, with no line of field names before them.
        ASSERT_EQ(read.size(), notes.size()) << text.toStdString();
        // Ids start at 1, so record 2 must be 3, `say "hi"`, the text of 0.1 * 3, `<image>`. That
        // product is not exactly 0.3 as a double, so the expected text comes from `decimalText` on
        // the same product.
        for (int i = 0; i < notes.size(); ++i)
            EXPECT_EQ(read[i], (QStringList{QString::number(i + 1), notes[i], KTDatabase::decimalText(0.1 * (i + 1)), "<image>"}))
                << i;
        // Kelto's own reader reads the same records.
        EXPECT_EQ(DVCSVParser::parseAll(QString::fromUtf8(text), separator), read);
    }

    // Why a value with a quote is written inside quotes: an unquoted value keeps its doubled
    // quotes for this reader, and a field of two quotes is an empty value.
    std::string error;
    const QList<QStringList> plain =
        pythonRecords(python, writeFile(f, "plain.csv", "say \"\"hi\"\",\"\",\"\"\"\"\n"), QLatin1Char(','), &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(plain, (QList<QStringList>{{"say \"\"hi\"\"", "", "\""}}));
}

TEST(DocumentReaders, XhtmlPagesAreValidAgainstTheirDtds)
{
    const QString xmllint = findProgram("xmllint");
    const QString catalog = QStringLiteral("/etc/xml/catalog");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    // The answer must be a `file:` address because xmllint runs with `--nonet` below and cannot
    // fetch a DTD.
    const ProgramRun known = runProgram(findProgram("xmlcatalog"), {catalog, "-//W3C//DTD XHTML 1.0 Strict//EN"});
    if (!known.ok() || !known.out.contains("file:"))
        GTEST_SKIP() << "the XHTML DTDs are not in the XML catalogue (w3c-sgml-lib)";

    ExportFixture f;
    f.addTable("Odd <b> & \"co\"", {{"first name", "Text"},
                                    {"Born", "Date", KTDict{{"Date Format", "Long"}}},
                                    {"Member", "Yes/No"},
                                    {"Photo", "Image"},
                                    {"Amount", "Number"}});
    f.insert({1, "a < b & \"c\" 'd'\nline\ttab", 0.0, 1, "aGk=", 3.5});
    // Nulls in every column but the Yes/No one: empty cells must be valid too.
    f.insert({2, QVariant(), QVariant(), 0, QVariant(), QVariant()});
    // U+0001 may not appear in XML 1.0 even as a character reference, and the closing tags would
    // break the table if written unescaped. The blob's length is given because its first byte is
    // zero, which would end a C string.
    f.insert({3, QString::fromUtf16(u"x\u0001y </td></tr><script> \u00e9"), QByteArray("\x00\x01", 2), 0, "", 1e300});

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XML_CATALOG_FILES", catalog);
    // Three doctypes, each with both settings of the two options, make twelve pages; the trace
    // names the one that fails.
    for (const char* doctype : {"XHTML 1.0 Strict", "XHTML 1.0 Transitional", "XHTML 1.1"}) {
        for (const bool formatted : {false, true}) {
            for (const bool stylesheet : {false, true}) {
                SCOPED_TRACE(std::string(doctype) + (formatted ? " formatted" : "") + (stylesheet ? " styled" : ""));
                const QByteArray page = DVHTMLImporterExporter::exportTable(
                    f.table, f.db.get(),
                    KTDict{{"KT_HTML_Doctype", doctype}, {"KT_HTML_FormatData", formatted}, {"KT_HTML_AddStylesheet", stylesheet}});
                // `--valid` checks the page against the DTD its own doctype names, found through
                // the catalogue set in `environment`; `--noout` keeps the parsed page out of the
                // output.
                const ProgramRun check =
                    runProgram(xmllint, {"--noout", "--valid", "--nonet", writeFile(f, "page.html", page)}, {}, environment);
                EXPECT_TRUE(check.ok()) << check.message();
            }
        }
    }
}

}  // namespace
