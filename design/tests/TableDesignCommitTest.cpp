// The designer's commit: the statements it runs, what it keeps, and what a failed rebuild
// leaves behind.

#include "core/data/KTFieldFormatting.h"
#include "design/tests/DesignTestSupport.h"
#include "platform/KTModalAlert.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"

#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

using Fields = QList<QPair<QString, QString>>;

class TableDesignCommit : public ::testing::Test, public DesignFixture {
protected:
    // Books (id, Title) with rows 1, 2 and 5 left of six (the id counter stands at 6), a
    // relationship line and a saved query naming Title.
    void makeBooks()
    {
        // Title is a relationship field, so that the line ending in it stays whole.
        makeTable("Books", {{"Title", "Relationship"}});
        for (int i = 1; i <= 6; ++i)
            db->executeQuery("INSERT INTO `Books` (`Title`) VALUES (?)", {QStringLiteral("Book %1").arg(i)});
        db->executeQuery("DELETE FROM `Books` WHERE id IN (3, 4, 6)");
        makeTable("Authors", {{"Books", "Relationship"}});
        doc.relationships().set("Lines", KTList{KTDict{{"Start Table", "Authors"}, {"Start Field", "Books"},
                                                       {"End Table", "Books"}, {"End Field", "Title"}}});
        doc.queries().append(KTDict{{"Name", "Q"},
                                    {"Table Name", "Books"},
                                    {"Displays", KTList{KTDict{{"Table", "Books"}, {"Field", "Title"}}}},
                                    {"Parameters", KTList{KTDict{{"Table", "Books"}, {"Field", "Title"}}}}});
        statements.clear();
    }
};

TEST_F(TableDesignCommit, NewTableIsCreatedWhenNamedAndGetsItsFieldsAtTheFirstCleanUp)
{
    auto designer = open();
    EXPECT_TRUE(designer->isNewInstance());
    designer->askForNameText()->setText("Books");
    designer->askForNameSheetFinished();
    EXPECT_EQ(designer->pureName(), "Books");
    // Named, the table exists with its id, so the source list lists it at once.
    EXPECT_EQ(designStatements(), QStringList{"CREATE TABLE `Books` (`id` INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT '' )"});
    EXPECT_EQ(db->allNamesForTable("Books"), QStringList{"id"});
    EXPECT_FALSE(designer->isNewTable());
    statements.clear();
    designer->addRowButtonPressed(nullptr);
    designer->setObjectValue("Title", "Name", 1);
    designer->cleanUp();

    EXPECT_TRUE(designStatements().contains("CREATE TABLE `Books` (`id` INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT ''  "
                                            ",`Title` TEXT DEFAULT '' )"))
        << designStatements().join(" | ").toStdString();
    const KTDict stored = db->tableDesign("Books");
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(db->allNamesForTable("Books"), (QStringList{"id", "Title"}));
    EXPECT_TRUE(stored.contains("Meta: Date Created"));
    EXPECT_FALSE(stored.list("Fields").dictAt(0).contains("Primary Key"));
    EXPECT_FALSE(designer->isNewTable());
    // The stored records are copies: later edits in the designer do not reach them.
    designer->schema().dictAt(1).set("Regex", "x+");
    EXPECT_EQ(stored.list("Fields").dictAt(1).string("Regex"), "");
}

TEST_F(TableDesignCommit, LeavingAnUnchangedTableRunsNothingAndChangesNothing)
{
    makeBooks();
    const KTDict before = db->tableDesign("Books");
    auto designer = open("Books");
    designer->cleanUp();
    EXPECT_TRUE(designStatements().isEmpty());
    EXPECT_TRUE(db->tableDesign("Books").isSame(before));
    EXPECT_FALSE(calls.contains("setChanged")) << "nothing changed, so the document is not marked changed";
}

