// The evaluator's passes: mail-merge pages, page numbers, variables, and what replaces a
// formula; the caller's text stays as it was.
#include "reports/tests/ReportTestSupport.h"
#include "core/tests/KTFullDisk.h"

#include <QDate>
#include <QFont>
#include <QTextCursor>

namespace {

struct Card {
    explicit Card(const KTDict& card) { DVReportParser::setAddressCard(card); }
    ~Card() { DVReportParser::setAddressCard(KTDict()); }
};

TEST(ReportParser, Variables)
{
    ReportFixture f;
    Card card(KTDict{{"First Name", "Ada"}, {"Last Name", "Lovelace"}, {"Email", "ada@example.org"},
                     {"Organization", "Engines"}, {"ZIP", "W1"}, {"URL", "https://ada.example"}});
    const QString year = QString::number(QDate::currentDate().year());
    const struct {
        const char* text;
        QString expected;
    } cases[] = {
        {"$HELLO$", "Hi there!"},
        {"$hello$", "$hello$"},            // small letters are no variable
        {"[$NOPE$]", "[]"},                // an unknown name is removed
        {"[$HELLO(x)$]", "[]"},
        {"[$MY$]", "[]"},
        {"$MY(Name)$", "Ada Lovelace"},
        {"$MY(surname)$", "Lovelace"},
        {"$MY(E-mail)$", ""},              // "Email*" does not match a hyphen
        {"$MY(Email Address)$", "ada@example.org"},
        {"$MY(Organisation)$", "Engines"},
        {"$MY(Postcode)$", "W1"},
        {"$MY(Web Site)$", "https://ada.example"},
        {"[$MY(Shoe Size)$]", "[]"},
        {"$DATE(yyyy)$", year},
        {"$HELLO$ $HELLO$", "Hi there! Hi there!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_FALSE(f.evaluate("$DATE$").isEmpty());
    EXPECT_FALSE(f.evaluate("$TIME$").isEmpty());
}

// Without an address card (this desktop keeps none of its user) "MY" knows the login account's
// name alone: the whole name, its last word as the last name and the rest as the first; every
// other key is empty.
TEST(ReportParser, WithoutACardMyGivesTheAccountsNameAlone)
{
    ReportFixture f;
    const QString full = KTDatabase::currentUserFullName().trimmed();
    ASSERT_FALSE(full.isEmpty());
    const int space = int(full.lastIndexOf(QLatin1Char(' ')));
    EXPECT_EQ(f.evaluate("$MY(Name)$").trimmed(), full);
    EXPECT_EQ(f.evaluate("$MY(First Name)$"), space < 0 ? full : full.left(space));
    EXPECT_EQ(f.evaluate("$MY(Last Name)$"), space < 0 ? QString() : full.mid(space + 1));
    for (const char* key : {"City", "Street", "Email", "Company", "Job Title", "Country", "Web Site"})
        EXPECT_EQ(f.evaluate(QStringLiteral("[$MY(%1)$]").arg(QLatin1String(key))), "[]") << key;
}

TEST(ReportParser, VariableHoldingItsOwnTokenEnds)
{
    ReportFixture f;
    Card card(KTDict{{"First Name", "$MY(Name)$"}, {"Last Name", "x"}});
    const QString out = f.evaluate("$MY(Name)$!");
    EXPECT_TRUE(out.endsWith("x!")) << out.toStdString();
}

// A text of 100,000 variables has every one replaced in one evaluation (the time limit is out of
// reach here: the verdict is the replacing); a value that holds a variable has it replaced too,
// and a lone surrogate in the text is kept as it is.
TEST(ReportParser, AHundredThousandVariablesAreAllReplaced)
{
    ReportFixture f;
    Card card(KTDict{{"First Name", "Ada $HELLO$"}, {"Last Name", "Lovelace"}});
    struct Limit {
        Limit() : saved(DVReportParser::timeLimit()) { DVReportParser::setTimeLimit(3600 * 1000); }
        ~Limit() { DVReportParser::setTimeLimit(saved); }
        int saved;
    } limit;
    constexpr int kVariables = 100000;
    const QString lone(QChar(0xD800));
    const QString out = f.evaluate(QStringLiteral("$HELLO$ ").repeated(kVariables) + lone + QStringLiteral("$MY(First Name)$|$NOPE$|"));
    EXPECT_EQ(out, QStringLiteral("Hi there! ").repeated(kVariables) + lone + QStringLiteral("Ada Hi there!||"));
}

TEST(ReportParser, MailMergePages)
{
    ReportFixture f;
    const struct {
        const char* text;
        const char* table;
        const char* expected;
    } cases[] = {
        {"<<Title>> $CUR$", "Books", "Dune 1\fEmma 2\fit's 3\fapple 4"},
        // A Number as stored and as the grid shows it ("4", never SQLite's "4.0"); empty, never <null>.
        {"<< Title >>:<<Price>>.", "Books", "Dune:9.5.\fEmma:4.\fit's:12.\fapple:."},
        {"<<Nope>>|<<>>|<< >>", "Authors", "|<<>>|<< >>\f|<<>>|<< >>"},
        {"$CURRENT$ of !!$CUR$*2!!", "Authors", "1 of 2\f2 of 4"},
        {"<<Published>>", "Books", "0\f86400\f\f"},  // the stored form (whole seconds), not the display form
        {"@@Books.$CUR$.Title@@", "Authors", "Dune\fEmma"},
        {"$CUR$", "", ""},                 // a mail merge without a content table: no pages
        {"<<Title>>", "Missing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.text), QString::fromUtf8(c.table)), QString::fromUtf8(c.expected))
            << c.text;
}

// Data a formula cannot read (a failing disk) is said in the evaluation's message, as a failed
// read and never as damage: a count, a column's values and a mail merge's rows that could not be
// read are not passed off as no rows in silence.
TEST(ReportParser, DataThatCannotBeReadIsSaidNeverPassedOffAsNoRows)
{
    KTFullDisk disk;
    ReportFixture f;
    const struct {
        const char* text;
        const char* table;
    } cases[] = {
        {"Books: @@Books.:count@@", ""},
        {"@@Books.Title@@", ""},
        {"<<Title>> $CUR$", "Books"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QTextDocument input;
        input.setPlainText(QString::fromUtf8(c.text));
        DVReportParser parser(input, QString::fromUtf8(c.table), f.db.get());
        const int before = disk.failedReads();
        disk.setUnreadable(true);
        parser.parse();
        disk.setUnreadable(false);
        ASSERT_GT(disk.failedReads(), before) << "the data was not read from the disk";
        EXPECT_TRUE(parser.message().contains(QStringLiteral("could not be read: the disk answered with an error")))
            << parser.message().toStdString();
        EXPECT_FALSE(parser.message().contains(QStringLiteral("damaged"))) << parser.message().toStdString();
        // Read again, the same report is whole, and says nothing.
        DVReportParser again(input, QString::fromUtf8(c.table), f.db.get());
        again.parse();
        EXPECT_TRUE(again.message().isEmpty()) << again.message().toStdString();
    }
}

TEST(ReportParser, MailMergeOfEmptyTableAndOnePage)
{
    ReportFixture f;
    f.addTable("Empty", {{"Name", "Text"}});
    EXPECT_EQ(f.evaluate("<<Name>>", "Empty"), "");
    QTextDocument input;
    input.setPlainText("<<Name>> $CUR$");
    DVReportParser parser(input, "Authors", f.db.get());
    auto page = parser.mailMergeTextStorageForPage("2");
    EXPECT_EQ(page->toPlainText(), "Austen ");
    EXPECT_EQ(input.toPlainText(), "<<Name>> $CUR$");
}

TEST(ReportParser, MailMergeOfManyRowsKeepsTheirOrderWithAQueryFormulaOnEveryPage)
{
    // More rows than the merge reads at once, ids out of the order they were written in, and a
    // query formula on each page (its temporary table is dropped while the merge goes on).
    ReportFixture f;
    f.addTable("Many", {{"Name", "Text"}});
    f.addQuery("Cheap", "Books", "`Books`.`Price` < '10'");
    QStringList expected;
    f.db->beginTransaction();
    for (int i = 600; i >= 1; --i)
        f.run(QStringLiteral("INSERT INTO `Many` (`id`, `Name`) VALUES (%1, 'n%1')").arg(i * 3));
    f.db->commit();
    for (int i = 1; i <= 600; ++i)
        expected << QStringLiteral("n%1 %2 2").arg(i * 3).arg(i);
    EXPECT_EQ(f.evaluate("<<Name>> $CUR$ @?Cheap.:count?@", "Many"), expected.join(QChar(0x0C)));
}

TEST(ReportParser, MailMergePageWithLineBreaksInItsValues)
{
    ReportFixture f;
    f.addTable("Notes", {{"Text", "Text"}});
    f.run("INSERT INTO `Notes` (`Text`) VALUES ('one' || char(10) || 'two'), ('three'), ('x' || char(13) || char(10) || 'y')");
    QTextDocument input;
    input.setHtml("<p><b>&lt;&lt;Text&gt;&gt;</b> $CUR$</p><p align=center>end</p>");
    DVReportParser parser(input, "Notes", f.db.get());
    parser.parse();
    QTextDocument* out = parser.output();
    // A carriage return and line feed is one line break, so the page number after it lands in place.
    EXPECT_EQ(out->toPlainText(), "one\ntwo 1\nend\fthree 2\nend\fx\ny 3\nend");
    // The value keeps the field's bold, on both of its lines; the page number stays plain.
    for (const char* word : {"one", "two", "three", "y"}) {
        const QTextCursor at = out->find(QString::fromUtf8(word));
        ASSERT_FALSE(at.isNull()) << word;
        EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold) << word;
    }
    EXPECT_NE(out->find(" 2").charFormat().fontWeight(), QFont::Bold);
}

TEST(ReportParser, ProgressRisesToOne)
{
    ReportFixture f;
    QTextDocument input;
    input.setPlainText("@@Books.:count@@ !!1+1!! @@Books.:count@@");
    DVReportParser parser(input, QString(), f.db.get());
    QList<float> seen;
    parser.setProgressHandler([&seen](float p) { seen << p; });
    parser.parse();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_FLOAT_EQ(seen.last(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
