// The HTML page of a table: the prolog of each document type, escaping of every name and value,
// and XHTML pages that an XML reader takes back to the very values.
#include "exchange/DVHTMLImporterExporter.h"
#include "exchange/tests/TableExportTestSupport.h"
#include "core/data/RelationshipDefinition.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace {

// Exercises the HTML export of a table in two ways: some tests compare the page byte for byte,
// others parse it back with an XML reader and compare titles, headings and cells with what was
// stored. Each exporting test builds its own ExportFixture, adds a table and then inserts rows;
// insert names no table, so a table's rows go in before the next addTable. readXhtml turns
// exported bytes into a Page, whose error must be checked before its rows are indexed. The last
// test covers the progress callback and a table that does not exist.
void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

// The doctype goes through unchecked, so tests can also pass names the exporter does not know.
// With both flags left false the page holds stored values and no stylesheet.
KTDict htmlOptions(const QString& doctype, bool formatted = false, bool stylesheet = false)
{
    return KTDict{{"KT_HTML_Doctype", doctype}, {"KT_HTML_FormatData", formatted}, {"KT_HTML_AddStylesheet", stylesheet}};
}

TEST(HTMLTable, Entities)
{
    // A tab widens to four non-breaking spaces and a line feed becomes a line-break element, while
    // a carriage return stays as it is. The control-character case gives its length, 5, because
    // the embedded NUL would otherwise end the string early.
    struct Case {
        QString text;
        QString escaped;
    } cases[] = {
        {"", ""},
        {"a < b", "a&nbsp;&lt;&nbsp;b"},
        // The ampersand goes first: entities in the text are escaped once.
        {"&lt; \"x\" 'y' >", "&amp;lt;&nbsp;&quot;x&quot;&nbsp;&apos;y&apos;&nbsp;&gt;"},
        {"a\tb\nc\rd", "a&nbsp;&nbsp;&nbsp;&nbsp;b<br/>c\rd"},
        // Characters an XML reader refuses are left out.
        {QStringView(u"x\u0001\u0000y\uFFFE", 5).toString(), "xy"},
        {QString::fromUtf16(u"\u00e9\u65e5"), QString::fromUtf16(u"\u00e9\u65e5")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVHTMLImporterExporter::htmlEntities(c.text), c.escaped);
}

// A table whose name and values need escaping.
void fillPeople(ExportFixture& f)
{
    // Six fields are declared but each row carries seven values: the fixture puts the "id" column
    // first.
    f.addTable("Odd <b> & \"co\"", {{"first name", "Text"},
                                    {"it's", "Text"},
                                    {"Born", "Date", KTDict{{"Date Format", "Long"}, {"Time Format", "None"}}},
                                    {"Member", "Yes/No", KTDict{{"Yes Value", "Ja"}, {"No Value", "Nein"}}},
                                    {"Photo", "Image"},
                                    {"Amount", "Number", KTDict{{"Format", "Currency"}}}});
    f.insert({1, "a < b & \"c\" 'd'", "line1\nline2", 0.0, 1, "aGk=", 3.5});
    // Only the id and the Yes/No value are set, so every other cell must come out empty rather
    // than as a word for null.
    f.insert({2, QVariant(), QVariant(), QVariant(), 0, QVariant(), QVariant()});
    // Written unescaped, the closing tags in this text would end the cell and shift the rest of
    // the row. The byte array states its length because its first byte is NUL; bytes in a text
    // field are expected as "<2 bytes>".
    f.insert({3, QString::fromUtf16(u"x\u0001y </td></tr><script>"), QByteArray("\x00\x01", 2), -0.4, 0, "", 12.0});
}

// The heading row is not counted in rows, so rows[0] is the first record. An empty error means the
// whole page was well-formed.
struct Page {
    QStringList heads;
    QList<QStringList> rows;
    QString title;
    QString error;
};

// Non-breaking spaces back to spaces and line-break elements back to line feeds.
class NbspResolver : public QXmlStreamEntityResolver {
public:
    // XML predefines only amp, lt, gt, quot and apos, so the reader asks here for nbsp. The empty
    // string for other names leaves them unresolved, which the reader reports as an error; an
    // unexpected entity thus fails the test.
    QString resolveUndeclaredEntity(const QString& name) override
    {
        return name == "nbsp" ? QString(QChar(0xA0)) : QString();
    }
};

// Collects text from the start tag of a title, heading or data cell to its end tag, since entities
// and line breaks can split one value over several tokens. A data cell needs a row begun after the
// headings, as it is added to the last one.
Page readXhtml(const QByteArray& bytes)
{
    Page page;
    NbspResolver resolver;
    QXmlStreamReader xml(bytes);
    // The reader does not own the resolver, which therefore has to live as long as the parsing
    // does.
    xml.setEntityResolver(&resolver);
    QString text;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"td" || xml.name() == u"th" || xml.name() == u"title") {
                inCell = true;
                text.clear();
            } else if (xml.name() == u"tr" && !page.heads.isEmpty()) {
                // The heading row's own start tag comes while heads is still empty, so it adds no
                // row.
                page.rows.append(QStringList());
            } else if (xml.name() == u"br") {
                text += '\n';
            }
        } else if (xml.isCharacters() && inCell) {
            // Outside a cell, the tabs and line feeds that indent the markup are ignored. A
            // non-breaking space becomes a plain one, so the comparison cannot tell which of the
            // two was stored.
            text += xml.text().toString().replace(QChar(0xA0), ' ');
        } else if (xml.isEndElement()) {
            if (xml.name() == u"th")
                page.heads << text;
            else if (xml.name() == u"td")
                page.rows.last() << text;
            else if (xml.name() == u"title")
                page.title = text;
            // An empty br element also reports an end. Without this exception "line1<br/>line2"
            // would read back as "line1" and a line feed, the rest being taken for text outside a
            // cell.
            if (xml.name() != u"br")
                inCell = false;
        }
    }
    // Malformed input also makes atEnd true, so the loop stops there and the page keeps what was
    // read up to that point.
    if (xml.hasError())
        page.error = xml.errorString() + " at line " + QString::number(xml.lineNumber());
    return page;
}

