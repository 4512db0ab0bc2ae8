// Validated writes (each refusal with its exact alert and the row untouched, each success with
// the exact stored text), table creation from a design and row deletion, on real SQLite.
#include "core/tests/KTDatabaseTestSupport.h"
#include "core/tests/KTFullDisk.h"
#include "core/data/RNICURegex.h"
#include "platform/KTEnvironment.h"

#include <QAbstractButton>
#include <gtest/gtest.h>
#include <QLocale>
#include <cmath>
#include <functional>
#include <limits>
#include <sqlite3.h>

namespace {

const QString kField = QStringLiteral("Field X");

struct WriteFixture : KTDatabaseFixture {
    // Table "T" with the fields id and "Field X"; row 1 holds `other`, row 2 holds `own`.
    WriteFixture(const QString& type, const KTDict& extra, const QString& other, const QString& own)
    {
        KTDict design = addTable("T", {field(kField, type, extra)});
        doc.tables().clear();
        EXPECT_TRUE(db->createTableFromDesign(design)) << db->lastError().toStdString();
        doc.tables().append(design);
        db->executeQuery("INSERT INTO `T` (`id`, `Field X`) VALUES (1, ?), (2, ?)", {other, own});
        doc.setChanged(false);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
    }
    ~WriteFixture() { KTEnvironment::setBeepOverride({}); }

