// The grid under its filter bar: the rows the grid shows for the bar's conditions are the rows
// that the query's stored WHERE text selects when run directly through SQLite, and each change
// of the bar queries the rows once.

#include "core/data/KTSavedQuery.h"
#include "records/DVTableEditView.h"
#include "shell/bars/DVQueryFilterComponent.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryFilterView.h"
#include "RecordsTestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Fixture with five goods, built afresh by each test. The rows are chosen so that names, prices
// and sold flags overlap only partly: of the names starting with P, Plum (12) and Peach (30) cost
// more than 5, and of those two only Plum is sold.
struct Shop : RecordsDocument {
    Shop()
    {
        addTable("Goods", {"Name:Text", "Price:Number", "Sold:Yes/No"});
        addRows("Goods", {"Name", "Price", "Sold"},
                {{"Apple", "1.5", "1"}, {"Pear", "3", "0"}, {"Plum", "12", "1"}, {"Peach", "30", "0"}, {"Fig", "7", "1"}});
    }
    // Runs the condition through SQLite without going near the grid, which gives the tests an
    // independent answer to compare with. An empty condition selects every row. A query that fails
    // is reported with its text and SQLite's error, and yields an empty list.
    QList<qint64> idsWhere(const QString& where)
    {
        QList<qint64> ids;
        DBCursorRef c = db->executeQuery("SELECT id FROM `Goods`" + (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY id");
        EXPECT_TRUE(c) << where.toStdString() << " " << db->lastError().toStdString();
        // EXPECT_TRUE lets the function go on after a failure, so the loop tests the cursor itself
        // before using it.
        for (int i = 0; c && i < c->rowCount(); ++i)
            ids << c->rowAtIndex(i).stringAt(0).toLongLong();
        return ids;
    }
};

// Sorted by id, to match the ORDER BY of idsWhere: the comparison is about which rows are shown,
// not their order.
QList<qint64> gridIds(DVTableEditView& view)
{
    QList<qint64> ids;
    for (int r = 0; r < view.rowCount(); ++r)
        ids << view.rowidAt(r);
    std::sort(ids.begin(), ids.end());
    return ids;
}

KTDict condition(const QString& field, const QString& op, const QString& operand = QString())
{
    // The Operand key is left out for a null string only, as "is yes" and "is no" need; an empty
    // but non-null operand would still be stored.
    KTDict c{{"Type", "Parameters"}, {"Field", field}, {"Compare Op", op}};
    if (!operand.isNull())
        c.set("Operand", operand);
    return c;
}

}  // namespace

TEST(FilterGrid, TheGridShowsTheRowsOfTheStoredWhereText)
{
    Shop shop;
    DVTableEditView view("Goods", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    struct Case {
        QList<KTDict> conditions;
        const char* joiner;
    } cases[] = {
        {{condition("Name", "starts with", "P"), condition("Price", "> greater than", "5"), condition("Sold", "is yes")}, "all"},
        {{condition("Name", "is equal to", "Fig"), condition("Price", "> greater than", "20"), condition("Sold", "is no")}, "any"},
        {{condition("Name", "contains", "a"), condition("Price", QString::fromUtf16(u"\u2264 less than or equal to"), "12")}, "ALL"},
        {{condition("Name", "is equal to", "Fig")}, "any"},
    };
    for (const Case& c : cases) {
        KTList list = KTList::make();
        // The view is given copies, so nothing the bar does to a condition can reach the table of
        // cases.
        for (const KTDict& k : c.conditions)
            list.append(k.deepCopy());
        KTDict q{{"Parameters", list}, {"Parameter Boolean", c.joiner}};
        view.superviewDidChange(nullptr, q);
        // Conditions filter only while the bar is open; closed, the grid shows every row. So the
        // bar is opened after loading and the rows are then read again.
        view.queryView()->setOpen(true);
        view.requery();
        // The WHERE text is made from the bar's own dictionary, not from q, so a condition lost or
        // altered while loading into the bar also alters the text the grid is compared with.
        const QString stored = DVQueryFilterView::whereSQLForQueryDictionary(view.queryView()->dictionary());
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(gridIds(view), shop.idsWhere(stored)) << stored.toStdString();
        // Fewer than the five goods must remain. Otherwise a filter ignored by both sides would
        // pass, as both would list every row.
        EXPECT_LT(gridIds(view).size(), 5) << stored.toStdString();
    }
}

TEST(FilterGrid, EachChangeOfTheBarQueriesTheRowsOnce)
{
    Shop shop;
    DVTableEditView view("Goods", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    DVQueryFilterView* bar = view.queryView();
    KTList list = KTList::make();
    for (int i = 0; i < 4; ++i)
        list.append(condition("Name", "contains", "e"));
    int before = view.requeryCount();
    // Four conditions arrive in one call and may cost one query, not one for each row of the bar.
    view.superviewDidChange(nullptr, KTDict{{"Parameters", list}});
    EXPECT_EQ(view.requeryCount(), before + 1) << "loading four conditions";
    before = view.requeryCount();
    view.toggleQueryView();
    EXPECT_EQ(view.requeryCount(), before + 1) << "opening";
    // The four conditions are identical, so joining them by "all" or "any" gives the same rows as
    // one: Apple, Pear and Peach.
    EXPECT_EQ(gridIds(view), shop.idsWhere("Name LIKE '%e%'"));

    // The steps below run in order on this same row and build on each other: the number operator
    // follows the choice of Price, and the operand 5 follows the operator.
    DVQueryFilterComponent* row = bar->parameterComps().first();
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"choosing a field", [&] { row->path2("Price"); }},
        {"choosing an operator", [&] { row->compareOp("> greater than"); }},
        {"entering an operand", [&] {
             // QLineEdit::setText does not emit editingFinished, so operand() is called to enter
             // the text. The cast relies on the earlier steps having left a text field as the
             // operand control.
             static_cast<QLineEdit*>(row->operandControl())->setText("5");
             row->operand();
         }},
        {"all or any", [&] { bar->parametersHeader()->paramBooleanChosen("any"); }},
        {"adding a row", [&] { bar->addParameterComponent(); }},
        {"closing", [&] { view.toggleQueryView(); }},
    };
    for (const Step& s : steps) {
        // Read again before each step, so that a surplus query in one step is not charged to the
        // next.
        before = view.requeryCount();
        s.act();
        EXPECT_EQ(view.requeryCount(), before + 1) << s.what;
    }
    EXPECT_EQ(view.rowCount(), 5);  // closed: every row
}

// The check boxes the grid draws and its "is yes" and "is no" filters agree on every stored form
// of a Yes/No cell: the two filters split the rows between them.
TEST(FilterGrid, YesAndNoTakeTheRowsWhoseBoxesShowCheckedAndUnchecked)
{
    Shop shop;
    shop.addTable("Flags", {"Name:Text", "Done:Yes/No"});
    // Each entry is an SQL literal spliced into the INSERT, so NULL and the bare numbers reach
    // SQLite as such and not as quoted text. The position in the list gives the id: "1" is row 1,
    // "'yes'" is row 5.
    const QStringList stored{"1", "0", "''", "NULL", "'yes'", "' TRUE '", "'no'", "2", "'1.0'", "' '"};
    for (const QString& value : stored)
        shop.db->executeQuery(QStringLiteral("INSERT INTO Flags (Name, Done) VALUES (?, %1)").arg(value), {value});

    DVTableEditView view("Flags", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    const auto shown = [&view] {
        // The rows are read only once the row cache reports that it has counted them, since the
        // count may still be under way after a query.
        EXPECT_TRUE(KTTestWait::until([&] { return view.rowCache().isCounted(); }));
        QList<qint64> ids;
        for (int r = 0; r < view.rowCount(); ++r)
            ids << view.rowidAt(r);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ASSERT_EQ(shown().size(), stored.size());
    QList<qint64> checked, unchecked;
    // Column 2 is Done. The boxes are read before any filter is set, so both lists together cover
    // all ten rows.
    for (int r = 0; r < view.rowCount(); ++r)
        (view.data(view.index(r, 2), Qt::EditRole).toBool() ? checked : unchecked) << view.rowidAt(r);
    std::sort(checked.begin(), checked.end());
    std::sort(unchecked.begin(), unchecked.end());
    // Checked are 1, 'yes', ' TRUE ' and '1.0', so case and surrounding spaces do not matter. The
    // 2 of row 8 is unchecked: being non-zero is not enough.
    EXPECT_EQ(checked, (QList<qint64>{1, 5, 6, 9}));

    // The expected ids come from the boxes read above, which ties each filter to what the grid
    // displays.
    for (const auto& [label, expected] : {std::pair{"is yes", checked}, std::pair{"is no", unchecked}}) {
        KTList list = KTList::make();
        list.append(KTDict{{"Type", "Parameters"}, {"Field", "Done"}, {"Compare Op", label}});
        view.superviewDidChange(nullptr, KTDict{{"Parameters", list}});
        view.queryView()->setOpen(true);
        view.requery();
        EXPECT_EQ(shown(), expected) << label;
    }
}

// An empty cell made by an import (NULL) and one made by Add Record (the empty text) look alike
// in the grid, and the grid treats them alike: a filter takes both or neither, and a sort puts
// them together, in the order of their ids, at the start (ascending) or the end (descending).
TEST(FilterGrid, BothKindsOfEmptyCellFilterAndSortAlike)
{
    Shop shop;
    shop.addTable("Stock", {"Name:Text", "Price:Number", "Due:Date", "Sold:Yes/No"});
    shop.addRows("Stock", {"Name", "Price", "Due", "Sold"}, {{"Apple", "3", "100", "1"}});
    shop.db->executeQuery("INSERT INTO Stock (Name, Price, Due, Sold) VALUES ('Imported', NULL, NULL, NULL)");
    shop.db->executeQuery("INSERT INTO Stock (Name, Price, Due, Sold) VALUES ('Added', '', '', '')");
    shop.addRows("Stock", {"Name", "Price", "Due", "Sold"}, {{"Pear", "-2", "-50", "0"}});
    // Ids follow the order of the inserts. The two empty rows sit between the filled ones, so a
    // correct sort has to move them.
    const qint64 apple = 1, imported = 2, added = 3, pear = 4;

    DVTableEditView view("Stock", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    const auto shown = [&view] {
        EXPECT_TRUE(KTTestWait::until([&] { return view.rowCache().isCounted(); }));
        QList<qint64> ids;
        for (int r = 0; r < view.rowCount(); ++r)
            ids << view.rowidAt(r);
        // Left in the grid's order, unlike in the test above, because the sort checks depend on
        // it; the filter cases sort their ids themselves.
        return ids;
    };

    // Sorting each kind of column, ascending then descending.
    for (const int column : {2, 3, 4}) {
        SCOPED_TRACE(column);
        view.tableViewDidClickTableColumn(column);
        EXPECT_EQ(shown(), (QList<qint64>{imported, added, pear, apple}));
        view.tableViewDidClickTableColumn(column);
        // Descending reverses the values but not the ties: apple now precedes pear, while imported
        // still precedes added.
        EXPECT_EQ(shown(), (QList<qint64>{apple, pear, imported, added}));
        // The third click ends the cycle, so the next column starts unsorted and its first click
        // sorts ascending.
        view.tableViewDidClickTableColumn(column);  // unsorted again
    }

    const QString ne = QString::fromUtf16(u"\u2260 not equal to");
    const QString ge = QString::fromUtf16(u"\u2265 greater than or equal to");
    // Due holds seconds from the start of 2001 in UTC, so this operand equals Apple's stored 100.
    const QDateTime seconds100 = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(100);
    // Plain SQL would part the two empties: NULL <> 3 is not true, whereas '' <> 3 is, and SQLite
    // ranks text above every number, so '' > 0 holds too. The case "at least -5" also shows that
    // an empty price is not read as 0, which would pass.
    struct Case {
        QString field, op;
        QVariant operand;
        QList<qint64> ids;
    } cases[] = {
        {"Price", ne, "3", {imported, added, pear}},
        {"Price", "> greater than", "0", {apple}},
        {"Price", ge, "-5", {apple, pear}},
        {"Due", "is not equal to", seconds100, {imported, added, pear}},
        {"Due", "is after", seconds100.addSecs(-100), {apple}},
        {"Sold", "is no", QVariant(), {imported, added, pear}},  // empty boxes show unchecked
        {"Sold", "is yes", QVariant(), {apple}},
    };
    for (const Case& c : cases) {
        KTDict condition{{"Type", "Parameters"}, {"Field", c.field}, {"Compare Op", c.op}};
        // The "is yes" and "is no" cases carry an invalid QVariant and so get no Operand key.
        if (c.operand.isValid())
            condition.set("Operand", c.operand);
        KTList list = KTList::make();
        list.append(condition);
        view.superviewDidChange(nullptr, KTDict{{"Parameters", list}});
        view.queryView()->setOpen(true);
        view.requery();
        QList<qint64> ids = shown();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.field.toStdString() << " " << c.op.toStdString();
    }
}
