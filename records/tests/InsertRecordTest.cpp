// The insert-record sheet: the rows it lists, its search with the text bound (quotes and all),
// and what OK and Cancel hand back.

#include "records/DVInsertRecord.h"
#include "RecordsTestSupport.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

struct Opener : DVInsertRecordDelegate {
    QStringList linked;
    QStringList chosen;
    QStringList insertRecordIndices() const override { return linked; }
    void insertButtonSheetEnded(const QString& rowid) override { chosen << rowid; }
};

struct People : RecordsDocument {
    People()
    {
        addTable("People", {"Name:Text", "Photo:Image", "Friends:Relationship", "City:Text"});
        QList<QStringList> rows;
        const QStringList names{"Abe", "Cab", "Dora", "Ed", "Fay", "Gus", "Hal", "Ivy", "Jabba", "O'Neil"};
        for (const QString& n : names)
            rows << QStringList{n, n == "Ed" ? "Abbey Road" : "Leeds"};
        addRows("People", {"Name", "City"}, rows);
    }
};

QStringList listed(DVInsertRecord& sheet)
{
    QStringList names;
    for (int r = 0; r < sheet.numberOfRows(); ++r)
        names << sheet.textAt(r, "Name");
    return names;
}

}  // namespace

TEST(InsertRecord, ListsTheRowsNotLinkedAndSearchesTheWholeTable)
{
    People people;
    Opener opener;
    opener.linked = {"4", "9"};
    DVInsertRecord sheet(&opener, nullptr, people.db.get(), "People");
    // Neither media nor relationship fields are listed or searched.
    EXPECT_EQ(sheet.listedColumns(), (QStringList{"id", "Name", "City"}));
    EXPECT_FALSE(sheet.listQuery().select.contains("Photo"));
    EXPECT_EQ(listed(sheet), (QStringList{"Abe", "Cab", "Dora", "Fay", "Gus", "Hal", "Ivy", "O'Neil"}));

    // Any listed column, either case, linked rows too.
    sheet.searchControl()->setText("ab");
    EXPECT_EQ(listed(sheet), (QStringList{"Abe", "Cab", "Ed", "Jabba"}));
    sheet.searchControl()->setText("");
    EXPECT_EQ(sheet.numberOfRows(), 10);

    // A quote is matched as text: the search text is bound, never part of the statement.
    const DVTableRowCache::Query q = sheet.searchQuery("O'Neil");
    EXPECT_FALSE(q.select.contains("O'Neil"));
    EXPECT_EQ(q.bindings.size(), 3);
    EXPECT_EQ(q.bindings.first().toString(), "%O'Neil%");
    sheet.searchControl()->setText("O'Neil");
    EXPECT_EQ(listed(sheet), QStringList{"O'Neil"});
    sheet.searchControl()->setText("x') OR 1=1 --");
    EXPECT_EQ(sheet.numberOfRows(), 0);
}

TEST(InsertRecord, OkHandsBackTheChosenIdAndCancelNothing)
{
    People people;
    Opener opener;
    opener.linked = {"1"};
    {
        auto* sheet = new DVInsertRecord(&opener, nullptr, people.db.get(), "People");
        EXPECT_FALSE(sheet->okControl()->isEnabled());  // no row chosen yet
        sheet->table()->selectRow(1);                 // Dora
        EXPECT_TRUE(sheet->okControl()->isEnabled());
        sheet->okControl()->click();
    }
    EXPECT_EQ(opener.chosen, QStringList{"3"});
    auto* sheet = new DVInsertRecord(&opener, nullptr, people.db.get(), "People");
    sheet->table()->selectRow(0);
    sheet->cancelControl()->click();
    EXPECT_EQ(opener.chosen, QStringList{"3"});
    // A table the database does not have lists nothing.
    DVInsertRecord missing(&opener, nullptr, people.db.get(), "Nobody");
    EXPECT_EQ(missing.numberOfRows(), 0);
}

// A table of more fields than one chain of conditions may hold in SQLite (about a thousand): the
// search still reads every field, the last one too.
TEST(InsertRecord, SearchesEveryFieldOfAVeryWideTable)
{
    RecordsDocument wide;
    QStringList fields;
    for (int i = 0; i < 1200; ++i)
        fields << QStringLiteral("f%1:Text").arg(i);
    wide.addTable("Wide", fields);
    wide.addRows("Wide", {"f0", "f1199"}, {{"first", "plain"}, {"second", "needle"}});
    Opener opener;
    DVInsertRecord sheet(&opener, nullptr, wide.db.get(), "Wide");
    EXPECT_EQ(sheet.numberOfRows(), 2);
    sheet.searchControl()->setText("needle");
    ASSERT_EQ(sheet.numberOfRows(), 1);
    EXPECT_EQ(sheet.textAt(0, "f0"), "second");
}
