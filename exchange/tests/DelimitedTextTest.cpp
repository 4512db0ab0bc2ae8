#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "exchange/DVCSVImportJob.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVCSVParser.h"
#include "exchange/DVCSVRecordReader.h"
#include "exchange/DVTSVImporterExporter.h"
#include "exchange/DVXLSImporterExporter.h"
#include "exchange/KTExportOptions.h"
#include "exchange/tests/PeopleTable.h"
#include "platform/KTBackgroundThreads.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"

#include <QBuffer>
#include <QFile>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Records = QList<QStringList>;

std::string show(const Records& records)
{
    QStringList lines;
    for (const QStringList& r : records)
        lines << "[" + r.join("|") + "]";
    return lines.join(" ").toStdString();
}

struct ParseCase {
    const char* name;
    QString text;
    Records expected;
    QChar delimiter = QLatin1Char(',');
    int unclosedQuoteLine = 0;  // the text ends inside a quote opened on that line
};

TEST(CsvParser, CutsRecordsAsDelimitedTextIsWritten)
{
    const QString longValue(200000, QLatin1Char('x'));
    const QList<ParseCase> cases = {
        {"plain", "a,b,c\n1,2,3", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"quoted delimiter and newlines", "\"a,b\",\"line1\nline2\r\nline3\"\n", {{"a,b", "line1\nline2\r\nline3"}}},
        {"doubled quotes inside quotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        {"quoted empty value is empty", "\"\",\"\"\"\",b", {{"", "\"", "b"}}},
        {"older writer's doubled quotes mid-value", "say \"\"hi\"\",x", {{"say \"hi\"", "x"}}},
        {"lone quote mid-value is the character", "ab\"c,d\"e,f", {{"ab\"c", "d\"e", "f"}}},
        {"feet and inches", "Bob,5'10\",tall\nAnn,5'2\",short\nCy,6',x\"",
         {{"Bob", "5'10\"", "tall"}, {"Ann", "5'2\"", "short"}, {"Cy", "6'", "x\""}}},
        {"lone quote before a line break", "a\"\nb\"\r\nc", {{"a\""}, {"b\""}, {"c"}}},
        {"CRLF like LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"CR alone ends a record", "a\rb\r", {{"a"}, {"b"}}},
        {"blank lines give nothing", "\n\na\r\n\r\n\nb\n\n", {{"a"}, {"b"}}},
        {"delimiters-only line is a record", "a\n,,\n", {{"a"}, {"", "", ""}}},
        {"ragged rows kept as read", "a,b,c\n1\n1,2,3,4", {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        {"no line break at all", "only", {{"only"}}},
        {"empty text", "", {}},
        {"unclosed quote is an error, not a record", "a,\"b\nc", {}, QLatin1Char(','), 1},
        {"unclosed quote's line counted as an editor counts lines",
         "x\r\n\"y\r\nz\",1\r\rw\n\n\"open\r\"\"more\r\n",
         {{"x"}, {"y\r\nz", "1"}, {"w"}},
         QLatin1Char(','),
         7},
        {"tab delimiter leaves commas", "a,b\tc\n", {{"a,b", "c"}}, QLatin1Char('\t')},
        {"very long field", "a," + longValue + "\n", {{"a", longValue}}},
        {"non-ASCII text", QString::fromUtf8("名前,café\n"), {{QString::fromUtf8("名前"), QString::fromUtf8("café")}}},
    };
    for (const ParseCase& c : cases) {
        const Records whole = DVCSVParser::parseAll(c.text, c.delimiter);
        EXPECT_EQ(show(whole), show(c.expected)) << c.name;
        // Fed one character at a time (as pieces of a file arrive) the records are the same.
        Records pieces;
        DVCSVParser parser(c.delimiter);
        parser.setHandler([&](const QStringList& r) {
            pieces << r;
            return true;
        });
        for (qsizetype i = 0; i < c.text.size(); ++i)
            parser.feed(QStringView(c.text).mid(i, 1));
        EXPECT_EQ(parser.finish(), c.unclosedQuoteLine == 0) << c.name;
        EXPECT_EQ(show(pieces), show(c.expected)) << c.name << " (in pieces)";
        EXPECT_EQ(parser.error(), c.unclosedQuoteLine ? QStringLiteral("The file’s quoting never closes: a quote opened "
                                                                       "on line %1 is not closed.")
                                                            .arg(c.unclosedQuoteLine)
                                                      : QString())
            << c.name;
    }
}

TEST(CsvParser, LimitsBoundHostileInput)
{
    DVCSVParser::Limits limits;
    limits.maxFieldLength = 10;
    limits.maxFields = 3;
    Records got;
    DVCSVParser parser(QLatin1Char(','), limits);
    parser.setHandler([&](const QStringList& r) {
        got << r;
        return true;
    });
    EXPECT_TRUE(parser.feed(u"1,2,3,4,5\n"));  // fields past the limit are dropped
    EXPECT_FALSE(parser.feed(u"\"an unclosed quote that never ends"));
    EXPECT_TRUE(parser.failed());
    EXPECT_TRUE(parser.error().endsWith("the quote that opens it on line 2 may never close.")) << parser.error().toStdString();
    EXPECT_FALSE(parser.finish());
    EXPECT_EQ(show(got), show({{"1", "2", "3"}}));

    // Random bytes never crash the reader.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(random.bounded(1, 300), Qt::Uninitialized);
        for (char& b : bytes)
            b = "a,\"\r\n\t\xff\xc3"[random.bounded(8)];
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(DVCSVImportJob::readFirstRecord(buffer, QLatin1Char(',')).isEmpty());
        DVCSVParser::parseAll(QString::fromUtf8(bytes));
    }
}

TEST(CsvParser, FirstRecordNamesTheColumns)
{
    EXPECT_EQ(DVCSVImporterExporter::firstRecord("\xEF\xBB\xBFName,\"Age\"\r\nBob,3", QLatin1Char(',')),
              QStringList({"Name", "Age"}));  // the byte-order mark is dropped
    EXPECT_EQ(DVCSVImporterExporter::firstRecord("", QLatin1Char(',')), QStringList({""}));
    // Not UTF-8: read as Latin-1 rather than lost.
    QByteArray latin1("Caf\xe9,x\n");
    QBuffer buffer(&latin1);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(DVCSVImportJob::readFirstRecord(buffer, QLatin1Char(',')), QStringList({QString::fromUtf8("Café"), "x"}));
}

// A new document whose database the tests read directly.
class CsvDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        db = doc->database();
    }
    void TearDown() override { doc->close(); }

    QStringList rows(const QString& sql)
    {
        QStringList out;
        DBCursorRef cursor = db->executeQuery(sql);
        if (!cursor)
            return {"error: " + db->lastError()};
        for (int r = 0; r < cursor->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < cursor->columnCount(); ++c)
                cells << cursor->rowAtIndex(r).stringAt(c);
            out << cells.join("|");
        }
        return out;
    }
    bool tableExists(const QString& name)
    {
        return rows("SELECT name FROM sqlite_master WHERE type='table' AND name='" + name + "'").size() == 1;
    }

    std::unique_ptr<MyDocument> doc;
    KTDatabase* db = nullptr;
};

