/*
 * Builds the document the walk works on from a smaller sample: it reads the sample, adds rows, two
 * linked tables, a form for each of them and two scripts, and writes the result to another path.
 * The steps build on one another, since the rows need their tables and the forms are generated
 * from the database. The first failure that is checked ends the work with its words in error,
 * before anything is written.
 */
#include "fuzz/KTCrashDocument.h"

#include "core/data/KTDatabase.h"
#include "core/data/RelationshipDefinition.h"
#include "design/FieldDesign.h"
#include "document/MyDocument.h"
#include "forms/design/FDFormGenerator.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

namespace {

// The id field goes in first, ahead of the fields given, so callers leave it out of their lists.
KTDict tableDesign(const QString& name, const QList<KTDict>& fields)
{
    KTList list = KTList::make();
    list.append(FieldDesign::idField());
    for (const KTDict& field : fields)
        list.append(field);
    return KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), list}};
}

// Starts from the defaults of a new field and overrides name and type; further keys, such as the
// options of Genre, are set by the caller.
KTDict field(const QString& name, const QString& type)
{
    KTDict f = FieldDesign::newField();
    f.set(QStringLiteral("Name"), name);
    f.set(QStringLiteral("Type"), type);
    return f;
}

// Success is read from the database's state after the query, so no other query may come in
// between. The SQL is added to the error to tell the many inserts apart; error must not be null.
bool run(KTDatabase* db, const QString& sql, const QVariantList& values, QString* error)
{
    db->executeQuery(sql, values);
    if (db->lastSucceeded())
        return true;
    *error = db->lastError() + QStringLiteral(" (") + sql + QLatin1Char(')');
    return false;
}

// Counts days from 1 January 2026, so date(31) is 1 February and negative numbers lie before it.
// Noon UTC keeps the calendar day the same in zones less than twelve hours away.
QString date(int daysFrom2026)
{
    return KTDatabase::stringFromDate(QDateTime(QDate(2026, 1, 1).addDays(daysFrom2026), QTime(12, 0), Qt::UTC));
}

// A script that adds rows to the busy table one after another, marking each, sends a mail, and
// then (when `closes`) saves and closes its document.
QString writerScript(bool closes)
{
    // Twelve rows with a busy wait of 40 ms after each keep the script at work for about half a
    // second. A row is added first and marked afterwards, with the mark and its number from 0 to
    // 11. Both names are filled in by one arg() call.
    QString code = QStringLiteral(
        "// Adds orders in the background, each marked as the script's.\n"
        "var table = Data.table('%1');\n"
        "for (var i = 0; i < 12; i++) {\n"
        "    Data.addRow('%1');\n"
        "    var id = table.IDAtIndex(table.numRows - 1);\n"
        "    Data.setValue('%1', 'Item', id, '%2' + i);\n"
        "    var t = Date.now(); while (Date.now() - t < 40) {}\n"
        "}\n"
        "// Says so by mail (the mail tool runs; the mail service answers nowhere).\n"
        "window.KeltoController.knSendEmailMessage_({to: 'someone@example.org', subject: 'Rows added', body: 'Twelve.'});\n")
                       .arg(QLatin1String(KTCrashDocument::kBusyTable), QLatin1String(KTCrashDocument::kScriptMark));
    // Appended last, so the rows are in and the mail call is made before the document closes.
    if (closes)
        code += QStringLiteral("Document.close(1);\n");
    return code;
}

}  // namespace

