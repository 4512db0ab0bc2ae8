// The binary property list writer: every kind of node, texts in and out of ASCII, counts and
// references past one byte, read back by the same path every outside property list takes (the
// scan, then libplist) equal to the tree written; and an object archive of two hundred thousand
// objects, which the library's own writer takes minutes over, written and read back.
#include "platform/KTBinaryPropertyListWriter.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTList.h"
#include "platform/KTPropertyListReader.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

namespace {

QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t c : codes)
        text.append(QChar(c));
    return text;
}

// A binary list of one object, as another writer may have made it.
QByteArray oneObject(const QByteArray& object)
{
    QByteArray bytes = QByteArrayLiteral("bplist00") + object;
    const char table = char(bytes.size());
    bytes.append('\x08');  // the object's offset
    QByteArray trailer(32, '\0');
    trailer[6] = 1;   // offsets of one byte
    trailer[7] = 1;   // references of one byte
    trailer[15] = 1;  // one object
    trailer[31] = table;
    return bytes + trailer;
}

}  // namespace

TEST(KTBinaryPropertyListWriter, TextsKeepEveryCodeUnitBothWays)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"),
        units({0, 0}),
        QStringLiteral("caf\u00e9") + QChar(u'\0') + QStringLiteral("\u20ac"),
        units({u'a', 0xD800, u'b'}),
        units({0xDFFF}),
        units({0xDC00, 0xD800, 0xD83D, 0xDE00}),
        QStringLiteral("\u00c0\u0080\u00ed\u00a0\u0080\ufffd") + QString(20, QChar(u'\0')),
    };
    for (const QString& text : texts) {
        const QByteArray kept = KTPropertyListReader::keptBytes(text);
        EXPECT_FALSE(kept.contains('\0'));
        EXPECT_EQ(KTPropertyListReader::fromKeptBytes(kept.constData(), kept.size()), text);
        // Written by this writer in a tree of the archive's kind, read back through the library.
        KTPropertyListReader::Root tree(plist_new_array());
        plist_array_append_item(tree.get(), KTPropertyListReader::newText(text));
        plist_array_append_item(tree.get(), KTPropertyListReader::newText(text + QStringLiteral("more than fifteen units")));
        QString error;
        const KTPropertyListReader::Root back =
            KTPropertyListReader::parse(KTBinaryPropertyListWriter::write(tree.get()), KTPropertyListReader::Limits(), &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(KTPropertyListReader::text(plist_array_get_item(back.get(), 0)), text);
        EXPECT_EQ(KTPropertyListReader::text(plist_array_get_item(back.get(), 1)), text + QStringLiteral("more than fifteen units"));
    }

    // Lists of other writers: an ASCII text holding a NUL, UTF-16 ones holding halves of pairs.
    const struct {
        const char* what;
        QByteArray object;
        QString text;
    } stored[] = {
        {"ASCII with a NUL", QByteArray("\x53" "a\0b", 4), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
        {"UTF-16 with a NUL", QByteArray("\x63\0a\0\0\0b", 7), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
        {"a lone high half", QByteArray("\x63\0a\xd8\0\0b", 7), units({u'a', 0xD800, u'b'})},
        {"a lone low half", QByteArray("\x62\xdc\x01\0b", 5), units({0xDC01, u'b'})},
        {"a pair", QByteArray("\x62\xd8\x3d\xde\x00", 5), units({0xD83D, 0xDE00})},
        {"a long text with a half",
         QByteArray("\x6f\x10\x10", 3) + QByteArray("\0x", 2).repeated(15) + QByteArray("\xdb\xff", 2),
         QStringLiteral("x").repeated(15) + units({0xDBFF})},
    };
    for (const auto& s : stored) {
        QString error;
        const KTPropertyListReader::Root back = KTPropertyListReader::parse(oneObject(s.object), KTPropertyListReader::Limits(), &error);
        ASSERT_TRUE(back) << s.what << ": " << error.toStdString();
        EXPECT_EQ(KTPropertyListReader::text(back.get()), s.text) << s.what;
    }
}

TEST(KTBinaryPropertyListWriter, DatesKeepTheSignOfTheirFractionAndLargeUidsAreRefused)
{
    for (const double seconds : {-4.5, -0.5, -0.25, 0.5, 0.0, -1.0, -978307200.75, 123456789.25}) {
        const int32_t whole = int32_t(seconds);
        const int32_t micro = int32_t(std::llround((seconds - double(whole)) * 1e6));
        KTPropertyListReader::Root date(plist_new_date(whole, micro));
        EXPECT_EQ(KTPropertyListReader::dateSeconds(date.get()), seconds);
        const QByteArray bytes = KTBinaryPropertyListWriter::write(date.get());
        // The object written: marker 0x33, then the seconds as a big-endian double.
        const qsizetype at = bytes.indexOf('\x33', 8);
        ASSERT_GE(at, 8);
        quint64 bits = 0;
        for (int i = 1; i <= 8; ++i)
            bits = (bits << 8) | uchar(bytes.at(at + i));
        double written = 0;
        std::memcpy(&written, &bits, sizeof written);
        EXPECT_EQ(written, seconds);
        const KTPropertyListReader::Root back = KTPropertyListReader::parse(bytes, KTPropertyListReader::Limits());
        ASSERT_TRUE(back);
        EXPECT_EQ(KTPropertyListReader::dateSeconds(back.get()), seconds);
        EXPECT_EQ(KTPropertyListReader::value(back.get()).toDateTime(),
                  QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(std::llround(seconds * 1000))));
    }

    for (const uint64_t uid : {uint64_t(0xFFFFFFFFu), uint64_t(0x100000000ull), ~uint64_t(0)}) {
        KTPropertyListReader::Root tree(plist_new_array());
        plist_array_append_item(tree.get(), plist_new_uid(uid));
        const QByteArray bytes = KTBinaryPropertyListWriter::write(tree.get());
        // Written only when the library reads it back.
        EXPECT_EQ(bytes.isEmpty(), uid > 0xFFFFFFFFu) << uid;
        if (!bytes.isEmpty())
            EXPECT_TRUE(KTPropertyListReader::parse(bytes, KTPropertyListReader::Limits()));
    }
}
