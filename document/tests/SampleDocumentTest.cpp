// The sample document of the application's resources: how it is made, and what it holds.
//
// Regenerate it after a change of its contents or of the document format:
//   bash scripts/make-sample
// (runs SampleDocument.Regenerate with KELTO_WRITE_SAMPLE naming the package to write).
#include "app/KTDocumentController.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTSavedQuery.h"
#include "core/data/RelationshipDefinition.h"
#include "document/MyDocument.h"
#include "forms/design/FDFormGenerator.h"
#include "platform/KTAttributedString.h"
#include "platform/KTFileSystem.h"
#include "reports/editor/DVReportView.h"
#include "reports/language/DVReportParser.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The design record of one column. Name and type vary; the other keys get neutral values, so the
// column has no constraint, default or format until the caller sets one, as writeSample() does for
// Price.
KTDict field(const QString& name, const QString& type)
{
    return KTDict{{"Name", name},   {"Type", type},  {"Unique", false}, {"Not Null", false},     {"Default", ""},
                  {"Check", ""},    {"Regex", ""},   {"Format", ""},    {"Yes Value", "Yes"},    {"No Value", "No"}};
}

// Adds the six "Meta:" keys to a record and returns it, so that tables, queries, forms, reports
// and scripts of the sample are stamped alike.
KTDict meta(KTDict record, const QString& notes, const QString& label)
{
    // A fixed moment in UTC: the stamps do not depend on the clock or the time zone of the machine
    // that makes the sample.
    const QDateTime made(QDate(2026, 1, 5), QTime(9, 30), Qt::UTC);
    record.set("Meta: Creator", QStringLiteral("Kelto"));
    record.set("Meta: Date Created", made);
    record.set("Meta: Date Modified", made);
    record.set("Meta: Imported From", QString());
    record.set("Meta: Notes", notes);
    record.set("Meta: Label", label);
    return record;
}

// The plan of one table. A row holds one text for each entry of fields, in the same order, because
// writeSample() makes its placeholders from fields and binds the row's texts by position.
struct SampleTable {
    QString name;
    QList<QPair<QString, QString>> fields;  // name, type (after "id")
    QList<QStringList> rows;                // stored texts
};

QList<SampleTable> sampleTables()
{
    // Noon UTC falls on the same calendar day in zones from twelve hours behind to just under
    // twelve hours ahead, so a birthday does not slip by a day there.
    const auto date = [](int y, int m, int d) {
        return KTDatabase::stringFromDate(QDateTime(QDate(y, m, d), QTime(12, 0), Qt::UTC));
    };
    return {
        {QStringLiteral("Contacts"),
         {{"Name", "Text"}, {"Email", "Text"}, {"Birthday", "Date"}, {"Member", "Yes/No"}},
         {{"Ada Lovelace", "ada@example.org", date(1815, 12, 10), "1"},
          {"Alan Turing", "alan@example.org", date(1912, 6, 23), "1"},
          {"Grace Hopper", "grace@example.org", date(1906, 12, 9), "0"},
          {"Edsger Dijkstra", "edsger@example.org", date(1930, 5, 11), "0"}}},
        {QStringLiteral("Orders"),
         {{"Item", "Text"}, {"Quantity", "Number"}, {"Price", "Number"}, {"Ordered", "Date"}},
         {{"Notebook", "3", "4.5", date(2026, 1, 2)},
          {"Pencil", "12", "0.8", date(2026, 1, 3)},
          {"Desk lamp", "1", "24.9", date(2026, 1, 4)}}},
    };
}