TEST(HTMLTable, XhtmlPagesReadBackToTheStoredValues)
{
    ExportFixture f;
    fillPeople(f);
    // Dates are stored as seconds from 2001-01-01 UTC and written as seconds from 1970: 0.0 gives
    // 978307200. The third row's -0.4 gives the same, where rounding down would give 978307199. A
    // whole number loses its fraction, 12.0 becoming "12", and an empty image value gives an empty
    // cell instead of "<image>".
    const QList<QStringList> stored = {
        {"1", "a < b & \"c\" 'd'", "line1\nline2", "978307200", "1", "<image>", "3.5"},
        {"2", "", "", "", "0", "", ""},
        {"3", "xy </td></tr><script>", "<2 bytes>", "978307200", "0", "", "12"},
    };
    // The last name is no known document type, yet it must still give a full, well-formed page
    // with a title.
    for (const char* doctype : {"XHTML 1.0 Strict", "XHTML 1.0 Transitional", "XHTML 1.1", "Something Else"}) {
        SCOPED_TRACE(doctype);
        const Page page = readXhtml(DVHTMLImporterExporter::exportTable(f.table, f.db.get(), htmlOptions(doctype)));
        ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
        EXPECT_EQ(page.title, f.table);
        EXPECT_EQ(page.heads, (QStringList{"id", "first name", "it's", "Born", "Member", "Photo", "Amount"}));
        EXPECT_EQ(page.rows, stored);
    }

    // Display text: the field's yes and no values, its date format; a value-less field stays empty.
    const Page shown = readXhtml(DVHTMLImporterExporter::exportTable(f.table, f.db.get(), htmlOptions("XHTML 1.1", true)));
    ASSERT_TRUE(shown.error.isEmpty()) << shown.error.toStdString();
    ASSERT_EQ(shown.rows.size(), 3);
    EXPECT_EQ(shown.rows[0][4], "Ja");
    EXPECT_EQ(shown.rows[1][4], "Nein");
    // 2001-01-01 00:00 UTC falls in 2000 west of Greenwich: the year where the test runs.
    const QString year = QString::number(KTDatabase::dateFromString("0").date().year());
    EXPECT_TRUE(shown.rows[0][3].contains(year)) << shown.rows[0][3].toStdString();
    EXPECT_EQ(shown.rows[1][3], "");
    EXPECT_EQ(shown.rows[0][5], "<image>");
    // Numbers and dates read as the data views show them.
    EXPECT_EQ(shown.rows[0][6], f.db->addFormattingToObject(3.5, f.table, "Amount").string().replace(QChar(0xA0), ' '));
    // The stored "0" is first turned into the native date value, as the formatter is given values
    // rather than database text.
    EXPECT_EQ(shown.rows[0][3], f.db->addFormattingToObject(f.db->dbToNative("0", "Date"), f.table, "Born").string().replace(QChar(0xA0), ' '));
}

