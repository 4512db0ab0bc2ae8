// Field lookups, human keys and the upkeep of designs, relationship lines and saved queries.
#include "core/tests/KTDatabaseTestSupport.h"
#include "platform/KTEnvironment.h"

#include <gtest/gtest.h>

namespace {

using F = KTDatabaseFixture;

KTDict named(const QString& name, const QString& type = QStringLiteral("Text"))
{
    return F::field(name, type);
}

TEST(KTDatabaseDesign, FieldListsAndLookups)
{
    F f;
    KTDict noRegex = named("Notes");
    // Leaves a field record without the key, to see how the lookups treat a gap.
    noRegex.remove("Regex");
    f.addTable("People", {named("Name"), named("Friends", "Relationship"), noRegex});
    f.addTable("Other", {});

    EXPECT_EQ(f.db->tablesList(), (QStringList{"People", "Other"}));
    EXPECT_EQ(f.db->allNamesForTable("People"), (QStringList{"id", "Name", "Friends", "Notes"}));
    // Relationship fields are left out here and in the types and regexes, while the id comes
    // first. The three lists have three entries each, so one index fits them all.
    EXPECT_EQ(f.db->namesForTable("People"), (QStringList{"id", "Name", "Notes"}));
    EXPECT_EQ(f.db->relationshipNamesForTable("People"), QStringList{"Friends"});
    EXPECT_EQ(f.db->typesForTable("People"), (QStringList{"Primary Key", "Text", "Text"}));
    // A field without a regex still takes up an entry; dropping it would shift the entries after
    // it against the names.
    EXPECT_EQ(f.db->regexesForTable("People").count(), 3);  // Notes has no "Regex"
    // An unknown table gives a null list of regexes but an empty list of names.
    EXPECT_TRUE(f.db->regexesForTable("Missing").isNull());
    EXPECT_TRUE(f.db->namesForTable("Missing").isEmpty());

    // Looking up one field by name does find relationship fields, unlike the list of types.
    EXPECT_EQ(f.db->typeForTable("People", "Friends"), "Relationship");
    EXPECT_FALSE(f.db->regexForTable("People", "Notes").isValid());
    EXPECT_TRUE(f.db->regexForTable("People", "Name").isValid());
    EXPECT_TRUE(f.db->typeForTable("People", "Missing").isNull());
    EXPECT_TRUE(f.db->typeForTable("Missing", "Name").isNull());
    EXPECT_EQ(f.db->objectForKey("Yes Value", "People", "Name").toString(), "Yes");
}

TEST(KTDatabaseDesign, HumanKey)
{
    // A marked field wins over a name match: "Note" is chosen although "Name" is there. Otherwise
    // a field with "name" in it is taken, whatever the case of its letters, and of "First Name"
    // and "Surname" the later one. With no such field the first field is used, and with no fields
    // at all "id".
    struct Case {
        QStringList fields;
        int marked;  // index into fields of a field with HumanKey 1, or -1
        QString expected;
    } cases[] = {
        {{"Company", "Contact Name"}, -1, "Contact Name"},
        {{"Title", "Name"}, -1, "Name"},
        {{"Amount"}, -1, "Amount"},
        {{}, -1, "id"},
        {{"Amount", "Name", "Note"}, 2, "Note"},
        {{"NAME"}, -1, "NAME"},
        {{"First Name", "Surname"}, -1, "Surname"},
        {{"Amount", "Price"}, -1, "Amount"},
    };
    for (const Case& c : cases) {
        F f;
        QList<KTDict> fields;
        for (int i = 0; i < c.fields.size(); ++i) {
            KTDict d = named(c.fields[i]);
            // A marked value of -1 matches no index, so those cases leave all fields unmarked.
            if (i == c.marked)
                d.set("HumanKey", 1);
            fields.append(d);
        }
        f.addTable("T", fields);
        EXPECT_EQ(f.db->humanKeyForTable("T"), c.expected) << c.fields.join(',').toStdString();
        EXPECT_EQ(f.db->humanKeyForTable("Missing"), "id");
    }
}

TEST(KTDatabaseDesign, CreateUpdateDeleteDesigns)
{
    F f;
    const QDateTime fixed = QDateTime(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC);
    // The override outlives this test unless it is cleared, and the lambda refers to a local
    // variable. The reset at the end must be reached, so the checks in between use EXPECT, which
    // carries on after a failure, and not ASSERT, which would return early.
    KTEnvironment::setClockOverride([&] { return fixed; });
    KTDict first{{"Name", "A"}};
    // The stamps are written into the record passed in, which is why they can be read back from
    // it.
    f.db->createTableDesign(first);
    EXPECT_EQ(first.value("Meta: Date Created").toDateTime(), fixed);
    EXPECT_EQ(first.value("Meta: Date Modified").toDateTime(), fixed);
    EXPECT_EQ(first.string("Meta: Creator"), KTDatabase::currentUserFullName());
    EXPECT_FALSE(KTDatabase::currentUserFullName().isEmpty());
    f.db->createTableDesign(KTDict{{"Name", "B"}});

    // Replacing keeps the position and drops keys the new record lacks.
    KTDict replacement{{"Name", "A2"}};
    // The first argument is the old name used to find the design; the record brings the new name
    // with it.
    f.db->updateTableDesign("A", replacement);
    EXPECT_EQ(f.db->tablesList(), (QStringList{"A2", "B"}));
    EXPECT_FALSE(f.doc.tables().dictAt(0).contains("Meta: Creator"));
    EXPECT_TRUE(f.doc.tables().dictAt(0).isSame(replacement));
    // With no design of that name the record is added at the end, and it gets the creator stamp
    // that a replacement does not.
    f.db->updateTableDesign("Nope", KTDict{{"Name", "C"}});
    EXPECT_EQ(f.db->tablesList(), (QStringList{"A2", "B", "C"}));
    EXPECT_TRUE(f.doc.tables().dictAt(2).contains("Meta: Creator"));

    // Deleting an unknown name leaves the list as it was.
    f.db->deleteTableDesign("Nope");
    f.db->deleteTableDesign("B");
    EXPECT_EQ(f.db->tablesList(), (QStringList{"A2", "C"}));
    KTEnvironment::setClockOverride({});
}

// An empty field name leaves its key out instead of storing an empty value, so contains() can tell
// whether a line has a field at that end.
KTDict line(const QString& st, const QString& sf, const QString& et, const QString& ef)
{
    KTDict l = KTDict::make();
    l.set("Start Table", st);
    if (!sf.isEmpty())
        l.set("Start Field", sf);
    l.set("End Table", et);
    if (!ef.isEmpty())
        l.set("End Field", ef);
    return l;
}

TEST(KTDatabaseDesign, RenamesKeepLinesBoxesAndQueries)
{
    F f;
    f.addTable("People", {named("Friends", "Relationship")});
    // Copies of a KTDict share their data, so the records kept here show the changes made through
    // the document. This line starts and ends at the same field, so a rename has to change both
    // ends.
    KTDict self = line("People", "Friends", "People", "Friends");
    KTDict other = line("Orders", "Buyer", "People", "Friends");
    f.doc.relationships().set("Lines", KTList{self, other});
    f.doc.relationships().set("Boxes", KTList{KTDict{{"Name", "People"}}, KTDict{{"Name", "Orders"}}});
    KTDict display{{"Table", "People"}, {"Field", "Friends"}};
    // Has the same field name under another table and must stay as it is when the field of People
    // is renamed.
    KTDict elsewhere{{"Table", "Orders"}, {"Field", "Friends"}};
    KTDict condition{{"Table", "People"}, {"Field", "Friends"}};
    f.doc.queries().append(KTDict{{"Name", "Q"}, {"Displays", KTList{display, elsewhere}}, {"Parameters", KTList{condition}}});
    // A query without displays or parameters must pass through the rename without gaining empty
    // lists.
    f.doc.queries().append(KTDict{{"Name", "Bare"}});

    f.db->renameField("Friends", "Pals", "People");
    EXPECT_EQ(self.string("Start Field"), "Pals");
    EXPECT_EQ(self.string("End Field"), "Pals");
    EXPECT_EQ(other.string("Start Field"), "Buyer");
    EXPECT_EQ(other.string("End Field"), "Pals");
    EXPECT_EQ(display.string("Field"), "Pals");
    EXPECT_EQ(condition.string("Field"), "Pals");
    EXPECT_EQ(elsewhere.string("Field"), "Friends");
    EXPECT_FALSE(f.doc.queries().dictAt(1).contains("Displays"));

    f.db->renameTableDesign("People", "Persons");
    EXPECT_EQ(f.db->tablesList(), QStringList{"Persons"});
    EXPECT_EQ(self.string("Start Table"), "Persons");
    EXPECT_EQ(self.string("End Table"), "Persons");
    // Only the end that names the renamed table changes; the start at Orders stays.
    EXPECT_EQ(other.string("Start Table"), "Orders");
    EXPECT_EQ(other.string("End Table"), "Persons");
    EXPECT_EQ(f.doc.relationships().list("Boxes").dictAt(0).string("Name"), "Persons");
    EXPECT_EQ(f.doc.relationships().list("Boxes").dictAt(1).string("Name"), "Orders");
}

TEST(KTDatabaseDesign, AuditRelationshipsRepairsOneLineAPass)
{
    F f;
    f.addTable("People", {named("Orders", "Relationship")});
    f.addTable("Orders", {named("Buyer", "Relationship")});
    KTDict good = line("People", "Orders", "Orders", "Buyer");
    // One end of this line still resolves, as with the next one, so both can be mended. The two
    // broken lines cannot: one has lost both of its fields, the other starts at a table that does
    // not exist.
    KTDict reversed = line("People", "Deleted", "Orders", "Buyer");
    KTDict endGone = line("People", "Orders", "Orders", "Deleted");
    KTDict brokenA = line("People", "X", "Orders", "Y");
    KTDict brokenB = line("Ghost", "Orders", "Orders", "Buyer");
    KTList lines{good, reversed, endGone, brokenA, brokenB};
    f.doc.relationships().set("Lines", lines);

    f.db->auditRelationships();
    // The start field was deleted: reversed and ending in its new end table.
    EXPECT_EQ(reversed.string("Start Table"), "Orders");
    EXPECT_EQ(reversed.string("Start Field"), "Buyer");
    EXPECT_EQ(reversed.string("End Table"), "People");
    EXPECT_FALSE(reversed.contains("End Field"));
    EXPECT_TRUE(reversed.boolValue("Ends In Table"));
    // The start of this line is still good, so it keeps its direction and just loses the end
    // field.
    EXPECT_FALSE(endGone.contains("End Field"));
    EXPECT_TRUE(endGone.boolValue("Ends In Table"));
    EXPECT_EQ(good.string("End Field"), "Buyer");
    EXPECT_FALSE(good.contains("Ends In Table"));
    // Only the first broken line went.
    ASSERT_EQ(lines.count(), 4);
    EXPECT_TRUE(lines.dictAt(3).isSame(brokenB));

    // The second pass removes the remaining broken line, so a list with several of them needs as
    // many passes. The mended lines stay, which shows that a line ending in a table counts as
    // valid.
    f.db->auditRelationships();
    ASSERT_EQ(lines.count(), 3);
    EXPECT_TRUE(lines.dictAt(2).isSame(endGone));
}

}  // namespace