    QString stored(int row = 2)
    {
        auto cursor = db->executeQuery("SELECT `Field X` FROM `T` WHERE `id` = ?", {row});
        return cursor && cursor->rowCount() ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
    }
    int beeps = 0;
};

struct WriteCase {
    const char* label;
    QString type;
    KTDict extra;
    QString other;  // row 1
    QString own;    // row 2, written to
    QVariant value;
    QString alert;  // message text; empty for a stored value
    QString stored; // read back from row 2 after the write
    int beeps = 0;
};

KTDict bounds(const QString& lowerOp, double lower, const QString& upperOp, double upper)
{
    return KTDict{{"CheckLowerBoundOperator", lowerOp}, {"CheckLowerBound", lower},
                  {"CheckUpperBoundOperator", upperOp}, {"CheckUpperBound", QString::number(upper)}};
}

TEST(KTDatabaseWrite, ChecksAndStoredText)
{
    const qint64 regexTime = RNICURegex::timeLimitMs();
    RNICURegex::setTimeLimitMs(100);  // the slow pattern below gives up soon
    const KTDict notNull{{"Not Null", true}};
    const KTDict unique{{"Unique", 1}};
    const KTDict anchored{{"Regex", "^[0-9]+$"}};
    const KTDict loose{{"Regex", "[0-9]+"}};
    const WriteCase cases[] = {
        {"not null empty", "Text", notNull, "a", "own", QString(""), "Value is Null", "own"},
        {"not null <null>", "Text", notNull, "a", "own", QString("<null>"), "Value is Null", "own"},
        {"not null (null)", "Text", notNull, "a", "own", QString("(null)"), "Value is Null", "own"},
        {"not null missing", "Text", notNull, "a", "own", QVariant(), "Value is Null", "own"},
        {"not null number empty becomes 0", "Number", notNull, "1", "5", QString(""), "", "0.0"},
        {"unique taken", "Text", unique, "abc", "own", QString("abc"), "Value isn't Unique", "own"},
        {"unique own value", "Text", unique, "abc", "own", QString("own"), "", "own"},
        {"unique apostrophe taken", "Text", unique, "it's", "own", QString("it's"), "Value isn't Unique", "own"},
        {"unique apostrophe stored", "Text", unique, "its", "own", QString("it's"), "", "it's"},
        {"unique after rounding", "Number", KTDict{{"Unique", true}, {"IsInteger", true}}, "2", "7", 2.4,
         "Value isn't Unique", "7.0"},
        {"anchored digits", "Text", anchored, "", "own", QString("123"), "", "123"},
        {"anchored refuses", "Text", anchored, "", "own", QString("12a"), "Value is invalid", "own"},
        {"anchored multi-line", "Text", anchored, "", "own", QString("abc\n123"), "Value is invalid", "own"},
        {"anchored trailing break", "Text", anchored, "", "own", QString("123\n"), "Value is invalid", "own"},
        {"unanchored line", "Text", loose, "", "own", QString("abc\n123"), "", "abc\n123"},
        {"unanchored refuses", "Text", loose, "", "own", QString("abc"), "Value is invalid", "own"},
        {"caret alone", "Text", KTDict{{"Regex", "^"}}, "", "own", QString("abc"), "", "abc"},
        {"bad pattern", "Text", KTDict{{"Regex", "(["}}, "", "own", QString("abc"), "Value is invalid", "own"},
        {"pattern too complex", "Text", KTDict{{"Regex", "(a+)\\1+b"}}, "", "own", (QString(4000, 'a') + "\n").repeated(40),
         "Pattern is too complex", "own"},
        {"pattern only on text", "Options", loose, "", "own", QString("abc"), "", "abc"},
        {"integer half up", "Number", KTDict{{"IsInteger", true}}, "", "1", 2.5, "", "3.0", 1},
        {"integer half down", "Number", KTDict{{"IsInteger", true}}, "", "1", -2.5, "", "-3.0", 1},
        {"integer unchanged", "Number", KTDict{{"IsInteger", true}}, "", "1", QString("3"), "", "3.0", 0},
        {"positive", "Number", KTDict{{"IsPositive", true}}, "", "1", -3.7, "", "3.0", 1},
        {"positive drops fraction", "Number", KTDict{{"IsPositive", true}}, "", "1", 2.9, "", "2.0", 1},
        {"integer and positive", "Number", KTDict{{"IsInteger", true}, {"IsPositive", true}}, "", "1", -2.5, "", "3.0", 1},
        {"lower ≥ refuses", "Number", bounds("≥", 10, "", 0), "", "1", 11, "Number is invalid", "1.0"},
        {"lower ≥ accepts", "Number", bounds("≥", 10, "", 0), "", "1", 10, "", "10.0"},
        {"range accepts top", "Number", bounds("<", 0, "≤", 100), "", "1", 100, "", "100.0"},
        {"range refuses 0", "Number", bounds("<", 0, "≤", 100), "", "1", 0, "Number is invalid", "1.0"},
        {"range refuses 101", "Number", bounds("<", 0, "≤", 100), "", "1", 101, "Number is invalid", "1.0"},
        {"upper only refuses", "Number", bounds("", 0, "<", 5), "", "1", 7, "Number is invalid", "1.0"},
        {"upper only accepts", "Number", bounds("x   None", 0, "<", 5), "", "1", 4, "", "4.0"},
        {"equal decides alone", "Number", bounds("=", 5, "<", 1), "", "1", 5, "", "5.0"},
        {"upper = refuses all", "Number", bounds("<", 0, "=", 5), "", "1", 5, "Number is invalid", "1.0"},
        {"missing value stored as none", "Date", {}, "", "own", 12, "", "<null>"},
        // An infinity is whole and stays one (made positive, with a beep); a bound is checked
        // with it, never with 0.
        {"integer keeps an infinity", "Number", KTDict{{"IsInteger", true}, {"IsPositive", true}}, "", "1",
         -std::numeric_limits<double>::infinity(), "", "Inf", 1},
        {"bounds check an infinity", "Number", bounds("<", 0, "≤", 100), "", "1", std::numeric_limits<double>::infinity(),
         "Number is invalid", "1.0"},
        {"yes/no text", "Yes/No", {}, "", "0", QString(" yes"), "", "1"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFixture f(c.type, c.extra, c.other, c.own);
        KTAlert alert = f.db->insertNativeValue(c.value, "T", kField, "2");
        if (c.alert.isEmpty()) {
            EXPECT_FALSE(alert) << (alert ? alert->informativeText().toStdString() : "");
            EXPECT_TRUE(f.doc.isDocumentEdited());
        } else {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->text(), c.alert);
            EXPECT_TRUE(alert->informativeText().contains("\"Field X\""));
            ASSERT_EQ(alert->buttons().size(), 1);
            EXPECT_EQ(alert->buttons().first()->text(), "OK");
            EXPECT_FALSE(f.doc.isDocumentEdited());
        }
        EXPECT_EQ(f.stored(), c.stored);
        EXPECT_EQ(f.beeps, c.beeps);
    }
    RNICURegex::setTimeLimitMs(regexTime);
}

// Text given for a Number or Date field (what a person typed into any editor) is read whole by
// the reader of typed text: text it cannot read, and numbers no value can hold, are refused with
// what the field takes, the stored value kept. Numbers a script brings that are not finite are
// stored as SQLite keeps them: an infinity as its own, NaN as no value; never as a text.
TEST(KTDatabaseWrite, TypedTextIsReadWholeAndNumbersThatAreNoNumbersAreNeverText)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const KTDict decimal{{"Format", "Decimal"}};
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* label;
        QString type;
        KTDict extra;
        QVariant value;
        QString alert;   // empty: stored
        QString stored;  // quote() of what row 2 holds afterwards
    } cases[] = {
        {"letters", "Number", {}, QString("abc"), "\u201CField X\u201D takes a number.", "3.0"},
        {"a number and letters", "Number", {}, QString("7abc"), "\u201CField X\u201D takes a number.", "3.0"},
        {"NaN typed", "Number", {}, QString("NaN"), "\u201CField X\u201D takes a number.", "3.0"},
        {"too large", "Number", {}, QString("1e400"), "\u201CField X\u201D takes a number.", "3.0"},
        {"minus inf", "Number", {}, QString("-inf"), "\u201CField X\u201D takes a number.", "3.0"},
        {"infinity sign", "Number", decimal, QString::fromUtf8("\u221E"), "\u201CField X\u201D takes a number.", "3.0"},
        {"a plain number", "Number", {}, QString(" 12 "), "", "12.0"},
        {"the field's own form", "Number", decimal, QString("1,234.5"), "", "1234.5"},
        {"a styled text", "Number", {}, QVariant::fromValue(KTAttributedString("42")), "", "42.0"},
        {"a date that is none", "Date", {}, QString("soon"), "\u201CField X\u201D takes a date", "3.0"},
        {"day.month.year", "Date", {}, QString("02.02.2016"), "",
         QString::number(double(KTDatabase::stringFromDate(QDate(2016, 2, 2).startOfDay()).toLongLong()), 'f', 1)},
        {"a script's NaN", "Number", {}, std::nan(""), "", "NULL"},
        {"a date no date holds", "Date", {}, QDateTime::fromMSecsSinceEpoch(qint64(9e15), Qt::UTC), "\u201CField X\u201D takes a date", "3.0"},
        {"no date", "Date", {}, QDateTime(), "\u201CField X\u201D takes a date", "3.0"},
        {"a script's infinity", "Number", {}, infinity, "", "Inf"},
        {"a script's minus infinity", "Number", {}, -infinity, "", "-Inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFixture f(c.type, c.extra, "1", "3");
        KTAlert alert = f.db->insertNativeValue(c.value, "T", kField, "2");
        if (c.alert.isEmpty()) {
            EXPECT_FALSE(alert) << (alert ? alert->text().toStdString() : "");
        } else {
            ASSERT_TRUE(alert);
            EXPECT_TRUE(alert->text().startsWith(c.alert)) << alert->text().toStdString();
            EXPECT_FALSE(f.doc.isDocumentEdited());
        }
        auto cursor = f.db->executeQuery("SELECT quote(`Field X`), typeof(`Field X`) FROM `T` WHERE `id` = 2");
        ASSERT_TRUE(cursor && cursor->rowCount() == 1);
        EXPECT_EQ(cursor->rowAtIndex(0).stringAt(0), c.stored);
        if (c.type == "Number" && c.stored != "NULL")
            EXPECT_EQ(cursor->rowAtIndex(0).stringAt(1), "real") << "a number is never stored as a text";
    }
    // A pasted text is read the same way.
    WriteFixture f("Number", {}, "1", "3");
    EXPECT_FALSE(f.db->removeFormattingFromString(QString("7abc"), "T", kField).isValid());
    EXPECT_FALSE(f.db->removeFormattingFromString(QString("NaN"), "T", kField).isValid());
    EXPECT_EQ(f.db->removeFormattingFromString(QString("7"), "T", kField), QVariant(7.0));
    QLocale::setDefault(QLocale::system());
}