bool KTCrashDocument::make(const QString& sample, const QString& path, QString* error)
{
    // Owned here, so the early returns below free the half-built document.
    auto doc = std::make_unique<MyDocument>();
    if (!doc->readFromPath(sample, QStringLiteral("Kelto"), error))
        return false;
    KTDatabase* db = doc->database();

    // More orders and contacts than a window shows.
    for (int i = 4; i <= 150; ++i)
        if (!run(db, QStringLiteral("INSERT INTO Orders (Item, Quantity, Price, Ordered) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("Order %1").arg(i), i % 20, (i % 7) * 1.5, date(i)}, error))
            return false;
    // 36 contacts, with birthdays 97 days apart from 1972 to 1981 and Member alternating between 1
    // and 0.
    for (int i = 5; i <= 40; ++i)
        if (!run(db, QStringLiteral("INSERT INTO Contacts (Name, Email, Birthday, Member) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("Person %1").arg(i), QStringLiteral("p%1@example.org").arg(i), date(-20000 + i * 97), i % 2},
                 error))
            return false;

    // Shelves hold books: a table of every kind of field typed into, linked many to many.
    KTDict genre = field(QStringLiteral("Genre"), QStringLiteral("Options"));
    genre.set(QStringLiteral("Options"), KTList{QStringLiteral("Novel"), QStringLiteral("Poetry"), QStringLiteral("Essay")});
    // The fields Books here and Shelf in the next design are the two ends of the link drawn
    // further down, which refers to them by name.
    const KTDict shelves = tableDesign(QStringLiteral("Shelves"), {field(QStringLiteral("Name"), QStringLiteral("Text")),
                                                                   field(QStringLiteral("Books"), QStringLiteral("Relationship"))});
    const KTDict books = tableDesign(
        QStringLiteral("Books"),
        {field(QStringLiteral("Title"), QStringLiteral("Text")), field(QStringLiteral("Pages"), QStringLiteral("Number")),
         field(QStringLiteral("Published"), QStringLiteral("Date")), field(QStringLiteral("Read"), QStringLiteral("Yes/No")),
         field(QStringLiteral("Tags"), QStringLiteral("List")), genre,
         field(QStringLiteral("File"), QStringLiteral("File Path")), field(QStringLiteral("Notes"), QStringLiteral("Text")),
         field(QStringLiteral("Shelf"), QStringLiteral("Relationship"))});
    // Both tables have to exist before the inserts below, which name the columns of these designs.
    for (const KTDict& design : {shelves, books}) {
        if (!db->createTableFromDesign(design)) {
            *error = db->lastError();
            return false;
        }
        db->createTableDesign(design);
    }
    for (int i = 1; i <= 6; ++i)
        if (!run(db, QStringLiteral("INSERT INTO Shelves (Name) VALUES (?)"), {QStringLiteral("Shelf %1").arg(i)}, error))
            return false;
    // Spelled as in the options of Genre above; a changed option has to be changed here too.
    static const char* const genres[] = {"Novel", "Poetry", "Essay"};
    // Values follow from i: book 3 has 121 pages, is read, carries tag3 and is a Novel, while book
    // 60 is dated 1 January 2026. As i % 3 sets both, the books read are the novels.
    for (int i = 1; i <= 60; ++i)
        if (!run(db,
                 QStringLiteral("INSERT INTO Books (Title, Pages, Published, Read, Tags, Genre, File, Notes) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {QStringLiteral("Book %1").arg(i), 100 + i * 7, date(-3000 + i * 50), i % 3 == 0 ? 1 : 0,
                  KTDatabase::listFromArray({QStringLiteral("tag%1").arg(i % 4), QStringLiteral("kept")}),
                  QLatin1String(genres[i % 3]), QStringLiteral("book%1.txt").arg(i), QStringLiteral("Notes on book %1").arg(i)},
                 error))
            return false;

    KTDict relationships = doc->relationships();
    KTList boxes = RelationshipDefinition::ensureBoxes(relationships);
    boxes.append(RelationshipDefinition::makeBox(QStringLiteral("Shelves"), 40, 300));
    boxes.append(RelationshipDefinition::makeBox(QStringLiteral("Books"), 300, 300));
    KTList lines = RelationshipDefinition::ensureLines(relationships);
    lines.append(RelationshipDefinition::makeLine(QStringLiteral("Shelves"), QStringLiteral("Books"), QStringLiteral("Books"),
                                                  QStringLiteral("Shelf"), RelationshipDefinition::ManyToMany));
    // The lists are set back into the dictionary, and that into the document, so the additions do
    // not depend on having been handed the live lists.
    relationships.set(RelationshipDefinition::kBoxes, boxes);
    relationships.set(RelationshipDefinition::kLines, lines);
    doc->setRelationships(relationships);

    for (const char* table : {"Shelves", "Books"}) {
        // Generated from the database, so it comes after the tables are made.
        KTDict card = FDFormGenerator::formRecord(db, QLatin1String(table));
        card.set(QStringLiteral("Name"), QStringLiteral("%1 Card").arg(QLatin1String(table)));
        doc->forms().append(card);
    }
    // The names are those KTCrashActors looks for under "Name"; without both,
    // holdsBackgroundScripts() answers false.
    for (const bool closes : {false, true})
        doc->scripts().append(KTDict{{QStringLiteral("Name"), QLatin1String(closes ? kClosingWriterScript : kWriterScript)},
                                     {QStringLiteral("Code String"), writerScript(closes)}});
    // The one place that writes to path, so a failure further up leaves it untouched.
    return doc->writeToFilePathThing(path, error);
}