TEST_F(CsvDocument, ImportCreatesTheTableAndItsRowsInTheStoredForms)
{
    const QByteArray file = "\xEF\xBB\xBFName,Born,Member,Skip,Score\r\n"
                            "\"O'Brien, Pat\",2001-01-02,yes,x,3.5\r\n"
                            "\r\n"
                            ",,,,\r\n"
                            "\"two\nlines\",,no\r\n"                  // short row: padded
                            "Robert'); DROP TABLE DV_Tables;--,,1,x,1,extra\r\n";  // long row: cut
    const QStringList names{"Name", "Born", "Member", "Skip", "Score"};
    const QStringList types{"Text", "Date", "Yes/No", "Text", "Number"};
    const QList<bool> enabled{true, true, true, false, true};
    const auto result = DVCSVImporterExporter::importData(file, "People", names, types, enabled, db);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.rows, 3);
    // A date alone is the day's start where the import runs (86400 seconds after 2001 in UTC).
    const QString born = KTDatabase::stringFromDate(QDateTime(QDate(2001, 1, 2), QTime(0, 0))) + ".0";
    EXPECT_EQ(rows("SELECT id, Name, Born, Member, Score FROM People ORDER BY id"),
              QStringList({"1|O'Brien, Pat|" + born + "|1|3.5", "2|two\nlines|<null>|0|<null>",
                           "3|Robert'); DROP TABLE DV_Tables;--|<null>|1|1.0"}));
    EXPECT_TRUE(tableExists("DV_Tables"));
    // The short record was filled and the long one cut, and the note says so with their rows.
    EXPECT_EQ(result.paddedRecords, 1);
    EXPECT_EQ(result.cutRecords, 1);
    EXPECT_EQ(result.unreadNote,
              "1 row had fewer fields than the file has columns and was filled with empty values: row 3.\n"
              "1 row had more fields than the file has columns, and those past the last column were left out: row 4.");
    EXPECT_EQ(db->columnsForTable("People"), QStringList({"id", "Name", "Born", "Member", "Score"}));
    // The design joined the document: the key field, then the enabled columns.
    EXPECT_EQ(db->tablesList(), QStringList({"People"}));
    EXPECT_EQ(db->allNamesForTable("People"), QStringList({"id", "Name", "Born", "Member", "Score"}));
    EXPECT_EQ(db->allTypesForTable("People"), QStringList({"Primary Key", "Text", "Date", "Yes/No", "Number"}));
    EXPECT_EQ(db->addFormattingToObject(3.5, "People", "Score").string(), "3.5");
    EXPECT_FALSE(db->tableDesign("People").string("Meta: Date Created").isEmpty() &&
                 !db->tableDesign("People").value("Meta: Date Created").isValid());

    // A header-only file makes the table without rows; a taken name (any case) makes nothing.
    ASSERT_TRUE(DVCSVImporterExporter::importData("A,B\n", "Empty", {"A", "B"}, {"Text", "Text"}, {true, true}, db).ok);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Empty"), QStringList({"0"}));
    const auto taken = DVCSVImporterExporter::importData("A\n1\n", "people", {"A"}, {"Text"}, {true}, db);
    EXPECT_FALSE(taken.ok);
    EXPECT_FALSE(taken.error.isEmpty());
    EXPECT_EQ(db->tablesList(), QStringList({"People", "Empty"}));
}