TEST(KTDatabaseWrite, ExactAlertTexts)
{
    struct Case {
        KTDict extra;
        QString type;
        QVariant value;
        QString informative;
    } cases[] = {
        {KTDict{{"Not Null", true}}, "Text", QString(), "The field \"Field X\" requires you to enter data"},
        {KTDict{{"Unique", true}}, "Text", QString("a"),
         "The field \"Field X\" requires that the value you enter is unique"},
        {KTDict{{"Regex", "x"}}, "Text", QString("a"),
         "The value you entered did not pass the validation checks required by field \"Field X\""},
        {bounds("=", 1, "", 0), "Number", 2,
         "The number you entered did not pass the validation checks required by field \"Field X\""},
    };
    for (const Case& c : cases) {
        WriteFixture f(c.type, c.extra, "a", "b");
        KTAlert alert = f.db->insertNativeValue(c.value, "T", kField, "2");
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->informativeText(), c.informative);
    }
}

TEST(KTDatabaseWrite, FailedWritesChangeNothing)
{
    WriteFixture f("Text", {}, "a", "b");
    KTAlert missingRow = f.db->insertNativeValue(QString("x"), "T", kField, "99");
    ASSERT_TRUE(missingRow);
    EXPECT_FALSE(f.doc.isDocumentEdited());
    EXPECT_EQ(f.db->rowCountForTable("T"), 2);

    KTAlert noField = f.db->insertNativeValue(QString("x"), "T", "Missing", "2");
    ASSERT_TRUE(noField);
    EXPECT_EQ(noField->text(), "Internal Error");
    EXPECT_EQ(noField->informativeText(),
              "An internal error occurred. Datatype is nil at DVQLQuery-768. Please report to quarnel");

    // The stored-text form: an escaped text has its quotes doubled.
    EXPECT_FALSE(f.db->insertDbValue("it''s", "T", kField, "2"));
    EXPECT_EQ(f.stored(), "it's");
    EXPECT_FALSE(f.db->insertDbValue("it''s", "T", kField, "1", false));
    EXPECT_EQ(f.stored(1), "it''s");
    EXPECT_FALSE(f.db->insertDbValue(QString(), "T", kField, "1", false));
    EXPECT_EQ(f.stored(1), "<null>");
}

