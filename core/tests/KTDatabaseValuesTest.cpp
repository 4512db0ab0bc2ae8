// Stored values of every field type: value -> stored text -> value -> display text through a
// real SQLite table, the conversions, and the display formatters.
#include "core/data/KTFieldFormatting.h"
#include "core/data/RNFileWrapper.h"
#include "core/tests/KTDatabaseTestSupport.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTNumberFormatter.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Makes US English the default locale while it lives. Display texts such as "1,234.5", "12/31/00"
// and "12:35 AM" hold only under it, so a test declares it before any fixture or formatter. The
// destructor sets the system locale, not whatever default was in force before.
struct UsLocale {
    UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~UsLocale() { QLocale::setDefault(QLocale::system()); }
};

// Stored dates count seconds from this moment in UTC, negative before it: noon UTC on 2000-12-31
// is twelve hours earlier and is stored as -43200.
const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// A table with one field per type; returns its design.
KTDict addValueTable(KTDatabaseFixture& f)
{
    // Text attributes belong to the field's design, not to the stored value; the end of the round
    // trip test looks for this colour on the formatted text.
    const KTDict attributes{{"Color", "FF0000"}};
    KTDict design = f.addTable("Values", {
        KTDatabaseFixture::field("Text", "Text", KTDict{{"Text Attributes", attributes}}),
        KTDatabaseFixture::field("Number", "Number", KTDict{{"Format", "Decimal"}}),
        KTDatabaseFixture::field("Date", "Date", KTDict{{"Date Format", "Short"}, {"Time Format", "None"}}),
        KTDatabaseFixture::field("YesNo", "Yes/No"),
        KTDatabaseFixture::field("Image", "Image"),
        KTDatabaseFixture::field("Audio", "Audio"),
        KTDatabaseFixture::field("Video", "Video"),
        KTDatabaseFixture::field("List", "List", KTDict{{"List Separator", " | "}}),
        KTDatabaseFixture::field("Options", "Options", KTDict{{"Options", KTList{"Red", "Green", "Blue"}}}),
        KTDatabaseFixture::field("Attachment", "Attachment"),
        KTDatabaseFixture::field("File Path", "File Path"),
        KTDatabaseFixture::field("Relationship", "Relationship"),
    });
    // addTable has already put the design in the document, and createTableFromDesign refuses a
    // name the document's designs hold. So the list is emptied, the SQL table made, and the design
    // appended again, because later calls look up the type by table and field name.
    f.doc.tables().clear();
    EXPECT_TRUE(f.db->createTableFromDesign(design));
    f.doc.tables().append(design);
    // insertNativeValue writes into an existing row and refuses a missing one, so row 1 must be
    // there before the first value is written.
    f.db->executeQuery("INSERT INTO `Values` (`id`) VALUES (1)");
    return design;
}

// Reads the column of row 1 with plain SQL, past every conversion, so that the stored text itself
// can be compared. A query that fails gives a null string.
QString readBack(KTDatabase& db, const QString& column)
{
    // The quoting is needed for names with a blank, such as "File Path"; the table name is in
    // backticks because VALUES is an SQL keyword.
    auto cursor = db.executeQuery(QStringLiteral("SELECT %1 FROM `Values` WHERE `id` = 1").arg(DBDatabase::quoteIdentifier(column)));
    return cursor ? cursor->rowAtIndex(0).stringAt(0) : QString();
}

// The sides differ in length and one pixel in the last row is green, so an image that comes back
// turned, mirrored or cropped is not equal to this one.
QImage testImage()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40));
    image.setPixel(1, 2, qRgb(0, 255, 0));
    return image;
}

