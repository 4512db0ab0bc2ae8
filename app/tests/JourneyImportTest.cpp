// Importing delimited text as a person does: a CSV file opened from the desktop comes up in the
// import sheet of a new document; File ▸ Import… picks a file in the open panel for the sheet.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "platform/testing/KTTestFileWatch.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    choose(QStringLiteral("Import…"));
    QFileDialog* panel = nullptr;
    settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>(QStringLiteral("ImportOpenPanel"))) != nullptr; });
    ASSERT_NE(panel, nullptr);
    // The path typed into the panel's name field, then Return.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, longerPath);
    QTest::keyClick(name, Qt::Key_Return);
    QDialog* sheet = shownSheet(doc);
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
    choose(QStringLiteral("Import…"));
    QFileDialog* panel = nullptr;
    settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>(QStringLiteral("ImportOpenPanel"))) != nullptr; });
    ASSERT_NE(panel, nullptr);
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, pipe.path());
    QTest::keyClick(name, Qt::Key_Return);
    QDialog* sheet = shownSheet(doc);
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
    choose(QStringLiteral("Import…"));
    QFileDialog* panel = nullptr;
    settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>(QStringLiteral("ImportOpenPanel"))) != nullptr; });
    ASSERT_NE(panel, nullptr);
    auto* fileName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QTest::keyClicks(fileName, file);
    QTest::keyClick(fileName, Qt::Key_Return);
    QDialog* sheet = shownSheet(doc);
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
