#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVImportController.h"
#include "exchange/KTExportOptions.h"
#include "exchange/tests/PeopleTable.h"
#include "platform/KTSettings.h"
#include "platform/KTEnvironment.h"
#include "platform/testing/KTTestFileWatch.h"
#include "platform/testing/KTTestWait.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QCoreApplication>
#include <QEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>

namespace {

// What importFinished told, once the import ended (waits up to ten seconds).
struct Finished {
    bool heard = false;
    bool ok = false;
    QString error;
};

Finished waitForImport(DVImportController* sheet, const std::function<void()>& start)
{
    Finished f;
    QObject context;
    QObject::connect(sheet, &DVImportController::importFinished, &context,
                     [&](bool ok, const QString& error) { f = {true, ok, error}; });
    start();
    KTTestWait::until([&] { return f.heard; });
    return f;
}

// Every row of a query, its values joined by "|".
QStringList rowsOf(KTDatabase* db, const QString& sql)
{
    QStringList out;
    DBCursorRef cursor = db->executeQuery(sql);
    for (int r = 0; cursor && r < cursor->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < cursor->columnCount(); ++c)
            cells << cursor->rowAtIndex(r).stringAt(c);
        out << cells.join("|");
    }
    return out;
}

// A document with a table "Clients", a folder for files to import, and beeps counted.
class ImportSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        KTDict clients{{"Name", "Clients"}, {"Fields", KTList{KTDict{{"Name", "id"}, {"Type", "Primary Key"}}}}};
        ASSERT_TRUE(doc->database()->createTableFromDesign(clients));
        doc->tables().append(clients);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
    }
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        doc->close();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The sheet for a file, as for a file opened as a document, once its first reading ended.
    DVImportController* sheetFor(const QString& path)
    {
        auto* sheet = new DVImportController(doc.get(), nullptr, path, false);
        EXPECT_TRUE(KTTestWait::until([sheet] { return !sheet->isReadingFile(); }));
        return sheet;
    }

    QTemporaryDir folder;
    std::unique_ptr<MyDocument> doc;
    int beeps = 0;
};

TEST_F(ImportSheet, NamesColumnsFromTheHeaderAndProposesATableName)
{
    DVImportController* sheet =
        sheetFor(write("Sales 2024.CSV", "Name,,ID,untitled3,name,Price $,Qty\nBob,x,1,2,3,4,5\n\"A,B\",y\n"));
    EXPECT_EQ(sheet->columnNames(),
              QStringList({"Name", "untitled1", "untitled2", "untitled3", "untitled4", "untitled5", "Qty"}));
    EXPECT_EQ(sheet->columnTypes(), QStringList(7, "Text"));
    EXPECT_EQ(sheet->tableName(), "Sales 2024");
    EXPECT_TRUE(sheet->tableNameIsGood());
    ASSERT_EQ(sheet->previewRecords().size(), 2);
    EXPECT_EQ(sheet->previewRecords()[1], QStringList({"A,B", "y"}));

    // Renames: "id" in any case, a clash in any case and bad characters are refused with a beep.
    EXPECT_FALSE(sheet->setColumnName(1, "Id"));
    EXPECT_FALSE(sheet->setColumnName(1, "qty"));
    EXPECT_FALSE(sheet->setColumnName(1, "a;b"));
    EXPECT_FALSE(sheet->setColumnName(0, "NAME"));  // a change of letter case only
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(sheet->setColumnName(1, "Code"));
    EXPECT_EQ(sheet->columnNames()[1], "Code");

    // The table name is checked against the document's tables in any letter case.
    sheet->setTableName("clients");
    EXPECT_FALSE(sheet->tableNameIsGood());
    EXPECT_FALSE(sheet->importWindow()->findChild<QPushButton*>("import")->isEnabled());
    sheet->setTableName("");
    EXPECT_FALSE(sheet->tableNameIsGood());
    delete sheet;

    // A file named like a table proposes the first free "untitled N".
    sheet = sheetFor(write("Clients.tsv", "a\t b \n"));  // names lose the spaces at their ends
    EXPECT_EQ(sheet->columnNames(), QStringList({"a", "b"}));
    EXPECT_EQ(sheet->tableName(), "untitled 1");
    delete sheet;

    // More columns than a table can hold: the first 1999 are offered.
    QByteArray wide;
    for (int i = 0; i < 2100; ++i)
        wide += (i ? ",c" : "c") + QByteArray::number(i);
    sheet = sheetFor(write("wide.csv", wide + "\n"));
    EXPECT_EQ(sheet->columnNames().size(), 1999);
    EXPECT_TRUE(sheet->importWindow()->findChild<QPushButton*>("import")->isEnabled());
    delete sheet;

    // An Excel file gives no columns and nothing to import.
    sheet = sheetFor(write("Book.xls", "\xd0\xcf\x11\xe0"));
    EXPECT_TRUE(sheet->columnNames().isEmpty());
    EXPECT_FALSE(sheet->importWindow()->findChild<QPushButton*>("import")->isEnabled());
    delete sheet;
}

