// The data operations of the bridge on a document's tables, through a real engine, checked
// afterwards in the database itself.

#include "ScriptTestSupport.h"
#include "core/tests/KTFullDisk.h"
#include "scripting/runner/KTScriptEngineHost.h"
#include "scripting/runner/KTScriptProcess.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
using Runner = KTJavascriptRunController;

class DataBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        testConsole();
        using D = TestScriptDocument;
        doc = std::make_shared<D>();
        doc->addTable(QStringLiteral("People"),
                      {D::field("Name", "Text"), D::field("Age", "Number"), D::field("Born", "Date"),
                       D::field("Member", "Yes/No"), D::field("Tags", "List"), D::field("Photo", "Image"),
                       D::field("Code", "Text", KTDict{{QStringLiteral("Not Null"), true}})});
        doc->addTable(QStringLiteral("Empty"), {D::field("Name", "Text")});
        KTDatabase* db = doc->db.get();
        for (int id : {1, 2, 5})
            db->executeQuery(QStringLiteral("INSERT INTO People (id, Code) VALUES (?, 'c')"), {id});
        db->insertNativeValue(QStringLiteral("Ann"), "People", "Name", "1");
        db->insertNativeValue(30.0, "People", "Age", "1");
        db->insertNativeValue(41.5, "People", "Age", "2");
        db->insertNativeValue(QDateTime(QDate(2020, 5, 17), QTime(12, 0), Qt::UTC), "People", "Born", "1");
        db->insertNativeValue(true, "People", "Member", "1");
        db->insertNativeValue(QStringList{"a", "b"}, "People", "Tags", "1");
        doc->changed = false;
    }

    // Runs the script with a recording log; show(v) logs a value as JSON (undefined as
    // "undefined").
    RecordingLog run(const QString& body)
    {
        RecordingLog log;
        const QString script = QStringLiteral("var k = window.KeltoController;\n"
                                              "function show(v) { k.knLog_(v === undefined ? 'undefined' : JSON.stringify(v)); }\n")
            + body;
        std::unique_ptr<Runner> r(Runner::initWithScript(script, QString(), doc));
        r->setLogView(&log);
        RecordingDelegate delegate;
        r->setDelegate(&delegate);
        EXPECT_EQ(runAndWait(r.get()), std::optional<bool>(true));
        for (const QVariantMap& e : delegate.errors)
            ADD_FAILURE() << e.value("message").toString().toStdString() << " line " << e.value("lineNumber").toInt();
        return log;
    }

    QString stored(const QString& column, int id)
    {
        const DBCursorRef c = doc->db->executeQuery(QStringLiteral("SELECT %1 FROM People WHERE id = ?").arg(column), {id});
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("(no row)");
    }

    std::shared_ptr<TestScriptDocument> doc;
};
}  // namespace

TEST_F(DataBridge, ReadingOperationsAnswerAsTheTableSays)
{
    const qint64 born = QDateTime(QDate(2020, 5, 17), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    struct Case {
        const char* expression;
        QString shown;
    };
    const Case cases[] = {
        {"k.knTableNames()", R"(["People","Empty"])"},
        {"k.knFieldNamesForTable_('People')", R"(["id","Name","Age","Born","Member","Tags","Photo","Code"])"},
        {"k.knFieldNamesForTable_('people')", "null"},
        {"k.knRowCountForTable_('People')", "3"},
        {"k.knRowCountForTable_('Nope')", "null"},
        {"k.knTypeForTableField__('People', 'Age')", R"("Number")"},
        {"k.knTypeForTableField__('People', 'Nope')", "undefined"},
        {"k.knTypeForTableField__('People', '')", "null"},
        {"k.knDatatypeForTable_field_('People', 'Nope')", "null"},
        {"k.knDatatypeForTable_field_(['People'], 'Age')", "null"},
        {"k.knDatatypeForTable_field_('People', 'Born')", R"("Date")"},
        {"k.knIndexOfID__('People', 5)", "2"},
        {"k.knIndexOfID__('People', '5')", "2"},
        {"k.knIndexOfID__('People', 5.7)", "2"},
        {"k.knIndexOfID__('People')", "null"},
        {"k.knIndexOfID__('People', 4)", "null"},
        {"k.knIDAtIndex__('People', 2)", R"("5")"},
        {"k.knIDAtIndex__('People', '2')", R"("1")"},
        {"k.knIDAtIndex__('People', 2.9)", R"("5")"},
        {"k.knIDAtIndex__('People', -1)", "null"},
        {"k.knIDAtIndex__('People', 3)", "null"},
        {"k.knDataValuesArray__('People', 'Age')", "[30,41.5,0]"},
        {"k.knDataValuesArray__('People', 'Name')", R"(["Ann",null,null])"},
        {"k.knDataValuesArray__('Empty', 'Name')", "null"},
        {"k.knDataValuesArray__('People', 'Nope')", "null"},
        {"k.knDataValuesArray__('People', 'Born')[0] instanceof Date", "true"},
        {"k.knDataValue___('People', 'Name')", R"("Ann")"},
        {"k.knDataValue___('People', 'Name', null)", "null"},
        {"k.knDataValue___('People', 'Name', 2)", "undefined"},
        {"k.knDataValue___('People', 'Born', 1)", QString::number(born)},
        {"k.knDataValue___('People', 'Born', 2)", "null"},
        {"k.knDataValue___('People', 'Member', 1)", "true"},
        {"k.knDataValue___('People', 'Tags', 1)", R"(["a","b"])"},
        {"k.knDataValue___('People', 'Name', '1 OR 1=1')", "null"},
        {"k.knJSTableNamed_('People').numRows", "3"},
        {"k.knJSTableNamed_('People').IDAtIndex(2)", R"("5")"},
        {"k.knJSTableNamed_('People').valueAtIndex('Age', 1)", "41.5"},
        {"k.knJSTableNamed_('People').valueAtIndex('Age', 9)", "null"},
        {"k.knJSTableNamed_('People').valueWithID('Name', 1)", R"("Ann")"},
        {"k.knJSTableNamed_('People').typeForField('Tags')", R"("List")"},
        {"k.knJSTableNamed_('People').indexOfID(2)", "1"},
        {"k.knJSTableNamed_('People').colour", "undefined"},
        {"k.knJSTableNamed_('People').toString", "undefined"},
        {"k.knJSTableNamed_('Nope').numRows", "null"},
        {"k.knJSTableNamed_('')", "null"},
    };
    QString body;
    for (const Case& c : cases)
        body += QStringLiteral("show(%1);\n").arg(QString::fromUtf8(c.expression));
    const QStringList shown = run(body).lines;
    ASSERT_EQ(shown.size(), int(std::size(cases)));
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], cases[i].shown) << cases[i].expression;
    EXPECT_FALSE(doc->changed) << "reading changes nothing";
}

