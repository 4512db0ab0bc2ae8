#include "core/tests/KTFullDisk.h"
#include "exchange/DVCSVParser.h"
#include "exchange/DVExportController.h"
#include "exchange/DVReportImporterExporter.h"
#include "reports/print/DVReportPrintableMailMerge.h"
#include "exchange/tests/TableExportTestSupport.h"
#include "platform/KTEnvironment.h"
#include "platform/KTFileStamp.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/testing/KTTestWait.h"
#include "shell/window/KTReportEvaluation.h"

#include <QAction>
#include <QBuffer>
#include <QToolBar>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// The rows every export must give back: separators, quotes, line breaks, non-Latin text, an
// empty value.
const QList<QStringList> kRows{
    {QStringLiteral("1"), QStringLiteral("Smith, Anna"), QStringLiteral("said \"hi\"")},
    {QStringLiteral("2"), QStringLiteral("Tab\there"), QStringLiteral("two\nlines")},
    {QStringLiteral("3"), QStringLiteral("Ærø – 東京"), QString()},
};

struct ExportWindow : ::testing::Test {
    void SetUp() override
    {
        f.addTable(QStringLiteral("People"), {{QStringLiteral("Name"), QStringLiteral("Text")},
                                              {QStringLiteral("Note"), QStringLiteral("Text")}});
        for (const QStringList& row : kRows)
            f.insert({row[0].toLongLong(), row[1], row[2]});
    }
    void TearDown() override { KTReportEvaluation::setEvaluator({}); }

    DVExportController* sheet()
    {
        auto* controller = new DVExportController(&f.doc, nullptr);
        QObject::connect(controller, &DVExportController::exportFinished,
                         [this](bool ok, const QString& error) { finished = {true, ok, error}; });
        return controller;
    }
    QString path(const QString& name) const { return f.dir.filePath(name); }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    struct Finished {
        bool heard = false;
        bool ok = false;
        QString error;
    } finished;
    ExportFixture f;
};

// The cells of an XHTML page's table, row by row (header row first). The page spells a tab as
// four no-break spaces, a space as one and a line break as <br/>: read back as they were.
QList<QStringList> htmlCells(QByteArray page)
{
    page.replace("&nbsp;&nbsp;&nbsp;&nbsp;", "\t").replace("&nbsp;", " ").replace("<br/>", "&#10;");
    QList<QStringList> rows;
    QXmlStreamReader xml(page);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("tr"))
            rows.append(QStringList());
        else if (xml.isStartElement() && (xml.name() == QLatin1String("td") || xml.name() == QLatin1String("th")))
            rows.last().append(xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

// Loads an SQL script into a fresh database and answers its People rows.
QList<QStringList> sqlRows(const QByteArray& script)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, script.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    QList<QStringList> rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, Name, Note FROM People ORDER BY id", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < 3; ++i)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        rows << row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

TEST_F(ExportWindow, EachTableFormatIsWrittenToTheChosenFileAndReadsBack)
{
    struct Case {
        int format;
        QString extension;
        std::function<QList<QStringList>(const QByteArray&)> readBack;
    };
    const QList<Case> cases{
        // CSV and TSV begin with the line of field names, as HTML with its header row.
        {0, "csv", [](const QByteArray& b) { return DVCSVParser::parseAll(QString::fromUtf8(b), ',').mid(1); }},
        {1, "tsv", [](const QByteArray& b) { return DVCSVParser::parseAll(QString::fromUtf8(b), '\t').mid(1); }},
        {2, "sql", sqlRows},
        {3, "html", [](const QByteArray& b) { return htmlCells(b).mid(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        QPointer<DVExportController> controller = sheet();
        controller->setFormatIndex(c.format);
        EXPECT_EQ(controller->selectedFileExtension(), c.extension);
        if (c.format == 2)  // through the options view, as a user picks the dialect
            controller->exportWindow()->findChild<QComboBox*>("sqlTarget")->setCurrentText("SQLite");
        EXPECT_EQ(controller->selectedObject(), "People");
        // An older file of the same name is replaced.
        const QString file = path("People." + c.extension);
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older contents");
        old.close();

        finished = {};
        controller->exportToPath(file);
        EXPECT_TRUE(finished.heard && finished.ok) << finished.error.toStdString();
        EXPECT_EQ(c.readBack(read(file)), kRows);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(controller.isNull()) << "the sheet goes once the file is written";
    }
}

TEST_F(ExportWindow, CancelLeavesNoFileAndKeepsAnOlderOne)
{
    // Enough rows for the writers to report progress (and hear Cancel) during the rows.
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
           "INSERT INTO People SELECT i, 'name ' || i, 'note' FROM n");
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(format);
        DVExportController* controller = sheet();
        controller->setFormatIndex(format);
        const QString fresh = path(QStringLiteral("fresh%1").arg(format));
        const QString older = path(QStringLiteral("older%1").arg(format));
        QFile old(older);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older contents");
        old.close();

        for (const QString& file : {fresh, older}) {
            // Cancel is pressed while the rows are written; the writer stops at once.
            int progressSeen = 0;
            QTimer::singleShot(0, controller, [&] {
                progressSeen = controller->isExporting();
                controller->exportWindow()->findChild<QPushButton*>("miniCancel")->click();
            });
            finished = {};
            controller->exportToPath(file);
            EXPECT_EQ(progressSeen, 1);
            EXPECT_TRUE(finished.heard);
            EXPECT_FALSE(finished.ok);
            EXPECT_FALSE(controller->isExporting());
        }
        EXPECT_FALSE(QFile::exists(fresh));
        EXPECT_EQ(read(older), "older contents");
        EXPECT_EQ(f.dir.path(), QFileInfo(fresh).path());
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).filter("fresh").size(), 0) << "no temporary file is left";
        // The sheet stays, ready for another try.
        EXPECT_TRUE(controller->nextEnabled());
        EXPECT_TRUE(controller->exportWindow()->findChild<QLabel*>("message")->text().contains("cancelled"));
        delete controller;
    }
}