TEST_F(TableDesignCommit, RenameAndAddRebuildKeepingRowsIdsAndTheIdCounter)
{
    makeBooks();
    auto designer = open("Books");
    designer->setObjectValue("Heading", "Name", 1);
    designer->addRowButtonPressed(nullptr);
    designer->setObjectValue("Year", "Name", 2);
    designer->setObjectValue(FieldDesign::typeToNumber("Number"), "Type", 2);
    ASSERT_TRUE(designer->commitTable());

    EXPECT_EQ(designStatements(),
              (QStringList{"ALTER TABLE `Books` RENAME TO `^Kelto__Design__Backup^`",
                           "CREATE TABLE `Books` (`id` INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT ''  ,`Heading` TEXT "
                           "DEFAULT ''  ,`Year` REAL DEFAULT '0' )",
                           "INSERT INTO `Books` (`id`, `Heading`) SELECT `id`, `Title` FROM `^Kelto__Design__Backup^`",
                           "DROP TABLE `^Kelto__Design__Backup^`"}));
    EXPECT_EQ(column("SELECT id || ':' || Heading || ':' || Year FROM Books ORDER BY id"),
              (QStringList{"1:Book 1:0.0", "2:Book 2:0.0", "5:Book 5:0.0"}));
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE name LIKE '%Backup%'"), QStringList{});
    db->executeQuery("INSERT INTO `Books` (`Heading`) VALUES ('new')");
    EXPECT_EQ(db->lastInsertRowId(), 7) << "ids of deleted rows are never handed out again";

    EXPECT_EQ(db->allNamesForTable("Books"), (QStringList{"id", "Heading", "Year"}));
    const KTDict line = doc.relationships().list("Lines").dictAt(0);
    EXPECT_EQ(line.string("End Field"), "Heading");
    const KTDict query = doc.queries().dictAt(0);
    EXPECT_EQ(query.list("Displays").dictAt(0).string("Field"), "Heading");
    EXPECT_EQ(query.list("Parameters").dictAt(0).string("Field"), "Heading");
    EXPECT_TRUE(calls.contains("setChanged"));

    // The designer stays on the table: a second commit works from the new column names.
    statements.clear();
    designer->setObjectValue("Name", "Name", 1);
    ASSERT_TRUE(designer->commitTable());
    EXPECT_EQ(designStatements().value(2),
              "INSERT INTO `Books` (`id`, `Name`, `Year`) SELECT `id`, `Heading`, `Year` FROM `^Kelto__Design__Backup^`");
    EXPECT_EQ(column("SELECT Name FROM Books WHERE id = 5"), QStringList{"Book 5"});
}

