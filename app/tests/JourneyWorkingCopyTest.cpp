// The working copy of an open document as the other parts of the program and other programs meet
// it: saved again and again, it stays locked by the document's connections, so another program
// that opens and closes it leaves its log alone and every connection goes on reading and writing
// fresh rows; reverted, nothing of the old working copy stays open.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "platform/testing/KTTestFiles.h"
#include "queries/DVSQLView.h"
#include "queries/DVSearchMenuView.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include <QAbstractItemModel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/mount.h>

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

class JourneyWorkingCopy : public Journey {
protected:
    // Runs the text in the SQL editor's tab as a person does (answering its question before a
    // text that changes the database); answers the first value of the result.
    QString runInConsole(DVSQLView* console, const QString& sql)
    {
        console->textView()->setPlainText(sql);
        console->executeButton()->click();
        if (!sql.startsWith(QLatin1String("SELECT")))
            answer(QStringLiteral("Completely Sure"));
        if (!settleUntil([&] { return !console->isRunning(); }))
            return QStringLiteral("(still running)");
        const DVSQLRunner::Result& result = console->result();
        if (!result.error.isEmpty())
            return QStringLiteral("(failed: %1)").arg(result.error);
        return result.rows.isEmpty() ? QString() : result.value(0, 0);
    }

    // Types the text into the window's toolbar Search, the rows searched on the search's own
    // connection; answers the tables the pop-up shows.
    QStringList searchTables(MyDocument* doc, const QString& text)
    {
        QLineEdit* field = quickSearchField(doc);
        if (!field)
            return {QStringLiteral("(no search field)")};
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, text.left(1));
        DVSearchMenuView* results = nullptr;
        if (!settleUntil([&] { return (results = shownSearchResults()) != nullptr; }))
            return {QStringLiteral("(no pop-up)")};
        results->setQuickSearchSteps(0);
        QTest::keyClicks(results->searchField(), text.mid(1));
        if (!settleUntil([&] { return results->searchField()->text() == text && !results->dataSearchPending(); }))
            return {QStringLiteral("(no answer)")};
        QStringList tables;
        for (const auto& row : results->rows())
            if (row.kind == QLatin1String("Tables"))
                tables << row.name;
        if (!results->unsearchedTables().isEmpty())
            tables << QStringLiteral("(not searched: %1)").arg(results->unsearchedText());
        results->window()->close();
        return tables;
    }

    // Types the text into the first row's Name cell of the open Contacts grid.
    void typeIntoGrid(MyDocument* doc, const QString& text)
    {
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        ASSERT_NE(container, nullptr);
        QAbstractItemModel* model = container->activeEditor()->tableView()->model();
        int nameColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Name"))
                nameColumn = c;
        ASSERT_GE(nameColumn, 0);
        ASSERT_TRUE(model->setData(model->index(0, nameColumn), text, Qt::EditRole));
        settle();
    }

    // What another program finds: the sqlite3 tool opens the file, answers and closes it again.
    static QString answerOfAnotherProgram(const QString& path, const QString& sql)
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {path, sql});
        if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
            return QStringLiteral("(failed: %1)").arg(QString::fromUtf8(sqlite.readAllStandardError()));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }
};

}  // namespace

// Save after Save while the SQL editor and the quick search have connections of their own open:
// the document's connections keep their lock on the working copy's database file. Another
// program that then opens and closes the working copy finds it in use and leaves its log; the
// grid, the SQL editor and the quick search write and read fresh rows, other programs see them,
// and the next Save holds all of them.
TEST_F(JourneyWorkingCopy, SavesKeepTheWorkingCopyLockedAgainstAnotherProgram)
{
    KTSettings::standard().setValue(QStringLiteral("DVAllowSQLEditor"), true);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString working = doc->database()->path();
    choose(QStringLiteral("SQL Editor"));
    auto* console = qobject_cast<DVSQLView*>(selectedController(doc));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(runInConsole(console, QStringLiteral("SELECT count(*) FROM Contacts")), QStringLiteral("4"));
    EXPECT_EQ(searchTables(doc, QStringLiteral("Turing")), QStringList{QStringLiteral("Contacts")});
    openFromSourceList(doc, QStringLiteral("Contacts"));
    ASSERT_TRUE(KTTestFiles::holdsLockOn(working));

    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE(save);
        typeIntoGrid(doc, QStringLiteral("Saved %1").arg(save));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(doc->isDocumentEdited());
        choose(QStringLiteral("Save"));
        EXPECT_FALSE(doc->isDocumentEdited()) << shownAlertText().toStdString();
        EXPECT_TRUE(KTTestFiles::holdsLockOn(working)) << "the save dropped the working copy's lock";
    }

    EXPECT_EQ(answerOfAnotherProgram(working, QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1;")),
              QStringLiteral("Saved 3"));
    EXPECT_TRUE(QFileInfo::exists(working + QStringLiteral("-wal"))) << "another program took the log away";

    typeIntoGrid(doc, QStringLiteral("Typed after"));
    EXPECT_EQ(runInConsole(console, QStringLiteral("INSERT INTO Contacts (Name) VALUES ('Written by the editor')")), QString());
    EXPECT_EQ(runInConsole(console, QStringLiteral("SELECT (SELECT Name FROM Contacts ORDER BY id LIMIT 1) || '/' || "
                                                   "(SELECT Name FROM Contacts WHERE Name LIKE 'Written%')")),
              QStringLiteral("Typed after/Written by the editor"));
    EXPECT_EQ(searchTables(doc, QStringLiteral("Written by")), QStringList{QStringLiteral("Contacts")});
    EXPECT_EQ(searchTables(doc, QStringLiteral("Typed after")), QStringList{QStringLiteral("Contacts")});
    EXPECT_EQ(answerOfAnotherProgram(working, QStringLiteral("SELECT count(*) FROM Contacts;")), QStringLiteral("5"));
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1")),
              QStringLiteral("Typed after"));

    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited()) << shownAlertText().toStdString();
    EXPECT_TRUE(KTTestFiles::holdsLockOn(working));
    EXPECT_EQ(answerOfAnotherProgram(path(QStringLiteral("Sample.kelto/MainDatabase")),
                                     QStringLiteral("SELECT count(*) || ' ' || (SELECT Name FROM Contacts ORDER BY id LIMIT 1) "
                                                    "FROM Contacts;")),
              QStringLiteral("5 Typed after"));
}

