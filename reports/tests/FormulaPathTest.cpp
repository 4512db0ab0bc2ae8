// Data formulas that walk from a table to rows, fields, related rows and values, and the value
// functions (numbers, display and stored forms, the way back to rows and columns).
#include "reports/tests/ReportTestSupport.h"

#include <QLocale>

namespace {

struct Case {
    const char* formula;
    const char* expected;
};

void expectAll(ReportFixture& f, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected)) << c.formula;
}

TEST(FormulaPath, GridsAndRows)
{
    ReportFixture f;
    expectAll(f, {
        {"@@Books.:count@@", "4"},
        {"@@Books.:rowcount()@@", "4"},
        {"@@Books@@", "@@Books@@"},                   // a grid is no text
        {"@@Nope.:count@@", "@@Nope.:count@@"},
        {"@@ Books . 2 . Title @@", "Emma"},
        {"@@Books.2nd.Title@@", "Emma"},               // a leading number is a row number
        {"@@Books.0.Title@@", "@@Books.0.Title@@"},
        {"@@Books.-1.Title@@", "@@Books.-1.Title@@"},
        {"@@Books.5.Title@@", "@@Books.5.Title@@"},
        {"@@Books.Nope@@", "@@Books.Nope@@"},
        {"@@Books.:first.Title@@", "Dune"},
        {"@@Books.:last.Title@@", "apple"},
        {"@@Books.:first(10).:count@@", "4"},
        {"@@Books.:last(2).Title.:list@@", "it's, apple"},
        {"@@Books.:first(0).:count@@", "0"},
        {"@@Books.:sort(Title).Title.:list@@", "Dune, Emma, apple, it's"},
        {"@@Books.:desc(Price).:first.Title@@", "it's"},
        {"@@Books.:ascending(Nope)@@", "@@Books.:ascending(Nope)@@"},
        {"@@Books.:table@@", "Books"},
        {"@@Books.:tablename@@", "Books"},
        {"@@Books.:Count@@", "@@Books.:Count@@"},     // names are case-sensitive
        {"@@Books.:first (2).:count@@", "@@Books.:first (2).:count@@"},
        {"@@Books.:parseFormulaComponent@@", "@@Books.:parseFormulaComponent@@"},
        {"@@Books.:id.:list@@", "1, 2, 3, 4"},
        {"@@Books.2.:id@@", "2"},
        {"@@Books.2.:table@@", "Books"},
        {"@@Books.2.:grid.:count@@", "4"},
        {"@@Books.2.7.Title@@", "Emma"},               // a number after a row is the row itself
        {"@@Books.Cover@@", "@@Books.Cover@@"},        // media fields are not read
        {"@@Books.:sql(SELECT id FROM Books WHERE Price > 5).:count@@", "2"},
        {"@@Books.:sql(DELETE FROM Books)@@", "@@Books.:sql(DELETE FROM Books)@@"},
        {"@@Books.Title`.:count@@", "@@Books.Title`.:count@@"},
    });
    EXPECT_EQ(f.db->rowCountForTable("Books"), 4);
}

TEST(FormulaPath, Relationships)
{
    ReportFixture f;
    expectAll(f, {
        {"@@Books.1.Author.Name@@", "Herbert"},        // one linked row: a row
        {"@@Books.3.Author.:count@@", "2"},            // several: a grid
        {"@@Books.3.Author.Name.:list@@", "Herbert, Austen"},
        {"@@Books.4.Author.:count@@", "0"},            // none: an empty grid
        {"@@Books.Author.:count@@", "4"},              // every book's authors, repeats kept
        {"@@Authors.2.Books.Title.:list@@", "Emma, it's"},
        {"@@Books.1.Author.:table@@", "Authors"},
    });
    // The last line naming a field counts.
    KTList lines = f.doc.relationships().list("Lines");
    lines.append(KTDict{{"Start Table", "Books"}, {"Start Field", "Author"}, {"End Table", "Books"}, {"End Field", "Author"}});
    EXPECT_EQ(f.evaluate("@@Books.2.Author.Title@@"), "Emma");
}