// Two fields trade names through a passing name before one commit: every reference follows the
// data, as one mapping, instead of being renamed one rename after the other.
TEST_F(TableDesignCommit, FieldsTradingNamesCarryEveryReferenceToTheirData)
{
    makeTable("Pairs", {{"A", "Relationship"}, {"B", "Relationship"}, {"C", "Text"}});
    db->executeQuery("INSERT INTO `Pairs` (`A`, `B`, `C`) VALUES ('a', 'b', 'c')");
    makeTable("Other", {{"Link", "Relationship"}});
    KTDict toA{{"Start Table", "Other"}, {"Start Field", "Link"}, {"End Table", "Pairs"}, {"End Field", "A"}};
    KTDict fromB{{"Start Table", "Pairs"}, {"Start Field", "B"}, {"End Table", "Other"}, {"End Field", "Link"}};
    doc.relationships().set("Lines", KTList{toA, fromB});
    KTDict showsA{{"Table", "Pairs"}, {"Field", "A"}};
    KTDict showsC{{"Table", "Pairs"}, {"Field", "C"}};
    KTDict asksB{{"Table", "Pairs"}, {"Field", "B"}};
    KTDict elsewhere{{"Table", "Other"}, {"Field", "A"}};
    doc.queries().append(KTDict{{"Name", "Q"}, {"Table Name", "Pairs"}, {"Displays", KTList{showsA, showsC, elsewhere}},
                                {"Parameters", KTList{asksB}}});
    KTDict boundA{{"Value Path", "A"}};
    KTDict boundB{{"Value Path", "B"}};
    KTDict otherForm{{"Value Path", "A"}};
    doc.forms().append(KTDict{{"Name", "F"}, {"Content Table", "Pairs"},
                              {"Controls", KTList{KTDict{{"Info", boundA}}, KTDict{{"Info", boundB}}}}});
    doc.forms().append(KTDict{{"Name", "G"}, {"Content Table", "Other"}, {"Controls", KTList{KTDict{{"Info", otherForm}}}}});

    auto designer = open("Pairs");
    designer->setObjectValue("X", "Name", 1);
    designer->setObjectValue("A", "Name", 2);
    designer->setObjectValue("B", "Name", 1);
    designer->setObjectValue("D", "Name", 3);
    ASSERT_TRUE(designer->commitTable());

    EXPECT_EQ(column("SELECT A || B || D FROM Pairs"), QStringList{"bac"});
    EXPECT_EQ(toA.string("End Field"), "B");
    EXPECT_EQ(fromB.string("Start Field"), "A");
    EXPECT_EQ(showsA.string("Field"), "B");
    EXPECT_EQ(asksB.string("Field"), "A");
    EXPECT_EQ(showsC.string("Field"), "D");
    EXPECT_EQ(elsewhere.string("Field"), "A") << "another table's field of that name stays";
    EXPECT_EQ(boundA.string("Value Path"), "B");
    EXPECT_EQ(boundB.string("Value Path"), "A");
    EXPECT_EQ(otherForm.string("Value Path"), "A") << "a form of another table stays";
}

TEST_F(TableDesignCommit, EmptiedAndRemovedFieldsLoseTheirColumnsAndClearedColumnsTheirData)
{
    makeTable("T", {{"A", "Text"}, {"B", "Text"}, {"C", "Text"}});
    db->executeQuery("INSERT INTO T (A, B, C) VALUES ('a', 'b', 'c')");
    auto designer = open("T");
    designer->setObjectValue(QString(), "Name", 1);                                   // A emptied
    designer->selectRow(2);
    designer->removeRowButtonPressed(designer->tableView());                                        // B removed
    answers = {"Change Datatype"};
    designer->setObjectValue(FieldDesign::typeToNumber("Relationship"), "Type", 2);   // C cleared
    ASSERT_TRUE(designer->commitTable());
    EXPECT_EQ(db->columnsForTable("T"), (QStringList{"id", "C"}));
    EXPECT_EQ(column("SELECT C FROM T"), QStringList{""});
    EXPECT_EQ(db->allNamesForTable("T"), (QStringList{"id", "C"}));
}

// A rebuild refused at one of its steps leaves everything as it was; so does one whose id
// counter could not be read (the rebuilt table would hand out the ids of deleted rows again).
struct FailureCase {
    const char* name;
    int action;       // the authorizer action refused
    const char* arg;  // its first argument (a table name)
};

class TableDesignFailure : public TableDesignCommit, public ::testing::WithParamInterface<FailureCase> {};

int refuse(void* data, int action, const char* a, const char*, const char*, const char*)
{
    const auto* c = static_cast<const FailureCase*>(data);
    return action == c->action && a && QString::fromUtf8(a) == QLatin1String(c->arg) ? SQLITE_DENY : SQLITE_OK;
}

