// Work that runs in a document, an import being stored and a script, met by the person's Quit,
// Close and Stop: the questions name what their answer ends, nothing ends unannounced, and a Save
// chosen there holds what the script wrote; a run the person stops is told as stopped, not as a
// failure.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {

// The first answer of a query in a saved package's database, as another program reads it.
QString savedAnswer(const QString& package, const QString& sql)
{
    QString answer = QStringLiteral("(nothing)");
    sqlite3* db = nullptr;
    const QByteArray file = (package + QStringLiteral("/MainDatabase")).toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return answer;
}

class JourneyRunningWork : public ScriptJourney {
protected:
    // A file of a million rows: far more than the few turns of a journey store.
    QString largeFile(const QString& name)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("A,B\n");
        const QByteArray rows = QByteArray("some text,12\n").repeated(10000);
        for (int i = 0; i < 100; ++i)
            out.write(rows);
        return file;
    }

    // File ▸ Import… of the file, through the open panel and the sheet, until some of its rows
    // are stored: answers the sheet.
    QDialog* startImport(MyDocument* doc, const QString& file)
    {
        choose(QStringLiteral("Import…"));
        QFileDialog* panel = nullptr;
        EXPECT_TRUE(settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>("ImportOpenPanel")) != nullptr; }));
        if (!panel)
            return nullptr;
        auto* fileName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        fileName->setText(file);
        QTest::keyClick(fileName, Qt::Key_Return);
        QDialog* sheet = nullptr;
        EXPECT_TRUE(settleUntil([&] { return (sheet = doc->window()->findChild<QDialog*>("Import")) && sheet->isVisible(); }));
        if (!sheet)
            return nullptr;
        auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
        EXPECT_TRUE(settleUntil([&] { return import->isEnabled(); }));
        import->click();
        auto* progress = sheet->findChild<QProgressBar*>(QStringLiteral("progress"));
        EXPECT_TRUE(settleUntil([&] { return progress->value() > 0; })) << "the import stores nothing";
        EXPECT_EQ(doc->imports(), 1);
        return sheet;
    }

    // Ctrl+Q typed into a window, as a person quits. The import's sheet holds its document's
    // windows, so the key is typed where a person can: another window of the program.
    void pressQuit(QWidget* window) { pressKeys(window, QKeySequence(Qt::CTRL | Qt::Key_Q)); }

    static bool scriptRuns(MyDocument* doc) { return doc->scriptRuns() > 0; }
};

}  // namespace

// Ctrl+Q while a large import is at a few percent and a script adds orders without end. The
// question names both; Cancel leaves both going; Save then cancels the import and stops the
// script before the package is written, which holds the script's orders and no half-imported
// table, and the program quits.
TEST_F(JourneyRunningWork, QuitDuringAnImportAndARunNamesBothAndSavesWhatTheScriptWrote)
{
    MyDocument* doc = openSample(QStringLiteral("Quit.kelto"));
    ASSERT_NE(doc, nullptr);
    const QString package = path(QStringLiteral("Quit.kelto"));
    QString error;
    const QString script = QStringLiteral("Keep Adding");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script}, {"Code String", QStringLiteral("while (true) Data.addRow('Orders');")}},
                               &error))
        << error.toStdString();
    const QString file = largeFile(QStringLiteral("Big.csv"));
    openFromSourceList(doc, script, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return doc->database()->rowCountForTable(QStringLiteral("Orders")) > 10; }));
    // The Script Console (View ▸ Script Console), where the person watches the run.
    choose(QStringLiteral("Script Console"));
    QWidget* console = KTGlobalScriptConsoleController::sharedController()->consoleWindow();
    ASSERT_TRUE(console && settleUntil([&] { return console->isVisible(); }));
    QDialog* sheet = startImport(doc, file);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(scriptRuns(doc));

    const QString question =
        QStringLiteral("Do you want to save the changes made to the document “Quit”?\n"
                       "Your changes will be lost if you don’t save them. The import running in this document will be "
                       "cancelled, and the scripts running in this document will be stopped.");
    pressQuit(console);
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Save")) != nullptr; })) << "Quit asked nothing";
    EXPECT_EQ(shownAlertText(), question);
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(doc->imports(), 1) << "the import goes on";
    EXPECT_TRUE(doc->database()->holdsLongTransaction());
    EXPECT_TRUE(scriptRuns(doc));

    pressQuit(console);
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Save")) != nullptr; })) << "Quit asked nothing";
    EXPECT_EQ(shownAlertText(), question);
    ASSERT_TRUE(answer(QStringLiteral("Save")));
    ASSERT_TRUE(settleUntil([&] { return quits_ == 1; }));
    EXPECT_TRUE(controller()->documents().isEmpty());

    EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'Big'")), QStringLiteral("0"));
    EXPECT_GT(savedAnswer(package, QStringLiteral("SELECT COUNT(*) FROM Orders")).toInt(), 10);
}