// An empty field of a typed column is no value, as a cleared grid cell is: not an empty text,
// which SQLite would keep as text in a REAL column and sort and count as a value.
TEST_F(CsvDocument, EmptyFieldsOfTypedColumnsAreStoredAsNoValue)
{
    const QByteArray file = "Name,Born,Member,Score,Path\n"
                            ",,,,\n"  // nothing at all: no record
                            "A,,,,\n"
                            ",1990-05-01,yes,3,/tmp\n"
                            "C,,no\n";  // short: the rest empty
    const auto result = DVCSVImporterExporter::importData(file, "Typed", {"Name", "Born", "Member", "Score", "Path"},
                                                          {"Text", "Date", "Yes/No", "Number", "File Path"},
                                                          {true, true, true, true, true}, db);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(rows("SELECT typeof(Name), typeof(Born), typeof(Member), typeof(Score), typeof(Path) FROM Typed ORDER BY id"),
              QStringList({"text|null|null|null|text", "text|real|integer|real|text", "text|null|integer|null|text"}));
    EXPECT_EQ(rows("SELECT COUNT(Score), COUNT(Born), COUNT(Member) FROM Typed"), QStringList({"1|1|2"}));
}

// A Date column is read as a Date cell reads typed text (day.month.year, the person's own short
// form, ISO): a date none of them reads is left empty and told with its row, never kept as a
// text the views would show as another date. Numbers no value holds are stored as SQLite keeps
// them (an infinity as its own, NaN as no value), never as a text.
TEST_F(CsvDocument, DatesNoReadingTakesAreLeftEmptyAndToldWithTheirRows)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray file = "Name,Start,Score\n"
                            "a,02.02.2016,1\n"
                            "b,2/3/2016,inf\n"
                            "c,soon,NaN\n"
                            "d,2016-02-04,1e400\n"
                            "e,31.02.2016,-inf\n";
    const auto result = DVCSVImporterExporter::importData(file, "Dated", {"Name", "Start", "Score"}, {"Text", "Date", "Number"},
                                                          {true, true, true}, db);
    QLocale::setDefault(saved);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    auto day = [](int m, int d) { return KTDatabase::stringFromDate(QDate(2016, m, d).startOfDay()) + ".0"; };
    EXPECT_EQ(rows("SELECT Name, quote(Start), quote(Score) FROM Dated ORDER BY id"),
              QStringList({"a|" + day(2, 2) + "|1.0", "b|" + day(2, 3) + "|Inf", "c|NULL|NULL", "d|" + day(2, 4) + "|Inf",
                           "e|NULL|-Inf"}));
    EXPECT_EQ(result.unreadDates, 2);
    EXPECT_TRUE(result.unreadNote.startsWith(QString::fromUtf8("2 dates could not be read and were left empty: “Start” in rows 3 and 5.")))
        << result.unreadNote.toStdString();
}

