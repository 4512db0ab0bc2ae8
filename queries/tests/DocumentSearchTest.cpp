#include "core/util/DVListFunctions.h"
#include "platform/KTAttributedString.h"
#include "queries/DVSearchMenuWorker.h"
#include "queries/tests/SearchTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

KTDict search(SearchDocument& f, const QString& text)
{
    KTDict results = DVSearchMenuWorker::makeResults();
    DVSearchMenuWorker::searchString(text, &f.doc, results);
    return results;
}

QStringList hits(const KTDict& results, const QString& kind)
{
    return results.value(kind).value<KTList>().toStringList();
}

QStringList ranked(const KTDict& results, const QString& kind)
{
    return DVSearchMenuWorker::rankedList(results, kind);
}

}  // namespace

TEST(DocumentSearch, EmptyTextLeavesEveryListEmpty)
{
    SearchDocument f;
    f.addTable("Orders", {"Item"}, {{"Orders"}});
    const KTDict results = search(f, "");
    for (const QString& kind : DVSearchMenuWorker::kinds()) {
        ASSERT_TRUE(results.contains(kind)) << kind.toStdString();
        EXPECT_TRUE(hits(results, kind).isEmpty());
    }
}

// Exact name, containing name and rows only rank in that order; one character searches names.
TEST(DocumentSearch, HitsRankTablesByWhereTheTextWasFound)
{
    SearchDocument f;
    f.addTable("Rows Only", {"Note"}, {{"an or here"}, {"more or"}});
    f.addTable("Colors", {"Note"}, {{"nothing"}});
    f.addTable("OR", {"Note"});
    f.addTable("Empty", {"Note"}, {{"x"}});

    KTDict two = search(f, "or");
    EXPECT_EQ(two.value("Tables").value<KTList>().toStringList().count("OR"), 3);
    EXPECT_EQ(hits(two, "Tables").count("Colors"), 2);
    EXPECT_EQ(hits(two, "Tables").count("Rows Only"), 1);  // many matching rows, one hit
    EXPECT_EQ(ranked(two, "Tables"), QStringList({"OR", "Colors", "Rows Only"}));

    // A single character searches names only: the exact name collects two hits, a containing
    // name one, and rows holding the character none.
    f.addTable("R", {"Note"});
    KTDict one = search(f, "r");
    EXPECT_EQ(hits(one, "Tables").count("R"), 2);
    EXPECT_EQ(hits(one, "Tables").count("OR"), 1);
    EXPECT_EQ(ranked(one, "Tables").first(), "R");
    EXPECT_TRUE(hits(search(f, "x"), "Tables").isEmpty());  // "Empty" holds an x in a row only
}

// The text is bound, never pasted into the statement: quotes find rows holding them, and SQL in
// the text is searched for as text.
TEST(DocumentSearch, DataSearchTakesQuotesAndSqlAsText)
{
    SearchDocument f;
    f.addTable("People", {"Surname", "Links:Relationship"}, {{"O'Brien"}});
    f.addTable("Notes", {"Body"}, {{"plain"}});
    EXPECT_EQ(ranked(search(f, "O'Brien"), "Tables"), QStringList({"People"}));
    EXPECT_TRUE(ranked(search(f, "x' OR 'a' LIKE 'a"), "Tables").isEmpty());
    EXPECT_TRUE(ranked(search(f, "%' OR 1=1 --"), "Tables").isEmpty());
    EXPECT_TRUE(f.db->isOpen());
    EXPECT_EQ(f.db->rowCountForTable("Notes"), 1);
}