// A number field whose format was never chosen shows its number in full ("None" asks for whole
// numbers); an infinity shows as "∞" or "-∞" either way, as the grid shows it; a date shows even
// where no format names a style.
TEST(HTMLTable, FieldsWithoutAFormatShowTheirValue)
{
    ExportFixture f;
    // Amount has no format at all while Whole has "None"; the same numbers go into both to show
    // the difference.
    f.addTable("Plain", {{"Amount", "Number"}, {"Whole", "Number", KTDict{{"Format", "None"}}}, {"When", "Date"}});
    f.insert({1, 2.5, 2.5, 15552000.0});  // 2001-06-30
    f.insert({2, 0.1, 0.1, QVariant()});
    // The fraction .125 is exact in binary, so the full number has no stray digits to show.
    f.insert({3, -1234567.125, 7.0, QVariant()});
    f.insert({4, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), QVariant()});
    const Page page = readXhtml(DVHTMLImporterExporter::exportTable("Plain", f.db.get(), htmlOptions("XHTML 1.0 Strict", true)));
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
    ASSERT_EQ(page.rows.size(), 4);
    EXPECT_EQ(page.rows[3], (QStringList{"4", QString::fromUtf8("\u221E"), QString::fromUtf8("-\u221E"), ""}));
    // Under "None" 2.5 shows as "2": the half is not rounded up.
    EXPECT_EQ(page.rows[0].mid(0, 3), (QStringList{"1", "2.5", "2"}));
    EXPECT_TRUE(page.rows[0][3].contains("2001")) << page.rows[0][3].toStdString();
    EXPECT_EQ(page.rows[1], (QStringList{"2", "0.1", "0", ""}));
    EXPECT_EQ(page.rows[2], (QStringList{"3", "-1234567.125", "7", ""}));
}

// A list of linked records names the records still stored, in its order: one deleted since (by
// another program too) is left out; a list that holds no ids is written as it is stored.
TEST(HTMLTable, ALinkListNamesOnlyTheRecordsStillStored)
{
    ExportFixture f;
    f.addTable("Loans", {{"Note", "Text"}});
    for (int i = 1; i <= 4; ++i)
        f.insert({i, QString("loan %1").arg(i)});
    f.addTable("Books", {{"Title", "Text"}, {"Loans", "Relationship"}});
    f.insert({1, "Emma", "3,1,2,4"});
    f.insert({2, "Persuasion", ""});
    f.insert({3, "Sanditon", QVariant()});
    // "x" is no id, so the whole text stays "x,2", even though record 2 is deleted below.
    f.insert({4, "Junk", "x,2"});
    f.insert({5, "Gone", "2"});
    KTList lines = KTList::make();
    lines.append(RelationshipDefinition::makeLine("Books", "Loans", "Loans", QString(), RelationshipDefinition::ManyToMany));
    f.doc.setRelationships(KTDict{{RelationshipDefinition::kLines, lines}});
    // Plain SQL removes the records and leaves the lists in Books untouched, so it is the export
    // that must drop the ids: "3,1,2,4" becomes "3,1" and "2" becomes empty.
    f.exec("DELETE FROM Loans WHERE id IN (2, 4)");
    const Page page = readXhtml(DVHTMLImporterExporter::exportTable("Books", f.db.get(), htmlOptions("XHTML 1.0 Strict")));
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
    ASSERT_EQ(page.rows.size(), 5);
    EXPECT_EQ(page.rows[0], (QStringList{"1", "Emma", "3,1"}));
    EXPECT_EQ(page.rows[1], (QStringList{"2", "Persuasion", ""}));
    EXPECT_EQ(page.rows[2], (QStringList{"3", "Sanditon", ""}));
    EXPECT_EQ(page.rows[3], (QStringList{"4", "Junk", "x,2"}));
    EXPECT_EQ(page.rows[4], (QStringList{"5", "Gone", ""}));
}

