// Importing delimited text as a person does: a CSV file opened from the desktop comes up in the
// import sheet of a new document; File ▸ Import… picks a file in the open panel for the sheet.

#include "app/tests/KTJourney.h"

#include "core/data/DBRow.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "platform/testing/KTTestFileWatch.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>

namespace {

class JourneyImport : public Journey {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // File ▸ Import…, the path typed into the open panel's name field and Return: the import
    // sheet once it shows (null when a step failed).
    QDialog* importThroughThePanel(MyDocument* doc, const QString& file)
    {
        choose(QStringLiteral("Import…"));
        QFileDialog* panel = nullptr;
        settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>(QStringLiteral("ImportOpenPanel"))) != nullptr; });
        auto* name = panel ? panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return nullptr;
        QTest::keyClicks(name, file);
        QTest::keyClick(name, Qt::Key_Return);
        return shownSheet(doc);
    }

    // The column of the grid's model headed so; -1 for none.
    static int columnHeaded(QAbstractItemModel* model, const QString& name)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == name)
                return c;
        return -1;
    }

    // The document's import sheet once it shows.
    static QDialog* shownSheet(MyDocument* doc)
    {
        QDialog* sheet = nullptr;
        settleUntil([&] { return (sheet = doc->window()->findChild<QDialog*>(QStringLiteral("Import"))) && sheet->isVisible(); });
        return sheet;
    }
};

// A quote that is opened and never closed: the sheet names the line where it opened and offers
// nothing to import when its first reading meets the end of the file; when the quote opens
// further on, the import itself fails with that line, and no table is added either way.
TEST_F(JourneyImport, AQuoteThatNeverClosesNamesItsLineAndImportsNothing)
{
    const QString never = QStringLiteral("The file’s quoting never closes: a quote opened on line %1 is not closed.");

    // File ▸ Import… of a file whose quote opens on line 5000, past the records the sheet shows.
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList tables = doc->database()->tablesList();
    QByteArray longer = "Item,Count\n";
    for (int line = 2; line <= 6000; ++line)
        longer += (line == 5000 ? "\"item " : "item ") + QByteArray::number(line) + "," + QByteArray::number(line) + "\n";
    const QString longerPath = writeFile(QStringLiteral("Stock.csv"), longer);
    QDialog* sheet = importThroughThePanel(doc, longerPath);
    ASSERT_NE(sheet, nullptr);
    auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));  // once the sheet read the file
    EXPECT_EQ(sheet->findChild<QTableWidget*>(QStringLiteral("columns"))->rowCount(), 2);
    const QPointer<QDialog> stays = sheet;  // a sheet whose import succeeds goes
    import->click();
    settleUntil([&] { return !shownAlertText().isEmpty() || !stays; });
    EXPECT_EQ(shownAlertText(), QStringLiteral("The table could not be imported.\n") + never.arg(5000));
    EXPECT_EQ(doc->database()->tablesList(), tables);
    if (stays) {
        EXPECT_TRUE(answer(QStringLiteral("OK")));
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("message"))->text(),
                  QStringLiteral("Nothing was imported. ") + never.arg(5000));
        sheet->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        settleUntil([&] { return !stays; });
    }

    // Opened from the desktop, a file that ends inside a quote opened on its first line.
    const QString torn = writeFile(QStringLiteral("Torn.csv"), "\"A,B\n1,2\n3,4\n");
    controller()->openPaths({torn});
    settle();
    MyDocument* opened = nullptr;
    for (KTDocumentBase* d : controller()->documents())
        if (d != doc)
            opened = qobject_cast<MyDocument*>(d);
    ASSERT_NE(opened, nullptr);
    sheet = shownSheet(opened);
    ASSERT_NE(sheet, nullptr);
    auto* message = sheet->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_TRUE(settleUntil([&] { return message->text() == never.arg(1); })) << message->text().toStdString();
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(sheet->findChild<QTableWidget*>(QStringLiteral("columns"))->rowCount(), 0) << "no columns are offered";
    import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    EXPECT_FALSE(import->isEnabled());
    // Return, which presses the default button, does nothing either.
    const QPointer<QDialog> tornSheet = sheet;
    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_TRUE(tornSheet && tornSheet->isVisible());
    EXPECT_TRUE(shownAlertText().isEmpty());
    EXPECT_TRUE(opened->database()->tablesList().isEmpty());
}