// A Number column is read as a Number cell reads typed text, in the person's locale: decimal
// commas where the locale writes them, grouping only where it parts groups, a number as the
// program writes it ("1234.5") in any locale. What no reading takes ("12 EUR", "0x10", a date,
// "120,50" where a comma groups digits) is left empty and told with its rows, never stored as
// its leading number or as a text; numbers no value holds follow the rule of every writer.
TEST_F(CsvDocument, ANumberColumnIsReadAsANumberCellReadsTypedTextAndWhatItCannotReadIsTold)
{
    const QLocale saved;
    const QByteArray file = "Name,Paid\n"
                            "a,\"120,50\"\n"
                            "b,\"1.234,56\"\n"
                            "c,\"0,5\"\n"
                            "d,1234.5\n"
                            "e,12 EUR\n"
                            "f,7abc\n"
                            "g,0x10\n"
                            "h,31.02.2016\n"
                            "i,2016-13-01\n"
                            "j,abc\n"
                            "k,inf\n"
                            "l,NaN\n"
                            "m,  \n";
    const struct {
        QLocale locale;
        QStringList stored;
        qint64 unread;
        QString note;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"NULL", "NULL", "NULL", "1234.5", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "Inf", "NULL", "NULL"}, 9,
         "9 numbers could not be read and were left empty: “Paid” in rows 1, 2, 3, 5, 6, 7, 8, 9, and 10. A number is read "
         "as typed into a Number cell (1,234.5) or as Kelto writes it (1234.5)."},
        {QLocale(QLocale::German, QLocale::Germany),
         {"120.5", "1234.56", "0.5", "1234.5", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "Inf", "NULL", "NULL"}, 6,
         "6 numbers could not be read and were left empty: “Paid” in rows 5, 6, 7, 8, 9, and 10. A number is read as typed "
         "into a Number cell (1.234,5) or as Kelto writes it (1234.5)."},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const QString name = QStringLiteral("Paid%1").arg(++table);
        const auto result = DVCSVImporterExporter::importData(file, name, {"Name", "Paid"}, {"Text", "Number"}, {true, true}, db);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        QStringList stored;
        for (const QString& row : rows(QStringLiteral("SELECT quote(Paid), typeof(Paid) FROM %1 ORDER BY id").arg(name))) {
            stored << row.section('|', 0, 0);
            EXPECT_TRUE(row.endsWith("|real") || row.endsWith("|null")) << "never a text in a Number column: " << row.toStdString();
        }
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(result.unreadNumbers, c.unread);
        EXPECT_EQ(result.unreadDates, 0);
        EXPECT_EQ(result.unreadNote, c.note);
    }
    QLocale::setDefault(saved);
}

// Every column whose numbers could not be read is named with its rows, however many rows the
// first one has: past the first rows of a column the rest are counted. Records with more fields
// than the file's columns are told only where the fields left out held something.
TEST_F(CsvDocument, EveryColumnWhoseValuesCouldNotBeReadIsNamedWithItsRows)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QByteArray file = "Item,Price,Count\n";
    for (int i = 1; i <= 199; ++i)
        file += "i" + QByteArray::number(i) + ",n/a," + (i == 140 ? "many" : QByteArray::number(i)) + (i == 7 ? ",," : "") + "\n";
    const auto result = DVCSVImporterExporter::importData(file, "Stock", {"Item", "Price", "Count"}, {"Text", "Number", "Number"},
                                                          {true, true, true}, db);
    QLocale::setDefault(saved);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.unreadNumbers, 200);
    QStringList first;
    for (int i = 1; i <= 40; ++i)
        first << QString::number(i);
    EXPECT_EQ(result.unreadNote, "200 numbers could not be read and were left empty: “Price” in rows " + first.join(", ") +
                                     " and 159 more; “Count” in row 140. A number is read as typed into a Number cell "
                                     "(1,234.5) or as Kelto writes it (1234.5).");
    EXPECT_EQ(result.cutRecords, 0) << "the fields left out of row 7 held nothing";
}