// Wildcards: "*" and "?" in names, "%" and "_" in rows.
TEST(DocumentSearch, WildcardsDifferBetweenNamesAndRows)
{
    SearchDocument f;
    f.addTable("abc", {"Value"}, {{"zzz"}});
    f.addTable("Data", {"Value"}, {{"a_c"}, {"aXc"}});
    f.addTable("Blank", {"Value"}, {{""}});
    f.db->executeQuery("INSERT INTO `Blank` (`Value`) VALUES (NULL)");
    // Relationship fields only: nothing to search in its rows.
    f.doc.tables().append(KTDict{{"Name", "Links"}, {"Fields", KTList{KTDict{{"Name", "Other"}, {"Type", "Relationship"}}}}});
    f.db->executeQuery("CREATE TABLE `Links` (`Other` TEXT)");
    f.db->executeQuery("INSERT INTO `Links` VALUES ('a_c')");

    struct Case {
        const char* text;
        QStringList tables;
    } cases[] = {
        {"a?c", {"abc"}},             // "?" is one character in names, itself in rows
        {"a_c", {"Data"}},            // "_" is one character in rows, itself in names
        {"%%", {"abc", "Data"}},  // every table with a row holding a searchable value: an empty one holds none
        {"*", {"abc", "Data", "Blank", "Links"}},  // every name, by both name passes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ranked(search(f, c.text), "Tables"), c.tables) << c.text;
    EXPECT_FALSE(hits(search(f, "a_c"), "Tables").contains("Links"));
}

// Rows are searched only in fields that hold text a person typed: encoded pictures, sounds,
// films and attachments, dates kept as seconds, yes/no, ids and links are passed over, on the
// window's thread and off it alike.
TEST(DocumentSearch, RowsAreSearchedOnlyWhereTextWasTyped)
{
    SearchDocument f;
    struct Case {
        const char* type;
        bool searched;
    } cases[] = {
        {"Text", true},     {"Number", true},     {"List", true},   {"Options", true},
        {"File Path", true}, {"Date", false},     {"Yes/No", false}, {"Image", false},
        {"Audio", false},   {"Video", false},     {"Attachment", false}, {"Relationship", false},
    };
    // Every table's one field holds "4711" in its stored form, and every row's id is 4711 too.
    QStringList expected;
    for (const Case& c : cases) {
        const QString table = QStringLiteral("T %1").arg(QString(c.type).remove('/'));
        f.addTable(table, {QStringLiteral("Value:%1").arg(c.type)});
        f.db->executeQuery(QStringLiteral("INSERT INTO %1 (id, Value) VALUES (4711, 'QmFzZTY04711')")
                               .arg(KTDatabase::quoteIdentifier(table)));
        if (c.searched)
            expected << table;
    }
    EXPECT_EQ(hits(search(f, "4711"), "Tables"), expected);

    QStringList offThread;
    const auto tables = DVSearchMenuWorker::dataSearchTables(f.db.get());
    for (const auto& table : tables)
        if (!table.columns.isEmpty())
            offThread << table.name;
    EXPECT_EQ(offThread, expected);
    const auto found = DVDataSearchThread::tablesHoldingText(f.db->handle(), "4711", tables, [] { return false; });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->tables, expected);
}

// A table of 1,999 fields (with its id, as many columns as SQLite allows) is searched in every
// field: one chain of conditions over all of them passes SQLite's limit of expression depth and
// would fail. The last field's value is found on the window's thread and off it, among other
// tables in their order, and so is a search for "%" alone (which leaves empty cells out).
TEST(DocumentSearch, EveryFieldOfAVeryWideTableIsSearched)
{
    SearchDocument f;
    QStringList fields;
    QStringList row;
    for (int i = 0; i < 1999; ++i) {
        fields << QStringLiteral("c%1").arg(i);
        row << QString();
    }
    row.last() = QStringLiteral("v55");
    f.addTable("Before", {"Note"}, {{"v55"}});
    f.addTable("Wide", fields, {row, QStringList(1999, QString())});
    f.addTable("After", {"Note"}, {{"v55"}});
    f.addTable("Wide Empty", fields, {QStringList(1999, QString())});
    ASSERT_EQ(f.db->columnsForTable("Wide").size(), 2000);

    EXPECT_EQ(hits(search(f, "v55"), "Tables"), (QStringList{"Before", "Wide", "After"}));
    const auto tables = DVSearchMenuWorker::dataSearchTables(f.db.get());
    for (const QString& text : {QStringLiteral("v55"), QStringLiteral("%%")}) {
        const auto found = DVDataSearchThread::tablesHoldingText(f.db->handle(), text, tables, [] { return false; });
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->tables, (QStringList{"Before", "Wide", "After"})) << text.toStdString();
        EXPECT_TRUE(found->failed.isEmpty()) << found->error.toStdString();
    }

    DVDataSearchThread thread;
    std::optional<DVDataSearchThread::Outcome> delivered;
    QObject::connect(&thread, &DVDataSearchThread::finished,
                     [&](const QString&, const DVDataSearchThread::Outcome& outcome) { delivered = outcome; });
    thread.start(f.db->path(), "v55", tables);
    ASSERT_TRUE(KTTestWait::until([&] { return delivered.has_value(); }));
    EXPECT_EQ(delivered->tables, (QStringList{"Before", "Wide", "After"}));
    EXPECT_TRUE(delivered->failed.isEmpty());
}