TEST(HTMLTable, PrologOfEachDoctype)
{
    ExportFixture f;
    f.addTable("My Pets", {{"Name", "Text"}});
    f.insert({1, "Rex"});
    // The table ends without a line feed; the full page adds its own before the closing body tag.
    const QByteArray table = "\t<table class=\"kttable\">\n\t\t<tr>\n\t\t\t<th>id</th>\n\t\t\t<th>Name</th>\n\t\t</tr>\n"
                             "\t\t<tr>\n\t\t\t<td>1</td>\n\t\t\t<td>Rex</td>\n\t\t</tr>\n\t</table>";
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    const QByteArray meta = "\t<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n";
    const QByteArray xhtml = " xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\"";
    // start runs up to and including the html tag, and head is what precedes the title. Only the
    // HTML 4 types expect the meta line there; the XHTML types state their encoding in the XML
    // declaration.
    struct Case {
        const char* doctype;
        QByteArray start;
        QByteArray head;
    } cases[] = {
        {"HTML 4 Transitional",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\n\t\"http://www.w3.org/TR/html4/loose.dtd\">\n\n<html lang=\"en\">\n",
         meta},
        {"HTML 4 Strict",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n\t\"http://www.w3.org/TR/html4/strict.dtd\">\n\n<html lang=\"en\">\n",
         meta},
        {"XHTML 1.0 Transitional",
         xml + "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n\t\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n\n<html"
             + xhtml + " lang=\"en\">\n",
         ""},
        {"XHTML 1.1",
         xml + "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"\n\t\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n\n<html" + xhtml + ">\n",
         ""},
        {"XHTML 1.0 Strict",
         xml + "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n\t\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n\n<html"
             + xhtml + " lang=\"en\">\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doctype);
        const QByteArray page = DVHTMLImporterExporter::exportTable("My Pets", f.db.get(), htmlOptions(c.doctype));
        EXPECT_EQ(page, c.start + "<head>\n" + c.head + "\t<title>My&nbsp;Pets</title>\n</head>\n\n<!-- Valid (X)HTML -->\n\n"
                            "<body>\n\t<h1 class=\"kttitle\">My&nbsp;Pets</h1>\n" + table + "\n</body>\n</html>");
    }
    // This option gives the bare table: no prolog, no heading, nothing around it.
    EXPECT_EQ(DVHTMLImporterExporter::exportTable("My Pets", f.db.get(), htmlOptions("Just <table>")), table);

    // The stylesheet goes into the head, and the page still reads as XHTML.
    const QByteArray styled = DVHTMLImporterExporter::exportTable("My Pets", f.db.get(), htmlOptions("XHTML 1.0 Strict", false, true));
    EXPECT_TRUE(styled.contains("</title>\n\n\t<style type=\"text/css\">\n")) << styled.constData();
    EXPECT_TRUE(styled.contains("table.kttable"));
    EXPECT_TRUE(readXhtml(styled).error.isEmpty());
}

TEST(HTMLTable, CancelAndFailures)
{
    ExportFixture f;
    f.addTable("Many", {{"Name", "Text"}});
    // One recursive statement makes all 600 rows, enough for the export to report progress before
    // it is done.
    f.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
           "INSERT INTO `Many` SELECT i, 'row ' || i FROM n");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    qint64 last = -1;
    const KTExportResult cancelled = DVHTMLImporterExporter::exportTable(
        "Many", f.db.get(), htmlOptions("XHTML 1.1"), &buffer, [&](qint64 n, qint64 total) {
            // Returning true lets the export go on, so the first call that reports any rows
            // cancels it.
            EXPECT_EQ(total, 600);
            last = n;
            return n == 0;
        });
    EXPECT_EQ(cancelled.status, KTExportResult::Cancelled);
    // last starts at -1, so this fails if the callback was never called or only ever told of zero
    // rows.
    EXPECT_GT(last, 0);
    EXPECT_LT(cancelled.rows, 600);
    EXPECT_TRUE(DVHTMLImporterExporter::exportTable("Nothing", f.db.get(), htmlOptions("XHTML 1.1")).isEmpty());
}

}  // namespace
