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

struct Shop : RecordsDocument {
    Shop()
    {
        addTable("Goods", {"Name:Text", "Price:Number", "Sold:Yes/No"});
        addRows("Goods", {"Name", "Price", "Sold"},
                {{"Apple", "1.5", "1"}, {"Pear", "3", "0"}, {"Plum", "12", "1"}, {"Peach", "30", "0"}, {"Fig", "7", "1"}});
    }
    QList<qint64> idsWhere(const QString& where)
    {
        QList<qint64> ids;
        DBCursorRef c = db->executeQuery("SELECT id FROM `Goods`" + (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY id");
        EXPECT_TRUE(c) << where.toStdString() << " " << db->lastError().toStdString();
        for (int i = 0; c && i < c->rowCount(); ++i)
            ids << c->rowAtIndex(i).stringAt(0).toLongLong();
        return ids;
    }
};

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
        for (const KTDict& k : c.conditions)
            list.append(k.deepCopy());
        KTDict q{{"Parameters", list}, {"Parameter Boolean", c.joiner}};
        view.superviewDidChange(nullptr, q);
        view.queryView()->setOpen(true);
        view.requery();
        const QString stored = DVQueryFilterView::whereSQLForQueryDictionary(view.queryView()->dictionary());
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(gridIds(view), shop.idsWhere(stored)) << stored.toStdString();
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
    view.superviewDidChange(nullptr, KTDict{{"Parameters", list}});
    EXPECT_EQ(view.requeryCount(), before + 1) << "loading four conditions";
    before = view.requeryCount();
    view.toggleQueryView();
    EXPECT_EQ(view.requeryCount(), before + 1) << "opening";
    EXPECT_EQ(gridIds(view), shop.idsWhere("Name LIKE '%e%'"));

    DVQueryFilterComponent* row = bar->parameterComps().first();
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"choosing a field", [&] { row->path2("Price"); }},
        {"choosing an operator", [&] { row->compareOp("> greater than"); }},
        {"entering an operand", [&] {
             static_cast<QLineEdit*>(row->operandControl())->setText("5");
             row->operand();
         }},
        {"all or any", [&] { bar->parametersHeader()->paramBooleanChosen("any"); }},
        {"adding a row", [&] { bar->addParameterComponent(); }},
        {"closing", [&] { view.toggleQueryView(); }},
    };
    for (const Step& s : steps) {
        before = view.requeryCount();
        s.act();
        EXPECT_EQ(view.requeryCount(), before + 1) << s.what;
    }
    EXPECT_EQ(view.rowCount(), 5);  // closed: every row
}
