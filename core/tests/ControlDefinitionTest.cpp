// The control definitions read from their property list: the file's order kept, its bounds held.
#include "core/data/FDControlDefinition.h"

#include <gtest/gtest.h>

namespace {

QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
}

// The key doubles as the label. Options are passed as ready-made key and value elements, and the
// "Enum Options" entry is left out altogether when there are none.
QByteArray property(const QByteArray& key, const QByteArray& type, const QByteArray& options = QByteArray())
{
    return "<dict><key>Label</key><string>" + key + "</string><key>Type</key><string>" + type
        + "</string><key>Key</key><string>" + key + "</string>"
        + (options.isEmpty() ? QByteArray() : "<key>Enum Options</key><dict>" + options + "</dict>") + "</dict>";
}

QByteArray definition(const QByteArray& properties)
{
    return "<dict><key>Properties</key><array>" + properties + "</array></dict>";
}

}  // namespace

TEST(ControlDefinition, KeepsTheOrderOfTheFile)
{
    // One character over the limit, so this name must be dropped both as an option and as a
    // control name.
    const QByteArray longName(FDControlDefinition::MaxTextLength + 1, 'n');
    // Five options go in and three should come out: Right as 2, Left as 0 from a padded string,
    // Center as 1 from a real. The overlong name and the non-numeric "x" are dropped.
    const QByteArray options = "<key>Right</key><integer>2</integer><key>Left</key><string> 0 </string>"
                               "<key>" + longName + "</key><integer>5</integer>"
                               "<key>Center</key><real>1</real><key>Broken</key><string>x</string>";
    const FDControlDefinition::Table table = FDControlDefinition::tableFromBytes(plist(
        "<dict><key>Zeta</key>" + definition(property("b", "NSString") + property("a", "enum", options))
        + "<key>Alpha</key>" + definition(property("c", "NoSuchType") + property("d", "BOOL")) + "<key>"
        + longName + "</key>" + definition(property("e", "int")) + "<key>Odd</key><string>x</string></dict>"));
    // Of four entries, the overlong name and "Odd", whose value is no dictionary, fall away. Zeta
    // staying ahead of Alpha shows that the names are not sorted.
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].first, "Zeta");
    EXPECT_EQ(table[1].first, "Alpha");
    const QList<FDControlProperty>& zeta = table[0].second.properties;
    ASSERT_EQ(zeta.size(), 2);
    EXPECT_EQ(zeta[0].key, "b");
    EXPECT_EQ(zeta[1].enumOptions,
              (QList<std::pair<QString, int>>{{"Right", 2}, {"Left", 0}, {"Center", 1}}));
    // The property with the unknown type is skipped without taking its neighbour "d" along.
    ASSERT_EQ(table[1].second.properties.size(), 1);
    EXPECT_EQ(table[1].second.properties[0].key, "d");
}

TEST(ControlDefinition, ReadsNoMoreThanItsBounds)
{
    QByteArray properties, options;
    // Five more than the limit, so the surplus has to be cut off.
    for (int i = 0; i < FDControlDefinition::MaxProperties + 5; ++i)
        properties += property("p" + QByteArray::number(i), "int");
    for (int i = 0; i < FDControlDefinition::MaxEnumOptions + 5; ++i)
        options += "<key>o" + QByteArray::number(i) + "</key><integer>" + QByteArray::number(i) + "</integer>";
    const FDControlDefinition many = FDControlDefinition::definitionFromBytes(plist(definition(properties)));
    EXPECT_EQ(many.properties.size(), FDControlDefinition::MaxProperties);
    // Keys count from p0, so a last key of MaxProperties - 1 proves that the first entries are
    // kept and the tail is dropped.
    EXPECT_EQ(many.properties.last().key, "p" + QString::number(FDControlDefinition::MaxProperties - 1));
    const FDControlDefinition enumerated =
        FDControlDefinition::definitionFromBytes(plist(definition(property("e", "enum", options))));
    ASSERT_EQ(enumerated.properties.size(), 1);
    EXPECT_EQ(enumerated.properties[0].enumOptions.size(), FDControlDefinition::MaxEnumOptions);
}