// File ▸ Import… of a named pipe named like a CSV file, that nothing writes to: the sheet comes
// and says the file is no plain file, nothing opens the pipe, the window goes on answering (a
// timer of its thread fires, the tables of the source list open) and Cancel closes the sheet.
TEST_F(JourneyImport, ANamedPipeIsRefusedAndTheWindowGoesOn)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList tables = doc->database()->tablesList();
    KTTestFileWatch pipe(path(QStringLiteral("Feed.csv")), KTTestFileWatch::Make::Pipe);
    ASSERT_TRUE(pipe.isValid());
    QDialog* sheet = importThroughThePanel(doc, pipe.path());
    ASSERT_NE(sheet, nullptr);
    auto* message = sheet->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_TRUE(settleUntil([&] {
        return message->text() == QStringLiteral("The file cannot be read: only a plain file can be imported, not a named "
                                                 "pipe, a device or a folder.");
    })) << message->text().toStdString();
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("import"))->isEnabled());
    bool fired = false;
    QTimer::singleShot(0, doc->window(), [&] { fired = true; });
    EXPECT_TRUE(settleUntil([&] { return fired; }));
    const QPointer<QDialog> stays = sheet;
    sheet->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_TRUE(settleUntil([&] { return !stays || !stays->isVisible(); }));
    EXPECT_EQ(doc->database()->tablesList(), tables);
    EXPECT_FALSE(pipe.opened());
}

}  // namespace

// The table name typed into the sheet: the red mark and the dimmed Import say why, in a line under
// the name and as the mark's tip; a name SQLite takes as the same (other ASCII case) counts too.
TEST_F(JourneyImport, TheRedMarkOnTheTableNameSaysWhy)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString file = writeFile(QStringLiteral("Members.csv"), "Name,Town\nAda,Ely\n");
    QDialog* sheet = importThroughThePanel(doc, file);
    ASSERT_NE(sheet, nullptr);
    auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("tableName"));
    auto* mark = sheet->findChild<QLabel*>(QStringLiteral("tableNameStatus"));
    auto* why = sheet->findChild<QLabel*>(QStringLiteral("tableNameProblem"));
    ASSERT_TRUE(name && mark && why);
    EXPECT_FALSE(why->isVisible());

    const struct {
        const char* typed;
        const char* said;  // empty: the name is taken
    } cases[] = {
        {"Contacts", "A table named “Contacts” exists in this document: choose another name."},
        {"CONTACTS", "A table named “Contacts” exists in this document: choose another name."},
        {"", "Type a name for the new table."},
        {"Club/Members", "A table name holds only letters, digits, spaces, underscores and hyphens."},
        {"Club Members", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QString::fromUtf8(c.typed));
        settle();
        const QString said = QString::fromUtf8(c.said);
        EXPECT_EQ(import->isEnabled(), said.isEmpty());
        EXPECT_EQ(why->isVisible(), !said.isEmpty());
        EXPECT_EQ(why->text(), said);
        EXPECT_EQ(mark->toolTip(), said);
    }
    import->click();
    ASSERT_TRUE(settleUntil([&] { return doc->database()->tablesList().contains(QStringLiteral("Club Members")); }));
}