TEST(KTDatabaseWrite, CreateTableFromDesign)
{
    KTDatabaseFixture f;
    KTDict design = f.addTable("New Table", {KTDatabaseFixture::field("Amount", "Number"), KTDatabaseFixture::field("Note", "Text", KTDict{{"Default", "it's"}}),
                                             KTDatabaseFixture::field("Done", "Yes/No", KTDict{{"Default", true}})});
    f.doc.tables().clear();
    EXPECT_EQ(f.db->columnsSqlForDesign(design).toStdString(),
              "`id` INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT '' ,`Amount` REAL DEFAULT '0' ,"
              "`Note` TEXT DEFAULT 'it''s' ,`Done` INTEGER DEFAULT '1' ");
    ASSERT_TRUE(f.db->createTableFromDesign(design));
    EXPECT_EQ(f.db->columnsForTable("New Table"), (QStringList{"id", "Amount", "Note", "Done"}));
    f.db->executeQuery("INSERT INTO `New Table` DEFAULT VALUES");
    auto row = f.db->executeQuery("SELECT * FROM `New Table`")->rowAtIndex(0);
    EXPECT_EQ(row.stringForColumn("New Table.Note"), "it's");
    EXPECT_EQ(row.stringForColumn("New Table.id"), "1");

    // The SQL table exists already: the CREATE fails and says so.
    EXPECT_FALSE(f.db->createTableFromDesign(design));

    struct Refused {
        const char* label;
        KTDict design;
    } refused[] = {
        {"name in designs", KTDict{{"Name", "Known"}, {"Fields", KTList{KTDatabaseFixture::field("id", "Primary Key")}}}},
        {"field without name", KTDict{{"Name", "A"}, {"Fields", KTList{KTDatabaseFixture::field("", "Text")}}}},
        {"unknown type", KTDict{{"Name", "B"}, {"Fields", KTList{KTDatabaseFixture::field("x", "Currency")}}}},
        {"bad table name", KTDict{{"Name", "C`; DROP"}, {"Fields", KTList{KTDatabaseFixture::field("x", "Text")}}}},
        {"no fields", KTDict{{"Name", "D"}}},
    };
    f.doc.tables().append(KTDict{{"Name", "Known"}});
    for (const Refused& r : refused) {
        EXPECT_FALSE(f.db->createTableFromDesign(r.design)) << r.label;
        EXPECT_TRUE(f.db->columnsForTable(r.design.string("Name")).isEmpty()) << r.label;
    }
    // Names compare as SQLite compares them: "known" is the table "Known", so it is refused;
    // a name outside the naming rule too.
    for (const char* name : {"known", "Kn\u00F6wn"})
        EXPECT_FALSE(f.db->createTableFromDesign(
            KTDict{{"Name", QString::fromUtf8(name)}, {"Fields", KTList{KTDatabaseFixture::field("id", "Primary Key")}}}))
            << name;
    EXPECT_TRUE(f.db->createTableFromDesign(KTDict{{"Name", "Known 2"}, {"Fields", KTList{KTDatabaseFixture::field("id", "Primary Key")}}}));
}