// Revert to Saved with a grid, a form and a report open, a script run, the SQL editor's and the
// quick search's connections opened and a Save made: once the document is read again, no file of
// the old working copy (its database, its log and the log's index) is still open in the program,
// and the new one serves the grid, the SQL editor and the quick search.
TEST_F(JourneyWorkingCopy, RevertLeavesNothingOfTheOldWorkingCopyOpen)
{
    KTSettings::standard().setValue(QStringLiteral("DVAllowSQLEditor"), true);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString oldCopy = QFileInfo(doc->workingCopy()).canonicalFilePath();
    ASSERT_FALSE(oldCopy.isEmpty());
    openFromSourceList(doc, QStringLiteral("Contacts"));
    typeIntoGrid(doc, QStringLiteral("Saved once"));
    choose(QStringLiteral("Save"));
    choose(QStringLiteral("SQL Editor"));
    auto* console = qobject_cast<DVSQLView*>(selectedController(doc));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(runInConsole(console, QStringLiteral("SELECT count(*) FROM Contacts")), QStringLiteral("4"));
    EXPECT_EQ(searchTables(doc, QStringLiteral("Saved once")), QStringList{QStringLiteral("Contacts")});
    // A form, a report and a script run read the working copy too.
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    openFromSourceList(doc, QStringLiteral("Contact List"));
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    const qsizetype before = runsOf(QStringLiteral("Count Orders")).size();
    openFromSourceList(doc, QStringLiteral("Count Orders"), Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return runEnded(QStringLiteral("Count Orders"), before); }));
    clickTab(doc, QStringLiteral("Contacts"));
    typeIntoGrid(doc, QStringLiteral("Reverted"));
    ASSERT_FALSE(KTTestFiles::descriptorsUnder(oldCopy).isEmpty());

    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    ASSERT_FALSE(doc->isDocumentEdited());
    ASSERT_NE(QFileInfo(doc->workingCopy()).canonicalFilePath(), oldCopy);
    EXPECT_TRUE(KTTestFiles::descriptorsUnder(oldCopy).isEmpty())
        << KTTestFiles::descriptorsUnder(oldCopy).join(QLatin1Char('\n')).toStdString();

    clickTab(doc, QStringLiteral("Contacts"));
    typeIntoGrid(doc, QStringLiteral("After the revert"));
    EXPECT_EQ(committedAnswer(doc->database()->path(), QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1")),
              QStringLiteral("After the revert"));
    choose(QStringLiteral("SQL Editor"));
    auto* reopened = qobject_cast<DVSQLView*>(selectedController(doc));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(runInConsole(reopened, QStringLiteral("SELECT group_concat(Name, '/') FROM Contacts WHERE id <= 2")),
              QStringLiteral("After the revert/Alan Turing"));
    EXPECT_EQ(searchTables(doc, QStringLiteral("Saved once")), QStringList());
    EXPECT_EQ(searchTables(doc, QStringLiteral("After the")), QStringList{QStringLiteral("Contacts")});
    EXPECT_TRUE(KTTestFiles::descriptorsUnder(oldCopy).isEmpty())
        << KTTestFiles::descriptorsUnder(oldCopy).join(QLatin1Char('\n')).toStdString();
}

// Save onto a disk that is full (a small file system of its own, which the test makes when it
// may mount one): the alert says the disk is full, in words a person can act on (not "disk I/O
// error"), the saved package is as it was, and once there is room the same Save works.
TEST_F(JourneyWorkingCopy, SaveOnAFullDiskSaysTheDiskIsFull)
{
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QByteArray mountPoint = QFile::encodeName(place.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be made here: " << strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString package = place.filePath(QStringLiteral("Small.kelto"));
    copyFolder(copyOfSample(), package);
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    // A table of a megabyte and more: the copy cannot fit.
    doc->database()->executeQuery(QStringLiteral("CREATE TABLE Big (id INTEGER PRIMARY KEY, t TEXT)"));
    doc->database()->executeQuery(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                                 "INSERT INTO Big (t) SELECT randomblob(1000) FROM n"));
    ASSERT_TRUE(doc->database()->lastSucceeded()) << doc->database()->lastError().toStdString();
    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    const QString saved = committedAnswer(package + QStringLiteral("/MainDatabase"), QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));

    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("the disk is full"))) << shownAlertText().toStdString();
    EXPECT_FALSE(shownAlertText().contains(QStringLiteral("I/O"))) << shownAlertText().toStdString();
    answer(QStringLiteral("OK"));
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(committedAnswer(package + QStringLiteral("/MainDatabase"), QStringLiteral("SELECT COUNT(*) FROM sqlite_schema")), saved);

    // With room made, the same Save works.
    doc->database()->executeQuery(QStringLiteral("DROP TABLE Big"));
    doc->database()->executeQuery(QStringLiteral("VACUUM"));
    choose(QStringLiteral("Save"));
    settle();
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    EXPECT_FALSE(doc->isDocumentEdited());
}