TEST_P(TableDesignFailure, LeavesTableRowsCounterAndDesignAsTheyWere)
{
    makeBooks();
    const KTDict before = db->tableDesign("Books");
    const QVariantMap beforeMap = before.toVariantMap();
    auto designer = open("Books");
    designer->setObjectValue("Heading", "Name", 1);
    designer->addRowButtonPressed(nullptr);
    designer->setObjectValue("Year", "Name", 2);
    FailureCase c = GetParam();
    sqlite3_set_authorizer(db->handle(), &refuse, &c);
    EXPECT_FALSE(designer->commitTable());
    sqlite3_set_authorizer(db->handle(), nullptr, nullptr);

    EXPECT_EQ(db->columnsForTable("Books"), (QStringList{"id", "Title"}));
    EXPECT_EQ(column("SELECT id || ':' || Title FROM Books ORDER BY id"), (QStringList{"1:Book 1", "2:Book 2", "5:Book 5"}));
    EXPECT_EQ(column("SELECT seq FROM sqlite_sequence WHERE name = 'Books'"), QStringList{"6"});
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE name LIKE '%Backup%'"), QStringList{});
    EXPECT_TRUE(db->tableDesign("Books").isSame(before));
    EXPECT_EQ(db->tableDesign("Books").toVariantMap(), beforeMap);
    EXPECT_EQ(doc.relationships().list("Lines").dictAt(0).string("End Field"), "Title");
    EXPECT_EQ(alerts.value(0), "The table could not be changed");
    // The edits are kept for another try, which succeeds once the database allows it.
    EXPECT_EQ(designer->schema().dictAt(1).string("Name"), "Heading");
    ASSERT_TRUE(designer->commitTable());
    EXPECT_EQ(column("SELECT Heading FROM Books ORDER BY id"), (QStringList{"Book 1", "Book 2", "Book 5"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, TableDesignFailure,
                         ::testing::Values(FailureCase{"Counter", SQLITE_READ, "sqlite_sequence"},
                                           FailureCase{"Rename", SQLITE_ALTER_TABLE, "main"},
                                           FailureCase{"Create", SQLITE_CREATE_TABLE, "Books"},
                                           FailureCase{"Copy", SQLITE_INSERT, "Books"},
                                           FailureCase{"Drop", SQLITE_DROP_TABLE, "^Kelto__Design__Backup^"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableDesignCommit, TableRenameCarriesIntoEveryRecordAndAFailedAlterRenamesNothing)
{
    makeBooks();
    doc.reports().append(KTDict{{"Name", "R"}, {"Content Table", "Books"}});
    doc.forms().append(KTDict{{"Name", "F"}, {"Content Table", "Books"}});
    doc.queries().append(KTDict{{"Name", "Other"}, {"Table Name", "Authors"},
                                {"Displays", KTList{KTDict{{"Table", "Authors"}, {"Field", "Books"}}}}});
    auto designer = open("Books");
    designer->showNameSheetButtonPressed();
    designer->askForNameText()->setText("Novels");
    designer->askForNameSheetFinished();

    EXPECT_EQ(designStatements(), QStringList{"ALTER TABLE main.`Books` RENAME TO `Novels`"});
    EXPECT_EQ(designer->pureName(), "Novels");
    EXPECT_EQ(db->tablesList(), (QStringList{"Novels", "Authors"}));
    EXPECT_EQ(doc.relationships().list("Lines").dictAt(0).string("End Table"), "Novels");
    EXPECT_EQ(doc.reports().dictAt(0).string("Content Table"), "Novels");
    EXPECT_EQ(doc.forms().dictAt(0).string("Content Table"), "Novels");
    const KTDict q = doc.queries().dictAt(0);
    EXPECT_EQ(q.string("Table Name"), "Novels");
    EXPECT_EQ(q.list("Displays").dictAt(0).string("Table"), "Novels");
    EXPECT_EQ(q.list("Parameters").dictAt(0).string("Table"), "Novels");
    EXPECT_EQ(doc.queries().dictAt(1).string("Table Name"), "Authors") << "a query on another table is untouched";
    EXPECT_TRUE(calls.contains("renameTable(Books,Novels)")) << "the document renames it, and tells the other tabs";
    EXPECT_FALSE(designer->attsIsOut());

    // An SQL table of the new name exists outside the designs: the ALTER fails, nothing is renamed.
    db->executeQuery("CREATE TABLE `Stories` (x)");
    designer->showNameSheetButtonPressed();
    designer->askForNameText()->setText("Stories");
    designer->askForNameSheetFinished();
    EXPECT_EQ(designer->pureName(), "Novels");
    EXPECT_EQ(db->tablesList(), (QStringList{"Novels", "Authors"}));
    EXPECT_EQ(doc.reports().dictAt(0).string("Content Table"), "Novels");
    EXPECT_TRUE(designer->attsIsOut()) << "the panel stays open for another name";
    EXPECT_EQ(alerts.last(), "The table was not renamed");
}

// Retyping a Text field that holds data to Number: the question says how many values will be
// emptied; Cancel leaves design and data as they were, "Change Datatype" keeps the numbers.
TEST_F(TableDesignCommit, RetypingToNumberAsksWithTheCountOfValuesEmptied)
{
    const QString kTwoLost = "2 values of the field \u201CCost\u201D cannot be converted to Number and will be emptied.";
    struct Case {
        const char* what;
        QStringList values;  // "<null>" for no value
        const char* answer;
        QString question;    // empty: none asked
        QStringList after;   // the stored values after the commit, quoted
    } cases[] = {
        {"changed", {"12", " 3.5 ", "1e3", "abc", "12 apples", "", "<null>"}, "Change Datatype", kTwoLost,
         {"12.0", "3.5", "1000.0", "NULL", "NULL", "''", "NULL"}},
        {"cancelled", {"12", " 3.5 ", "1e3", "abc", "12 apples", "", "<null>"}, "Cancel", kTwoLost,
         {"'12'", "' 3.5 '", "'1e3'", "'abc'", "'12 apples'", "''", "NULL"}},
        {"one lost", {"7", "seven"}, "Change Datatype",
         "1 value of the field \u201CCost\u201D cannot be converted to Number and will be emptied.", {"7.0", "NULL"}},
        {"all numbers", {"7", "-0.5"}, nullptr, QString(), {"7.0", "-0.5"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString("T%1").arg(++n);
        makeTable(table, {{"Price", "Text"}, {"Note", "Text"}});
        for (const QString& v : c.values)
            db->executeQuery(QString("INSERT INTO %1 (Price, Note) VALUES (?, 'kept')").arg(table),
                             {v == "<null>" ? QVariant() : QVariant(v)});
        const KTDict before = db->tableDesign(table);
        auto designer = open(table);
        designer->setObjectValue("Cost", "Name", 1);  // the question names the field as it is now
        const int undoSteps = designer->undoStack()->count();
        alerts.clear();
        statements.clear();
        answers.clear();
        if (c.answer)
            answers << c.answer;
        designer->setObjectValue(FieldDesign::typeToNumber("Number"), "Type", 1);
        EXPECT_EQ(alerts, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        const bool retyped = c.answer == nullptr || QString(c.answer) == "Change Datatype";
        EXPECT_EQ(designer->schema().dictAt(1).string("Type"), retyped ? "Number" : "Text");
        EXPECT_EQ(designer->undoStack()->count(), undoSteps + (retyped ? 1 : 0));
        EXPECT_EQ(designStatements(), QStringList()) << "asking reads, it writes nothing";

        if (!retyped)
            designer->setObjectValue("Price", "Name", 1);  // as it was: the commit has nothing to do
        ASSERT_TRUE(designer->commitTable());
        EXPECT_EQ(column(QString("SELECT quote(%1) FROM %2 ORDER BY id").arg(retyped ? "Cost" : "Price", table)), c.after);
        EXPECT_EQ(column(QString("SELECT DISTINCT Note FROM %1").arg(table)), QStringList{"kept"});
        if (retyped) {
            EXPECT_EQ(db->allTypesForTable(table), (QStringList{"Primary Key", "Number", "Text"}));
        } else {
            EXPECT_EQ(designStatements(), QStringList());
            EXPECT_TRUE(db->tableDesign(table).isSame(before));
        }
    }
}

// Rows that come between the question and the commit (a run, another program) are counted again
// inside the write: more values to empty than agreed to asks again with the count the commit
// would empty; Cancel then keeps the field's type and every value, while the rest of the design
// is stored; fewer never asks again.
TEST_F(TableDesignCommit, RetypingToNumberAsksAgainWhenTheCommitWouldEmptyMore)
{
    const QString kTwoLost = "2 values of the field \u201CCost\u201D cannot be converted to Number and will be emptied.";
    const QString kFiveLost = "5 values of the field \u201CCost\u201D cannot be converted to Number and will be emptied.";
    struct Case {
        const char* what;
        QStringList added;        // rows stored after the question
        const char* answer;       // at the commit's question
        QStringList asked;        // at the commit
        QString type;             // of Cost after the commit
        int emptied;              // values of Cost emptied by the commit
    } cases[] = {
        {"more, agreed again", {"x", "y", "z", "4"}, "Change Datatype", {kFiveLost}, "Number", 5},
        {"more, cancelled", {"x", "y", "z"}, "Cancel", {kFiveLost}, "Text", 0},
        {"numbers only", {"4", "5.5"}, nullptr, {}, "Number", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString("R%1").arg(++n);
        makeTable(table, {{"Price", "Text"}, {"Note", "Text"}});
        for (const char* v : {"12", "abc", "7 apples"})
            db->executeQuery(QString("INSERT INTO %1 (Price, Note) VALUES (?, 'kept')").arg(table), {QString(v)});
        auto designer = open(table);
        designer->setObjectValue("Cost", "Name", 1);
        designer->addRowButtonPressed(nullptr);
        designer->setObjectValue("Remark", "Name", 3);
        alerts.clear();
        answers = QStringList{"Change Datatype"};
        designer->setObjectValue(FieldDesign::typeToNumber("Number"), "Type", 1);
        ASSERT_EQ(alerts, QStringList{kTwoLost});

        // Another connection adds rows after the question.
        DBDatabase other(db->path());
        ASSERT_TRUE(other.open());
        for (const QString& v : c.added)
            other.executeQuery(QString("INSERT INTO %1 (Price, Note) VALUES (?, 'kept')").arg(table), {v});
        other.close();
        const QStringList before = column(QString("SELECT quote(Price) FROM %1 ORDER BY id").arg(table));

        alerts.clear();
        answers.clear();
        if (c.answer)
            answers << c.answer;
        ASSERT_TRUE(designer->commitTable());
        EXPECT_EQ(alerts, c.asked);
        EXPECT_EQ(db->allNamesForTable(table), (QStringList{"id", "Cost", "Note", "Remark"})) << "the rest is stored";
        EXPECT_EQ(db->typeForTable(table, "Cost"), c.type);
        EXPECT_EQ(designer->schema().dictAt(1).string("Type"), c.type);
        EXPECT_EQ(column(QString("SELECT COUNT(*) FROM %1").arg(table)), QStringList{QString::number(3 + c.added.size())});
        EXPECT_EQ(column(QString("SELECT COUNT(*) FROM %1 WHERE Cost IS NULL").arg(table)), QStringList{QString::number(c.emptied)});
        if (c.type == "Text")
            EXPECT_EQ(column(QString("SELECT quote(Cost) FROM %1 ORDER BY id").arg(table)), before);
        EXPECT_EQ(column(QString("SELECT DISTINCT Note FROM %1").arg(table)), QStringList{"kept"});
        alerts.clear();
        ASSERT_TRUE(designer->commitTable());
        EXPECT_EQ(alerts, QStringList()) << "a commit with nothing left asks nothing";
    }
}

// Retyping a Number field to a type that holds text keeps the text the grid showed for each value
// (never SQLite's "999.0"), in the field's own format; a Date field keeps its whole seconds, which a
// Date field reads back; values stored as text and empty cells stay as they were.
TEST_F(TableDesignCommit, RetypingANumberOrDateToTextKeepsWhatAPersonRead)
{
    struct Case {
        const char* what;
        const char* from;
        const char* format;  // the field's "Format"
        const char* to;
        QVariantList stored;  // bound as they are: numbers, texts, NULL
        QStringList after;    // quote() of each value afterwards, in row order
    } cases[] = {
        {"numbers to Text", "Number", "", "Text",
         {999, 12.5, -3, 0, 0.1, 1e20, 0.1 + 0.2, -0.0, 2.5e-7, 123456789012.25, QVariant(), QString(""), QString("12 apples")},
         {"'999'", "'12.5'", "'-3'", "'0'", "'0.1'", "'100000000000000000000'", "'0.3'", "'0'", "'0.00000025'",
          "'123456789012.25'", "NULL", "''", "'12 apples'"}},
        {"numbers to Options", "Number", "", "Options", {7, 7.5}, {"'7'", "'7.5'"}},
        {"numbers to List", "Number", "", "List", {1000000}, {"'1000000'"}},
        {"numbers to File Path", "Number", "", "File Path", {42}, {"'42'"}},
        {"a number in its format", "Number", "Percent", "Text", {0.25, 3}, {"'25%'", "'300%'"}},
        {"whole numbers in a format", "Number", "None", "Text", {999, 12.5, 13.5}, {"'999'", "'12'", "'14'"}},
        {"dates to Text", "Date", "", "Text", {662688000.0, 662688000.6, -31536000, 1e16, QVariant()},
         {"'662688000'", "'662688001'", "'-31536000'", "'1e+16'", "NULL"}},
        {"yes and no to Text", "Yes/No", "", "Text", {1, 0, QVariant()}, {"'1'", "'0'", "NULL"}},
        {"numbers to Date stay numbers", "Number", "", "Date", {999}, {"999.0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString("R%1").arg(++n);
        makeTable(table, {{"Value", c.from}});
        KTList fields = db->tableDesign(table).list("Fields");
        fields.dictAt(1).set("Format", QString(c.format));
        for (const QVariant& v : c.stored)
            db->executeQuery(QString("INSERT INTO %1 (Value) VALUES (?)").arg(table), {v});
        // What the grid shows for each value before the retyping.
        QStringList shown;
        const KTFieldFormatting formatting(*db, table, "Value");
        for (const QString& stored : column(QString("SELECT Value FROM %1 ORDER BY id").arg(table)))
            shown << formatting.text(db->dbToNative(stored == "NULL" ? QString() : stored, c.from));

        auto designer = open(table);
        designer->setObjectValue(FieldDesign::typeToNumber(c.to), "Type", 1);
        ASSERT_TRUE(designer->commitTable()) << alerts.join("; ").toStdString();
        EXPECT_EQ(db->typeForTable(table, "Value"), c.to);
        EXPECT_EQ(column(QString("SELECT quote(Value) FROM %1 ORDER BY id").arg(table)), c.after);
        if (QString(c.from) == "Number" && QString(c.to) != "Date") {
            // Each number reads as the grid showed it; a text a Number field held stays.
            const QStringList now = column(QString("SELECT Value FROM %1 ORDER BY id").arg(table));
            for (int i = 0; i < now.size(); ++i)
                if (c.stored[i].typeId() != QMetaType::QString && !c.stored[i].isNull())
                    EXPECT_EQ(now[i], shown[i]) << i;
        }
    }
    // Back from Text, a date's whole seconds are the same date.
    auto designer = open("R7");
    designer->setObjectValue(FieldDesign::typeToNumber("Date"), "Type", 1);
    ASSERT_TRUE(designer->commitTable());
    EXPECT_EQ(db->dbToNative(column("SELECT Value FROM R7 ORDER BY id").first(), "Date").toDateTime(),
              KTDatabase::dateFromString("662688000"));
}

// Every schema change the program makes runs while a grid on the document is open with its rows
// half read: the designer's rebuild and rename of the grid's own table, and deleting another
// table. The grid reads on, and shows the new design once its tab is selected again.
TEST_F(TableDesignCommit, SchemaChangesRunWhileAGridIsOpen)
{
    makeTable("Books", {{"Title", "Text"}, {"Price", "Text"}});
    makeTable("Authors", {{"Name", "Text"}});
    db->executeQuery("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300) "
                     "INSERT INTO Books (Title, Price) SELECT 'Book ' || x, x FROM c");
    DVTableEditContainer grid("Books", db.get(), nullptr, &doc);
    DVTableEditView* rows = grid.activeEditor();
    ASSERT_TRUE(rows);
    grid.refresh();
    ASSERT_EQ(rows->rowCount(), 300);
    EXPECT_EQ(rows->objectValue("Title", 0, true).toString(), "Book 1");  // its statement stands after one page

    auto designer = open("Books");
    designer->setObjectValue("Heading", "Name", 1);
    designer->setObjectValue(FieldDesign::typeToNumber("Number"), "Type", 2);
    EXPECT_TRUE(designer->commitTable());
    EXPECT_EQ(alerts, QStringList());
    EXPECT_EQ(db->columnsForTable("Books"), (QStringList{"id", "Heading", "Price"}));
    EXPECT_EQ(column("SELECT Heading || ':' || Price FROM Books WHERE id = 300"), QStringList{"Book 300:300.0"});

    designer->showNameSheetButtonPressed();
    designer->askForNameText()->setText("Novels");
    designer->askForNameSheetFinished();
    EXPECT_EQ(designer->pureName(), "Novels");
    grid.itemDidRename("Tables", "Books", "Novels");

    QStringList asked;
    KTModalAlert::setResponder([&asked](const QString&, const QString& message, const QStringList&) {
        asked << message;
        return QStringLiteral("Delete");
    });
    EXPECT_TRUE(static_cast<KTDocumentServices&>(doc).removeTableNamed("Authors"));
    KTModalAlert::setResponder({});
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(db->columnsForTable("Authors"), QStringList()) << "the SQL table is dropped with its design";

    grid.refresh();
    EXPECT_EQ(rows->columnNames(), (QStringList{"id", "Heading", "Price"}));
    ASSERT_EQ(rows->rowCount(), 300);
    for (int r = 0; r < 300; r += 7)
        ASSERT_EQ(rows->objectValue("Heading", r, true).toString(), QString("Book %1").arg(r + 1)) << r;
    EXPECT_EQ(rows->objectValue("Price", 299, true).toDouble(), 300);
}

TEST_F(TableDesignCommit, AnUnnamedTableWithoutFieldsMakesNothing)
{
    makeTable("Untitled 1", {});
    const QStringList before = db->tablesList();
    auto designer = open();
    designer->cleanUp();
    EXPECT_TRUE(designer->pureName().isEmpty());
    EXPECT_EQ(db->tablesList(), before);
    EXPECT_EQ(DVTableDesignView::untitledName({"untitled 1", "UNTITLED 2"}), "untitled 3");
}

TEST_F(TableDesignCommit, AfterTheDataViewTookOverTheDesignerNeverCommits)
{
    makeBooks();
    auto designer = open("Books");
    designer->switchToEditDataCounterpart();
    EXPECT_TRUE(calls.contains("tableEdit(Books)"));
    designer->setObjectValue("Heading", "Name", 1);
    designer->cleanUp();
    EXPECT_TRUE(designStatements().isEmpty());
    EXPECT_EQ(db->allNamesForTable("Books"), (QStringList{"id", "Title"}));
}

TEST_F(TableDesignCommit, RefreshDiscardsUncommittedEditsButKeepsColumnsToClear)
{
    makeTable("T", {{"Pic", "Image"}});
    auto designer = open("T");
    answers = {"Change Datatype"};
    designer->setObjectValue(FieldDesign::typeToNumber("Text"), "Type", 1);
    designer->setObjectValue("Picture", "Name", 1);
    designer->refresh();
    EXPECT_EQ(designer->schema().dictAt(1).string("Name"), "Pic");
    EXPECT_EQ(designer->schema().dictAt(1).string("Type"), "Image");
    EXPECT_EQ(designer->oldColumnsToClear(), QStringList{"Pic"});
}

}  // namespace