// Makes the sample package at path (which must not exist yet).
bool writeSample(const QString& path, QString* error)
{
    // Owned here and destroyed on return, whatever the outcome; the caller reads the finished
    // package back from path.
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType(QStringLiteral("Kelto"), error));
    if (!doc)
        return false;
    KTDatabase* db = doc->database();
    KTList boxes = KTList::make();
    int x = 40;
    for (const SampleTable& t : sampleTables()) {
        // The key column goes into the design but not into columns, so the INSERT below names no
        // id and leaves the numbering to the database.
        KTList fields{QVariant(field("id", "Primary Key"))};
        QStringList columns;
        for (const auto& [name, type] : t.fields) {
            KTDict design = field(name, type);
            // Prices have cents: shown with their fraction, not as whole numbers.
            if (name == QLatin1String("Price"))
                design.set("Format", QStringLiteral("Decimal"));
            fields.append(QVariant(design));
            columns << KTDatabase::quoteIdentifier(name);
        }
        KTDict design = meta(KTDict{{"Name", t.name}, {"Fields", QVariant(fields)}}, QString(), QStringLiteral("clear"));
        // The table is created before its design record is stored, so a table that could not be
        // made leaves no design behind.
        if (!db->createTableFromDesign(design)) {
            *error = db->lastError();
            return false;
        }
        db->createTableDesign(design);
        // One question mark for each column: the four of Contacts give "?, ?, ?, ?".
        const QString placeholders = QStringList(QList<QString>(columns.size(), QStringLiteral("?"))).join(", ");
        for (const QStringList& row : t.rows) {
            QVariantList values;
            for (const QString& v : row)
                values << v;
            // Table and column names cannot be bound, so they are quoted into the text, while the
            // values go through the placeholders. The three-text form of arg() fills all places in
            // one pass, so a percent sign in a name is not taken for another place.
            db->executeQuery(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(KTDatabase::quoteIdentifier(t.name), columns.join(", "), placeholders),
                             values);
            // Success is asked of the database after each row; the first row that fails ends the
            // whole sample.
            if (!db->lastSucceeded()) {
                *error = db->lastError();
                return false;
            }
        }
        // The diagram's boxes side by side near its top, where the diagram reads them.
        boxes.append(QVariant(RelationshipDefinition::makeBox(t.name, x, 40)));
        // Contacts lands at x 40 and Orders at 300, the positions that the resource test expects.
        x += 260;
    }
    doc->relationships().set("Boxes", QVariant(boxes));
    doc->relationships().set("Lines", QVariant(KTList::make()));
    // One condition, Member "is yes", and two shown columns. The operator's text must be one that
    // KTSavedQuery knows, which the resource test checks.
    doc->queries().append(QVariant(meta(
        KTDict{{"Name", QStringLiteral("Members")},
               {"Table Name", QStringLiteral("Contacts")},
               {"Parameters", QVariant(KTList{QVariant(KTDict{{"Type", QStringLiteral("Parameters")},
                                                               {"Table", QStringLiteral("Contacts")},
                                                               {"Field", QStringLiteral("Member")},
                                                               {"Datatype", QStringLiteral("Yes/No")},
                                                               {"Compare Op", QStringLiteral("is yes")}})})},
               {"Displays", QVariant(KTList{QVariant(KTDict{{"Table", QStringLiteral("Contacts")}, {"Field", QStringLiteral("Name")}}),
                                            QVariant(KTDict{{"Table", QStringLiteral("Contacts")}, {"Field", QStringLiteral("Email")}})})},
               {"Parameter Boolean", QStringLiteral("ALL")},
               {"Page Size", 50},
               {"Selected Page", 0}},
        QStringLiteral("Contacts who are members."), QStringLiteral("green"))));
    // The form is the one the application generates for the table, under a name of its own.
    KTDict card = FDFormGenerator::formRecord(doc->database(), QStringLiteral("Contacts"));
    card.set("Name", QStringLiteral("Contact Card"));
    doc->forms().append(QVariant(meta(card, QStringLiteral("One contact at a time."), QStringLiteral("blue"))));
    // The report's text is rich text as the report editor keeps it: a heading, then a table of
    // every contact's name and address.
    QTextDocument contactList;
    // The formula between the @@ marks is stored as plain text; it becomes a table of contacts
    // when DVReportParser evaluates the report, as the resource test does.
    contactList.setHtml(QStringLiteral(
        "<p style=\"font-family:'DejaVu Sans'; font-size:18pt; font-weight:700;\">Contacts</p>"
        "<p style=\"font-family:'DejaVu Sans'; font-size:12pt;\">@@Contacts.:asTable.:showOnly(Name, Email).:header@@</p>"));
    // storedText() turns the rich text into the form a record keeps;
    // DVReportView::readRecordText() is the way back.
    doc->reports().append(QVariant(meta(
        KTDict{{"Name", QStringLiteral("Contact List")},
               {"Attributed String", DVReportView::storedText(contactList)},
               {"Content Table", QStringLiteral("Contacts")}},
        QStringLiteral("Every contact with their address."), QStringLiteral("orange"))));
    // The script's first line is itself a comment inside the stored text, so it belongs to the
    // sample's contents.
    doc->scripts().append(QVariant(meta(
        KTDict{{"Name", QStringLiteral("Count Orders")},
               {"Code String", QStringLiteral("// Writes the number of orders to the console.\n"
                                              "var orders = window.KeltoController.knRowCountForTable_(\"Orders\");\n"
                                              "window.KeltoController.knLog_(\"Orders: \" + orders);\n")}},
        QStringLiteral("A first script."), QStringLiteral("purple"))));
    // path is used here for the first time, so a failure in any step above writes nothing to it.
    return doc->writeToFilePathThing(path, error);
}

// What the sample holds: table names with row counts, and the names of the other objects.
QString describe(MyDocument& doc)
{
    QStringList out;
    // Tables come in the order the database lists them, and the expected text in the resource test
    // relies on Contacts coming before Orders.
    for (const QString& table : doc.database()->tablesList())
        out << QStringLiteral("%1:%2").arg(table).arg(doc.database()->rowCountForTable(table));
    // A fixed order of kinds with a letter for each, so that two documents with the same contents
    // give the same text.
    const std::pair<const char*, KTList> lists[] = {
        {"Q", doc.queries()}, {"F", doc.forms()}, {"R", doc.reports()}, {"S", doc.scripts()}};
    for (const auto& [kind, list] : lists)
        for (const KTDict& record : list.dicts())
            out << QStringLiteral("%1:%2").arg(QLatin1String(kind), record.string("Name"));
    for (const KTDict& box : RelationshipDefinition::boxes(doc.relationships()).dicts())
        out << QStringLiteral("B:%1@%2,%3").arg(box.string("Name")).arg(box.doubleValue("x")).arg(box.doubleValue("y"));
    // Names may contain spaces themselves, as "Contact Card" does, so the text serves for
    // comparing and cannot be split back into its parts.
    return out.join(QLatin1Char(' '));
}

}  // namespace