// Each case overwrites its column in the same row 1, then follows the value through
// insertNativeValue, the raw stored text, dbToNative and addFormattingToObject. Images and files
// come after the loop, as their stored text is not written out as a literal.
TEST(KTDatabaseValues, EveryTypeRoundTrips)
{
    UsLocale us;
    KTDatabaseFixture f;
    addValueTable(f);

    QTemporaryDir files;
    const QString attachedPath = files.filePath("notes.txt");
    {
        // The file closes at the end of this block, so its bytes are on disk before the wrapper is
        // made from the path.
        QFile file(attachedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("attached bytes");
    }
    const RNFileWrapper wrapper(attachedPath);
    // The length is given because the data holds a zero byte, where a construction without a
    // length would stop. The 12 bytes are the eleven written ones and the literal's closing zero.
    const QByteArray movie("RIFF\x00\x01media", 12);
    const QDateTime before2001(QDate(2000, 12, 31), QTime(12, 0), Qt::UTC);

    struct Case {
        const char* label;
        QString column;
        QVariant value;
        QString stored;     // as plain SQL reads it back (REAL columns show a fraction)
        QVariant native;    // read back from the stored text
        QString display;
    } cases[] = {
        {"text", "Text", QString("hello"), "hello", QString("hello"), "hello"},
        {"empty text", "Text", QString(""), "", QVariant(), ""},
        {"number", "Number", 1234.5, "1234.5", 1234.5, "1,234.5"},
        // Text is read as typed text, whole (text that is no number is refused: see KTDatabaseWrite).
        {"number text", "Number", QString(" 12 "), "12.0", 12.0, "12"},
        {"date before 2001", "Date", before2001, "-43200.0", before2001, "12/31/00"},
        {"yes", "YesNo", true, "1", true, "Yes"},
        {"no text", "YesNo", QString("No"), "0", false, "No"},
        {"audio", "Audio", movie, "", movie, "<audio>"},
        {"video", "Video", movie, "", movie, "<video>"},
        {"list with comma", "List", QStringList{"a,b", "c"}, "a,b, c", QStringList{"a,b", "c"}, "a,b | c"},
        {"list item with comma and blank", "List", QStringList{"x, y"}, "x, y", QStringList{"x", "y"}, "x | y"},
        {"option index", "Options", 2, "Blue", QString("Blue"), "Blue"},
        {"option text", "Options", QString("Green"), "Green", QString("Green"), "Green"},
        {"option out of range", "Options", 5, "<null>", QString("<null>"), "<null>"},
        {"file path", "File Path", QString("/tmp/a b"), "/tmp/a b", QString("/tmp/a b"), "/tmp/a b"},
        {"relationship", "Relationship", QString("1,2"), "1,2", QString("1,2"), "1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The result is an alert: none means the value was stored. The row id is passed as text.
        ASSERT_FALSE(f.db->insertNativeValue(c.value, "Values", c.column, "1"));
        const QString stored = readBack(*f.db, c.column);
        // An empty expected text has two meanings. For a QString value, as in "empty text", it is
        // compared; for audio and video it means that the stored text is not checked, only what is
        // read back from it.
        if (!c.stored.isEmpty() || c.value.typeId() == QMetaType::QString)
            EXPECT_EQ(stored.toStdString(), c.stored.toStdString());
        const QVariant native = f.db->dbToNative(stored, "Values", c.column);
        EXPECT_EQ(native, c.native);
        EXPECT_EQ(f.db->addFormattingToObject(native, "Values", c.column).string().toStdString(), c.display.toStdString());
    }

    // An image travels as Base64 of its TIFF data and comes back pixel for pixel.
    ASSERT_FALSE(f.db->insertNativeValue(testImage(), "Values", "Image", "1"));
    const QString storedImage = readBack(*f.db, "Image");
    const QByteArray tiff = QByteArray::fromBase64(storedImage.toLatin1());
    // A TIFF header names its byte order, "II" for little-endian and "MM" for big-endian; either
    // will do.
    EXPECT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM"));
    EXPECT_EQ(f.db->dataForNativeObject(testImage(), "Values", "Image"), tiff);
    const QImage image = f.db->dbToNative(storedImage, "Values", "Image").value<QImage>();
    // QImage's comparison also takes the pixel format into account, and decoding may choose
    // another one, so the image is brought to ARGB32 first.
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32), testImage());
    EXPECT_EQ(f.db->addFormattingToObject(image, "Values", "Image").string(), "<image>");

    // A file value keeps its name, path and contents.
    ASSERT_FALSE(f.db->insertNativeValue(QVariant::fromValue(wrapper), "Values", "Attachment", "1"));
    const QVariant file = f.db->dbToNative(readBack(*f.db, "Attachment"), "Values", "Attachment");
    ASSERT_TRUE(file.canConvert<RNFileWrapper>());
    EXPECT_EQ(file.value<RNFileWrapper>().name(), "notes.txt");
    EXPECT_EQ(file.value<RNFileWrapper>().data(), "attached bytes");
    EXPECT_EQ(f.db->addFormattingToObject(file, "Values", "Attachment").string(), "<attachment>");

    // Text attributes go with text, not with media.
    EXPECT_EQ(f.db->addFormattingToObject(QString("x"), "Values", "Text").attributes().string("Color"), "FF0000");
    // The field is the same one that gives a text its colour; here the kind of value decides, and
    // an image gets no attributes.
    EXPECT_FALSE(f.db->addFormattingToObject(image, "Values", "Text").hasAttributes());
}

