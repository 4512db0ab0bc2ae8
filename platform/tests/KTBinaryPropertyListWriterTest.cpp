// The binary property list writer: every kind of node, texts in and out of ASCII, counts and
// references past one byte, read back by the same path every outside property list takes (the
// scan, then libplist) equal to the tree written; and an object archive of two hundred thousand
// objects, which the library's own writer takes minutes over, written and read back.
#include "platform/KTBinaryPropertyListWriter.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTList.h"
#include "platform/KTPropertyListReader.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

// A tree of every kind of node the writer meets.
plist_t everyKind()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "yes", plist_new_bool(1));
    plist_dict_set_item(root, "no", plist_new_bool(0));
    plist_t numbers = plist_new_array();
    for (const uint64_t n : {uint64_t(0), uint64_t(255), uint64_t(256), uint64_t(65535), uint64_t(65536),
                             uint64_t(0xFFFFFFFFu), uint64_t(0x100000000ull), uint64_t(-1), uint64_t(-1234567)})
        plist_array_append_item(numbers, plist_new_uint(n));
    plist_dict_set_item(root, "numbers", numbers);
    plist_dict_set_item(root, "real", plist_new_real(-2.5e-300));
    plist_dict_set_item(root, "date", plist_new_date(123456789, 250000));
    plist_dict_set_item(root, "empty data", plist_new_data("", 0));
    const QByteArray bytes(300, '\x7f');
    plist_dict_set_item(root, "data", plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    plist_t texts = plist_new_array();
    for (const char* text : {"", "short", "a text of more than fifteen characters", "caf\xc3\xa9 \xe2\x82\xac",
                             "\xf0\x9f\x98\x80 and more than fifteen UTF-16 units", "short"})
        plist_array_append_item(texts, plist_new_string(text));
    plist_dict_set_item(root, "texts", texts);
    plist_dict_set_item(root, "k\xc3\xa9y", plist_new_string("a key beyond ASCII"));
    plist_t uids = plist_new_array();
    // (libplist reads references of up to four bytes.)
    for (const uint64_t n : {uint64_t(0), uint64_t(255), uint64_t(256), uint64_t(70000), uint64_t(0xFFFFFFFFu)})
        plist_array_append_item(uids, plist_new_uid(n));
    plist_dict_set_item(root, "uids", uids);
    // More than 255 objects: references of two bytes; counts of more than 14 entries.
    plist_t many = plist_new_array();
    for (int i = 0; i < 400; ++i) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "index", plist_new_uint(uint64_t(i)));
        plist_dict_set_item(entry, "name", plist_new_string(QByteArray::number(i % 17).constData()));
        plist_array_append_item(many, entry);
    }
    plist_dict_set_item(root, "many", many);
    plist_dict_set_item(root, "nested", plist_new_array());
    plist_array_append_item(plist_dict_get_item(root, "nested"), plist_new_dict());
    return root;
}

// The tree in XML: two trees are equal when their XML is.
QByteArray xmlOf(plist_t tree)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &xml, &length);
    const QByteArray text(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return text;
}

}  // namespace

TEST(KTBinaryPropertyListWriter, EveryKindOfNodeReadsBackEqual)
{
    KTPropertyListReader::Root tree(everyKind());
    const QByteArray bytes = KTBinaryPropertyListWriter::write(tree.get());
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    QString error;
    const KTPropertyListReader::Root back = KTPropertyListReader::parse(bytes, KTPropertyListReader::Limits(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(xmlOf(back.get()), xmlOf(tree.get()));
    // The library writes the same tree, save for where its objects stand.
    char* theirs = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree.get(), &theirs, &length);
    ASSERT_NE(theirs, nullptr);
    const KTPropertyListReader::Root their(
        KTPropertyListReader::parse(QByteArray(theirs, qsizetype(length)), KTPropertyListReader::Limits(), &error));
    plist_to_bin_free(theirs);
    ASSERT_TRUE(their);
    EXPECT_EQ(xmlOf(back.get()), xmlOf(their.get()));
}

TEST(KTBinaryPropertyListWriter, AnArchiveOfHundredsOfThousandsOfObjectsIsWrittenAndReadBack)
{
    // A stored query's worth of conditions: some 200,000 objects of the archive.
    KTList conditions = KTList::make();
    for (int i = 0; i < 30000; ++i)
        conditions.append(KTDict{{"Type", "Parameters"}, {"Field", "Name"}, {"Compare Op", "is not equal to"},
                                 {"Operand", QStringLiteral("nobody %1").arg(i)}});
    QString error;
    const QByteArray bytes = KTKeyedArchive::archive({{"Conditions", QVariant(conditions)}}, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const std::optional<KTDict> back = KTKeyedArchive::unarchive(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const KTList read = back->list("Conditions");
    ASSERT_EQ(read.count(), 30000);
    EXPECT_EQ(read.dictAt(29999).string("Operand"), "nobody 29999");
    EXPECT_EQ(read.dictAt(0), conditions.dictAt(0));
}