// The file chosen is written by another program while the rows are written: the export replaces
// it only once the person agrees again (Cancel keeps it and says why); unwritten, it is replaced
// at once.
TEST_F(ExportWindow, AFileWrittenByOthersDuringTheExportIsAskedAboutAgain)
{
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
           "INSERT INTO People SELECT i, 'name ' || i, 'note' FROM n");
    for (const QString answer : {QString(), QStringLiteral("Cancel"), QStringLiteral("Replace")}) {
        SCOPED_TRACE(answer.isEmpty() ? "not written meanwhile" : answer.toStdString());
        DVExportController* controller = sheet();
        controller->setFormatIndex(0);
        const QString file = path(QStringLiteral("people.csv"));
        const auto write = [&](const QByteArray& text) {
            QFile other(file);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write(text);
        };
        write("agreed to");
        const KTFileStamp agreed = KTFileStamp::ofPath(file);
        if (!answer.isEmpty())
            QTimer::singleShot(0, controller, [&] {
                EXPECT_TRUE(controller->isExporting());
                write("written meanwhile");
            });
        finished = {};
        controller->exportToPath(file, agreed);
        if (!answer.isEmpty()) {
            QMessageBox* again = nullptr;
            ASSERT_TRUE(KTTestWait::until([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()
                        && box->objectName() == KTReplaceChangedQuestion::objectName())
                        again = box;
                return again != nullptr;
            }));
            EXPECT_FALSE(finished.heard);
            EXPECT_EQ(read(file), "written meanwhile");
            for (QAbstractButton* button : again->buttons())
                if (button->text() == answer)
                    button->click();
            ASSERT_TRUE(KTTestWait::until([&] { return finished.heard; }));
        }
        EXPECT_EQ(finished.ok, answer != QLatin1String("Cancel")) << finished.error.toStdString();
        if (answer == QLatin1String("Cancel")) {
            EXPECT_EQ(read(file), "written meanwhile");
            EXPECT_EQ(finished.error, "“people.csv” was changed by another application or person; it was not replaced.");
        } else {
            EXPECT_TRUE(read(file).contains("name 3000")) << read(file).left(40).toStdString();
        }
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).filter("people").size(), 1) << "no temporary file is left";
        delete controller;
    }
}