TEST_F(ImportSheet, ImportsWithTheChosenNamesTypesAndColumnsWhileAGridReads)
{
    // A grid still reading a table on the document's connection does not lock the import out.
    KTDatabase* db = doc->database();
    db->executeQuery("INSERT INTO Clients (id) VALUES (1), (2)");
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "SELECT id FROM Clients", -1, &reading, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);

    QByteArray file = "Item,Price,Note\n";
    for (int i = 0; i < 3000; ++i)
        file += "item " + QByteArray::number(i) + "," + QByteArray::number(i) + ".5,n\n";
    DVImportController* sheet = sheetFor(write("stock.csv", file));
    QPointer<DVImportController> alive = sheet;
    ASSERT_TRUE(sheet->setColumnName(0, "Article"));
    // The type pop-up of the column table sets the type.
    auto* type = sheet->importWindow()->findChild<QTableWidget*>("columns")->cellWidget(1, 2);
    ASSERT_TRUE(qobject_cast<QComboBox*>(type));
    qobject_cast<QComboBox*>(type)->setCurrentText("Number");
    EXPECT_EQ(sheet->columnTypes(), QStringList({"Text", "Number", "Text"}));
    sheet->setColumnEnabled(2, false);

    const Finished finished = waitForImport(sheet, [sheet] {
        sheet->import();
        EXPECT_TRUE(sheet->isImporting());
    });
    ASSERT_TRUE(finished.heard);
    EXPECT_TRUE(finished.ok) << finished.error.toStdString();
    EXPECT_EQ(sqlite3_step(reading), SQLITE_ROW);
    sqlite3_finalize(reading);

    EXPECT_EQ(db->tablesList(), QStringList({"Clients", "stock"}));
    EXPECT_EQ(db->allNamesForTable("stock"), QStringList({"id", "Article", "Price"}));
    EXPECT_EQ(db->typeForTable("stock", "Price"), "Number");
    DBCursorRef rows = db->executeQuery("SELECT COUNT(*), SUM(Price), MAX(Article) FROM stock");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowAtIndex(0).stringAt(0), "3000");
    EXPECT_EQ(rows->rowAtIndex(0).stringAt(1), "4500000.0");
    EXPECT_EQ(rows->rowAtIndex(0).stringAt(2), "item 999");
    EXPECT_TRUE(doc->isDocumentEdited());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);  // the sheet is done
}

