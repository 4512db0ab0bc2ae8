// The toolbar's quick search as a person uses it: a table imported from a file of nearly two
// thousand columns is searched in every one of them, and a table the search cannot read is named
// in the pop-up rather than passed over as one without the text.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "queries/DVSearchMenuView.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class JourneyQuickSearch : public Journey {
protected:
    // File ▸ Import… of the file, picked in the open panel, imported as the sheet offers it;
    // answers the table it added.
    QString import(MyDocument* doc, const QString& file)
    {
        const QStringList before = doc->database()->tablesList();
        choose(QStringLiteral("Import…"));
        QFileDialog* panel = nullptr;
        settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>(QStringLiteral("ImportOpenPanel"))) != nullptr; });
        if (!panel)
            return QStringLiteral("no open panel");
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return QStringLiteral("no file name field");
        QTest::keyClicks(name, file);
        QTest::keyClick(name, Qt::Key_Return);
        QDialog* sheet = nullptr;
        settleUntil([&] { return (sheet = doc->window()->findChild<QDialog*>(QStringLiteral("Import"))) && sheet->isVisible(); });
        if (!sheet)
            return QStringLiteral("no import sheet");
        const QPointer<QDialog> stays = sheet;
        auto* importButton = sheet->findChild<QPushButton*>(QStringLiteral("import"));
        settleUntil([&] { return importButton->isEnabled(); });  // once the sheet read the file
        importButton->click();
        settleUntil([&] { return !stays || !stays->isVisible() || !shownAlertText().isEmpty(); });
        for (const QString& table : doc->database()->tablesList())
            if (!before.contains(table))
                return table;
        return QStringLiteral("nothing imported: ") + shownAlertText();
    }

    // Types the text into the window's toolbar Search; answers its pop-up's list once the rows
    // of the tables have been searched.
    DVSearchMenuView* search(MyDocument* doc, const QString& text)
    {
        QLineEdit* field = quickSearchField(doc);
        if (!field)
            return nullptr;
        // The first key opens the pop-up, whose own field takes the keys that follow.
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, text.left(1));
        DVSearchMenuView* results = nullptr;
        settleUntil([&] { return (results = shownSearchResults()) != nullptr; });
        if (!results)
            return nullptr;
        QTest::keyClicks(results->searchField(), text.mid(1));
        if (!settleUntil([&] { return results->searchField()->text() == text && !results->dataSearchPending(); }))
            return nullptr;
        return results;
    }

    static QStringList shownTables(DVSearchMenuView* results)
    {
        QStringList tables;
        for (const auto& row : results->rows())
            if (row.kind == QLatin1String("Tables"))
                tables << row.name;
        return tables;
    }
};

}  // namespace

// A file of 1,999 columns, every cell below the names "v55", is imported; the toolbar Search for "v55" lists
// the table (the value is in its rows only: no name holds it). Then the table is dropped behind
// the document's back: the same search names it as not searched, with the database's answer.
TEST_F(JourneyQuickSearch, AnImportedTableOfNearlyTwoThousandColumnsIsSearchedInEveryOne)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    // The first line names the fields (the sheet takes it so), every other cell holds "v55".
    QByteArray names;
    QByteArray line;
    for (int c = 0; c < 1999; ++c) {
        names += (c ? ",c" : "c") + QByteArray::number(c);
        line += c ? ",v55" : "v55";
    }
    QFile file(path(QStringLiteral("Wide.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(names + '\n');
    for (int r = 0; r < 3; ++r)
        file.write(line + '\n');
    file.close();

    const QString table = import(doc, file.fileName());
    KTDatabase* db = doc->database();
    ASSERT_TRUE(db->tablesList().contains(table)) << table.toStdString();
    ASSERT_EQ(db->allNamesForTable(table).size(), 2000);
    for (const QString& name : db->allNamesForTable(table))
        ASSERT_FALSE(name.contains(QStringLiteral("v55"))) << "a field name holds the text";
    ASSERT_FALSE(table.contains(QStringLiteral("v55")));

    DVSearchMenuView* results = search(doc, QStringLiteral("v55"));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(shownTables(results), QStringList{table});
    EXPECT_TRUE(results->unsearchedText().isEmpty()) << results->unsearchedText().toStdString();
    results->window()->close();
    settle();

    db->executeQuery(QStringLiteral("DROP TABLE %1").arg(DBDatabase::quoteIdentifier(table)));
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    results = search(doc, QStringLiteral("v55"));
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(shownTables(results).isEmpty());
    EXPECT_EQ(results->unsearchedTables(), QStringList{table});
    EXPECT_EQ(results->unsearchedText(), QStringLiteral("The rows of \u201C%1\u201D could not be searched. The database "
                                                        "answered: no such table: %1")
                                             .arg(table));
    EXPECT_TRUE(results->isVisible());
    results->window()->close();
}