// While the rows are written the window stays live, so the user could ask to close the
// document: that is refused with a beep until the writer is done with the database.
TEST_F(ExportWindow, TheDocumentStaysOpenWhileItsRowsAreWritten)
{
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
           "INSERT INTO People SELECT i, 'name ' || i, 'note' FROM n");
    int beeps = 0;
    KTEnvironment::setBeepOverride([&] { ++beeps; });
    DVExportController* controller = sheet();
    controller->setFormatIndex(0);
    int answers = 0, refusals = 0;
    QTimer::singleShot(0, controller, [&] {
        EXPECT_TRUE(controller->isExporting());
        f.doc.canClose([&](bool mayClose) {
            ++answers;
            refusals += mayClose ? 0 : 1;
        });
    });
    finished = {};
    controller->exportToPath(path(QStringLiteral("all.csv")));
    KTEnvironment::setBeepOverride({});
    EXPECT_TRUE(finished.heard);
    EXPECT_TRUE(finished.ok) << finished.error.toStdString();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(f.doc.hasBusyWork());
    delete controller;
}

// A device that takes a few bytes and then refuses, as a full disk does.
class FailingDevice : public QIODevice {
public:
    FailingDevice() { open(QIODevice::WriteOnly); }
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override
    {
        if (taken > 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        taken += n;
        return n;
    }
    qint64 taken = 0;
};

TEST_F(ExportWindow, AFailingWriteIsReportedAndWritesNoFile)
{
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
           "INSERT INTO People SELECT i, printf('%.200c', 'x'), 'note' FROM n");
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(format);
        std::unique_ptr<DVExportController> controller(sheet());
        controller->setFormatIndex(format);
        FailingDevice device;
        finished = {};
        const KTExportResult result = controller->exportToDevice(&device);
        EXPECT_EQ(result.status, KTExportResult::Failed);
        EXPECT_TRUE(finished.heard && !finished.ok);
        EXPECT_TRUE(finished.error.contains("No space left")) << finished.error.toStdString();
        EXPECT_TRUE(controller->exportWindow()->findChild<QLabel*>("message")->text().contains("No space left"));
    }
    // A folder that cannot hold the file: told, and nothing is made.
    std::unique_ptr<DVExportController> controller(sheet());
    finished = {};
    controller->exportToPath(path("missing/folder/People.csv"));
    EXPECT_TRUE(finished.heard && !finished.ok);
    EXPECT_TRUE(finished.error.contains("People.csv")) << finished.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