TEST(KTDatabaseValues, StoredTextsThatAreNotValues)
{
    KTDatabaseFixture f;
    addValueTable(f);
    // These go by type name alone, without table or field. The same placeholder reads differently
    // by type: "<null>" stays a text in a Text field but is 0 in a Number field. "AAAA" is valid
    // Base64 that decodes to three zero bytes, which make up no image, file or audio. "Currency"
    // is not a field type, so it gives no value.
    struct Case {
        QString stored;
        QString type;
        QVariant native;
    } cases[] = {
        {"<null>", "Text", QString("<null>")}, {"(null)", "Text", QString("(null)")}, {"", "Text", QVariant()},
        {"<null>", "Number", 0.0},             {"(null)", "Yes/No", false},           {"true", "Yes/No", true},
        {"YES", "Yes/No", true},               {"yes", "Yes/No", true},               {"False", "Yes/No", false},
        {"not base64!", "Image", QVariant()},  {"AAAA", "Image", QVariant()},         {"AAAA", "Attachment", QVariant()},
        {"AAAA", "Audio", QVariant()},         {"x", "Currency", QVariant()},
        // SQLite's text of an infinity is read as the infinity; a date past the dates a Date
        // field holds is none.
        {"Inf", "Number", std::numeric_limits<double>::infinity()},
        {"-Inf", "Number", -std::numeric_limits<double>::infinity()},
        {"9e15", "Date", QVariant()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.db->dbToNative(c.stored, c.type), c.native) << c.stored.toStdString() << " " << c.type.toStdString();
}

TEST(KTDatabaseValues, Conversions)
{
    KTDatabaseFixture f;
    // A date is stored in whole seconds, halves rounded away from zero: 500 ms after the reference
    // gives "1", 400 ms gives "0" and 500 ms before it gives "-1". 1970 lies 11323 days earlier,
    // and 11323 times 86400 is 978307200.
    struct DateCase {
        QDateTime date;
        QString text;
    } dates[] = {
        {kReference.addMSecs(500), "1"},
        {kReference.addMSecs(400), "0"},
        {kReference.addMSecs(-500), "-1"},
        {QDateTime(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC), "-86400"},
        {QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), "-978307200"},
    };
    for (const DateCase& c : dates)
        EXPECT_EQ(KTDatabase::stringFromDate(c.date), c.text);
    // Reading rounds as writing does, halves away from zero: "1.5" is two seconds after the
    // reference and "-1.5" two before.
    EXPECT_EQ(KTDatabase::dateFromString("1.5"), kReference.addSecs(2));
    EXPECT_EQ(KTDatabase::dateFromString("-1.5"), kReference.addSecs(-2));
    // Text that is no number reads as zero seconds, so the result can't be told from a stored 0.
    EXPECT_EQ(KTDatabase::dateFromString("abc"), kReference);

    // nativeToDb only converts and is more lenient than a validated write: "12abc" gives its
    // leading number 12, while insertNativeValue refuses such text for a Number field.
    struct NativeCase {
        QVariant value;
        QString type;
        QString stored;  // "NIL" for no stored text
    } natives[] = {
        {QString(""), "Number", "0"},      {QString("12abc"), "Number", "12"}, {3.0, "Number", "3"},
        {2.5, "Number", "2.5"},            {QString(" yes"), "Yes/No", "1"},    {QString("No"), "Yes/No", "0"},
        {QString("true"), "Yes/No", "1"},  {QString("7"), "Yes/No", "1"},       {QString("it's"), "Text", "it''s"},
        {QString("kept"), "Date", "kept"}, {12, "Date", "NIL"},                 {QString("kept"), "Image", "kept"},
        {12, "Image", "NIL"},              {QVariant(), "Image", ""},           {QStringList{"a", "b"}, "List", "a, b"},
        // A number no value holds: an infinity (also the leading number of a text, "1e400") as
        // SQLite keeps it, NaN as no value.
        {QString("1e400"), "Number", "9e999"}, {std::nan(""), "Number", "NIL"},  {QDateTime(), "Date", "NIL"},
    };
    for (const NativeCase& c : natives) {
        const QString stored = f.db->nativeToDb(c.value, c.type);
        // A null string (no stored text) and an empty one are different results: 12 given to an
        // Image field yields null, an invalid QVariant yields "". Comparing texts alone would not
        // tell them apart, hence the isNull check.
        if (c.stored == "NIL")
            EXPECT_TRUE(stored.isNull()) << c.type.toStdString();
        else
            EXPECT_EQ(stored.toStdString(), c.stored.toStdString()) << c.type.toStdString();
    }
    // Quotes are doubled by default, for text placed inside an SQL literal; false leaves the text
    // as it is.
    EXPECT_EQ(f.db->nativeToDb(QString("it's"), "Text", false), "it's");
    // The list is split at a comma followed by a blank. That is why "a,b" survives the round trip
    // above as one item while "x, y" comes back as two.
    EXPECT_EQ(KTDatabase::arrayFromList("a, b, c"), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(KTDatabase::boolFromYesNo("maybe"));
}

TEST(KTDatabaseValues, NumberDisplayStylesAndPastedText)
{
    UsLocale us;
    KTDatabaseFixture f;
    // "None" rounds to a whole number, so 3.7 shows as 4, whereas an empty format keeps the
    // fraction and adds no grouping. "Percent" multiplies by 100. Text that is no number shows as
    // 0 under "Decimal", but a date shows as nothing.
    struct Case {
        QString format;
        QVariant value;
        QString display;
    } cases[] = {
        {"None", 3.7, "4"},        {"", QString("3.7"), "3.7"},  {"", 0.1, "0.1"},  {"", 1234567.25, "1234567.25"},  {"Percent", 0.25, "25%"},
        {"Spell Out", 42, "forty-two"}, {"0.00", 2.5, "2.50"}, {"Decimal", QString("abc"), "0"},
        {"Decimal", QDateTime::currentDateTime(), ""},
    };
    for (const Case& c : cases) {
        // The format is part of the field design, so each case gets a document of its own.
        // addTable adds only the design; no SQL table is made, and formatting a value needs none.
        KTDatabaseFixture g;
        g.addTable("T", {KTDatabaseFixture::field("N", "Number", KTDict{{"Format", c.format}})});
        EXPECT_EQ(g.db->addFormattingToObject(c.value, "T", "N").string().toStdString(), c.display.toStdString())
            << c.format.toStdString();
    }
    f.addTable("T", {KTDatabaseFixture::field("N", "Number", KTDict{{"Format", "Decimal"}}), KTDatabaseFixture::field("Y", "Yes/No"),
                     KTDatabaseFixture::field("L", "List", KTDict{{"List Separator", " | "}}), KTDatabaseFixture::field("D", "Date"), KTDatabaseFixture::field("T", "Text"),
                     KTDatabaseFixture::field("M", "List")});
    EXPECT_EQ(f.db->removeFormattingFromString(QString("1,234.5"), "T", "N"), 1234.5);
    EXPECT_EQ(f.db->removeFormattingFromString(QString("Yes"), "T", "Y"), true);
    // Case counts in pasted text: the field's Yes Value is "Yes", so "yes" gives false, although
    // dbToNative reads a stored "yes" as true.
    EXPECT_EQ(f.db->removeFormattingFromString(QString("yes"), "T", "Y"), false);
    EXPECT_EQ(f.db->removeFormattingFromString(QString("a | b"), "T", "L"), QStringList({"a", "b"}));
    EXPECT_EQ(f.db->removeFormattingFromString(QString("a | b"), "T", "M"), QStringList({"a | b"}));  // no separator, no split
    // Styled text loses its styling here and comes back as a plain QString.
    EXPECT_EQ(f.db->removeFormattingFromString(QVariant::fromValue(KTAttributedString("t")), "T", "T"), QString("t"));
    EXPECT_TRUE(dynamic_cast<KTDateFormatter*>(f.db->formatterForTable("T", "D").get()));
    EXPECT_TRUE(dynamic_cast<KTNumberFormatter*>(f.db->formatterForTable("T", "N").get()));
    // A Text field has no formatter, and neither has a field the design doesn't know; callers must
    // expect a null result.
    EXPECT_FALSE(f.db->formatterForTable("T", "T"));
    EXPECT_FALSE(f.db->formatterForTable("T", "Missing"));
}


// kelto_text_of, the text a stored number keeps when its field becomes a text field, formats each
// row with the format that row gives it (not the first row's), and an infinite number shows as
// the formatter writes infinity, in the grid as in the text kept.
TEST(KTDatabaseValues, TheTextOfAStoredNumberFollowsEachRowsFormatAndShowsInfinity)
{
    UsLocale us;
    KTDatabaseFixture f;
    f.addTable("T", {KTDatabaseFixture::field("N", "Number")});
    QVariantList bindings;
    ASSERT_FALSE(f.db->textConversionSql("N", KTDict{{"Type", "Number"}, {"Format", "0.000"}}, &bindings).isEmpty());
    // The expected text comes straight from the formatter the grid uses, so the loop checks that
    // the SQL function and the grid agree.
    auto shown = [](double value, const QString& format) {
        return KTFieldFormatting(KTDict{{"Type", "Number"}, {"Format", format}}).text(value);
    };
    // The order must match the VALUES rows of the query, since row n is compared with format n.
    // "0" comes again after other formats, so a format kept from an earlier row would show up as a
    // wrong text.
    const QStringList formats{"0", "0.000", "#,##0.00 EUR", "0", "Percent"};
    // column1 is SQLite's own name for the first column of a VALUES list, and 9e999 is a literal
    // too large for a double, which SQLite reads as infinity.
    DBCursorRef cursor = f.db->executeQuery(
        "SELECT kelto_text_of(1.23456, 'Number', column1), kelto_text_of(9e999, 'Number', column1), "
        "kelto_text_of(-9e999, 'Number', column1) FROM (VALUES ('0'), ('0.000'), ('#,##0.00 EUR'), ('0'), ('Percent'))");
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->rowCount(), formats.size());
    const double infinity = std::numeric_limits<double>::infinity();
    for (int row = 0; row < formats.size(); ++row) {
        const QString& format = formats.at(row);
        EXPECT_EQ(cursor->rowAtIndex(row).stringAt(0), shown(1.23456, format)) << format.toStdString();
        EXPECT_EQ(cursor->rowAtIndex(row).stringAt(1), shown(infinity, format)) << format.toStdString();
        EXPECT_EQ(cursor->rowAtIndex(row).stringAt(2), shown(-infinity, format)) << format.toStdString();
    }
    // Written-out texts as well, because the loop would also pass if function and formatter were
    // wrong in the same way. 1.23456 rounds to "1" under "0" and to "1.235" under "0.000".
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(0), "1");
    EXPECT_EQ(cursor->rowAtIndex(1).stringAt(0), "1.235");
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(1), QString::fromUtf8("\u221e"));
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(2), QString::fromUtf8("-\u221e"));
    // The grid reads the stored infinity as SQLite writes it.
    EXPECT_EQ(KTFieldFormatting(KTDict{{"Type", "Number"}, {"Format", "0"}}).text(QString("Inf")), QString::fromUtf8("\u221e"));
    EXPECT_EQ(KTFieldFormatting(KTDict{{"Type", "Number"}, {"Format", "0"}}).text(QString("-Inf")), QString::fromUtf8("-\u221e"));
}