// A field's default is read as the field reads a value, in the person's locale: a Number's as a
// number (the stored form, or as typed), a Date's as a date, an Options field's as one of its
// choices. A default the field cannot take is none (and says what the field takes); a table
// made from such a design has no default there, never a 0 or a text in its place.
TEST(KTDatabaseWrite, DefaultsAreReadAsTheFieldReadsAValue)
{
    const QLocale saved;
    const KTDict choices{{"Options", QStringList{"Open", "Closed"}}};
    const KTDict date{{"Date Format", "dd.MM.yyyy"}, {"Time Format", "None"}};
    const QString day = KTDatabase::stringFromDate(QDate(2008, 12, 31).startOfDay());
    const struct {
        QLocale::Language language;
        QString type;
        KTDict extra;
        QVariant typed;
        std::optional<QString> stored;
        QString refusal;
    } cases[] = {
        {QLocale::English, "Number", {}, QString(""), "0", ""},
        {QLocale::English, "Number", {}, QString("12.5"), "12.5", ""},
        {QLocale::English, "Number", {}, QString("1,234.5"), "1234.5", ""},
        {QLocale::English, "Number", {}, 3.0, "3", ""},
        {QLocale::German, "Number", {}, QString("1,5"), "1.5", ""},
        {QLocale::German, "Number", {}, QString("12.5"), "12.5", ""},
        {QLocale::English, "Number", {}, QString("abc"), std::nullopt, "\u201CF\u201D takes a number."},
        {QLocale::English, "Number", {}, QString("12abc"), std::nullopt, "\u201CF\u201D takes a number."},
        {QLocale::English, "Number", {}, QString("inf"), std::nullopt, "\u201CF\u201D takes a number."},
        {QLocale::English, "Number", {}, QString("NaN"), std::nullopt, "\u201CF\u201D takes a number."},
        {QLocale::English, "Number", {}, QString("1e400"), std::nullopt, "\u201CF\u201D takes a number."},
        {QLocale::English, "Number", {}, QString("\u221E"), std::nullopt, "\u201CF\u201D takes a number."},
        {QLocale::English, "Date", date, QString(""), "", ""},
        {QLocale::English, "Date", date, day, day, ""},
        {QLocale::English, "Date", date, QString("31.12.2008"), day, ""},
        {QLocale::English, "Date", date, QString("2008-12-31"), day, ""},
        {QLocale::English, "Date", date, QString("soon"), std::nullopt, "\u201CF\u201D takes a date, such as 31.12.2008."},
        {QLocale::English, "Date", date, QString("9e15"), std::nullopt, "\u201CF\u201D takes a date, such as 31.12.2008."},
        {QLocale::English, "Options", choices, QString("Closed"), "Closed", ""},
        {QLocale::English, "Options", choices, QString(""), "", ""},
        {QLocale::English, "Options", choices, QString("Bogus"), std::nullopt, "\u201CF\u201D takes one of its choices."},
        {QLocale::English, "Yes/No", {}, QString("yes"), "1", ""},
        {QLocale::English, "Text", {}, QString("it's"), "it's", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toString().toStdString() + " " + c.type.toStdString());
        QLocale::setDefault(QLocale(c.language));
        KTDict field = KTDatabaseFixture::field("F", c.type, c.extra);
        field.set("Default", c.typed);
        QString refusal;
        EXPECT_EQ(KTDatabase::storedDefault(field, &refusal), c.stored);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(KTDatabase::defaultClause(field),
                  c.stored ? QStringLiteral("DEFAULT '%1' ").arg(QString(*c.stored).replace("'", "''")) : QStringLiteral("DEFAULT NULL "));
    }
    QLocale::setDefault(saved);
}