// A table whose rows the disk will not give is no table of fewer rows: in every format the
// export fails and says so in the words of a failed read (never damage, nor SQLite's words
// alone), and writes no file.
TEST_F(ExportWindow, ARowReadThatFailsIsToldAsOneAndWritesNoFile)
{
    KTFullDisk disk;
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
           "INSERT INTO People SELECT i, printf('%.200c', 'x'), 'note' FROM n");
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(format);
        std::unique_ptr<DVExportController> controller(sheet());
        controller->setFormatIndex(format);
        finished = {};
        const QString file = path(QStringLiteral("People%1.out").arg(format));
        f.exec("PRAGMA shrink_memory");  // nothing of the file left in memory
        const int before = disk.failedReads();
        disk.setUnreadable(true);
        controller->exportToPath(file);
        disk.setUnreadable(false);
        EXPECT_GT(disk.failedReads(), before) << "the rows were not read from the disk";
        EXPECT_TRUE(finished.heard && !finished.ok);
        EXPECT_TRUE(finished.error.contains("could not be read: the disk answered with an error")) << finished.error.toStdString();
        EXPECT_FALSE(finished.error.contains("damaged")) << finished.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(ExportWindow, PanesFormatsAndOptions)
{
    std::unique_ptr<DVExportController> controller(sheet());
    QDialog* window = controller->exportWindow();
    EXPECT_EQ(controller->objectNames(), QStringList{"People"});
    EXPECT_TRUE(controller->nextEnabled());
    // Options: each window starts from the defaults; SQL and HTML show theirs, CSV and TSV share one.
    EXPECT_EQ(controller->options().value(KTExportOptions::kSQLTarget).toString(), "MySQL");
    EXPECT_EQ(controller->options().value(KTExportOptions::kHTMLDoctype).toString(), "XHTML 1.0 Strict");
    const QStringList shown{"Delimited", "Delimited", "SQL", "HTML"};
    for (int format : {2, 3, 0, 1, 3}) {
        controller->setFormatIndex(format);
        EXPECT_EQ(controller->shownOptions(), shown[format]) << format;
    }
    // The header image keeps its corner while the sheet resizes, beside the toolbar's buttons.
    window->show();
    auto* header = window->findChild<QLabel*>("KTExportHeaderImage");
    ASSERT_TRUE(header && !header->pixmap().isNull());
    EXPECT_EQ(header->pos(), QPoint(12, 14));
    auto* toolbar = window->findChild<QToolBar*>("KTExportToolbar");
    QWidget* tableButton = toolbar->widgetForAction(window->findChild<QAction*>("Table"));
    EXPECT_GE(tableButton->mapTo(window, QPoint(0, 0)).x(), header->geometry().right());
    window->findChild<QComboBox*>("htmlDoctype")->setCurrentText("Just <table>");
    window->findChild<QCheckBox*>("htmlAddStylesheet")->setChecked(true);
    window->findChild<QCheckBox*>("htmlFormatData")->setChecked(false);
    EXPECT_EQ(controller->options().value(KTExportOptions::kHTMLDoctype).toString(), "Just <table>");
    EXPECT_TRUE(controller->options().boolValue(KTExportOptions::kHTMLAddStylesheet));
    EXPECT_FALSE(controller->options().boolValue(KTExportOptions::kHTMLFormatData));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(controller->exportToDevice(&buffer).ok());
    EXPECT_TRUE(buffer.data().startsWith("\t<table")) << buffer.data().left(40).toStdString();
    // Where reports cannot be evaluated the report pane is not offered.
    EXPECT_FALSE(window->findChild<QAction*>("Report")->isVisible());

    // A document without tables: nothing to export.
    ExportFixture empty;
    std::unique_ptr<DVExportController> none(new DVExportController(&empty.doc, nullptr));
    EXPECT_FALSE(none->nextEnabled());
}

TEST_F(ExportWindow, ReportsAreEvaluatedAndWrittenInTheChosenFormat)
{
    f.doc.reports().append(KTDict{{"Name", "Letters"}, {"Attributed String", "Dear «Name»"}, {"Content Table", "People"}});
    f.doc.reports().append(KTDict{{"Name", "Blank"}});
    QString evaluatedTable;
    KTReportEvaluation::setEvaluator([&](const QVariant&, const QVariant&, const QString& table, KTDatabase*,
                                         KTEvaluatedReport* page, const KTReportEvaluation::Progress&) {
        evaluatedTable = table;
        page->paperSize = QSizeF(595, 842);
        return std::make_unique<QTextDocument>(QStringLiteral("Dear Anna"));
    });
    QPointer<DVExportController> controller = sheet();
    QDialog* window = controller->exportWindow();
    ASSERT_TRUE(window->findChild<QAction*>("Report")->isVisible());
    window->findChild<QAction*>("Report")->trigger();
    EXPECT_EQ(controller->pane(), DVExportController::Reports);
    EXPECT_EQ(controller->objectNames(), (QStringList{"Letters", "Blank"}));
    const QStringList extensions{"docx", "rtf", "txt", "odt", "html"};
    for (int format = 0; format < 5; ++format) {
        controller->setFormatIndex(format);
        EXPECT_EQ(controller->selectedFileExtension(), extensions[format]);
        EXPECT_EQ(controller->shownOptions(), "") << "the report pane has no table options";
    }
    // A report without text: told, and no file.
    controller->selectObject("Blank");
    controller->exportToPath(path("Blank.html"));
    EXPECT_TRUE(finished.heard && !finished.ok);
    EXPECT_FALSE(finished.error.isEmpty());
    EXPECT_FALSE(QFile::exists(path("Blank.html")));

    controller->selectObject("Letters");
    controller->setFormatIndex(4);
    controller->exportToPath(path("Letters.html"));
    EXPECT_TRUE(finished.ok) << finished.error.toStdString();
    EXPECT_EQ(evaluatedTable, "People");
    EXPECT_TRUE(read(path("Letters.html")).contains("Dear Anna"));
    delete controller.data();
}

