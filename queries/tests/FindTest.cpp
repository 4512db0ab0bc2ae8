/*
 * Checks the search tab that lists a document's tables, queries, forms, reports and scripts by
 * name. Each test but the one for the matcher fills a small document, sets a query and compares
 * the rows as "image/name" strings, in the order the kinds are listed. The matcher is also called
 * directly on a mixed list, and double clicks are checked through what the document records as
 * opened.
 */
#include "queries/DVFind.h"
#include "shell/window/DVSearchFieldNoSelect.h"
#include "queries/tests/SearchTestSupport.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "toolkit/controls/LRFilterBar.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

struct FindFixture {
    SearchDocument f;
    // Declared after f so that it is destroyed first: it is given raw pointers to the database and
    // document that f holds.
    std::unique_ptr<DVFind> find;
    FindFixture()
    {
        for (const char* t : {"Orders", "Customers", "Ledger"})
            f.doc.tables().append(KTDict{{"Name", t}});
        f.doc.queries().append(KTDict{{"Name", "Late orders"}});
        f.doc.queries().append(KTDict{{"Table Name", "Orders"}});  // no name: never listed
        f.doc.forms().append(KTDict{{"Name", "Order Entry"}});
        // Shares its name with a table, so only the kind tells the two rows apart.
        f.doc.forms().append(KTDict{{"Name", "Ledger"}});
        f.doc.reports().append(KTDict{{"Name", "Records"}});
        f.doc.scripts().append(KTDict{{"Name", "Reorder"}});
        find = std::make_unique<DVFind>(QString(), f.db.get(), nullptr, &f.doc);
    }
    QStringList listed() const
    {
        QStringList rows;
        for (int i = 0; i < find->numberOfRowsInTableView(); ++i)
            rows << find->tableViewObjectValue("Type", i) + "/" + find->tableViewObjectValue("Name", i);
        return rows;
    }
    void doubleClickRow(int row)
    {
        // The handler goes by the table's selection, so the row must be selected before it is
        // called.
        find->tableView()->selectRow(row);
        find->rowDoubleClicked();
    }
};

}  // namespace

TEST(Find, ListsMatchingNamesByKind)
{
    FindFixture x;
    EXPECT_EQ(x.find->view()->identifier(), "Find");
    EXPECT_EQ(x.find->view()->controller(), x.find.get());
    EXPECT_EQ(x.find->filterBar()->getSelectedTitleInSegment(0), "All");
    // No text yet: every name of every kind.
    EXPECT_EQ(x.find->numberOfRowsInTableView(), 8);

    x.find->setQuery("ord");
    // Matches lie anywhere in the name: "Records" is found by the "ord" in its middle.
    const QStringList ord{"Tables 16/Orders", "Query 16/Late orders", "Forms 16/Order Entry", "Reports 16/Records",
                          "Scripts 16/Reorder"};
    EXPECT_EQ(x.listed(), ord);
    x.find->setQuery("ORD");
    EXPECT_EQ(x.listed(), ord);
    EXPECT_EQ(x.find->tableView()->model()->rowCount(), 5);
    EXPECT_EQ(x.find->tableViewObjectValue("Other", 0), "");

    // Typing in the tab's own field searches too.
    x.find->searchField()->setText("ledger");
    EXPECT_EQ(x.listed(), QStringList({"Tables 16/Ledger", "Forms 16/Ledger"}));
}

TEST(Find, FilterBarNarrowsToOneKind)
{
    FindFixture x;
    x.find->setQuery("or");
    struct Case {
        const char* title;
        QStringList rows;
    } cases[] = {
        {"Forms", {"Forms 16/Order Entry"}},
        {"Scripts", {"Scripts 16/Reorder"}},
        {"Backups", {}},
        {"Users & Groups", {}},
        {"All", {"Tables 16/Orders", "Query 16/Late orders", "Forms 16/Order Entry", "Reports 16/Records",
                 "Scripts 16/Reorder"}},
    };
    // The query stays "or" throughout; ending on "All" shows that the empty kinds before it lost
    // nothing.
    for (const Case& c : cases) {
        x.find->filterBar()->selectTitle(c.title, 0);
        EXPECT_EQ(x.listed(), c.rows) << c.title;
    }
}

TEST(Find, MatchingTakesWildcardsAndSkipsWhatIsNotAName)
{
    const KTList source{QVariant("abc"), QVariant("xAbCx"), QVariant("ac"), QVariant(KTDict{{"Name", "ABC table"}}),
                        QVariant(KTDict{{"Note", "abc"}}), QVariant(12), QVariant(KTDict{{"Name", 7}})};
    QStringList names, images;
    DVFind::filterArray(source, names, "a?c", images, "Tables 16");
    // The ? stands for exactly one character, so "ac" fails while "xAbCx" matches inside and in
    // another case. A dictionary counts only by a text under "Name", which rules out the "Note"
    // entry and the 7.
    EXPECT_EQ(names, QStringList({"abc", "xAbCx", "ABC table"}));
    EXPECT_EQ(images, QStringList({"Tables 16", "Tables 16", "Tables 16"}));
    names.clear();
    images.clear();
    DVFind::filterArray(source, names, "", images, "Tables 16");
    // An empty pattern takes every name, now "ac" too, but still not the three entries without
    // one.
    EXPECT_EQ(names.size(), 4);
}

TEST(Find, DoubleClickOpensTheRowsOwnKind)
{
    FindFixture x;
    // All eight names contain an "e", so every kind gets opened.
    x.find->setQuery("e");
    const QStringList rows = x.listed();
    x.find->tableView()->clearSelection();
    x.find->rowDoubleClicked();
    EXPECT_TRUE(x.f.doc.opened.isEmpty());  // nothing selected
    for (int i = 0; i < rows.size(); ++i)
        x.doubleClickRow(i);
    EXPECT_EQ(x.f.doc.opened, QStringList({"table:Orders", "table:Customers", "table:Ledger", "query:Late orders",
                                           "form:Order Entry", "form:Ledger", "report:Records", "script:Reorder"}));
}
