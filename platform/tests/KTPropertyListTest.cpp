// Plain property lists read into values, from the XML and the binary form alike.
#include "platform/KTPropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

// Turns XML into the binary form with libplist itself, so the binary input does not depend on the
// code under test.
QByteArray binaryOf(const QByteArray& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    // QByteArray copies the given length of bytes, so the C buffer can be freed before returning.
    QByteArray bytes(bin, qsizetype(length));
    free(bin);
    return bytes;
}

}  // namespace

// The values are written once as XML, and the binary input is made from that same XML. A failure
// in the second pass alone therefore points to how the binary form is read.
TEST(KTPropertyList, ReadsEveryKindOfValueInBothForms)
{
    const QDateTime when(QDate(1999, 12, 31), QTime(23, 59, 58), QTimeZone::utc());  // XML keeps whole seconds
    // The bytes are given with their length of 3 because the first is a NUL, which would end a C
    // string at once.
    const QVariantMap written{
        {"Text", QStringLiteral("na\u00EFve \u2014 text")},
        {"Yes", true},
        {"Count", 42},
        {"Negative", -7},
        {"Real", 2.5},
        {"Bytes", QByteArray("\x00\x01\xFF", 3)},
        {"When", when},
        {"List", QVariantList{1, QStringLiteral("two"), QVariantList{}}},
        {"Nested", QVariantMap{{"Inner", QVariantMap{{"Deep", false}}}}},
    };
    const QByteArray xml = KTPropertyList::toXml(written);
    ASSERT_FALSE(xml.isEmpty());
    for (const QByteArray& bytes : {xml, binaryOf(xml)}) {
        // Starts non-empty so that a successful read has to clear it.
        QString error = QStringLiteral("unset");
        const std::optional<QVariant> read = KTPropertyList::read(bytes, &error);
        ASSERT_TRUE(read.has_value()) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        const QVariantMap map = read->toMap();
        EXPECT_EQ(map.keys(), written.keys());
        EXPECT_EQ(map.value("Text").toString(), written.value("Text").toString());
        // The type is checked and not just the truth, because a number 1 would also convert to
        // true.
        EXPECT_EQ(map.value("Yes").typeId(), QMetaType::Bool);
        EXPECT_EQ(map.value("Count").toLongLong(), 42);
        EXPECT_EQ(map.value("Negative").toLongLong(), -7);
        EXPECT_EQ(map.value("Real").toDouble(), 2.5);
        EXPECT_EQ(map.value("Bytes").toByteArray(), written.value("Bytes").toByteArray());
        EXPECT_EQ(map.value("When").toDateTime(), when);
        const QVariantList list = map.value("List").toList();
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list.at(1).toString(), "two");
        // A missing or wrongly typed value would also turn into an empty list, so the type is what
        // shows that the empty array survived. The same goes for the nested false below.
        EXPECT_EQ(list.at(2).typeId(), QMetaType::QVariantList);
        EXPECT_EQ(map.value("Nested").toMap().value("Inner").toMap().value("Deep").typeId(), QMetaType::Bool);
    }
}

TEST(KTPropertyList, RefusesWhatItMustNotRead)
{
    // Each of the 80 letters becomes an opening tag, which puts 80 arrays inside one another.
    const QByteArray deep = "<plist version=\"1.0\">" + QByteArray(80, 'x').replace("x", "<array>") + "</plist>";
    const struct {
        const char* name;
        QByteArray bytes;
        // Empty braces keep the default limits. The other rows lower one bound below their input:
        // 200 characters against 100 bytes, and 50 list items against 20 nodes with 1 << 20 bytes
        // allowed, so size is not what refuses them.
        KTPropertyListLimits limits;
    } cases[] = {
        {"nothing", QByteArray(), {}},
        {"no property list", QByteArray("hello, world"), {}},
        {"too many bytes", KTPropertyList::toXml(QString(200, 'x')), {100, 64, 200'000}},
        {"too deep", deep, {}},
        {"too many nodes", KTPropertyList::toXml(QVariantList(50, 1)), {1 << 20, 64, 20}},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(KTPropertyList::read(c.bytes, &error, c.limits).has_value()) << c.name;
        // The counterpart of the empty error after a successful read: each refusal has to say why.
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}