TEST_F(ImportSheet, AFailedOrCancelledImportAddsNothingAndSaysSo)
{
    // An SQL table of that name without a design: the worker's CREATE fails.
    KTDatabase* db = doc->database();
    db->executeQuery("CREATE TABLE Ghost (x TEXT)");
    db->executeQuery("INSERT INTO Ghost VALUES ('kept')");
    DVImportController* ghost = sheetFor(write("Ghost.csv", "A\n1\n"));
    ASSERT_TRUE(ghost->tableNameIsGood());
    const Finished failed = waitForImport(ghost, [ghost] { ghost->import(); });
    ASSERT_TRUE(failed.heard);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(db->tablesList(), QStringList({"Clients"}));
    EXPECT_EQ(db->columnsForTable("Ghost"), QStringList({"x"}));
    EXPECT_TRUE(ghost->importWindow()->findChild<QDialog*>("ImportFailedAlert"));
    delete ghost;

    // A cancel while the worker reads: no table.
    QByteArray file = "A\n";
    for (int i = 0; i < 50000; ++i)
        file += "row " + QByteArray::number(i) + "\n";
    DVImportController* sheet = sheetFor(write("many.csv", file));
    const Finished finished = waitForImport(sheet, [sheet] {
        sheet->import();
        sheet->cancel();
    });
    ASSERT_TRUE(finished.heard);
    EXPECT_FALSE(finished.ok);
    EXPECT_TRUE(finished.error.contains("cancelled")) << finished.error.toStdString();
    EXPECT_EQ(db->tablesList(), QStringList({"Clients"}));
    EXPECT_TRUE(db->columnsForTable("many").isEmpty());
    EXPECT_TRUE(sheet->importWindow()->findChild<QLineEdit*>("tableName")->isEnabled());
    delete sheet;
}

// A Number column some of whose values read as different numbers the two ways ("1.500" in
// German) is read the one way that reads more of its values, without a question: every value
// that way, also where the rows stored first read some the other way.
TEST_F(ImportSheet, AColumnTwoWaysReadAsDifferentNumbersIsReadTheWayThatReadsMoreOfIt)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char* file;
        QStringList stored;
    } cases[] = {
        {"Ware,Menge\nMehl,1.500\nSalz,\"1.234,5\"\n", {"1500.0", "1234.5"}},
        {"Ware,Menge\nMehl,1.500\nSalz,3.5\nZimt,0.25\nHefe,\"7,5\"\n", {"1.5", "3.5", "0.25", "<null>"}},
        {"Ware,Menge\nMehl,1.500\nSalz,3.5\n", {"1.5", "3.5"}},
    };
    KTDatabase* db = doc->database();
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        DVImportController* sheet = sheetFor(write(QStringLiteral("Menge%1.csv").arg(++file), c.file));
        sheet->setColumnType(1, "Number");
        const QString table = sheet->tableName();
        const Finished finished = waitForImport(sheet, [sheet] { sheet->import(); });
        ASSERT_TRUE(finished.ok) << finished.error.toStdString();
        EXPECT_EQ(rowsOf(db, "SELECT Menge FROM \"" + table + "\" ORDER BY id"), c.stored);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QLocale::setDefault(saved);
}