// A Number column is read one way, the way that reads its values, never one way for some values
// and the other way for others: in German "1.500" is 1500 in a column that also holds "1.234,5",
// and 1.5 in one that also holds "3.5" or "12.25". Where both ways read as many values and some as
// different numbers, no way is taken (the import sheet asks which); where no value reads as two
// numbers, each value is read by whichever way reads it.
TEST(CsvImportValues, ANumberColumnIsReadTheOneWayThatReadsItsValues)
{
    using Form = DVCSVImportJob::NumberForm;
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char* what;
        QStringList values;
        std::optional<Form> form;
        QStringList stored;  // as the form chosen (as the locale for none) stores them
        qint64 localeOnly;   // values only the locale's way reads
    } cases[] = {
        {"thousands beside a decimal comma", {"1.500", "2.000", "1.234,5", "7"}, Form::Locale, {"1500", "2000", "1234.5", "7"}, 1},
        {"points as Kelto writes them", {"3.5", "12.25", "1.500", "NaN"}, Form::Own, {"3.5", "12.25", "1.500", ""}, 0},
        {"points, and a comma", {"3.5", "12.25", "1.500", "7,5"}, Form::Own, {"3.5", "12.25", "1.500", QString()}, 1},
        {"every value read two ways", {"1.500", "2.000", "12.345", "inf"}, std::nullopt, {"1500", "2000", "12345", "9e999"}, 0},
        {"as many read either way", {"1.500", "3,5", "2.5"}, std::nullopt, {"1500", "3.5", QString()}, 1},
        {"no value read as two numbers", {"120,50", "1234.5", "12 EUR"}, Form::Either, {"120.5", "1234.5", QString()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DVCSVImportJob::Request request;
        request.columnNames = {"Menge"};
        request.columnTypes = {"Number"};
        request.columnEnabled = {true};
        const DVCSVImportJob::Converter survey(request);
        std::vector<DVCSVImportJob::NumberReadings> readings;
        for (const QString& value : c.values)
            survey.survey({value}, &readings);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(DVCSVImportJob::formFor(readings[0]), c.form);
        EXPECT_EQ(readings[0].localeOnly, c.localeOnly);
        if (!c.form) {
            EXPECT_EQ(readings[0].example, "1.500");
            EXPECT_EQ(readings[0].localeValue, 1500);
            EXPECT_EQ(readings[0].ownValue, 1.5);
        }
        request.numberForms = {c.form.value_or(Form::Locale)};
        const DVCSVImportJob::Converter converter(request);
        // The stored text of each value: none (a null text) when it could not be read, the
        // empty text for no value.
        QStringList stored;
        for (const QString& value : c.values) {
            DVCSVImportJob::Rows rows;
            const bool kept = converter.add({value}, 1, &rows);
            stored << (!rows.unread.empty() ? QString() : !kept || rows.lengths.at(0) < 0 ? QString("") : QString::fromUtf8(rows.bytes));
        }
        for (int i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(stored[i].isNull(), c.stored[i].isNull()) << c.values[i].toStdString();
        EXPECT_EQ(stored, c.stored);
    }
    // Only where digits are grouped by a point can a value read as two numbers: elsewhere the
    // column's values need no look before they are read.
    DVCSVImportJob::Request request;
    request.columnNames = {"Menge", "Ware"};
    request.columnTypes = {"Number", "Text"};
    request.columnEnabled = {true, true};
    EXPECT_TRUE(DVCSVImportJob::Converter(request).mayReadTwoWays());
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::German, QLocale::Switzerland)}) {
        QLocale::setDefault(locale);
        EXPECT_FALSE(DVCSVImportJob::Converter(request).mayReadTwoWays()) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

// Imported dates keep their meaning whichever way they are read: a date and time without a zone
// is local time (summer and winter alike), one with a zone is that instant, a date alone is the
// day's start, and text that is no date is no value (a null text).
TEST(CsvImportDates, StoredFormsOfTypedDates)
{
    auto local = [](int y, int mo, int d, int h, int mi, int s = 0) {
        return KTDatabase::stringFromDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    };
    const struct {
        const char* text;
        QString stored;
    } cases[] = {
        {"1990-05-01 00:00:00", local(1990, 5, 1, 0, 0)},
        {"1990-05-01T13:45", local(1990, 5, 1, 13, 45)},
        {"1950-01-01 08:30:15", local(1950, 1, 1, 8, 30, 15)},
        {"2024-07-15 23:59:59", local(2024, 7, 15, 23, 59, 59)},
        {"  2024-12-24 18:00:00 ", local(2024, 12, 24, 18, 0)},
        {"1990-05-01T12:00:00Z", KTDatabase::stringFromDate(QDateTime(QDate(1990, 5, 1), QTime(12, 0), Qt::UTC))},
        {"1990-05-01T12:00:00+02:00", KTDatabase::stringFromDate(QDateTime(QDate(1990, 5, 1), QTime(10, 0), Qt::UTC))},
        {"2001-01-02", local(2001, 1, 2, 0, 0)},
        {"2001-13-02 10:00:00", QString()},
        {"not a date at all", QString()},
        {"02.02.2016", local(2016, 2, 2, 0, 0)},
    };
    for (const auto& c : cases) {
        const QString stored = DVCSVImportJob::storedForm(QString::fromLatin1(c.text), "Date");
        EXPECT_EQ(stored, c.stored) << c.text;
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << c.text;
    }
}

// Local times on the days a zone changes its offset, and on the days around them, are stored as
// the zone places them: summer and winter, times in the hour skipped or passed twice, zones that
// change at midnight, by half an hour, or skip a whole day.
TEST(CsvImportDates, LocalTimesAroundZoneChangesAreStoredAsTheZonePlacesThem)
{
    const QByteArray saved = qgetenv("TZ");
    const char* zones[] = {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Pacific/Apia"};
    const char* times[] = {"00:00", "00:30:00", "02:00", "02:30:00", "03:00:00", "23:59:59"};
    for (const char* id : zones) {
        const QTimeZone zone(id);
        if (!zone.isValid())
            continue;
        qputenv("TZ", id);
        QStringList wrong;
        int checked = 0;
        // The system zone is read once per thread: a new thread reads this one.
        std::thread([&] {
            auto check = [&](const QDate& day, const char* time, QChar between) {
                const QTime at = QTime::fromString(QString::fromLatin1(time), Qt::ISODate);
                const QDateTime placed(day, at, zone);
                if (!placed.isValid())
                    return;
                const QString text = day.toString(Qt::ISODate) + between + QString::fromLatin1(time);
                const QString stored = DVCSVImportJob::storedForm(text, "Date");
                ++checked;
                if (stored != KTDatabase::stringFromDate(placed))
                    wrong << text + " -> " + stored + " not " + KTDatabase::stringFromDate(placed);
            };
            // A date alone is the day's start (the first moment of a day whose midnight is skipped).
            auto checkDay = [&](const QDate& day) {
                if (!day.startOfDay(zone).isValid())
                    return;  // a day the zone skipped
                const QString text = day.toString(Qt::ISODate);
                const QString stored = DVCSVImportJob::storedForm(text, "Date");
                ++checked;
                if (stored != KTDatabase::stringFromDate(day.startOfDay(zone)))
                    wrong << text + " -> " + stored + " not " + KTDatabase::stringFromDate(day.startOfDay(zone));
            };
            const auto changes = zone.transitions(QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC),
                                                  QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC));
            for (const QTimeZone::OffsetData& change : changes) {
                const QDate changed = change.atUtc.toTimeZone(zone).date();
                for (int shift = -1; shift <= 1; ++shift) {
                    for (const char* time : times)
                        check(changed.addDays(shift), time, shift ? QLatin1Char('T') : QLatin1Char(' '));
                    checkDay(changed.addDays(shift));
                }
            }
            // Past the zone's listed changes its rule goes on (summer times after 2037).
            for (QDate day(2036, 1, 1); day.year() < 2044; day = day.addDays(5))
                check(day, "02:30:00", QLatin1Char(' '));
        }).join();
        EXPECT_GT(checked, 100) << id;
        EXPECT_TRUE(wrong.isEmpty()) << id << ": " << wrong.mid(0, 10).join("; ").toStdString();
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

// Dates in the form the imported column shows them (the default styles) are stored as ICU reads
// them, in several locales; so are those the quick reading of that form leaves to ICU.
TEST(CsvImportDates, DatesInTheColumnsShownFormAreStoredAsICUReadsThem)
{
    KTSettings::standard().setValue("DVUIDateFormat", 2);
    KTSettings::standard().setValue("DVUITimeFormat", 2);
    const QLocale saved;
    for (const char* name : {"en_US", "de_DE", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const auto shown = DVCSVImportJob::formatterForColumn("Date");
        for (int i = 0; i < 400; ++i) {
            const QDateTime date(QDate(1950, 1, 1).addDays(i * 97), QTime(0, 0).addSecs(i * 7919 % 86400));
            const QString text = shown->stringForObjectValue(date);
            ASSERT_FALSE(text.isEmpty());
            const QDateTime icu = shown->objectValueForString(text).toDateTime();
            ASSERT_TRUE(icu.isValid()) << text.toStdString();
            EXPECT_EQ(DVCSVImportJob::storedForm(text, "Date", shown.get()), KTDatabase::stringFromDate(icu))
                << name << " " << text.toStdString();
        }
    }
    QLocale::setDefault(saved);
    KTSettings::standard().remove("DVUIDateFormat");
    KTSettings::standard().remove("DVUITimeFormat");
}

// Numbers the C locale reads stay as written, whatever the column's formatter would make of
// them; Yes/No values are 1 or 0 by their first letter or digit.
TEST(CsvImportValues, StoredFormsOfNumbersAndYesNo)
{
    const auto shown = DVCSVImportJob::formatterForColumn("Number");
    const char* numbers[] = {"12",  "-3.25", "0.5",   "0",     "-0",     " 7 ",   "1e3",    "1.00001e+06", "2.5E-07", "1e+999",
                             "007", "00.5",  "1.",    ".5",    "-",      "1e",    "1e+",    "1e123",      "abc",     "1,5",
                             "+4",  "--1",   "1.2.3", "1e1.5", "12 34",  "0x1F",  "-1e-05", "4.0",        "1e0",     ""};
    for (const char* number : numbers) {
        const QString text = QString::fromLatin1(number);
        bool plain = false;
        text.trimmed().toDouble(&plain);
        const QString stored = DVCSVImportJob::storedForm(text, "Number", shown.get());
        if (plain || text.isEmpty())
            EXPECT_EQ(stored, text) << number;
        else
            EXPECT_EQ(stored, DVCSVImportJob::storedForm(text + ' ', "Number", shown.get()).trimmed()) << number;
    }
    const struct {
        const char* text;
        const char* stored;
    } truths[] = {{"yes", "1"}, {"  No", "0"}, {"True", "1"}, {"0", "0"}, {"7", "1"}, {" ", "0"}, {"f", "0"}};
    for (const auto& c : truths)
        EXPECT_EQ(DVCSVImportJob::storedForm(QString::fromLatin1(c.text), "Yes/No"), QString::fromLatin1(c.stored)) << c.text;
}

TEST_F(CsvDocument, AFailureHalfWayLeavesNoTable)
{
    // Many rows in a database that may not grow past a few pages: an insert fails part way.
    QByteArray file = "Name\n";
    for (int i = 0; i < 4000; ++i)
        file += "a value long enough to fill pages quickly " + QByteArray::number(i) + "\n";
    const QString pages = rows("PRAGMA page_count").value(0);
    db->executeQuery("PRAGMA max_page_count = " + QString::number(pages.toInt() + 20));
    const auto result = DVCSVImporterExporter::importData(file, "Big", {"Name"}, {"Text"}, {true}, db);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith("Record ")) << result.error.toStdString();  // an insert failed
    EXPECT_FALSE(tableExists("Big"));
    EXPECT_TRUE(db->tablesList().isEmpty());
    EXPECT_FALSE(db->inTransaction());
    db->executeQuery("PRAGMA max_page_count = 1073741823");

    // A malformed file (an unclosed quote past the field limit) and a cancel: nothing remains.
    QByteArray malformed = "Name\nok\n\"" + QByteArray(5000, 'x');
    QBuffer buffer(&malformed);
    buffer.open(QIODevice::ReadOnly);
    auto request = DVCSVImporterExporter::requestForImport("Bad", {"Name"}, {"Text"}, {true}, db, QLatin1Char(','));
    request.maxFieldLength = 1000;
    auto bad = DVCSVImportJob::run(*db, buffer, request);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(tableExists("Bad"));
    // Within the limit, a quote still open at the end fails the import too: the torn last record
    // is not stored.
    QByteArray torn = "Name\nok\n\"never closed\nmore\n";
    QBuffer tornBuffer(&torn);
    tornBuffer.open(QIODevice::ReadOnly);
    bad = DVCSVImportJob::run(*db, tornBuffer, request);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.contains("a quote opened on line 3 is not closed")) << bad.error.toStdString();
    EXPECT_FALSE(tableExists("Bad"));

    buffer.seek(0);
    std::atomic_bool cancel{false};
    request.maxFieldLength = 1 << 20;
    auto cancelled = DVCSVImportJob::run(*db, buffer, request, [&](qint64, qint64) { cancel = true; }, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(tableExists("Bad"));
}

TEST_F(CsvDocument, WrittenTextReadsBackToTheStoredValues)
{
    KTList fields = KTList::make();
    for (const auto& [name, type] : QList<std::pair<QString, QString>>{
             {"id", "Primary Key"}, {"Note", "Text"}, {"Photo", "Image"}, {"Amount", "Number"}})
        fields.append(KTDict{{"Name", name}, {"Type", type}});
    KTDict design{{"Name", "T"}, {"Fields", fields}};
    ASSERT_TRUE(db->createTableFromDesign(design));
    doc->tables().append(design);
    const QStringList notes{"plain", "a,b", "say \"hi\"", "line1\nline2", "cr\rcr", "tab\there", "", QString::fromUtf8("ünï")};
    db->beginTransaction();
    for (const QString& note : notes)
        db->executeQuery("INSERT INTO T (Note, Photo, Amount) VALUES (?, 'AAAA', 2)", {note});
    // Rows without a picture: no value at all, and an empty one.
    db->executeQuery("INSERT INTO T (Note) VALUES (NULL)");
    db->executeQuery("INSERT INTO T (Note, Photo) VALUES ('', '')");
    db->commit();

    for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t')}) {
        const QByteArray text = separator == QLatin1Char(',') ? DVCSVImporterExporter::exportTable("T", db)
                                                             : DVTSVImporterExporter::exportTable("T", db);
        EXPECT_TRUE(text.endsWith(QString("%1\n").arg(separator).toUtf8())) << "the last line ends with a line break";
        EXPECT_FALSE(text.endsWith("\n\n"));
        const Records back = DVCSVParser::parseAll(QString::fromUtf8(text), separator);
        ASSERT_EQ(back.size(), notes.size() + 2) << text.toStdString();
        for (int i = 0; i < notes.size(); ++i)
            EXPECT_EQ(back[i], QStringList({QString::number(i + 1), notes[i], "<image>", "2"}));
        // An empty picture is written as nothing, as the HTML export leaves its cell empty.
        EXPECT_EQ(back[notes.size()], QStringList({QString::number(notes.size() + 1), "", "", ""}));
        EXPECT_EQ(back.last(), QStringList({QString::number(notes.size() + 2), "", "", ""}));
    }
    EXPECT_EQ(DVCSVImporterExporter::quotedValue("a\tb", QLatin1Char(',')), "a\tb");
    EXPECT_EQ(DVCSVImporterExporter::quotedValue("a\tb", QLatin1Char('\t')), "\"a\tb\"");
    EXPECT_EQ(DVCSVImporterExporter::sepValsSeparator(), ",");  // TSV leaves "," behind

    // Excel: no table, no data.
    EXPECT_FALSE(DVXLSImporterExporter::importData("A\n1", "X", {"A"}, {"Text"}, {true}, db).ok);
    EXPECT_TRUE(DVXLSImporterExporter::exportTable("T", db).isEmpty());
    EXPECT_FALSE(tableExists("X"));
}


TEST_F(CsvDocument, ALargeTableIsWrittenWholeAndInOrderAcrossTheWritersBuffer)
{
    // Rows of every size around the writer's buffer (256 KiB): many small ones, values just
    // under, at and over its size, quoted ones among them.
    KTList fields = KTList::make();
    for (const auto& [name, type] : QList<std::pair<QString, QString>>{{"id", "Primary Key"}, {"Note", "Text"}})
        fields.append(KTDict{{"Name", name}, {"Type", type}});
    KTDict design{{"Name", "Big"}, {"Fields", fields}};
    ASSERT_TRUE(db->createTableFromDesign(design));
    doc->tables().append(design);
    QStringList notes;
    for (int i = 0; i < 20000; ++i)
        notes << QStringLiteral("note %1").arg(i);
    for (const qsizetype size : {qsizetype(256 * 1024 - 3), qsizetype(256 * 1024), qsizetype(600 * 1024)})
        notes.insert(int(size % 9000), QString(size, QLatin1Char('a' + size % 7)));
    notes.insert(7000, QString(300 * 1024, QLatin1Char('q')) + QStringLiteral(",\"quoted\""));
    db->beginTransaction();
    for (const QString& note : notes)
        db->executeQuery("INSERT INTO Big (Note) VALUES (?)", {note});
    db->commit();
    const QByteArray text = DVCSVImporterExporter::exportTable("Big", db);
    EXPECT_TRUE(text.endsWith("\n"));
    Records back = DVCSVParser::parseAll(QString::fromUtf8(text), QLatin1Char(','));
    if (!back.isEmpty() && back.last() == QStringList{""})
        back.removeLast();  // the parser's empty record after the last line feed
    ASSERT_EQ(back.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i)
        ASSERT_EQ(back[i], QStringList({QString::number(i + 1), notes[i]})) << "row " << i;
}

TEST_F(CsvDocument, AnExportedTableImportsBackEqual)
{
    makePeopleTable(doc.get());
    if (HasFatalFailure())
        return;
    const QString columns = "quote(Name), quote(Born), quote(Member), quote(Score)";
    const QStringList original = rows("SELECT " + columns + " FROM People ORDER BY id");

    for (const bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "as shown" : "stored");
        const KTDict options{{KTExportOptions::kDelimitedFieldNames, true}, {KTExportOptions::kDelimitedFormatData, formatted}};
        const QByteArray text = KTExportResult::bytesOf([&](QIODevice* out) {
            return DVCSVImporterExporter::exportTable("People", db, QLatin1Char(','), out, {}, options);
        });
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.startsWith("id,Name,Born,Member,Score\n")) << text.toStdString();
        EXPECT_EQ(text.contains("34.0"), false) << text.toStdString();
        // The import sheet offers the file's names; the key column is left out.
        const QStringList names = DVCSVImporterExporter::firstRecord(QString::fromUtf8(text), QLatin1Char(','));
        const QString table = formatted ? "Shown" : "Stored";
        const auto result = DVCSVImporterExporter::importData(text, table, names, db->allTypesForTable("People").replaceInStrings("Primary Key", "Text"),
                                                              {false, true, true, true, true}, db);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(rows("SELECT " + columns + " FROM " + table + " ORDER BY id").join("\n").toStdString(),
                  original.join("\n").toStdString())
            << text.toStdString();
    }
}