TEST(KTDatabaseWrite, DeleteFromTable)
{
    WriteFixture f("Text", {}, "a", "b");
    for (const char* row : {"0", "abc", "", "9"})
        f.db->deleteFromTable("T", row);
    EXPECT_EQ(f.db->rowCountForTable("T"), 2);
    EXPECT_TRUE(f.db->deleteFromTable("T", "2"));
    EXPECT_EQ(f.db->rowCountForTable("T"), 1);
    EXPECT_FALSE(f.doc.isDocumentEdited());
}

// A write the database does not take is refused with the reason a person can act on, never as
// an internal error: another connection holding the write lock (after a short wait, not the
// long one), an import being stored, a full disk. Nothing is stored, nothing stays open, and the
// document is not marked changed.
TEST(KTDatabaseWrite, AWriteThatDidNotLandSaysWhy)
{
    KTFullDisk disk;
    WriteFixture f("Text", {}, "a", "b");
    ASSERT_TRUE(f.db->useWriteAheadLog());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.db->path().toUtf8().constData(), &other), SQLITE_OK);
    const struct {
        const char* label;
        std::function<void()> hinder, free;
        QString informative;
    } cases[] = {
        {"another connection writes",
         [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); },
         [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); },
         "The document’s database is busy: another program, or the SQL editor, is writing to it. Try again in a moment."},
        {"an import is stored", [&] { ASSERT_TRUE(f.db->beginLongTransaction()); },
         [&] {
             const DBDatabase::OwnWrites own(f.db.get());
             f.db->rollback();
         },
         "The document is busy storing an import. Try again when the import has ended."},
        {"the disk is full", [&] { disk.setFull(true); }, [&] { disk.setFull(false); },
         "The disk is full: there is no room to write the change. Make room on the disk and try again."},
        {"the disk refuses to read the row",
         [&] {
             f.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
             disk.setUnreadable(true);
         },
         [&] { disk.setUnreadable(false); }, DBDatabase::failureText(SQLITE_IOERR_READ, QStringLiteral("disk I/O error"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.hinder();
        KTAlert alert = f.db->insertNativeValue(QString("new"), "T", kField, "2");
        c.free();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "The change was not stored.");
        EXPECT_EQ(alert->informativeText(), c.informative);
        EXPECT_FALSE(f.db->inTransaction());
        EXPECT_EQ(f.stored(), "b");
        EXPECT_FALSE(f.doc.isDocumentEdited());
    }
    sqlite3_close(other);
    // The same write lands once nothing stands in its way.
    EXPECT_FALSE(f.db->insertNativeValue(QString("new"), "T", kField, "2"));
    EXPECT_EQ(f.stored(), "new");
}