// A CSV file whose Date column is written day.month.year and in the person's own short form,
// with one date no reading takes, imported through the import window with the column chosen as
// a Date: the dates are stored as those days and the grid shows them so; the one that could not
// be read is left empty and said with its row, never kept as a text the grid would show as
// another date.
TEST_F(JourneyImport, ADateColumnIsReadAsTheGridReadsDatesAndWhatItCannotReadIsToldWithItsRows)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString file = writeFile(QStringLiteral("Repairs.csv"),
                                   "Bike,Done\nRoadster,02.02.2016\nTandem,2/3/2016\nFolder,next week\nTourer,2016-02-04\n");
    QDialog* sheet = importThroughThePanel(doc, file);
    ASSERT_NE(sheet, nullptr);
    auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
    auto* done = sheet->findChild<QComboBox*>(QStringLiteral("type1"));
    ASSERT_NE(done, nullptr);
    choosePopUp(done, QStringLiteral("Date"));
    const QString table = sheet->findChild<QLineEdit*>(QStringLiteral("tableName"))->text();
    import->click();
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); })) << "the date that could not be read was not told";
    EXPECT_EQ(shownAlertText(), QString("Some dates of “%1” could not be read.\n"
                                        "1 date could not be read and was left empty: “Done” in row 3. A date is read in "
                                        "the forms typed into a Date cell: 12/31/2008, 2008-12-31 or 31.12.2008.")
                                    .arg(table));
    EXPECT_TRUE(answer(QStringLiteral("OK")));

    const auto day = [](int d) { return QDate(2016, 2, d).startOfDay(); };
    DBCursorRef cursor = db->executeQuery(QString("SELECT Done FROM \"%1\" ORDER BY id").arg(table));
    ASSERT_TRUE(cursor && cursor->rowCount() == 4);
    EXPECT_EQ(KTDatabase::dateFromString(cursor->rowAtIndex(0).stringAt(0)), day(2));
    EXPECT_EQ(KTDatabase::dateFromString(cursor->rowAtIndex(1).stringAt(0)), day(3));
    EXPECT_EQ(cursor->rowAtIndex(2).stringAt(0), QStringLiteral("<null>")) << "no value";
    EXPECT_EQ(KTDatabase::dateFromString(cursor->rowAtIndex(3).stringAt(0)), day(4));

    // The grid the import opened shows the days.
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    QAbstractItemModel* model = container->activeEditor()->tableView()->model();
    const int column = columnHeaded(model, QStringLiteral("Done"));
    ASSERT_GE(column, 0);
    const KTFieldFormatting shown(*db, table, QStringLiteral("Done"));
    ASSERT_TRUE(settleUntil([&] { return model->rowCount() == 4; }));
    EXPECT_EQ(model->index(0, column).data().toString(), shown.text(day(2)));
    EXPECT_EQ(model->index(1, column).data().toString(), shown.text(day(3)));
    EXPECT_EQ(model->index(2, column).data().toString(), QString());
}

// A club's members exported by a spreadsheet with decimal commas, imported through the import
// sheet with the Paid column chosen as a Number, in an English and in a German locale: the
// amounts are read as a Number cell reads typed text there (120,50 is 120.5 in German, and no
// number in English, where the comma groups digits), the grid shows them so, and what cannot be
// read ("12 EUR", a date) is left empty and said with its rows, never stored as its leading
// number or as a text.
TEST_F(JourneyImport, ANumberColumnIsReadAsTheGridReadsNumbersInThePersonsLocale)
{
    const QLocale saved;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    const struct {
        QLocale locale;
        QStringList stored;  // quote() of Paid, row by row
        QString note;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"NULL", "NULL", "1234.5", "NULL", "NULL"},
         "Some numbers of “%1” could not be read.\n4 numbers could not be read and were left empty: “Paid” in rows 1, 2, 4, "
         "and 5. A number is read as typed into a Number cell (1,234.5) or as Kelto writes it (1234.5)."},
        {QLocale(QLocale::German, QLocale::Germany),
         {"120.5", "1234.56", "1234.5", "NULL", "NULL"},
         "Some numbers of “%1” could not be read.\n2 numbers could not be read and were left empty: “Paid” in rows 4 and 5. "
         "A number is read as typed into a Number cell (1.234,5) or as Kelto writes it (1234.5)."},
    };
    int documents = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        MyDocument* doc = openSample(QStringLiteral("Club %1.kelto").arg(++documents));
        ASSERT_NE(doc, nullptr);
        KTDatabase* db = doc->database();
        const QString file = writeFile(QStringLiteral("Members.csv"),
                                       "Member,Paid\nAnna,\"120,50\"\nBert,\"1.234,56\"\nCleo,1234.5\nDora,12 EUR\nEmil,31.02.2016\n");
        QDialog* sheet = importThroughThePanel(doc, file);
        ASSERT_NE(sheet, nullptr);
        auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
        ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
        auto* paid = sheet->findChild<QComboBox*>(QStringLiteral("type1"));
        ASSERT_NE(paid, nullptr);
        choosePopUp(paid, QStringLiteral("Number"));
        const QString table = sheet->findChild<QLineEdit*>(QStringLiteral("tableName"))->text();
        import->click();
        ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); })) << "the numbers that could not be read were not told";
        EXPECT_EQ(shownAlertText(), c.note.arg(table));
        EXPECT_TRUE(answer(QStringLiteral("OK")));

        DBCursorRef cursor = db->executeQuery(QString("SELECT quote(Paid), Paid FROM \"%1\" ORDER BY id").arg(table));
        ASSERT_TRUE(cursor && cursor->rowCount() == 5);
        QStringList stored;
        for (int r = 0; r < cursor->rowCount(); ++r)
            stored << cursor->rowAtIndex(r).stringAt(0);
        EXPECT_EQ(stored, c.stored);

        // The grid the import opened shows each amount as the column shows numbers, the ones
        // not read empty.
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        ASSERT_NE(container, nullptr);
        QAbstractItemModel* model = container->activeEditor()->tableView()->model();
        const int column = columnHeaded(model, QStringLiteral("Paid"));
        ASSERT_GE(column, 0);
        const KTFieldFormatting shown(*db, table, QStringLiteral("Paid"));
        ASSERT_TRUE(settleUntil([&] { return model->rowCount() == 5; }));
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(model->index(r, column).data().toString(),
                      c.stored.at(r) == QLatin1String("NULL") ? QString() : shown.text(cursor->rowAtIndex(r).stringAt(1).toDouble()))
                << r;
        EXPECT_EQ(model->index(2, column).data().toString(), c.locale.toString(1234.5, 'f', 1));
    }
}

