// The data operations of the bridge on a document's tables, through a real engine, checked
// afterwards in the database itself.

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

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
        k.knSetDataValue____("People` SET Name = 'hacked' --", 'Name', 1, 'z');
        k.knSetDataValue____('People', "Name` = 'hacked', `Age", 1, 'z');
        k.knSetDataValue____('People; DROP TABLE People', 'Name', 1, 'z');
        k.knRemoveRowWithID__("People WHERE 1=1 --", 1);
        k.knAddRowAtEnd_("People; DELETE FROM People");
        var d = k.knDataValue___('People', 'Born', 1);
        k.knSetDataValue____('People', 'Born', 1, d);
        show(k.knDataValue___('People', 'Born', 1) === d);
        k.knSetDataValue____('People', 'Born', 2, new Date(Date.UTC(1999, 11, 31)));
        show(k.knDataValue___('People', 'Born', 2));
    )JS"));
    EXPECT_EQ(log.lines, (QStringList{"true", QString::number(QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch())}));
    EXPECT_TRUE(log.errors.isEmpty()) << log.errors.join("; ").toStdString();
    EXPECT_EQ(stored("Name", 1), QStringLiteral("O'Brien"));
    EXPECT_EQ(stored("Name", 2), QStringLiteral("x`y"));
    EXPECT_EQ(stored("Age", 2), QStringLiteral("12.5"));
    EXPECT_EQ(KTDatabase::truthValue(stored("Member", 2)), false);
    EXPECT_EQ(stored("Tags", 2), KTDatabase::listFromArray({"1", "two"}));
    EXPECT_EQ(doc->db->rowCountForTable("People"), 3);
    EXPECT_TRUE(doc->changed);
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
        t.removeRowAtIndex(99);
        k.knRemoveRowWithID__('People', 0);
        k.knRemoveRowWithID__('People');
        show(t.numRows);
        show(k.knJSTableNamed_('People').IDAtIndex(0));
    )JS"));
    EXPECT_EQ(log.lines, (QStringList{"undefined", "5", "3", "\"5\""}));
    EXPECT_TRUE(doc->changed);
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
        {"k.knSetDataValue____('People', 'Nope', 1, 'x')", false},
        {"k.knSetDataValue____('Nope', 'Name', 1, 'x')", false},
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