// A Unique field's value is looked up before it is written: a look-up the disk refuses found
// nothing, and the value is not written unchecked. The refusal says why (the database's failure,
// recorded: a caller tells it from a value the checks refuse).
TEST(KTDatabaseWrite, AUniqueLookUpThatCannotBeReadWritesNothing)
{
    KTFullDisk disk;
    WriteFixture f("Text", KTDict{{"Unique", true}}, "a", "b");
    ASSERT_TRUE(f.db->useWriteAheadLog());
    QString stored;
    const KTDict field = f.db->fieldDesign("T", kField);
    f.db->executeQuery("PRAGMA shrink_memory");
    disk.setUnreadable(true);
    KTAlert refusal = f.db->checkNativeValue(QString("a"), "T", kField, "2", field, &stored);
    const bool failed = !f.db->lastSucceeded();
    KTAlert write = f.db->insertNativeValue(QString("a"), "T", kField, "2");
    disk.setUnreadable(false);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(failed);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->text(), "The change was not stored.");
    EXPECT_TRUE(write->informativeText().contains("could not be read")) << write->informativeText().toStdString();
    EXPECT_EQ(f.stored(), "b");
    // Read again, the same value is refused as the checks refuse it.
    KTAlert again = f.db->insertNativeValue(QString("a"), "T", kField, "2");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), "Value isn't Unique");
    EXPECT_TRUE(f.db->lastSucceeded());
}

// A temporary table or view of the same name stands for a table in every unqualified statement
// of its connection; the program's statements name the document's tables in "main".
TEST(KTDatabaseWrite, TemporaryObjectsDoNotStandInForTables)
{
    WriteFixture f("Text", KTDict{{"Unique", true}}, "a", "b");
    KTDict next = f.addTable("U", {KTDatabaseFixture::field("Code", "Text", KTDict{{"Unique", true}})});
    f.doc.tables().removeAt(f.doc.tables().count() - 1);
    ASSERT_EQ(sqlite3_exec(f.db->handle(),
                           "CREATE TEMP VIEW T AS SELECT 99 AS id, 'b' AS `Field X` UNION ALL SELECT 98, 'c' "
                           "UNION ALL SELECT 97, 'd';"
                           "CREATE TEMP TABLE U (x)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    auto stored = [&f] {
        auto cursor = f.db->executeQuery("SELECT `Field X` FROM main.`T` WHERE `id` = 2");
        return cursor && cursor->rowCount() ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
    };
    EXPECT_EQ(f.db->rowCountForTable("T"), 2);
    EXPECT_EQ(f.db->columnsForTable("T"), (QStringList{"id", "Field X"}));
    // The Unique check reads the table, not the view (which holds "c" and no row 2).
    EXPECT_FALSE(f.db->insertNativeValue("c", "T", kField, "2"));
    EXPECT_EQ(stored(), "c");
    EXPECT_TRUE(f.db->insertNativeValue("a", "T", kField, "2"));
    EXPECT_TRUE(f.db->deleteFromTable("T", "1"));
    EXPECT_EQ(f.db->rowCountForTable("T"), 1);

    // A new table and its index go into the document, beside the temporary table.
    ASSERT_TRUE(f.db->createTableFromDesign(next)) << f.db->lastError().toStdString();
    f.doc.tables().append(next);
    EXPECT_TRUE(f.db->updateUniqueIndexes("U"));
    auto made = f.db->executeQuery("SELECT type, name FROM main.sqlite_schema WHERE tbl_name = 'U' ORDER BY type");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->rowCount(), 2);
    EXPECT_EQ(made->rowAtIndex(0).stringAt(1), KTDatabase::uniqueIndexName("U", "Code"));
    EXPECT_EQ(f.db->columnsForTable("U"), (QStringList{"id", "Code"}));
}

}  // namespace