TEST_F(DataBridge, WritesStoreValuesVerbatimAndMarkTheDocumentChanged)
{
    const RecordingLog log = run(QStringLiteral(R"JS(
        k.knSetDataValue____('People', 'Name', 1, "O'Brien");
        k.knSetDataValue____('People', 'Name', '2', 'x`y');
        k.knSetDataValue____('People', 'Age', 2, '12.5 years');
        k.knSetDataValue____('People', 'Member', 2, 0);
        k.knSetDataValue____('People', 'Tags', 2, [1, 'two']);
        var d = k.knDataValue___('People', 'Born', 1);
        k.knSetDataValue____('People', 'Born', 1, d);
        show(k.knDataValue___('People', 'Born', 1) === d);
        k.knSetDataValue____('People', 'Born', 2, new Date(Date.UTC(1999, 11, 31)));
        show(k.knDataValue___('People', 'Born', 2));
        // Names that try to leave their quotes name no table or field of the document: nothing
        // is written, and the script's next call throws.
        [function() { k.knSetDataValue____("People` SET Name = 'hacked' --", 'Name', 1, 'z'); },
         function() { k.knSetDataValue____('People', "Name` = 'hacked', `Age", 1, 'z'); },
         function() { k.knSetDataValue____('People; DROP TABLE People', 'Name', 1, 'z'); },
         function() { k.knRemoveRowWithID__("People WHERE 1=1 --", 1); },
         function() { k.knAddRowAtEnd_("People; DELETE FROM People"); }].forEach(function(write) {
            try { write(); k.knRowCountForTable_('People'); show('written'); } catch (e) { show('refused'); }
        });
    )JS"));
    EXPECT_EQ(log.lines, (QStringList{"true", QString::number(QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()),
                                      "\"refused\"", "\"refused\"", "\"refused\"", "\"refused\"", "\"refused\""}));
    // A line for each, and the run's end that says some were not written.
    EXPECT_EQ(log.errors.size(), 6) << log.errors.join("; ").toStdString();
    EXPECT_EQ(stored("Name", 1), QStringLiteral("O'Brien"));
    EXPECT_EQ(stored("Name", 2), QStringLiteral("x`y"));
    EXPECT_EQ(stored("Age", 2), QStringLiteral("12.5"));
    EXPECT_EQ(KTDatabase::truthValue(stored("Member", 2)), false);
    EXPECT_EQ(stored("Tags", 2), KTDatabase::listFromArray({"1", "two"}));
    EXPECT_EQ(doc->db->rowCountForTable("People"), 3);
    EXPECT_TRUE(doc->changed);
}

// Numbers that are not numbers a script writes into a Number field follow the rule of every
// writer: an infinity is SQLite's own, NaN no value; never the text "inf" or "nan". A text's
// leading number too large for a double ("1e400") is the infinity the import stores. Every read
// answers the infinity, so a value read and written back stays what it was.
TEST_F(DataBridge, NumbersThatAreNotFiniteAreStoredAsSQLiteKeepsThemNeverAsText)
{
    const RecordingLog log = run(QStringLiteral(R"JS(
        k.knSetDataValue____('People', 'Age', 1, NaN);
        k.knSetDataValue____('People', 'Age', 2, Infinity);
        k.knSetDataValue____('People', 'Age', 5, -1 / 0);
        var t = k.knJSTableNamed_('People');
        show([k.knDataValue___('People', 'Age', 2) === Infinity, t.valueWithID('Age', 5) === -Infinity,
              t.valueAtIndex('Age', 1) === Infinity, t.valueAtIndex('Age', 2) === -Infinity,
              k.knDataValuesArray__('People', 'Age')[1] === Infinity, k.knDataValue___('People', 'Age', 1)]);
        k.knSetDataValue____('People', 'Age', 1, k.knDataValue___('People', 'Age', 5));
        show(k.knDataValue___('People', 'Age', 1) === -Infinity);
        k.knSetDataValue____('People', 'Age', 1, '1e400');
    )JS"));
    EXPECT_TRUE(log.errors.isEmpty()) << log.errors.join("\n").toStdString();
    EXPECT_EQ(log.lines, (QStringList{"[true,true,true,true,true,null]", "true"}));
    const DBCursorRef c = doc->db->executeQuery(QStringLiteral("SELECT quote(Age) FROM People ORDER BY id"));
    ASSERT_TRUE(c && c->rowCount() == 3);
    EXPECT_EQ(c->rowAtIndex(0).stringAt(0), QStringLiteral("Inf"));
    EXPECT_EQ(c->rowAtIndex(1).stringAt(0), QStringLiteral("Inf"));
    EXPECT_EQ(c->rowAtIndex(2).stringAt(0), QStringLiteral("-Inf"));
    // NaN is no value (NULL), never an empty text in the Number column.
    run(QStringLiteral("k.knSetDataValue____('People', 'Age', 1, NaN);"));
    EXPECT_EQ(stored("quote(Age)", 1), QStringLiteral("NULL"));
}

// A number no row id or date holds (1e308, an infinity, NaN) names no row and is no date: a
// look-up finds nothing, a date is refused as any value the field cannot take (said in the
// console), a write to such a row has nowhere to go (the script's next call throws). Nothing is
// converted past the range of a whole number.
TEST_F(DataBridge, NumbersNoRowIdOrDateHoldsAreRefused)
{
    const RecordingLog log = run(QStringLiteral(R"JS(
        var t = k.knJSTableNamed_('People');
        show([1e308, -1e308, Infinity, NaN].map(function(id) {
            return [k.knIndexOfID__('People', id), k.knIDAtIndex__('People', id), k.knDataValue___('People', 'Name', id),
                    t.valueAtIndex('Name', id)];
        }));
        k.knSetDataValue____('People', 'Born', 2, 1e308);
        k.knSetDataValue____('People', 'Born', 2, '-1e308');
        k.knSetDataValue____('People', 'Born', 2, 8.64e15 + 1);
        k.knSetDataValue____('People', 'Born', 2, Date.UTC(2008, 11, 31));
        [1e308, NaN, -Infinity].forEach(function(id) {
            try { k.knSetDataValue____('People', 'Name', id, 'x'); k.knTableNames(); show('written'); } catch (e) { show('refused'); }
            try { k.knRemoveRowWithID__('People', id); k.knTableNames(); show('removed'); } catch (e) { show('not removed'); }
        });
        show(t.numRows);
    )JS"));
    EXPECT_EQ(log.lines, (QStringList{"[[null,null,null,null],[null,null,null,null],[null,null,null,null],[null,null,null,null]]",
                                      "\"refused\"", "\"not removed\"", "\"refused\"", "\"not removed\"", "\"refused\"",
                                      "\"not removed\"", "3"}));
    EXPECT_EQ(log.errors.filter(QStringLiteral("\u201CBorn\u201D takes a date")).size(), 3) << log.errors.join("\n").toStdString();
    EXPECT_EQ(log.errors.filter(QStringLiteral("\u201CPeople\u201D has no row with the id")).size(), 6)
        << log.errors.join("\n").toStdString();
    EXPECT_EQ(KTDatabase::dateFromString(stored("Born", 2)), QDateTime(QDate(2008, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(stored("Name", 1), QStringLiteral("Ann"));
}

TEST_F(DataBridge, AddingAndRemovingRows)
{
    const RecordingLog log = run(QStringLiteral(R"JS(
        var t = k.knJSTableNamed_('People');
        show(t.addRow());
        k.knAddRowAtEnd_('People');
        show(t.numRows);
        t.removeRowWithID(1);
        t.removeRowAtIndex(0);
        show(t.numRows);
        show(k.knJSTableNamed_('People').IDAtIndex(0));
        // A row that is not there is not removed: a write that could not be made, which the
        // script's next call throws.
        [function() { t.removeRowAtIndex(99); },
         function() { k.knRemoveRowWithID__('People', 0); },
         function() { k.knRemoveRowWithID__('People', 1); },
         function() { k.knRemoveRowWithID__('People'); }].forEach(function(remove) {
            try { remove(); show(t.numRows); } catch (e) { show('refused'); }
        });
        show(t.numRows);
    )JS"));
    EXPECT_EQ(log.lines, (QStringList{"undefined", "5", "3", "\"5\"", "\"refused\"", "\"refused\"", "\"refused\"",
                                      "\"refused\"", "3"}));
    EXPECT_EQ(log.errors.size(), 5) << log.errors.join("; ").toStdString();  // and the run's end
    EXPECT_TRUE(doc->changed);
}

TEST_F(DataBridge, ValuesWrittenOneAfterAnotherIntoARowAreEachCheckedAndKeptInOrder)
{
    // The host sends such a run as one write: every value is still checked on its own, a
    // refused one is reported and leaves the others, a field given twice keeps the later value.
    const RecordingLog log = run(QStringLiteral(R"JS(
        k.knSetDataValue____('People', 'Name', 2, 'first');
        k.knSetDataValue____('People', 'Code', 2, '');
        k.knSetDataValue____('People', 'Age', 2, 7);
        k.knSetDataValue____('People', 'Name', 2, 'second');
        k.knSetDataValue____('People', 'Photo', 2, 'x');
        k.knSetDataValue____('People', 'Name', 5, 'other');
        k.knSetDataValue____('People', 'Age', 5, 8);
        show(k.knDataValue___('People', 'Name', 2));
        try { k.knSetDataValue____('People', 'Age', 99, 1); show('written'); } catch (e) { show('row 99 refused'); }
    )JS"));
    EXPECT_EQ(log.lines, (QStringList{"\"second\"", "\"row 99 refused\""}));
    // Code required, Photo, row 99, and the run's end that says a write was not made.
    EXPECT_EQ(log.errors.size(), 4) << log.errors.join("; ").toStdString();
    EXPECT_EQ(stored("Name", 2), QStringLiteral("second"));
    EXPECT_EQ(stored("Code", 2), QStringLiteral("c"));
    EXPECT_EQ(stored("Age", 2).toDouble(), 7.0);
    EXPECT_EQ(stored("Name", 5), QStringLiteral("other"));
    EXPECT_EQ(stored("Age", 5).toDouble(), 8.0);
    EXPECT_EQ(doc->db->rowCountForTable("People"), 3);
}

TEST_F(DataBridge, RefusedWritesAreReportedAndChangeNothing)
{
    struct Case {
        const char* statement;
        bool reported;
    };
    const Case cases[] = {
        {"k.knSetDataValue____('People', 'Code', 1, '')", true},  // a required field
        {"k.knSetDataValue____('People', 'Photo', 1, 'x')", true},
        {"k.knSetDataValue____('People', 'id', 1, 9)", true},
        // A field or table the document does not have: the value has nowhere to go.
        {"k.knSetDataValue____('People', 'Nope', 1, 'x')", true},
        {"k.knSetDataValue____('Nope', 'Name', 1, 'x')", true},
        {"k.knSetDataValue____('People', 'Name', undefined, 'x')", true},  // row "0": no such row
    };
    for (const Case& c : cases) {
        doc->changed = false;
        const RecordingLog log = run(QString::fromUtf8(c.statement) + ";");
        EXPECT_EQ(!log.errors.isEmpty(), c.reported) << c.statement;
        EXPECT_EQ(stored("Code", 1), QStringLiteral("c")) << c.statement;
        EXPECT_EQ(stored("Name", 1), QStringLiteral("Ann")) << c.statement;
        EXPECT_EQ(doc->db->rowCountForTable("People"), 3);
    }
}

namespace {

// The rows of People another connection to the file sees: what the document's connection has
// committed.
int committedRows(const QString& path, const QString& where = QStringLiteral("1"))
{
    sqlite3* other = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        const QByteArray sql = "SELECT COUNT(*) FROM People WHERE " + where.toUtf8();
        if (sqlite3_prepare_v2(other, sql.constData(), -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(other);
    return rows;
}

QMessageBox* shownScriptQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == "scriptQuestion")
            return box;
    return nullptr;
}

int commitCount = 0;
int countCommit(void*)
{
    ++commitCount;
    return 0;
}

// A script adding n rows of People with a Name each ("Row 1" ...), ids counted from `first`.
QString writeRows(int n, int first)
{
    return QStringLiteral("for (var i = 0; i < %1; ++i) { k.knAddRowAtEnd_('People');"
                          " k.knSetDataValue____('People', 'Name', %2 + i, 'Row ' + i);"
                          " k.knSetDataValue____('People', 'Code', %2 + i, 'c'); }\n")
        .arg(n)
        .arg(first);
}

}  // namespace

TEST_F(DataBridge, TheWritesOfARunShareOneTransactionKeptAtItsEnd)
{
    commitCount = 0;
    sqlite3_commit_hook(doc->db->handle(), &countCommit, nullptr);
    const RecordingLog log = run(writeRows(100, 6) + QStringLiteral("show(k.knRowCountForTable_('People'));"));
    sqlite3_commit_hook(doc->db->handle(), nullptr, nullptr);
    EXPECT_TRUE(log.errors.isEmpty()) << log.errors.join("; ").toStdString();
    // The script's own reads see its writes; every one of them is committed by the end.
    EXPECT_EQ(log.lines, QStringList{"103"});
    EXPECT_EQ(committedRows(doc->db->path(), "Name LIKE 'Row %'"), 100);
    EXPECT_FALSE(doc->db->inTransaction());
    // 300 writes, not 300 commits (one, or a few on a slow machine: one at least every half second).
    EXPECT_GE(commitCount, 1);
    EXPECT_LT(commitCount, 30);
}

TEST_F(DataBridge, AQuestionAStopOrAPauseCommitsWhatTheScriptWroteBefore)
{
    // A question: the rows written before it are committed while the user is asked.
    {
        std::unique_ptr<Runner> r(Runner::initWithScript(
            QStringLiteral("var k = window.KeltoController;\n") + writeRows(10, 6) + QStringLiteral("k.knAlert__('Done?', 'Ten rows');\n"),
            QString(), doc));
        RecordingLog log;
        r->setLogView(&log);
        r->setDeletesWhenFinished(false);
        std::optional<bool> ended;
        QObject::connect(r.get(), &Runner::finished, r.get(), [&](bool ok) { ended = ok; });
        r->run();
        ASSERT_TRUE(waitUntil([] { return shownScriptQuestion() != nullptr; }));
        EXPECT_EQ(committedRows(doc->db->path(), "Name LIKE 'Row %'"), 10);
        EXPECT_FALSE(doc->db->inTransaction());
        shownScriptQuestion()->defaultButton()->click();
        ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
    }
    // A stop: the rows written before it are committed, the run ends as a stopped one.
    {
        std::unique_ptr<Runner> r(Runner::initWithScript(QStringLiteral("var k = window.KeltoController;\n") + writeRows(10, 16)
                                                             + QStringLiteral("for (;;) {}\n"),
                                                         QString(), doc));
        RecordingLog log;
        r->setLogView(&log);
        r->setDeletesWhenFinished(false);
        std::optional<bool> ended;
        QObject::connect(r.get(), &Runner::finished, r.get(), [&](bool ok) { ended = ok; });
        r->run();
        ASSERT_TRUE(waitUntil([&] {
            const DBCursorRef c = doc->db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM People WHERE Code = 'c' AND id >= 16"));
            return c && c->rowCount() && c->rowAtIndex(0).stringAt(0) == QLatin1String("10");
        }));
        // A script that goes on without writing keeps its transaction open half a second at most.
        EXPECT_TRUE(waitUntil([&] { return committedRows(doc->db->path(), "Name LIKE 'Row %'") == 20; }));
        r->stop();
        ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
        EXPECT_EQ(ended, std::optional<bool>(false));
        EXPECT_EQ(committedRows(doc->db->path(), "Name LIKE 'Row %'"), 20);
        EXPECT_FALSE(doc->db->inTransaction());
    }
}

TEST_F(DataBridge, AWalkByPositionFollowsTheRowsAsTheyChange)
{
    // Steps forwards, backwards, on the spot and far, with rows added and removed between the
    // steps: every answer is the row the position names at that moment.
    KTDatabase* db = doc->db.get();
    db->beginTransaction();
    for (int id = 10; id < 60; id += 2)
        db->executeQuery(QStringLiteral("INSERT INTO People (id, Code) VALUES (?, 'c')"), {id});
    db->commit();
    const RecordingLog log = run(QStringLiteral(R"JS(
        var t = k.knJSTableNamed_('People'), out = [];
        function ids(list) { return list.map(function (p) { return t.IDAtIndex(p); }).join(' '); }
        out.push(ids([0, 1, 2, 3, 4, 3, 3, 27, 2, 0, 28, 5]));
        k.knRemoveRowWithID__('People', 2);
        out.push(ids([1, 2, 3]));
        k.knAddRowAtEnd_('People');
        out.push(ids([26, 27, 1]));
        out.push(t.valueAtIndex('Name', 0) + ' ' + t.valueAtIndex('Age', 1) + ' ' + t.valueAtIndex('Name', 27));
        // A walk one position after another (read ahead by the host), then a write to a row
        // the walk has passed: read again, the row shows the value written.
        var codes = [];
        for (var i = 0; i < 28; ++i) codes.push(t.valueAtIndex('Code', i));
        k.knSetDataValue____('People', 'Code', 58, 'late');
        out.push(codes.slice(24).join(',') + ' ' + t.valueAtIndex('Code', 26) + ' ' + t.valueAtIndex('Code', 25));
        show(out);
    )JS"));
    // (A position past the last row answers null, which join() writes as nothing.)
    EXPECT_EQ(log.lines.join("|").toStdString(), R"(["1 2 5 10 12 10 10 58 5 1  14","5 10 12","58 59 5","Ann 0 undefined","c,c,c, late c"])");
}

TEST_F(DataBridge, WalksBackwardsAndByIdFollowTheRowsAsTheyChange)
{
    // Read ahead by the host in either direction, as pairs of IDAtIndex and valueWithID (the id
    // as text and as a number, two fields a row), with rows removed and values written by the
    // script between the steps: every answer is what the table holds at that moment.
    KTDatabase* db = doc->db.get();
    db->beginTransaction();
    for (int id = 10; id < 60; id += 2)
        db->executeQuery(QStringLiteral("INSERT INTO People (id, Code) VALUES (?, 'c')"), {id});
    db->executeQuery(QStringLiteral("UPDATE People SET Name = 'n' || id"));
    db->commit();
    const RecordingLog log = run(QStringLiteral(R"JS(
        var t = k.knJSTableNamed_('People'), out = [];
        var back = [];
        for (var i = 27; i >= 0; --i) back.push(t.valueAtIndex('Name', i));
        out.push(back.slice(0, 3).join(' ') + ' .. ' + back.slice(25).join(' '));
        var pairs = [];
        for (var i = 27; i >= 18; --i) {
            var id = t.IDAtIndex(i);
            pairs.push(t.valueWithID('Name', id) + '/' + t.valueWithID('Code', id));
            if (i == 20) k.knRemoveRowWithID__('People', 5);
        }
        out.push(pairs.join(' '));
        var ahead = [];
        for (var i = 0; i < 5; ++i) {
            var id = t.IDAtIndex(i);
            ahead.push(id + '=' + t.valueWithID('Name', +id));
            if (i == 1) k.knSetDataValue____('People', 'Name', 10, 'new');
        }
        out.push(ahead.join(' '));
        show(out);
    )JS"));
    EXPECT_EQ(log.lines.join("|").toStdString(),
              R"(["n58 n56 n54 .. n5 n2 n1","n58/c n56/c n54/c n52/c n50/c n48/c n46/c n44/c n44/c n42/c",)"
              R"("1=n1 2=n2 10=new 12=n12 14=n14"])");
}

TEST_F(DataBridge, ColumnsReadTogetherAnswerAsEachReadAlone)
{
    // valuesArray calls one after another on a table are answered from one scan of it: each
    // column as its own scan answers it (a non-table call between two reads makes each read
    // scan alone), in the order of the rows, also for a field with an index of its own whose
    // order differs.
    using D = TestScriptDocument;
    doc->addTable(QStringLiteral("Mixed"),
                  {D::field("Name", "Text", KTDict{{QStringLiteral("Unique"), true}}), D::field("Amount", "Number"),
                   D::field("Born", "Date"), D::field("Member", "Yes/No"), D::field("Notes", "Text")});
    KTDatabase* db = doc->db.get();
    const QString insert = QStringLiteral("INSERT INTO Mixed (id, Name, Amount, Born, Member, Notes) VALUES (?, ?, ?, ?, ?, ?)");
    const QVariant null;
    db->executeQuery(insert, {1, "b", 1.5, 0.0, 1, "x"});
    db->executeQuery(insert, {2, "a", null, null, null, ""});
    db->executeQuery(insert, {3, "", 0, 86400.0, 0, null});
    db->executeQuery(insert, {4, null, -2, null, 1, "y"});
    db->executeQuery(insert, {7, "c", 1e300, 1.0, null, "z"});
    const RecordingLog log = run(QStringLiteral(R"JS(
        var t = k.knJSTableNamed_('Mixed'), fields = ['Amount', 'Name', 'id', 'Born', 'Member', 'Notes', 'Amount'];
        function read(f) { return JSON.stringify(t.valuesArray(f)); }
        var together = fields.map(read);
        var alone = fields.map(function (f) { k.knKeltoVersion(); return read(f); });
        together.concat(alone).forEach(function (line) { k.knLog_(line); });
    )JS"));
    ASSERT_EQ(log.lines.size(), 14);
    EXPECT_EQ(log.lines.mid(0, 7), log.lines.mid(7));
    EXPECT_EQ(log.lines[0], R"([1.5,null,0,-2,1e+300])");
    EXPECT_EQ(log.lines[1], R"(["b","a",null,null,"c"])");
    EXPECT_EQ(log.lines[4], "[true,null,false,true,null]");
}

TEST_F(DataBridge, AColumnReadAfterAChangeShowsIt)
{
    // A script reads one column (the table's others are kept from the same scan), the table
    // changes, the script reads another column: it shows the change, whoever made it. The
    // document and another connection change it while the script waits on a table read.
    KTDatabase* db = doc->db.get();
    doc->addTable(QStringLiteral("Signal"), {TestScriptDocument::field("Name", "Text")});
    const QByteArray file = sqlite3_db_filename(db->handle(), "main");
    struct Case {
        const char* who;
        const char* between;
        std::function<void()> change;
    };
    const char* waitForSignal = "var end = Date.now() + 60000;"
                                " while (k.knRowCountForTable_('Signal') == 0 && Date.now() < end) {}";
    const Case cases[] = {
        {"the run's own write", "k.knSetDataValue____('People', 'Age', 2, 7);", nullptr},
        {"the run's own write through Data", "Data.setValue('People', 'Age', 2, 7);", nullptr},
        {"the document", waitForSignal,
         [&] {
             db->insertNativeValue(7.0, "People", "Age", "2");
             db->executeQuery(QStringLiteral("INSERT INTO Signal (Name) VALUES ('go')"));
         }},
        {"another connection", waitForSignal,
         [&] {
             sqlite3* other = nullptr;
             ASSERT_EQ(DBDatabase::openConnection(QString::fromUtf8(file), SQLITE_OPEN_READWRITE, &other), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(other, "BEGIN; UPDATE People SET Age = 7 WHERE id = 2;"
                                           " INSERT INTO Signal (Name) VALUES ('go'); COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        db->executeQuery(QStringLiteral("UPDATE People SET Age = 41.5 WHERE id = 2"));
        db->executeQuery(QStringLiteral("DELETE FROM Signal"));
        // The change is made once the script has read its first column (its first look at
        // Signal's rows follows it).
        bool looked = false, changed = false;
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT,
                         [](unsigned, void* flag, void*, void* sql) {
                             if (std::strstr(static_cast<const char*>(sql), "Signal"))
                                 *static_cast<bool*>(flag) = true;
                             return 0;
                         },
                         &looked);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (looked && !changed && c.change) {
                changed = true;
                c.change();
            }
        });
        poll.start(1);
        const RecordingLog log = run(QStringLiteral("var t = k.knJSTableNamed_('People'); var names = t.valuesArray('Name');\n%1\n"
                                                    "show(t.valuesArray('Age')); show(names);")
                                         .arg(QString::fromUtf8(c.between)));
        sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
        EXPECT_EQ(log.lines.join("|").toStdString(), R"([30,7,0]|["Ann",null,null])");
    }
}

TEST(ScriptReadAhead, AValueReadAheadIsNeverOlderThanItsBound)
{
    // A table of the application's (ten rows, ids 1 to 10) that changes while the script holds
    // a page of it read ahead; the script then lets more than the bound pass and reads on.
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names.append(QStringLiteral("n%1").arg(i));
    QStringList logged;
    int pages = 0;
    KTScriptProcess process([&](const QString& operation, const QVariantList& a) -> QVariant {
        if (operation == QLatin1String("knJSTableNamed_"))
            return a.value(0);
        if (operation == QLatin1String("knRowCountForTable_")) {
            names[5] = QStringLiteral("changed");  // another window edits row 6 meanwhile
            return 10.0;
        }
        if (operation == QLatin1String("knLog_"))
            logged.append(a.value(0).toString());
        if (operation != QLatin1String("knDataRowsAtIndex____"))
            return QVariant();
        ++pages;
        QVariantList ids, values;
        for (qsizetype i = qsizetype(a.value(2).toDouble()); i < names.size() && ids.size() < a.value(3).toDouble(); ++i) {
            ids.append(double(i + 1));
            values.append(names.at(i));
        }
        return QVariantList{QVariant(ids), QVariant(values)};
    });
    std::optional<KTScriptProcess::Outcome> outcome;
    QObject::connect(&process, &KTScriptProcess::ended, [&](KTScriptProcess::Outcome o, const QString&, qint64) { outcome = o; });
    process.start(QStringLiteral(R"JS(
        var k = window.KeltoController, t = k.knJSTableNamed_('T'), a = [];
        for (var i = 0; i < 4; ++i) a.push(t.valueAtIndex('Name', i));
        k.knRowCountForTable_('T');
        var since = Date.now();
        while (Date.now() - since <= 2 * %1) {}
        a.push(t.valueAtIndex('Name', 4), t.valueAtIndex('Name', 5));
        k.knLog_(a.join(' '));
    )JS").arg(KTScriptHostBridge::kReadAheadMs),
                  1, {{QStringLiteral("knJSTableNamed_"), 1}, {QStringLiteral("knRowCountForTable_"), 1}, {QStringLiteral("knLog_"), 1}});
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, KTScriptProcess::Outcome::Completed);
    // Positions 3 to 6 came in one page before the change; 4 and 5 were read again after it.
    EXPECT_EQ(logged, QStringList{QStringLiteral("n1 n2 n3 n4 n5 changed")});
    EXPECT_EQ(pages, 4);
}

TEST(ScriptWrites, EveryLostWriteIsListedAtTheEndAlsoWhileTheScriptHasYetToHearOfOne)
{
    // Commits that fail while the script runs, one after another before the script calls again:
    // its next call throws the first, and the run's end lists each of them, in order.
    struct Case {
        const char* who;
        QStringList failures;  // made lost at the first call, one after another
        QStringList heard;     // what the script's calls that follow throw
        QStringList listed;
    };
    const Case cases[] = {
        {"one", {"A"}, {"caught A", "ok"}, {"A"}},
        {"two at once", {"A", "B"}, {"caught A", "ok"}, {"A", "B"}},
        {"three at once", {"A", "B", "C"}, {"caught A", "ok"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        KTScriptProcess* running = nullptr;
        QStringList logged;
        bool failed = false;
        KTScriptProcess process([&](const QString& operation, const QVariantList& a) -> QVariant {
            if (operation != QLatin1String("knLog_"))
                return QVariant();
            if (!failed) {
                failed = true;
                for (const QString& reason : c.failures)
                    running->failWrites(reason);
                return QVariant();
            }
            logged.append(a.value(0).toString());
            return QVariant();
        });
        running = &process;
        std::optional<KTScriptProcess::Outcome> outcome;
        QObject::connect(&process, &KTScriptProcess::ended, [&](KTScriptProcess::Outcome o, const QString&, qint64) { outcome = o; });
        process.start(QStringLiteral(R"JS(
            var k = window.KeltoController;
            k.knLog_('first');
            for (var i = 0; i < 2; ++i)
                try { k.knLog_('ok'); } catch (e) { k.knLog_('caught ' + e.message); }
        )JS"),
                      1, {{QStringLiteral("knLog_"), 1}});
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, KTScriptProcess::Outcome::Completed);
        EXPECT_EQ(logged.join('|').toStdString(), c.heard.join('|').toStdString());
        EXPECT_EQ(process.lostWrites().join('|').toStdString(), c.listed.join('|').toStdString());
    }
}

TEST(ScriptWrites, AWriteOfferedAgainWaitsOnceUntilItIsMade)
{
    // A write the database cannot take for its first tries: it is offered again, in its order,
    // and the run is said to wait once, from its first try until it is made (the progress
    // window is not relabelled on every try).
    int offers = 0;
    QStringList order;
    KTScriptProcess process([&](const QString& operation, const QVariantList& a) -> QVariant {
        if (operation == QLatin1String("knAddRowAtEnd_")) {
            if (++offers < 5)
                return KTScriptProcess::notNow();
            order.append(QStringLiteral("added"));
        } else if (operation == QLatin1String("knLog_")) {
            order.append(a.value(0).toString());
        }
        return QVariant();
    });
    QList<bool> waits;
    QObject::connect(&process, &KTScriptProcess::waitingForRoomChanged, [&](bool waiting) { waits.append(waiting); });
    std::optional<KTScriptProcess::Outcome> outcome;
    QObject::connect(&process, &KTScriptProcess::ended, [&](KTScriptProcess::Outcome o, const QString&, qint64) { outcome = o; });
    process.start(QStringLiteral("var k = window.KeltoController; k.knAddRowAtEnd_('T'); k.knLog_('logged');"), 1,
                  {{QStringLiteral("knAddRowAtEnd_"), 1}, {QStringLiteral("knLog_"), 1}});
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, KTScriptProcess::Outcome::Completed);
    EXPECT_EQ(offers, 5);
    EXPECT_EQ(order, (QStringList{QStringLiteral("added"), QStringLiteral("logged")}));
    EXPECT_EQ(waits, (QList<bool>{true, false}));
    EXPECT_FALSE(process.isWaitingForRoom());
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);
    EXPECT_TRUE(process.lostWrites().isEmpty());
}

TEST(ScriptWrites, StopEndsARunWhoseHostEndedWhileItsWritesWait)
{
    // A script that only writes posts its writes and ends; they wait for the database. Stop
    // gives them up at once: the run ends as stopped and lists them.
    int offers = 0;
    KTScriptProcess process([&](const QString& operation, const QVariantList&) -> QVariant {
        if (operation == QLatin1String("knAddRowAtEnd_")) {
            ++offers;
            return KTScriptProcess::notNow();
        }
        return QVariant();
    });
    std::optional<KTScriptProcess::Outcome> outcome;
    QObject::connect(&process, &KTScriptProcess::ended, [&](KTScriptProcess::Outcome o, const QString&, qint64) { outcome = o; });
    process.start(QStringLiteral("var k = window.KeltoController; for (var i = 0; i < 3; i++) k.knAddRowAtEnd_('T');"), 1,
                  {{QStringLiteral("knAddRowAtEnd_"), 1}});
    auto* host = process.findChild<QProcess*>();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return host->state() == QProcess::NotRunning && process.isWaitingForRoom() && offers > 1; }));
    EXPECT_FALSE(outcome.has_value()) << "the writes are still offered";
    process.stop();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, KTScriptProcess::Outcome::Stopped);
    EXPECT_FALSE(process.isWaitingForRoom());
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);
    EXPECT_EQ(process.lostWrites().join('|').toStdString(),
              "3 writes waiting for the document’s database were not made: the run was stopped while another program or an "
              "import was writing to it.");
}

TEST(ScriptWrites, WritesTakenBackWholeAreToldToTheRunWhoeverMetTheFailure)
{
    // On a full disk SQLite takes back the whole transaction of a run's writes, whether its own
    // write meets the failure (its pages no longer fit the cache) or a person's write commits
    // the run's transaction first. Every write of it is lost: the script's next call throws,
    // the run lists it, and writes that were never stored do not mark the document changed.
    testConsole();
    KTFullDisk disk;
    const struct {
        const char* who;
        bool personCommits;
    } cases[] = {{"its own write", false}, {"a person's write", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        auto doc = std::make_shared<TestScriptDocument>();
        ASSERT_TRUE(doc->db->useWriteAheadLog());
        doc->addTable(QStringLiteral("People"), {TestScriptDocument::field("Name", "Text")});
        doc->db->executeQuery(QStringLiteral("PRAGMA cache_size = 20"));
        doc->changed = false;
        const QString script = c.personCommits
            ? QStringLiteral("var k = window.KeltoController;\n"
                             "try { for (;;) { k.knAddRowAtEnd_('People'); k.knRowCountForTable_('People'); } }\n"
                             "catch (e) { k.knLog_('caught ' + e.message); }\n")
            : QStringLiteral("var k = window.KeltoController; var name = new Array(3001).join('n');\n"
                             "try { for (var i = 1; i <= 300; ++i) { k.knAddRowAtEnd_('People');\n"
                             "  k.knSetDataValue____('People', 'Name', i, name); }\n"
                             "  k.knRowCountForTable_('People'); k.knLog_('all made'); }\n"
                             "catch (e) { k.knLog_('caught ' + e.message); }\n");
        std::unique_ptr<KTJavascriptRunController> r(KTJavascriptRunController::initWithScript(script, QString(), doc));
        RecordingLog log;
        r->setLogView(&log);
        r->setDeletesWhenFinished(false);
        std::optional<bool> ended;
        QObject::connect(r.get(), &KTJavascriptRunController::finished, r.get(), [&](bool ok) { ended = ok; });
        if (!c.personCommits)
            disk.setFull(true);
        r->run();
        if (c.personCommits) {
            // The person's write comes while the run's writes wait in their transaction, and
            // commits them first.
            KTDatabase* db = doc->db.get();
            ASSERT_TRUE(waitUntil([&] { return db->holdsTransaction() && db->holdsWrites(); }));
            disk.setFull(true);
            db->insertNativeValue(QStringLiteral("Person"), "People", "Name", "1");
            EXPECT_FALSE(db->lastSucceeded());
        }
        ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
        disk.setFull(false);
        ASSERT_EQ(log.lines.size(), 1) << log.lines.join('|').toStdString();
        EXPECT_TRUE(log.lines.first().startsWith(QStringLiteral("caught "))) << log.lines.first().toStdString();
        EXPECT_TRUE(log.lines.first().contains(QStringLiteral("lost"))) << log.lines.first().toStdString();
        EXPECT_TRUE(log.lines.first().contains(QStringLiteral("The disk is full"))) << log.lines.first().toStdString();
        EXPECT_FALSE(doc->db->inTransaction());
        if (!c.personCommits) {
            EXPECT_EQ(committedRows(doc->db->path()), 0);
            EXPECT_FALSE(doc->changed) << "nothing of the run was stored";
        }
    }
}

TEST(ScriptWrites, WritesAFailedReadOfTheScriptTookBackAreToldLost)
{
    // A table read of the script, stepped straight on the document's connection while the run's
    // writes wait in their transaction, fails on a failing disk: SQLite takes the whole
    // transaction back. The read throws, and with it the script hears that those writes are
    // lost, with the failure; nothing of them is stored; a person's work taken back afterwards
    // stays taken back.
    testConsole();
    KTFullDisk disk;
    auto doc = std::make_shared<TestScriptDocument>();
    KTDatabase* db = doc->db.get();
    ASSERT_TRUE(db->useWriteAheadLog());
    doc->addTable(QStringLiteral("People"), {TestScriptDocument::field("Name", "Text")});
    // Larger than the page cache: reading the column goes to the disk.
    db->executeQuery(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                    "INSERT INTO People (Name) SELECT hex(randomblob(150)) FROM n; PRAGMA cache_size = 10"));
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    doc->changed = false;
    // The disk fails for the script's read of the column, and only while the run's writes wait
    // in their transaction (a round whose transaction was committed first reads on).
    struct Trace {
        sqlite3* handle;
        KTFullDisk* disk;
        int failed = 0;
        void* failing = nullptr;
    } trace{db->handle(), &disk};
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
        [](unsigned event, void* context, void* statement, void* sql) {
            auto* t = static_cast<Trace*>(context);
            if (event == SQLITE_TRACE_PROFILE) {  // a statement has ended
                if (statement == t->failing) {
                    t->disk->setUnreadable(false);
                    t->failing = nullptr;
                }
                return 0;
            }
            if (t->failing)
                return 0;  // the disk fails until the read's statement has ended
            const bool columnRead = std::strncmp(static_cast<const char*>(sql), "SELECT `Name`", 13) == 0;
            const bool fail = columnRead && t->failed == 0 && sqlite3_txn_state(t->handle, "main") == SQLITE_TXN_WRITE;
            if (fail) {
                ++t->failed;
                t->failing = statement;
                t->disk->setUnreadable(true);
            }
            return 0;
        },
        &trace);
    const auto untrace = qScopeGuard([&] {
        sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
        disk.setUnreadable(false);
    });
    const QString script = QStringLiteral(R"JS(
        var k = window.KeltoController;
        for (var round = 0; round < 100; ++round) {
            for (var i = 0; i < 20; ++i) k.knAddRowAtEnd_('People');
            try { k.knDataValuesArray__('People', 'Name'); k.knLog_('round'); } catch (e) { k.knLog_('caught ' + e.message); break; }
        }
    )JS");
    std::unique_ptr<KTJavascriptRunController> r(KTJavascriptRunController::initWithScript(script, QString(), doc));
    RecordingLog log;
    r->setLogView(&log);
    EXPECT_EQ(runAndWait(r.get()), std::optional<bool>(true));
    ASSERT_EQ(trace.failed, 1) << log.lines.join('|').toStdString();
    const QStringList caught = log.lines.filter(QStringLiteral("caught "));
    ASSERT_EQ(caught.size(), 1) << log.lines.join('|').toStdString();
    // The writes of the round that waited in the transaction (all 20, unless a slow turn
    // committed the first of them already).
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("^caught “People” could not be read: The document’s database could not be read: .* "
                                          "The last (\\d+) change\\(s\\) .* were lost: The document’s database could not be read"))
            .match(caught.first());
    ASSERT_TRUE(told.hasMatch()) << caught.first().toStdString();
    const int lost = told.captured(1).toInt();
    EXPECT_GE(lost, 1);
    EXPECT_LE(lost, 20);
    const int rounds = int(log.lines.count(QStringLiteral("round")));
    EXPECT_EQ(committedRows(db->path()), 3000 + 20 * (rounds + 1) - lost) << "the lost writes are not stored";
    EXPECT_FALSE(db->inTransaction());

    // What begins next is a transaction of its own: taken back, it is not stored.
    ASSERT_TRUE(db->beginTransaction());
    db->executeQuery(QStringLiteral("INSERT INTO People (Name) VALUES ('person')"));
    EXPECT_TRUE(db->rollback());
    EXPECT_EQ(committedRows(db->path(), QStringLiteral("Name = 'person'")), 0);
}

// A read the database cannot make (the disk refuses it) is the script's error at that call, for
// every call that reads a table, the read-ahead of a walk included: never a count of 0, a null
// or a list cut short that the script would take for what the table holds, nor an answer kept
// from before. The words say that the read failed, not that the document is damaged. Once the
// disk reads again, so does the script.
TEST_F(DataBridge, AReadThatFailsIsTheScriptsErrorAtThatCall)
{
    KTFullDisk disk;
    const QString table = QStringLiteral("var t = k.knJSTableNamed_('People');\n");
    const struct {
        const char* read;
        QString then;  // what the script does with the answer, were there one
        const char* said = "\"caught “People” could not be read: ";
    } reads[] = {
        {"k.knRowCountForTable_('People')", {}},
        {"t.numRows", QStringLiteral("k.knSetDataValue____('People', 'Name', k.knIDAtIndex__('People', answer - 1), 'Changed');")},
        {"k.knDataValue___('People', 'Name', 2)", {}},
        {"t.valueWithID('Age', 2)", {}},
        {"k.knDataValuesArray__('People', 'Name')", {}},
        {"t.valuesArray('Age')", {}},
        {"k.knIndexOfID__('People', 5)", {}},
        {"k.knIDAtIndex__('People', 1)", {}},
        {"t.valueAtIndex('Name', 0)", {}},
    };
    const QString name2 = stored("Name", 2);
    for (const auto& r : reads) {
        SCOPED_TRACE(r.read);
        doc->db->executeQuery(QStringLiteral("PRAGMA shrink_memory"));  // nothing of the file in memory
        const int before = disk.failedReads();
        disk.setUnreadable(true);
        const RecordingLog log = run(table + QStringLiteral("try { var answer = %1; %2 show('answered ' + answer); }\n"
                                                            "catch (e) { show('caught ' + e.message); }\n")
                                                 .arg(QLatin1String(r.read), r.then));
        disk.setUnreadable(false);
        EXPECT_GT(disk.failedReads(), before) << "the read did not reach the disk";
        ASSERT_EQ(log.lines.size(), 1) << log.lines.join('|').toStdString();
        const QString line = log.lines.first();
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(r.said))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("The document’s database could not be read: the disk answered with an error")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("damaged"))) << line.toStdString();
        EXPECT_EQ(log.errors.size(), 1) << "the console says it too";
        EXPECT_EQ(stored("Name", 2), name2) << "nothing was written";
        EXPECT_FALSE(doc->changed);
    }
    // The disk reads again: so does the script.
    const RecordingLog log = run(table + QStringLiteral("show(t.numRows); show(t.valueWithID('Name', 1));"));
    EXPECT_EQ(log.lines, (QStringList{"3", "\"Ann\""}));
}