// A bakery's stock list from a German spreadsheet, imported through the import sheet in a German
// locale with Menge and Preis chosen as Number. Every value of Menge ("1.500", "2.000",
// "12.345") reads as a number both as German writes numbers and as Kelto does, as numbers a
// thousand times apart: the sheet asks, and the whole column is read as answered, never the one
// way in silence. Preis, holding "1.234,5", is read in German without a question. The alert after
// the import names the value that could not be read and the row that was filled to the columns.
TEST_F(JourneyImport, ANumberColumnTwoWaysReadAsDifferentNumbersIsReadAsThePersonAnswers)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    MyDocument* doc = openSample(QStringLiteral("Bakery.kelto"));
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString file = writeFile(QStringLiteral("Stock.csv"), "Ware,Menge,Preis\n"
                                                                "Mehl,1.500,\"1.234,5\"\n"
                                                                "Zucker,2.000,\"3,50\"\n"
                                                                "Salz,12.345,n. a.\n"
                                                                "Hefe\n");
    QDialog* sheet = importThroughThePanel(doc, file);
    ASSERT_NE(sheet, nullptr);
    auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
    choosePopUp(sheet->findChild<QComboBox*>(QStringLiteral("type1")), QStringLiteral("Number"));
    choosePopUp(sheet->findChild<QComboBox*>(QStringLiteral("type2")), QStringLiteral("Number"));
    import->click();
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Read as 1500")) != nullptr; }))
        << "the sheet did not ask how to read Menge";
    EXPECT_EQ(shownAlertText(), QStringLiteral("How should the numbers of “Menge” be read?\n“1.500” is 1500 as numbers are "
                                               "written in German, or 1,5 as Kelto writes numbers (1234.5). Every number of "
                                               "the column is read the way you choose."));
    ASSERT_NE(shownButton(QStringLiteral("Read as 1,5")), nullptr);
    EXPECT_TRUE(answer(QStringLiteral("Read as 1500")));

    ASSERT_TRUE(settleUntil([&] { return shownAlertText().startsWith(QStringLiteral("Some numbers")); }))
        << shownAlertText().toStdString();
    EXPECT_EQ(shownAlertText(), QStringLiteral("Some numbers of “Stock” could not be read.\n"
                                               "1 number could not be read and was left empty: “Preis” in row 3. A number is "
                                               "read as typed into a Number cell (1.234,5) or as Kelto writes it (1234.5).\n"
                                               "1 row had fewer fields than the file has columns and was filled with empty "
                                               "values: row 4."));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    DBCursorRef cursor = db->executeQuery(QStringLiteral("SELECT quote(Menge) || '|' || quote(Preis) FROM Stock ORDER BY id"));
    ASSERT_TRUE(cursor);
    QStringList stored;
    for (int r = 0; r < cursor->rowCount(); ++r)
        stored << cursor->rowAtIndex(r).stringAt(0);
    EXPECT_EQ(stored, QStringList({"1500.0|1234.5", "2000.0|3.5", "12345.0|NULL", "NULL|NULL"}));

    // The grid the import opened shows Menge as a Menge cell typed "1.500" stores it.
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    QAbstractItemModel* model = container->activeEditor()->tableView()->model();
    const int menge = columnHeaded(model, QStringLiteral("Menge"));
    ASSERT_GE(menge, 0);
    ASSERT_TRUE(settleUntil([&] { return model->rowCount() == 4; }));
    const KTFieldFormatting shown(*db, QStringLiteral("Stock"), QStringLiteral("Menge"));
    EXPECT_EQ(shown.numberFromText(model->index(0, menge).data().toString()), 1500.0) << "the grid reads back what it shows";
}