// A Number column whose every value reads as a number both as the person's locale writes
// numbers and as Kelto does, as different numbers ("1.500" in German), is read as the person
// chooses in the sheet's question: every value that way. Cancel imports nothing, and so does a
// document that closes while the question waits.
TEST_F(ImportSheet, AColumnTwoWaysReadAsDifferentNumbersIsReadAsThePersonChooses)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = write("Menge.csv", "Ware,Menge\nMehl,1.500\nZucker,2.000\nSalz,12.345\n");
    const struct {
        const char* answer;
        QStringList stored;
    } cases[] = {
        {"Read as 1500", {"1500.0", "2000.0", "12345.0"}},
        {"Read as 1,5", {"1.5", "2.0", "12.345"}},
        {"Cancel", {}},
    };
    KTDatabase* db = doc->database();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        DVImportController* sheet = sheetFor(path);
        sheet->setColumnType(1, "Number");
        const QString table = sheet->tableName();
        QPointer<QMessageBox> question;
        const Finished finished = waitForImport(sheet, [&] {
            sheet->import();
            ASSERT_TRUE(KTTestWait::until([&] {
                return (question = sheet->importWindow()->findChild<QMessageBox*>("ImportNumbersQuestion")) && question->isVisible();
            }));
            EXPECT_EQ(question->text(), "How should the numbers of “Menge” be read?");
            EXPECT_EQ(question->informativeText(), "“1.500” is 1500 as numbers are written in German, or 1,5 as Kelto writes "
                                                   "numbers (1234.5). Every number of the column is read the way you choose.");
            for (QAbstractButton* button : question->buttons())
                if (button->text() == c.answer)
                    button->click();
        });
        ASSERT_TRUE(finished.heard);
        EXPECT_EQ(finished.ok, !c.stored.isEmpty());
        EXPECT_EQ(rowsOf(db, "SELECT Menge FROM \"" + table + "\" ORDER BY id"), c.stored);
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(db->tablesList().contains(table));
            EXPECT_TRUE(sheet->importWindow()->findChild<QLineEdit*>("tableName")->isEnabled()) << "the sheet is back";
            delete sheet;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The document closes while the question waits: nothing is imported, nothing waits on.
    DVImportController* sheet = sheetFor(path);
    QPointer<DVImportController> alive = sheet;
    sheet->setColumnType(1, "Number");
    sheet->import();
    ASSERT_TRUE(KTTestWait::until([&] { return sheet->importWindow()->findChild<QMessageBox*>("ImportNumbersQuestion"); }));
    EXPECT_EQ(doc->imports(), 1) << "the close and revert questions name it";
    emit doc->willClose();
    EXPECT_FALSE(sheet->isImporting());
    EXPECT_EQ(doc->imports(), 0);
    EXPECT_EQ(db->tablesList().size(), 3);
    delete alive.data();
    QLocale::setDefault(saved);
}

// A file cut short, written to or replaced while the sheet imports it fails the import, says so
// in the sheet and leaves no table. The change comes as the first batch of rows is stored: the
// reader, which waits while a few batches wait for the window, is then at most half a megabyte
// into the file, far from its end and from where it is cut.
TEST_F(ImportSheet, AFileThatChangesWhileItIsReadFailsTheImport)
{
    QByteArray file = "Name,Amount\n";
    for (int i = 0; i < 60000; ++i)
        file += "row " + QByteArray::number(i) + " of the file," + QByteArray::number(i) + "\n";
    ASSERT_GT(file.size(), 3 << 19);
    const QString again = " Import it again once nothing is writing to it.";
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
        QString error;
    };
    const Case cases[] = {
        {"cut short", [](const QString& path) { EXPECT_TRUE(QFile::resize(path, 1 << 20)); },
         QStringLiteral("The file was cut short while it was read: it ended after 1048576 of its %1 bytes.").arg(file.size()) + again},
        {"rewritten in place, same size",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(f.size() - 6);
             f.write("12345\n");
         },
         "The file changed while it was read." + again},
        {"grown",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("one more,1\n");
         },
         "The file changed while it was read." + again},
        {"replaced by another file",
         [this](const QString& path) {
             const QString other = write("other.csv", "Name,Amount\nelse,1\n");
             EXPECT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         },
         "The file was replaced, moved or removed while it was read." + again},
    };
    KTDatabase* db = doc->database();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("Changing%1.csv").arg(++round), file);
        {
            // An old modification time, so that any write now gives another one.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::ReadWrite));
            ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
        }
        DVImportController* sheet = sheetFor(path);
        qint64 firstBatch = 0;
        QObject::connect(sheet, &DVImportController::rowsStored, sheet, [&](qint64 rows) {
            if (!firstBatch) {
                firstBatch = rows;
                c.change(path);
            }
        });
        const Finished finished = waitForImport(sheet, [sheet] {
            sheet->importWindow()->findChild<QPushButton*>("import")->click();
        });
        ASSERT_TRUE(finished.heard);
        EXPECT_GT(firstBatch, 0);
        EXPECT_FALSE(finished.ok);
        EXPECT_EQ(finished.error, c.error);
        auto* message = sheet->importWindow()->findChild<QLabel*>("message");
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), "Nothing was imported. " + c.error);
        EXPECT_TRUE(sheet->importWindow()->findChild<QDialog*>("ImportFailedAlert"));
        EXPECT_EQ(db->tablesList(), QStringList({"Clients"}));
        delete sheet;
    }
}