// Writes a package only when the variable names one; in an ordinary test run it is skipped and
// touches no file.
TEST(SampleDocument, Regenerate)
{
    const QString target = qEnvironmentVariable("KELTO_WRITE_SAMPLE");
    if (target.isEmpty())
        GTEST_SKIP() << "set KELTO_WRITE_SAMPLE to the package to write";
    // Lies in the target's own folder, so that the final rename stays within one file system. The
    // directory and anything left in it go away when the test ends.
    QTemporaryDir scratch(QFileInfo(target).absolutePath() + QStringLiteral("/.sample-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QString fresh = scratch.filePath(QStringLiteral("Sample.kelto"));
    QString error;
    // The new sample is complete before the old one is removed: a failure here stops the test with
    // the target untouched.
    ASSERT_TRUE(writeSample(fresh, &error)) << error.toStdString();
    // A rename does not replace something that already has the new name, so the old package has to
    // go first.
    KTFileSystem::removePath(target);
    ASSERT_TRUE(QDir().rename(fresh, target));
}

// The package in the resources is what the generator makes today.
TEST(SampleDocument, ResourceHoldsWhatTheGeneratorMakes)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("Made.kelto"));
    QString error;
    ASSERT_TRUE(writeSample(made, &error)) << error.toStdString();
    // Both documents are read through readFromPath(), so the comparison is between what was really
    // written, not between objects in memory.
    MyDocument fromGenerator;
    ASSERT_TRUE(fromGenerator.readFromPath(made, QStringLiteral("Kelto"), &error)) << error.toStdString();
    MyDocument fromResources;
    ASSERT_TRUE(fromResources.readFromPath(QStringLiteral(":/Sample.kelto"), QStringLiteral("Kelto"), &error))
        << error.toStdString();
    // The literal text pins the contents of the resource, and the comparison after it shows when
    // the generator has moved on without a new resource being made.
    EXPECT_EQ(describe(fromResources).toStdString(),
              "Contacts:4 Orders:3 Q:Members F:Contact Card R:Contact List S:Count Orders B:Contacts@40,40 "
              "B:Orders@300,40");
    EXPECT_EQ(describe(fromResources), describe(fromGenerator));
    // The report's text is the generator's, and its formula lists the contacts.
    const QVariant report = fromResources.reports().dictAt(0).value("Attributed String");
    // describe() covers names, counts and box positions but not contents, so the report's text is
    // compared on its own.
    EXPECT_EQ(report.value<KTAttributedString>().string().toStdString(),
              fromGenerator.reports().dictAt(0).value("Attributed String").value<KTAttributedString>().string().toStdString());
    QTextDocument text;
    DVReportView::readRecordText(report, &text);
    DVReportParser parser(text, QStringLiteral("Contacts"), fromResources.database());
    parser.parse();
    const QString evaluated = parser.output()->toPlainText();
    // Grace Hopper is not a member, so finding her shows that the report lists the whole table and
    // not the rows of the Members query.
    EXPECT_TRUE(evaluated.contains("Grace Hopper") && evaluated.contains("grace@example.org")) << evaluated.toStdString();
    // Its query shows the rows it names: the members, and only them.
    const KTDict members = fromResources.queries().dictAt(0);
    for (const KTDict& condition : members.list(KTSavedQuery::Parameters).dicts())
        EXPECT_FALSE(KTSavedQuery::hasUnknownOperator(condition, fromResources.database()));
    const DVWhereClause where = KTSavedQuery::whereClause(members, fromResources.database());
    // The clause goes into the statement as text and its values stay bound. Ordering by id fixes
    // the order of the names for the comparison below.
    const DBCursorRef found = fromResources.database()->executeQuery(
        QStringLiteral("SELECT `Name` FROM `Contacts` WHERE %1 ORDER BY `id`").arg(where.text), where.bindings);
    ASSERT_TRUE(found) << fromResources.database()->lastError().toStdString();
    QStringList names;
    for (int i = 0; i < found->rowCount(); ++i)
        names << found->rowAtIndex(i).stringAt(0);
    // These two rows carry "1" in Member; Grace Hopper and Edsger Dijkstra carry "0".
    EXPECT_EQ(names, (QStringList{"Ada Lovelace", "Alan Turing"}));
    // The working copy of a package from the resources can be written to.
    fromResources.database()->executeQuery(QStringLiteral("DELETE FROM `Orders` WHERE `id` = ?"), {1});
    // Comes last because the deletion changes Orders, whose row count was compared above.
    EXPECT_TRUE(fromResources.database()->lastSucceeded()) << fromResources.database()->lastError().toStdString();
}