TEST(ScriptWrites, StopDropsTheWaitingWritesWheneverItComes)
{
    // Another program holds the write lock while a script adds 50 rows. Whenever the person
    // stops the run (while the question allowing the document's scripts is open, as it begins,
    // while its writes wait and its host still runs, after its host ended), the run ends at
    // once, says so and what it gave up, and nothing of it lands when the other program lets go.
    testConsole();
    const QString adds = QStringLiteral("for (var i = 0; i < 50; ++i) k.knAddRowAtEnd_('People');");
    using Stop = std::function<bool(KTJavascriptRunController*)>;
    auto host = [](KTJavascriptRunController* r) { return r ? r->findChild<QProcess*>() : nullptr; };
    const struct {
        const char* when;
        QString script;
        bool duringQuestion;
        Stop stopWhen;
        bool writesCame;  // the host had posted writes when the run was stopped
        bool hostEnded = false;
    } cases[] = {
        {"during the question", adds, true, {}, false},
        {"as it begins", adds, false, [](KTJavascriptRunController*) { return true; }, false},
        {"while the writes wait and the host runs", adds + QStringLiteral(" k.knLog_('end');"), false,
         [&](KTJavascriptRunController* r) {
             return host(r) && host(r)->state() == QProcess::Running && KTScriptProcess::runsWaitingForRoom() > 0;
         },
         true},
        {"after the host ended while the writes wait", adds, false,
         [&](KTJavascriptRunController* r) {
             return host(r) && host(r)->state() == QProcess::NotRunning && KTScriptProcess::runsWaitingForRoom() > 0;
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        auto doc = std::make_shared<TestScriptDocument>();
        ASSERT_TRUE(doc->db->useWriteAheadLog());
        doc->addTable(QStringLiteral("People"), {TestScriptDocument::field("Name", "Text")});
        doc->addScript(QStringLiteral("Adds"), QStringLiteral("var k = window.KeltoController;\n") + c.script);
        const int before = committedRows(doc->db->path());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(doc->db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
        QPointer<KTJavascriptRunController> r(KTJavascriptRunController::initWithScriptName(QStringLiteral("Adds"), doc));
        RecordingLog log;
        r->setLogView(&log);
        std::optional<bool> ended;
        QObject::connect(r, &KTJavascriptRunController::finished, [&](bool ok) { ended = ok; });
        if (c.duringQuestion) {
            // A run the person did not start asks first: Stop comes while the question is open,
            // and the person then allows the scripts.
            r->setAutomatic(true);
            KTJavascriptRunController::setConsentQuestion([&](QWidget*, const QString&) {
                r->stop();
                return true;
            });
        }
        const auto noQuestion = qScopeGuard([] { KTJavascriptRunController::setConsentQuestion({}); });
        r->run();
        if (c.stopWhen) {
            ASSERT_TRUE(waitUntil([&] { return c.stopWhen(r); }));
            ASSERT_FALSE(ended.has_value());
            r->stop();
        }
        ASSERT_TRUE(waitUntil([&] { return ended.has_value(); })) << "the run ends while the lock is still held";
        EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);
        EXPECT_TRUE(log.errors.contains(QStringLiteral("The script was stopped."))) << log.errors.join('|').toStdString();
        if (c.writesCame) {
            QMessageBox* lost = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("scriptWritesLost") && w->isVisible())
                        lost = qobject_cast<QMessageBox*>(w);
                return lost != nullptr;
            })) << log.errors.join('|').toStdString();
            // Every write that reached the application was given up: all 50 once the host has
            // ended; while it runs, those it had sent (it sends them in batches).
            const QString given = lost->informativeText();
            EXPECT_TRUE(c.hostEnded ? given.contains(QStringLiteral("50 writes waiting for the document’s database were not made"))
                                    : QRegularExpression(QStringLiteral("(A write|\\d+ writes) waiting for the document’s database "
                                                                        "(was|were) not made")).match(given).hasMatch())
                << given.toStdString();
            lost->close();
        }
        // Once the run has gone, nothing of it is left to be offered when the lock ends.
        ASSERT_TRUE(waitUntil([&] { return !r; })) << "the run goes";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("scriptWritesLost"))
                w->close();
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(committedRows(doc->db->path()), before) << "nothing of the stopped run lands";
        EXPECT_FALSE(doc->db->inTransaction());
    }
}