// A CSV file opened from the desktop comes up in the import sheet of a new, unchanged document;
// Ctrl+Q in the window of another document while the import runs asks whether to close the
// importing document, saying that the import will be cancelled: Cancel lets it go on, Close ends
// it and the program quits.
TEST_F(JourneyRunningWork, QuitDuringTheImportOfAnUnchangedDocumentAsksFirst)
{
    MyDocument* other = openSample();
    ASSERT_NE(other, nullptr);
    controller()->openPaths({largeFile(QStringLiteral("Opened.csv"))});
    MyDocument* doc = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (KTDocumentBase* d : controller()->documents())
            if (d != other)
                doc = qobject_cast<MyDocument*>(d);
        return doc != nullptr;
    }));
    QDialog* sheet = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (sheet = doc->window()->findChild<QDialog*>("Import")) && sheet->isVisible(); }));
    auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
    import->click();
    auto* progress = sheet->findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_TRUE(settleUntil([&] { return progress->value() > 0; }));
    ASSERT_FALSE(doc->isDocumentEdited());

    for (const char* choice : {"Cancel", "Close"}) {
        SCOPED_TRACE(choice);
        ASSERT_EQ(doc->imports(), 1);
        pressQuit(other->window());
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Close")) != nullptr; })) << "Quit asked nothing";
        EXPECT_EQ(shownAlertText(), QStringLiteral("Do you want to close the document “%1”?\n"
                                                   "The import running in this document will be cancelled.")
                                        .arg(doc->displayName()));
        EXPECT_EQ(shownButton(QStringLiteral("Save")), nullptr);
        ASSERT_TRUE(answer(QString::fromLatin1(choice)));
    }
    ASSERT_TRUE(settleUntil([&] { return quits_ == 1; }));
    EXPECT_TRUE(controller()->documents().isEmpty());
}

// File ▸ Close of an unchanged document while a script runs without end (and writes nothing):
// the question says the script will be stopped; Close stops it and closes the document.
TEST_F(JourneyRunningWork, CloseDuringARunSaysTheScriptWillBeStopped)
{
    MyDocument* doc = openSample(QStringLiteral("Close.kelto"));
    ASSERT_NE(doc, nullptr);
    QString error;
    const QString script = QStringLiteral("Think");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"), KTDict{{"Name", script}, {"Code String", QStringLiteral("while (true) {}")}},
                               &error))
        << error.toStdString();
    choose(QStringLiteral("Save"));
    ASSERT_FALSE(doc->isDocumentEdited());
    const qsizetype before = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return scriptRuns(doc); }));

    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Close")) != nullptr; })) << "Close asked nothing";
    EXPECT_EQ(shownAlertText(), QStringLiteral("Do you want to close the document “Close”?\n"
                                               "The scripts running in this document will be stopped."));
    ASSERT_TRUE(answer(QStringLiteral("Close")));
    ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty() && runEnded(script, before); }));
}

// Stop pressed in the script editor while its script runs: the console pane says the run was
// stopped, and no alert calls it a failure.
TEST_F(JourneyRunningWork, AScriptStoppedInTheEditorIsToldAsStopped)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QString error;
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", "Forever"}, {"Code String", QStringLiteral("while (true) {}")}}, &error))
        << error.toStdString();
    openFromSourceList(doc, QStringLiteral("Forever"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    editor->runButton();
    ASSERT_TRUE(editor->isRunning());
    ASSERT_TRUE(settleUntil([&] { return doc->scriptRuns() > 0; }));
    editor->runButton();  // the Run button stops a run that goes
    ASSERT_TRUE(settleUntil([&] { return !editor->isRunning(); }));
    EXPECT_TRUE(paneTexts(editor).join('|').contains(QStringLiteral("The script was stopped.")))
        << paneTexts(editor).join('|').toStdString();
    EXPECT_EQ(shownAlertText(), QString());
}