// A table whose statement fails (here it was dropped after the search listed it) is told apart
// from a table without the text, on the window's thread and off it; the other tables are
// searched as before.
TEST(DocumentSearch, AFailedStatementIsNeverTakenForATableWithoutTheText)
{
    SearchDocument f;
    f.addTable("Gone", {"Note"}, {{"v55"}});
    f.addTable("Kept", {"Note"}, {{"v55"}});
    f.addTable("Other", {"Note"}, {{"w"}});
    const auto tables = DVSearchMenuWorker::dataSearchTables(f.db.get());
    f.db->executeQuery("DROP TABLE `Gone`");
    ASSERT_TRUE(f.db->lastSucceeded());

    const auto found = DVDataSearchThread::tablesHoldingText(f.db->handle(), "v55", tables, [] { return false; });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->tables, QStringList{"Kept"});
    EXPECT_EQ(found->failed, QStringList{"Gone"});
    EXPECT_EQ(found->error, "no such table: Gone");

    // The design still lists the table: the search of everything says so too.
    KTDict results = DVSearchMenuWorker::makeResults();
    DVDataSearchThread::Outcome unsearched;
    DVSearchMenuWorker::searchString("v55", &f.doc, results, &unsearched);
    EXPECT_EQ(hits(results, "Tables"), QStringList{"Kept"});
    EXPECT_EQ(unsearched.failed, QStringList{"Gone"});
    EXPECT_EQ(unsearched.error, "no such table: Gone");

    // Off the window's thread, also when the database cannot be opened at all.
    DVDataSearchThread thread;
    std::optional<DVDataSearchThread::Outcome> delivered;
    QObject::connect(&thread, &DVDataSearchThread::finished,
                     [&](const QString&, const DVDataSearchThread::Outcome& outcome) { delivered = outcome; });
    thread.start(f.db->path(), "v55", tables);
    ASSERT_TRUE(KTTestWait::until([&] { return delivered.has_value(); }));
    EXPECT_EQ(delivered->tables, QStringList{"Kept"});
    EXPECT_EQ(delivered->failed, QStringList{"Gone"});
    delivered.reset();
    thread.start(f.dir.filePath("missing/MainDatabase"), "v55", tables);
    ASSERT_TRUE(KTTestWait::until([&] { return delivered.has_value(); }));
    EXPECT_TRUE(delivered->tables.isEmpty());
    EXPECT_EQ(delivered->failed, (QStringList{"Gone", "Kept", "Other"}));
    EXPECT_FALSE(delivered->error.isEmpty());
}

TEST(DocumentSearch, ReportsScriptsAndRecordsAreSearchedInside)
{
    SearchDocument f;
    f.doc.scripts().append(KTDict{{"Name", "Nightly"}, {"Code String", "knLog('invoice run');"}});
    f.doc.reports().append(KTDict{{"Name", "Sales"}, {"Attributed String", QVariant::fromValue(KTAttributedString("Total invoice value"))}});
    f.doc.reports().append(KTDict{{"Name", "Invoice list"}, {"Attributed String", QVariant::fromValue(KTAttributedString("Monthly"))}});
    f.doc.reports().append(KTDict{{"Name", "Draft"}});  // no text
    f.doc.reports().append(KTDict{{"Attributed String", QVariant::fromValue(KTAttributedString("invoice"))}});  // no name
    f.doc.queries().append(KTDict{{"Name", "Open"}, {"Parameters", KTList{KTDict{{"Field", "Invoice No"}, {"Value", 12}}}}});
    f.doc.forms().append(KTDict{{"Name", "Card"}, {"Canvas Colour", QByteArray("invoice")}});

    const KTDict results = search(f, "invoice");
    EXPECT_EQ(hits(results, "Scripts"), QStringList({"Nightly"}));
    EXPECT_EQ(hits(results, "Queries"), QStringList({"Open"}));
    EXPECT_TRUE(hits(results, "Forms").isEmpty());  // raw data is never searched
    // The report text gives one hit; a name holding the text collects name and record hits.
    EXPECT_EQ(hits(results, "Reports").count("Sales"), 1);
    EXPECT_EQ(hits(results, "Reports").count("Invoice list"), 2);
    EXPECT_EQ(ranked(results, "Reports"), QStringList({"Invoice list", "Sales"}));
    for (const QString& kind : DVSearchMenuWorker::kinds()) {
        const QStringList list = ranked(results, kind);
        EXPECT_EQ(list.size(), QSet<QString>(list.begin(), list.end()).size());
    }
}

TEST(DocumentSearch, ReportTextIsReadAsPlainCharacters)
{
    EXPECT_EQ(DVSearchMenuWorker::reportPlainText(QString("plain")), "plain");
    EXPECT_EQ(DVSearchMenuWorker::reportPlainText(QVariant::fromValue(KTAttributedString("styled", KTDict{{"Bold", true}}))),
              "styled");
    EXPECT_TRUE(DVSearchMenuWorker::reportPlainText(QVariant()).isEmpty());
    EXPECT_TRUE(DVSearchMenuWorker::reportPlainText(QByteArray("rtf")).isEmpty());
}

TEST(DocumentSearch, RankingCountsOnceAndKeepsTheComparatorOrder)
{
    // The order a stable sort of every hit by the occurrence comparator, then dropping repeats,
    // gives: most hits first, equal counts in the order their first hit was found.
    const QList<QStringList> lists = {
        {},
        {"A"},
        {"B", "A", "A", "C", "B", "A"},
        {"x", "y", "z", "z", "y", "w", "w", "w"},
        {"q", "r", "s", "t"},
        {"m", "n", "n", "m", "o", "o", "p", "o"},
    };
    for (const QStringList& hits : lists) {
        const KTList list = KTList::fromStrings(hits);
        QList<QVariant> sorted = list.items();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const QVariant& a, const QVariant& b) { return DVOccurenceSort(a, b, list) < 0; });
        QStringList expected;
        for (const QVariant& v : sorted)
            if (!expected.contains(v.toString()))
                expected << v.toString();
        KTDict results = DVSearchMenuWorker::makeResults();
        results.set("Queries", QVariant(list));
        EXPECT_EQ(DVSearchMenuWorker::rankedList(results, "Queries"), expected) << hits.join(",").toStdString();
    }
}
