// The relationship record: kinds as the link store and the diagram read them, both forms of
// "Ends In Table", and finding the line of a relationship field.
#include "core/data/RelationshipDefinition.h"

#include <gtest/gtest.h>

namespace {

namespace RD = RelationshipDefinition;

TEST(RelationshipDefinition, KindsAndEndsInTable)
{
    struct Case {
        QVariant type;  // invalid: key missing
        int kind, diagramKind;
    } cases[] = {
        {QString("0"), 0, 0},  {QString("1"), 1, 1},    {QString("2"), 2, 2},     {QString("-1"), -1, -1},
        {QVariant(), 0, -1},   {QString("1x"), 1, -1},   {QString(" 2"), 2, -1},   {QString("abc"), 0, -1},
        {QString(""), 0, -1},  {QString("9"), 9, -1},    {1, 1, 1},                {2.0, 2, 2},
        {QString("99999999999"), INT_MAX, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toString().toStdString());
        KTDict line = RD::makeLine("A", "f", "B", "g", 0);
        if (c.type.isValid())
            line.set(RD::kRelationshipType, c.type);
        else
            line.remove(RD::kRelationshipType);
        EXPECT_EQ(RD::kind(line), c.kind);
        EXPECT_EQ(RD::diagramKind(line), c.diagramKind);
    }

    // "Ends In Table": text from the diagram, a number from the audit.
    KTDict line = RD::makeLine("A", "f", "B", QString(), 1);
    EXPECT_TRUE(RD::endsInTable(line));
    EXPECT_FALSE(line.contains(RD::kEndField));
    for (const QVariant& v : {QVariant(true), QVariant(1), QVariant(QString("1"))}) {
        line.set(RD::kEndsInTable, v);
        EXPECT_TRUE(RD::endsInTable(line)) << v.toString().toStdString();
    }
    for (const QVariant& v : {QVariant(false), QVariant(0), QVariant(QString("0")), QVariant()}) {
        line.set(RD::kEndsInTable, v);
        EXPECT_FALSE(RD::endsInTable(line)) << v.toString().toStdString();
    }
}

TEST(RelationshipDefinition, LineOfAField)
{
    KTDict definition = KTDict::make();
    EXPECT_TRUE(RD::lines(definition).isEmpty());
    EXPECT_TRUE(RD::lineForField(definition, "People", "Pets").isNull());
    KTList lines = RD::ensureLines(definition);
    EXPECT_TRUE(RD::lines(definition).isSame(lines));

    lines.append(RD::makeLine("Owners", "Cars", "Cars", QString(), 1));        // ends in Cars
    lines.append(RD::makeLine("Pets", "Owners", "People", "Pets", 1));         // People.Pets from the end
    lines.append(RD::makeLine("People", "Pets", "Pets", "Owners", 2));         // second: not taken
    lines.append(RD::makeLine("People", "Friends", "People", "Friends", 2));  // both ends one field

    const RD::FieldLine pets = RD::lineForField(definition, "People", "Pets");
    ASSERT_FALSE(pets.isNull());
    EXPECT_TRUE(pets.line.isSame(lines.dictAt(1)));
    EXPECT_TRUE(pets.backwards);
    EXPECT_EQ(pets.relatedTable(), "Pets");

    const RD::FieldLine cars = RD::lineForField(definition, "Owners", "Cars");
    EXPECT_FALSE(cars.backwards);
    EXPECT_EQ(cars.relatedTable(), "Cars");
    EXPECT_TRUE(RD::lineForField(definition, "Cars", "").isNull());  // no end field to match

    const RD::FieldLine friends = RD::lineForField(definition, "People", "Friends");
    EXPECT_FALSE(friends.backwards);  // the start side is tested first
    EXPECT_TRUE(RD::lineForField(definition, "people", "pets").isNull());  // names match exactly
}

}  // namespace