// Only a regular file is imported. A named pipe named like a CSV file (nothing writes to it:
// opened, it would hold the window until something does), a device or a folder is refused with a
// message and never opened, by the sheet's first reading, which runs while the window goes on,
// and by the import itself when such a file takes the place of the one the sheet read.
TEST_F(ImportSheet, AFileThatIsNotAPlainFileIsRefusedUnopened)
{
    const QString notPlain = QStringLiteral("The file cannot be read: only a plain file can be imported, not a named pipe, "
                                            "a device or a folder.");
    KTTestFileWatch pipe(folder.filePath("pipe.csv"), KTTestFileWatch::Make::Pipe);
    ASSERT_TRUE(pipe.isValid());
    ASSERT_TRUE(QFile::link(pipe.path(), folder.filePath("to the pipe.csv")));
    ASSERT_TRUE(QFile::link("/dev/zero", folder.filePath("zero.csv")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.csv"));
    for (const char* name : {"pipe.csv", "to the pipe.csv", "zero.csv", "folder.csv"}) {
        SCOPED_TRACE(name);
        auto* sheet = new DVImportController(doc.get(), nullptr, folder.filePath(name), false);
        EXPECT_FALSE(sheet->importWindow()->findChild<QPushButton*>("import")->isEnabled());
        ASSERT_TRUE(KTTestWait::until([sheet] { return !sheet->isReadingFile(); }));
        auto* message = sheet->importWindow()->findChild<QLabel*>("message");
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), notPlain);
        EXPECT_TRUE(sheet->columnNames().isEmpty());
        EXPECT_FALSE(sheet->importWindow()->findChild<QPushButton*>("import")->isEnabled());
        delete sheet;
    }

    // The file the sheet read becomes a named pipe before Import.
    const QString path = write("swapped.csv", "Name\nAnn\n");
    DVImportController* sheet = sheetFor(path);
    ASSERT_TRUE(sheet->importWindow()->findChild<QPushButton*>("import")->isEnabled());
    ASSERT_TRUE(QFile::remove(path));
    KTTestFileWatch swapped(path, KTTestFileWatch::Make::Pipe);
    ASSERT_TRUE(swapped.isValid());
    const Finished finished = waitForImport(sheet, [sheet] { sheet->importWindow()->findChild<QPushButton*>("import")->click(); });
    ASSERT_TRUE(finished.heard);
    EXPECT_FALSE(finished.ok);
    EXPECT_EQ(finished.error, notPlain);
    EXPECT_EQ(doc->database()->tablesList(), QStringList({"Clients"}));
    delete sheet;
    EXPECT_FALSE(pipe.opened());
    EXPECT_FALSE(swapped.opened());
}