TEST_F(ExportWindow, AReportsMergeRunsOffTheWindowsThreadAndCancelStopsIt)
{
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
           "INSERT INTO People SELECT i, 'name ' || i, 'note' FROM n");
    KTReportEvaluation::setEvaluator(&DVReportPrintableMailMerge::evaluateForExport);
    f.doc.reports().append(KTDict{{"Name", "Letters"}, {"Attributed String", "Dear <<Name>>, page $CUR$"}, {"Content Table", "People"}});
    QPointer<DVExportController> controller = sheet();
    controller->exportWindow()->findChild<QAction*>("Report")->trigger();
    controller->selectObject("Letters");
    controller->setFormatIndex(2);  // plain text
    // Once the merge is under way the window's thread is free: Cancel is clicked at its first
    // progress, however quickly the merge goes.
    bool exportingSeen = false;
    auto* bar = controller->exportWindow()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    QMetaObject::Connection once;
    once = QObject::connect(bar, &QProgressBar::valueChanged, controller, [&](int value) {
        if (value <= 0)
            return;
        QObject::disconnect(once);
        exportingSeen = controller->isExporting();
        controller->exportWindow()->findChild<QPushButton*>("miniCancel")->click();
    });
    finished = {};
    controller->exportToPath(path("Letters.txt"));
    EXPECT_TRUE(exportingSeen);
    EXPECT_TRUE(finished.heard);
    EXPECT_FALSE(finished.ok);
    EXPECT_FALSE(QFile::exists(path("Letters.txt")));
    EXPECT_TRUE(controller->exportWindow()->findChild<QLabel*>("message")->text().contains("cancelled"));

    // Left alone, the same export writes every page.
    finished = {};
    controller->exportToPath(path("Letters.txt"));
    EXPECT_TRUE(finished.ok) << finished.error.toStdString();
    const QByteArray text = read(path("Letters.txt"));
    const QString pages = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2);
    EXPECT_TRUE(pages.contains(QStringLiteral("Dear name 3000, page 2994"))) << pages.right(80).toStdString();
    // The pages were written in the file's format off the window's thread too.
    EXPECT_NE(DVReportImporterExporter::writingThreadForTesting(), nullptr);
    EXPECT_NE(DVReportImporterExporter::writingThreadForTesting(), QThread::currentThread());
    for (const int format : {3, 4}) {  // the writers that copy the text (OpenDocument, HTML)
        finished = {};
        delete controller.data();  // a finished export's sheet goes of itself; a new one for each
        controller = sheet();
        controller->exportWindow()->findChild<QAction*>("Report")->trigger();
        controller->selectObject("Letters");
        controller->setFormatIndex(format);
        const QString file = path("Letters." + DVReportImporterExporter::fileExtension(DVReportImporterExporter::formatForIndex(format)));
        controller->exportToPath(file);
        EXPECT_TRUE(finished.ok) << format << ": " << finished.error.toStdString();
        EXPECT_GT(QFileInfo(file).size(), 1000) << format;
    }
    delete controller.data();
}

// The Info panel's Print evaluates a mail merge as an export does, off the window's thread, and
// hands back the pages' text (taken over by the printer, never copied); a window gone meanwhile cancels it.
TEST_F(ExportWindow, PrintingFromTheInfoPanelEvaluatesTheMergeOfTheDocumentShown)
{
    f.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
           "INSERT INTO People SELECT i, 'name ' || i, 'note' FROM n");
    f.doc.makeWindowControllers();
    QWidget* window = f.doc.mainWindow();
    ASSERT_NE(window, nullptr);
    const std::unique_ptr<QTextDocument> text = DVReportPrintableMailMerge::evaluateForPrinting("Dear <<Name>>.", "People", window);
    ASSERT_NE(text, nullptr);
    const QString plain = text->toPlainText();
    EXPECT_TRUE(plain.contains("Dear name 400.")) << plain.right(200).toStdString();
    EXPECT_EQ(DVReportPrintableMailMerge::evaluateForPrinting("Dear <<Name>>.", "People", nullptr), nullptr);
}

}  // namespace