TEST(KTDatabaseValues, DateDisplayMixesAPatternWithATimeStyle)
{
    UsLocale us;
    KTDatabaseFixture f;
    // Thirty-five minutes past midnight tells the clocks apart: a 12-hour style shows 12:35 AM,
    // the HH pattern 00:35.
    const QDateTime when(QDate(1990, 5, 1), QTime(0, 35, 0));  // local time
    // A date pattern may bring its own time, as in "dd.MM.yyyy HH:mm", where the time format "0"
    // adds nothing more. With a pattern and a time style, the time follows the date after a blank.
    struct Case {
        QString dateFormat, timeFormat, display;
    } cases[] = {
        {"yyyy-MM-dd", "None", "1990-05-01"},
        {"yyyy-MM-dd", "Short", "1990-05-01 12:35 AM"},
        {"dd.MM.yyyy HH:mm", "0", "01.05.1990 00:35"},
        {"Short", "None", "5/1/90"},
        {"None", "Short", "12:35 AM"},
    };
    for (const Case& c : cases) {
        KTDatabaseFixture g;
        g.addTable("T", {KTDatabaseFixture::field("D", "Date", KTDict{{"Date Format", c.dateFormat}, {"Time Format", c.timeFormat}})});
        // ICU may write the space before AM as a narrow no-break space or a plain one.
        QString shown = g.db->addFormattingToObject(when, "T", "D").string();
        const QString expected = c.display;
        shown.replace(QChar(0x202F), ' ');
        EXPECT_EQ(shown.toStdString(), expected.toStdString()) << c.dateFormat.toStdString() << " / " << c.timeFormat.toStdString();
        // What a field shows, typed back, is the same date (the shown minutes, at least).
        const QDateTime typed = KTFieldFormatting(*g.db, "T", "D").dateFromText(g.db->addFormattingToObject(when, "T", "D").string());
        // With the date format "None" only a time is shown, so there is no date to read back.
        // Elsewhere just the dates are compared, as some of these forms drop the time.
        if (c.dateFormat != "None")
            EXPECT_EQ(typed.date(), when.date()) << c.dateFormat.toStdString();
    }

    // Typed dates: the field's own form with or without its time, and every form the form's
    // date picker reads (ISO, the short form with the whole year, the written date styles), in
    // local time; nothing else, and no date rolled over from a day that does not exist.
    f.addTable("T", {KTDatabaseFixture::field("D", "Date", KTDict{{"Date Format", "Medium"}, {"Time Format", "Medium"}}),
                     KTDatabaseFixture::field("P", "Date", KTDict{{"Date Format", "dd.MM.yyyy"}, {"Time Format", "Short"}})});
    const KTFieldFormatting medium(*f.db, "T", "D");
    const KTFieldFormatting pattern(*f.db, "T", "P");
    // A typed date without a time stands for midnight local time, not UTC.
    const QDateTime midnight(QDate(1990, 5, 1), QTime(0, 0));
    // Holds a reference to one of the two formattings above, which must therefore outlive the
    // array. Slashes read as month/day and dots as day.month, so "5/1/1990" and "01.05.1990" are
    // the same day; a year of two digits, as in "01.05.90", is refused.
    struct Typed {
        const KTFieldFormatting& field;
        QString text;
        QDateTime date;  // invalid: refused
    } typed[] = {
        {medium, "1990-05-01 00:00:00", midnight},
        {medium, " 1990-05-01T13:45 ", QDateTime(QDate(1990, 5, 1), QTime(13, 45))},
        {medium, "1990-05-01", midnight},
        {medium, medium.text(when), when},
        {medium, "May 1, 1990", midnight},
        {medium, "Tuesday, May 1, 1990", midnight},
        {medium, "5/1/1990", midnight},
        {medium, "5/1/1990 12:35 AM", when},
        {pattern, "01.05.1990", midnight},
        {pattern, "May 1, 1990", midnight},
        {pattern, "1990-05-01", midnight},
        {medium, "01.05.1990", midnight},  // day.month.year, whatever the field shows
        {medium, "1.5.1990", midnight},
        {medium, "", {}},
        {medium, "No Date", {}},
        {medium, "1990-05-01 00:00:00 and more", {}},
        {medium, "13/45/1990", {}},
        {medium, "May 41, 1990", {}},
        {medium, "9900501", {}},
        {pattern, "31.02.1990", {}},
        {medium, "31.02.1990", {}},
        {medium, "01.05.90", {}},
    };
    // The empty braces in the table make an invalid QDateTime, and two invalid ones compare equal,
    // so a refused text passes only if dateFromText returns an invalid date.
    for (const Typed& t : typed)
        EXPECT_EQ(t.field.dateFromText(t.text), t.date) << t.text.toStdString();
}

}  // namespace