// The program's own export, in either mode (stored values or values as shown) and with either
// separator, read back through the sheet: the file's "id" column starts left out, so the person
// only gives the columns their types and imports an equal table.
TEST_F(ImportSheet, TheProgramsOwnExportImportsBackEqualWithNothingUnticked)
{
    makePeopleTable(doc.get());
    if (HasFatalFailure())
        return;
    KTDatabase* db = doc->database();
    auto rows = [db](const QString& table) {
        return rowsOf(db, "SELECT id, quote(Name), quote(Born), quote(Member), quote(Score) FROM " + table + " ORDER BY id")
            .join("\n")
            .toStdString();
    };
    const std::string original = rows("People");

    int round = 0;
    for (const bool formatted : {false, true})
        for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t')}) {
            SCOPED_TRACE(std::string(formatted ? "as shown, " : "stored, ") + (separator == QLatin1Char(',') ? "CSV" : "TSV"));
            KTDict options = KTExportOptions::defaults();
            options.set(KTExportOptions::kDelimitedFormatData, formatted);
            const QByteArray text = KTExportResult::bytesOf([&](QIODevice* out) {
                return DVCSVImporterExporter::exportTable("People", db, separator, out, {}, options);
            });
            EXPECT_TRUE(text.endsWith('\n')) << "the last line ends with a line break";
            const QString table = QStringLiteral("Back%1").arg(++round);
            DVImportController* sheet = sheetFor(write(table + (separator == QLatin1Char(',') ? ".csv" : ".tsv"), text));
            EXPECT_EQ(sheet->columnNames(), QStringList({"untitled0", "Name", "Born", "Member", "Score"}));
            EXPECT_EQ(sheet->columnEnabled(), QList<bool>({false, true, true, true, true})) << "the key column starts left out";
            sheet->setColumnType(2, "Date");
            sheet->setColumnType(3, "Yes/No");
            sheet->setColumnType(4, "Number");
            ASSERT_TRUE(sheet->tableNameIsGood());
            const Finished finished = waitForImport(sheet, [sheet] { sheet->import(); });
            ASSERT_TRUE(finished.ok) << finished.error.toStdString();
            EXPECT_EQ(db->allNamesForTable(table), QStringList({"id", "Name", "Born", "Member", "Score"}));
            EXPECT_EQ(rows(table), original) << text.toStdString();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// The sheet (the file cut and its values made ready off the window's thread, stored a slice at a
// time) and the one-call import give the same table from the same file: empty numbers and dates
// as no value, empty texts kept, lines without any value left out, short records filled, and
// more records than one batch of the reader.
TEST_F(ImportSheet, TheSheetStoresWhatTheOneCallImportStores)
{
    QByteArray file = "Name,Amount,Born,Note\nx,,,\n\n,,,\n\"a, b\",5,2020-01-02,\"\"\nshort\n";
    for (int i = 0; i < 4500; ++i)
        file += "n" + QByteArray::number(i) + "," + QByteArray::number(i) + ".25,1999-12-31,\n";
    const QString path = write("Both.csv", file);
    const QStringList types{"Text", "Number", "Date", "Text"};
    KTDatabase* db = doc->database();

    DVImportController* sheet = sheetFor(path);
    for (int c = 0; c < types.size(); ++c)
        sheet->setColumnType(c, types[c]);
    const QStringList names = sheet->columnNames();  // the sheet goes once it imported
    const Finished finished = waitForImport(sheet, [sheet] { sheet->import(); });
    ASSERT_TRUE(finished.ok) << finished.error.toStdString();
    QFile device(path);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const auto once = DVCSVImporterExporter::importDevice(device, QLatin1Char(','), "Once", names, types,
                                                          QList<bool>(4, true), db);
    ASSERT_TRUE(once.ok) << once.error.toStdString();
    EXPECT_EQ(once.rows, 4503);

    auto rows = [db](const QString& table) {
        return rowsOf(db, "SELECT id, quote(Name), quote(Amount), quote(Born), quote(Note) FROM " + table + " ORDER BY id");
    };
    const QStringList both = rows("Both");
    ASSERT_EQ(both.size(), 4503);
    EXPECT_EQ(both[0], "1|'x'|NULL|NULL|''");
    EXPECT_TRUE(both[1].startsWith("2|'a, b'|5")) << both[1].toStdString();
    EXPECT_FALSE(both[1].contains("NULL")) << both[1].toStdString();
    EXPECT_EQ(both[2], "3|'short'|NULL|NULL|''");
    EXPECT_EQ(both, rows("Once"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