TEST(FormulaPath, ValueFunctions)
{
    ReportFixture f;
    f.numbers({"1", "2.5", "-2.5", "8", "0"});
    expectAll(f, {
        {"@@N.1.V.:sin@@", "0.841471"},
        {"@@N.1.V.:exp@@", "2.718282"},
        {"@@N.1.V.:ln@@", "0"},
        {"@@N.1.V.:sqrt@@", "1"},
        {"@@N.1.V.:reciprocal@@", "1"},
        {"@@N.1.V.:arcsec@@", "0"},
        {"@@N.1.V.:pow(3)@@", "1"},
        {"@@N.2.V.:round@@", "3"},
        {"@@N.2.V.:floor@@", "2"},
        {"@@N.2.V.:ceil@@", "3"},
        {"@@N.3.V.:round@@", "-3"},
        {"@@N.3.V.:abs@@", "2.5"},
        {"@@N.4.V.:root(3)@@", "2"},
        {"@@N.4.V.:log(2)@@", "3"},
        {"@@N.4.V.:log2@@", "3"},
        {"@@N.4.V.:log10@@", "0.90309"},
        {"@@N.4.V.:pow(0)@@", "@@N.4.V.:pow(0)@@"},
        {"@@N.4.V.:root(-2)@@", "@@N.4.V.:root(-2)@@"},
        {"@@N.4.V.:pow(2, 3)@@", "@@N.4.V.:pow(2, 3)@@"},
        {"@@N.5.V.:ln@@", "-inf"},
        {"@@N.5.V.:csc@@", "inf"},
        {"@@N.4.V.:sqrt.:sqrt@@", "1.681793"},         // a result is a number of the column too
        {"@@N.4.V.Other.7@@", "8"},                  // other parts leave a value as it is
        {"@@N.V.:count.:sqrt@@", "2.236068"},
        {"@@N.:count.:sqrt@@", "@@N.:count.:sqrt@@"},  // a grid's count has no column
        {"@@N.4.V.:column.:count@@", "5"},
        {"@@N.4.V.:row.V@@", "8"},
        {"@@N.4.V.:grid.:count@@", "5"},
        {"@@N.:count.:column@@", "@@N.:count.:column@@"},
    });
}

TEST(FormulaPath, DisplayAndStoredForms)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ReportFixture f;
    f.doc.tables().dictAt(0).list("Fields").dictAt(2).set("Format", "Currency");
    expectAll(f, {
        {"@@Books.1.Title.:length@@", "4"},
        {"@@Books.1.Title.:reverse@@", "enuD"},
        {"@@Books.1.Title.:sin@@", "@@Books.1.Title.:sin@@"},
        {"@@Books.1.Price@@", "9.5"},                  // numbers print as stored
        {"@@Books.1.Price.:unformat@@", "9.5"},
        {"@@Books.1.InStock@@", "Yes"},                // other types in their display form
        {"@@Books.2.InStock.:unformatted@@", "0"},
        {"@@Books.2.Published.:unformat@@", "86400"},
        {"[@@Books.4.Price@@]", "[]"},                 // an empty cell prints empty
        {"[@@Books.4.Title.:reverse@@]", "[elppa]"},
    });
    EXPECT_EQ(f.evaluate("@@Books.1.Price.:format@@"), "$9.50");
    // A list prints its items apart: with the field's separator, else as they are stored.
    f.addTable("Paints", {{"Colours", "List"}, {"Shades", "List"}});
    f.run("INSERT INTO `Paints` (`Colours`,`Shades`) VALUES ('red, blue','dark, pale')");
    f.doc.tables().dictAt(2).list("Fields").dictAt(2).set("List Separator", " / ");
    EXPECT_EQ(f.evaluate("@@Paints.1.Colours@@ | @@Paints.1.Shades@@"), "red, blue | dark / pale");
    const QString date = f.evaluate("@@Books.2.Published@@");
    EXPECT_NE(date, "86400");
    EXPECT_TRUE(date.contains("1/2/01")) << date.toStdString();
    QLocale::setDefault(QLocale::system());
}

}  // namespace