// A reading whose batches nobody takes waits for room. The program's end tells it to stop, so
// that the wait for its thread is short. (Should it not stop, the guard lets it go after
// KTTestWait's limit and the test fails.)
TEST(CsvRecordReader, TheProgramsEndStopsAReadingUnderWayAndWaitsForIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("many.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Name\n");
        for (int i = 0; i < 20000; ++i)
            file.write("x\n");
    }
    DVCSVImportJob::Request request;
    request.columnNames = {"Name"};
    request.columnTypes = {"Text"};
    request.columnEnabled = {true};
    std::atomic_int ready{0};
    DVCSVRecordReader reader(path, QLatin1Char(','), 1, 1024, std::make_unique<DVCSVImportJob::Converter>(request));
    reader.setReadyHandler([&ready] { ++ready; });
    reader.start();
    // Four batches wait; the reader waits for room for the next.
    ASSERT_TRUE(KTTestWait::until([&] { return ready >= 4; }));

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool rescued = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, std::chrono::milliseconds(KTTestWait::guardMs()), [&] { return done; })) {
            rescued = true;
            reader.cancel();
        }
    });
    KTBackgroundThreads::waitForAll();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    guard.join();
    EXPECT_FALSE(rescued);
    EXPECT_EQ(KTBackgroundThreads::running(), 0);
    EXPECT_FALSE(reader.atEnd());  // the batches it made are still there, the rest never read
    EXPECT_TRUE(reader.error().isEmpty()) << reader.error().toStdString();
}

}  // namespace
