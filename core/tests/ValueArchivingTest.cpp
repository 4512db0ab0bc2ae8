/*
 * Exercises the code that turns values into stored bytes or text and back: Base64, keyed archives,
 * file wrappers and small text forms of numbers, colours and geometry. Most tests send a value out
 * through one call, read it back through its counterpart and compare. A hand-written XML archive
 * serves as the outside sample: it is read as it stands, read again after conversion to the binary
 * form, and altered by text replacement to make broken input. Warnings are observed by swapping
 * Qt's process-wide message handler, so a counter must be alive before the call it watches and
 * must end before the next one starts.
 */
#include "core/data/FDControlArchiver.h"
#include "core/data/FDSerializationServices.h"
#include "core/data/NSData_Base64.h"
#include "core/data/RNFileWrapper.h"
#include "platform/KTKeyedArchive.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <plist/plist.h>

using NSData_Base64::base64Val;
using NSData_Base64::unBase64Val;

namespace {

// Counts the warnings written while it lives.
struct LogCounter {
    // The handler is a lambda without captures, because Qt takes a plain function pointer. It
    // therefore cannot reach the object, and the count and last text have to be static.
    LogCounter()
    {
        // The static count outlives each object, so it starts again from zero here. A loop that
        // makes a new counter per case thus gets a figure for that case alone.
        count = 0;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            // Messages of other types are dropped rather than passed to the earlier handler, so
            // nothing is printed while a counter lives.
            if (type == QtWarningMsg) {
                ++count;
                last = msg;
            }
        });
    }
    // Puts back whatever handler was active before, so counters must end in the reverse order of
    // their making, as scoped locals do.
    ~LogCounter() { qInstallMessageHandler(previous); }
    static inline int count = 0;
    // The constructor leaves this text alone, so it belongs to the current counter only when count
    // is above zero.
    static inline QString last;
    QtMessageHandler previous;
};

// A keyed archive the way the Mac's archiver writes one (here in its XML form): a dictionary
// holding a text, a number, a date, bytes, an immutable array (text, boolean, real) and a
// calibrated red colour, with a white colour and a mutable text beside.
const char* kMacArchive = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>$archiver</key><string>NSKeyedArchiver</string>
  <key>$objects</key>
  <array>
    <string>$null</string>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>10</integer></dict>
      <key>NS.keys</key><array>
        <dict><key>CF$UID</key><integer>2</integer></dict>
        <dict><key>CF$UID</key><integer>3</integer></dict>
        <dict><key>CF$UID</key><integer>4</integer></dict>
        <dict><key>CF$UID</key><integer>5</integer></dict>
        <dict><key>CF$UID</key><integer>6</integer></dict>
        <dict><key>CF$UID</key><integer>7</integer></dict>
        <dict><key>CF$UID</key><integer>20</integer></dict>
        <dict><key>CF$UID</key><integer>22</integer></dict>
      </array>
      <key>NS.objects</key><array>
        <dict><key>CF$UID</key><integer>8</integer></dict>
        <dict><key>CF$UID</key><integer>9</integer></dict>
        <dict><key>CF$UID</key><integer>11</integer></dict>
        <dict><key>CF$UID</key><integer>12</integer></dict>
        <dict><key>CF$UID</key><integer>14</integer></dict>
        <dict><key>CF$UID</key><integer>16</integer></dict>
        <dict><key>CF$UID</key><integer>21</integer></dict>
        <dict><key>CF$UID</key><integer>23</integer></dict>
      </array>
    </dict>
    <string>Name</string>
    <string>Count</string>
    <string>Created</string>
    <string>Bytes</string>
    <string>Items</string>
    <string>Colour</string>
    <string>People</string>
    <integer>42</integer>
    <dict>
      <key>$classes</key><array><string>NSMutableDictionary</string><string>NSDictionary</string><string>NSObject</string></array>
      <key>$classname</key><string>NSMutableDictionary</string>
    </dict>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>13</integer></dict>
      <key>NS.time</key><real>86400.5</real>
    </dict>
    <data>AAEC</data>
    <dict>
      <key>$classes</key><array><string>NSDate</string><string>NSObject</string></array>
      <key>$classname</key><string>NSDate</string>
    </dict>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>15</integer></dict>
      <key>NS.objects</key><array>
        <dict><key>CF$UID</key><integer>2</integer></dict>
        <dict><key>CF$UID</key><integer>17</integer></dict>
        <dict><key>CF$UID</key><integer>18</integer></dict>
      </array>
    </dict>
    <dict>
      <key>$classes</key><array><string>NSArray</string><string>NSObject</string></array>
      <key>$classname</key><string>NSArray</string>
    </dict>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>19</integer></dict>
      <key>NSColorSpace</key><integer>1</integer>
      <key>NSRGB</key><data>MSAwIDAA</data>
    </dict>
    <true/>
    <real>2.5</real>
    <dict>
      <key>$classes</key><array><string>NSColor</string><string>NSObject</string></array>
      <key>$classname</key><string>NSColor</string>
    </dict>
    <string>Grey</string>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>19</integer></dict>
      <key>NSColorSpace</key><integer>3</integer>
      <key>NSWhite</key><data>MC41IDAuMjUA</data>
    </dict>
    <string>Note</string>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>24</integer></dict>
      <key>NS.string</key><string>Grüße</string>
    </dict>
    <dict>
      <key>$classes</key><array><string>NSMutableString</string><string>NSString</string><string>NSObject</string></array>
      <key>$classname</key><string>NSMutableString</string>
    </dict>
  </array>
  <key>$top</key><dict><key>key</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
  <key>$version</key><integer>100000</integer>
</dict>
</plist>
)";

// The binary form of an XML keyed archive: "CF$UID" dictionaries become references.
plist_t withReferences(plist_t node)
{
    // Builds a new tree by recursion and leaves the input untouched; the caller owns the result
    // and frees both trees separately.
    if (plist_get_node_type(node) == PLIST_DICT) {
        plist_t uid = plist_dict_get_item(node, "CF$UID");
        // A dictionary counts as a reference only when "CF$UID" is its sole entry, so {CF$UID: 10}
        // becomes the reference 10 while a dictionary with further keys is copied as a dictionary.
        if (uid && plist_dict_get_size(node) == 1) {
            uint64_t n = 0;
            plist_get_uint_val(uid, &n);
            return plist_new_uid(n);
        }
        plist_t out = plist_new_dict();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            // The iterator hands out a freshly allocated key, which must be freed here, and a
            // borrowed value, which must not. A key left null marks the end of the dictionary.
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            // The output dictionary takes ownership of the converted value but keeps its own copy
            // of the key, so the key can be freed straight after.
            plist_dict_set_item(out, key, withReferences(value));
            free(key);
        }
        free(it);
        return out;
    }
    if (plist_get_node_type(node) == PLIST_ARRAY) {
        plist_t out = plist_new_array();
        // Appending also passes ownership to the new array, and the order is kept because
        // references in the archive are positions in the object array.
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            plist_array_append_item(out, withReferences(plist_array_get_item(node, i)));
        return out;
    }
    // Leaves are copied, not shared: handing back the input node would put it in two trees and
    // free it twice.
    return plist_copy(node);
}

// Gives the binary property list for an XML archive, or empty bytes when the XML cannot be parsed;
// the caller's check for the "bplist00" header then fails.
QByteArray binaryKeyedArchive(const QByteArray& xml)
{
    plist_t parsed = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &parsed);
    if (!parsed)
        return QByteArray();
    plist_t converted = withReferences(parsed);
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(converted, &bin, &len);
    // The bytes are copied with their explicit length, since binary data may hold zeros, and
    // before the library's buffer is released.
    QByteArray out(bin, len);
    plist_to_bin_free(bin);
    plist_free(converted);
    plist_free(parsed);
    return out;
}

}  // namespace

TEST(ValueArchiving, Base64)
{
    struct Case {
        QByteArray bytes;
        const char* text;
    };
    // The lengths cover each padding form: one byte ends in "==", two in "=", three in none. For
    // "a", the bits 01100001 split into 011000 (24, Y) and 01 filled up to 010000 (16, Q), giving
    // "YQ==". The bytes with a leading zero need an explicit length, as a C string would end at
    // once.
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"},
        {QByteArray("\x00\xff\xfe\x10", 4), "AP/+EA=="}, {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64Val(c.bytes), QString::fromLatin1(c.text));
        // The decoder returns an optional, so the empty text must give a present but empty value,
        // not an absent one.
        EXPECT_EQ(unBase64Val(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
    QByteArray big(100'000, '\0');
    // Since 7 is odd, the low byte of i * 7 runs through all 256 values before repeating, so the
    // long text covers each possible byte.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    const QString text = base64Val(big);
    // Some Base64 writers wrap long lines; here the text must stay in one piece, as the decoder
    // refuses line breaks.
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_EQ(unBase64Val(text), big);

    // Only unbroken Base64 is read.
    for (const char* bad : {"YQ=", "YQ==\n", " YWJj", "YWJj ", "YW=j", "Y===", "====", "YWJj====",
                            "YW\nJj", "YWJ$", "YQ==YQ=="})
        EXPECT_FALSE(unBase64Val(QString::fromLatin1(bad)).has_value()) << bad;
    // A letter outside ASCII must make the whole text fail rather than be skipped.
    EXPECT_FALSE(unBase64Val(QString::fromUtf8("YWJé")).has_value());
}

TEST(ValueArchiving, ValuesRoundTrip)
{
    // The format keeps an alpha channel, so the 200 in the fill colour can be checked after the
    // round trip.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 200));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(-1'000'000'000'123, Qt::UTC);  // before 2001
    // One dictionary placed twice in "Fields" below, to tell a shared object from two equal copies
    // once it is read back.
    KTDict shared{{"Name", "Shared"}};
    // Holds one value of each kind under test. 1 << 40 does not fit in 32 bits, and the false
    // flag, empty text and empty list are there because they must survive as entries rather than
    // vanish.
    KTDict record{{"Name", "Pëople"},   {"Count", 7},
                  {"Big", qint64(1) << 40}, {"Negative", -12},
                  {"Ratio", 0.25},      {"Flag", true},
                  {"Off", false},       {"Created", date},
                  {"Bytes", QByteArray("\x00\x01", 2)},
                  {"Empty", QString("")},
                  {"Colour", QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f)},
                  {"Link", QUrl("https://example.org/a b?x=1")},
                  {"Image", image},
                  {"Fields", KTList{shared, shared, KTList{}, "x"}},
                  {"Nested", KTDict{{"Deep", KTList{KTDict{{"Leaf", 1.5}}}}}}};

    const QByteArray bytes = FDControlArchiver::archiveControl(record);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.startsWith("bplist00"));
    const QVariant back = FDControlArchiver::unarchiveControl(bytes);
    // The type is asserted first because QVariant's value() quietly returns a default-made object
    // when the type does not match.
    ASSERT_EQ(back.metaType().id(), qMetaTypeId<KTDict>());
    const KTDict r = back.value<KTDict>();
    EXPECT_EQ(r.string("Name"), "Pëople");
    EXPECT_EQ(r.intValue("Count"), 7);
    EXPECT_EQ(r.longValue("Big"), qint64(1) << 40);
    EXPECT_EQ(r.intValue("Negative"), -12);
    EXPECT_EQ(r.doubleValue("Ratio"), 0.25);
    // Checks the stored type too, so a flag that came back as the number 1 would fail.
    EXPECT_EQ(r.value("Flag").typeId(), QMetaType::Bool);
    EXPECT_TRUE(r.boolValue("Flag"));
    EXPECT_FALSE(r.boolValue("Off"));
    EXPECT_TRUE(r.contains("Off"));
    EXPECT_EQ(r.value("Created").toDateTime(), date);
    EXPECT_EQ(r.value("Bytes").toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(r.contains("Empty"));
    // Compared as 8-bit channels, which absorbs small rounding differences in the fractional
    // components.
    EXPECT_EQ(r.value("Colour").value<QColor>().rgba(), QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f).rgba());
    EXPECT_EQ(r.value("Link").toUrl(), QUrl("https://example.org/a b?x=1"));
    EXPECT_EQ(r.value("Image").value<QImage>().pixelColor(1, 1), QColor(10, 20, 30, 200));
    EXPECT_EQ(r.dict("Nested").list("Deep").dictAt(0).doubleValue("Leaf"), 1.5);
    // Equal contents, and the record held twice is one shared record again.
    const KTList fields = r.list("Fields");
    ASSERT_EQ(fields.count(), 4);
    EXPECT_TRUE(fields.dictAt(0).isSame(fields.dictAt(1)));
    EXPECT_EQ(fields.listAt(2).count(), 0);
    EXPECT_EQ(fields.dictAt(0), shared);

    // Several top-level entries, as a document's object archive has them.
    const QByteArray objects = KTKeyedArchive::archive({{"Version", "1.0"}, {"Tables", KTList{record}}});
    // Unlike archiveControl, which stores a single root under "key", this pair of calls keeps each
    // named entry, so the result is a dictionary of all roots.
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(objects);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->string("Version"), "1.0");
    EXPECT_EQ(top->list("Tables").dictAt(0).string("Name"), "Pëople");

    EXPECT_FALSE(FDControlArchiver::unarchiveControl(FDControlArchiver::archiveControl(QVariant())).isValid());
}

// Lets an independent reader parse the archive, which a round trip through our own code cannot
// prove: a writer and reader sharing the same mistake would still agree.
TEST(ValueArchiving, PropertyListToolReadsArchives)
{
    const QString plistutil = QStandardPaths::findExecutable("plistutil");
    if (plistutil.isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("colour.archive");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(FDControlArchiver::archiveControl(KTDict{{"Colour", QColor(Qt::red)}, {"Items", KTList{"a", 2}}}));
    // Closing flushes the buffered bytes, so the separate process sees the whole file.
    f.close();

    QProcess p;
    p.start(plistutil, {"-i", path, "-f", "xml"});
    // -1 waits without a time limit; the call gives false if the tool never started, which stops
    // the test before its output is examined.
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0);
    // Looks for the fixed parts of a keyed archive as loose pieces of text, so neither their order
    // nor the object numbering matters.
    for (const char* piece : {"<key>$archiver</key>", "<string>NSKeyedArchiver</string>", "<key>$top</key>",
                              "<key>key</key>", "<key>CF$UID</key>", "<key>$objects</key>",
                              "<string>$null</string>", "<string>NSMutableDictionary</string>",
                              "<string>NSColor</string>", "<key>$version</key>"})
        EXPECT_TRUE(xml.contains(QLatin1String(piece))) << piece;
}

TEST(ValueArchiving, ReadsMacKeyedArchive)
{
    LogCounter log;
    // The sample is passed as XML text, so the reader must accept that form as well as the binary
    // one.
    const QVariant v = FDControlArchiver::unarchiveControl(QByteArray(kMacArchive));
    EXPECT_EQ(LogCounter::count, 0) << LogCounter::last.toStdString();
    ASSERT_EQ(v.metaType().id(), qMetaTypeId<KTDict>());
    const KTDict d = v.value<KTDict>();
    EXPECT_EQ(d.string("Name"), "People");
    EXPECT_EQ(d.intValue("Count"), 42);
    // NS.time counts seconds from the start of 2001 in UTC: 86400.5 is one day and 500 ms, hence 2
    // January at 00:00:00.500.
    EXPECT_EQ(d.value("Created").toDateTime(),
              QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(d.value("Bytes").toByteArray(), QByteArray("\x00\x01\x02", 3));
    const KTList items = d.list("Items");
    ASSERT_EQ(items.count(), 3);
    // The array's first reference is 2, the same table entry that serves as the dictionary key
    // "Name", so one object is read in two roles.
    EXPECT_EQ(items.stringAt(0), "Name");
    EXPECT_EQ(items.at(1), QVariant(true));
    EXPECT_EQ(items.at(2).toDouble(), 2.5);
    EXPECT_EQ(d.value("Colour").value<QColor>(), QColor(Qt::red));
    const QColor grey = d.value("Grey").value<QColor>();
    // The components pass through text and QColor's integer channels, so they are compared with a
    // tolerance.
    EXPECT_NEAR(grey.redF(), 0.5, 0.01);
    EXPECT_NEAR(grey.alphaF(), 0.25, 0.01);
    EXPECT_EQ(d.string("Note"), QString::fromUtf8("Grüße"));

    // Its binary form, as the Mac stores it (with true references), reads the same.
    const QByteArray bin = binaryKeyedArchive(kMacArchive);
    ASSERT_TRUE(bin.startsWith("bplist00"));
    // Compares the whole decoded value with the XML result, so all fields checked above hold for
    // the binary form too.
    EXPECT_EQ(FDControlArchiver::unarchiveControl(bin), v);
}

TEST(ValueArchiving, BrokenInputGivesNothingAndOneLogLine)
{
    QByteArray mac(kMacArchive);
    // Works on a copy, so each broken case starts from the intact sample. It replaces all matches,
    // so a pattern must be specific enough to hit just the intended place.
    auto replaced = [&](const char* from, const char* to) { return QByteArray(mac).replace(from, to); };
    // Each alteration breaks one rule. The newline in the class pattern limits it to $classname,
    // leaving $classes as it was. 9999 lies beyond the table's last index, 24. Turning 17 into 14
    // makes array 14 list itself. Dropping reference 23 leaves eight keys for seven values. Forty
    // bytes keep the binary header but lose the trailer at the end, which locates the object
    // table.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a property list", QByteArray("hello, world")},
        {"a plain property list", QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>")},
        {"unknown class", replaced("<string>NSMutableDictionary</string>\n", "<string>NSTask</string>\n")},
        {"reference outside the table",
         replaced("<key>CF$UID</key><integer>21</integer>", "<key>CF$UID</key><integer>9999</integer>")},
        {"object containing itself",
         replaced("<key>CF$UID</key><integer>17</integer>", "<key>CF$UID</key><integer>14</integer>")},
        {"keys and values not paired", replaced("<dict><key>CF$UID</key><integer>23</integer></dict>\n      </array>",
                                                "</array>")},
        {"wrong archiver", replaced("<string>NSKeyedArchiver</string>", "<string>Other</string>")},
        {"truncated", FDControlArchiver::archiveControl(KTDict{{"a", KTList{1, 2, 3}}}).left(40)},
    };
    for (const auto& c : cases) {
        // Made inside the loop, so the expected single warning is counted per case.
        LogCounter log;
        EXPECT_FALSE(FDControlArchiver::unarchiveControl(c.bytes).isValid()) << c.what;
        EXPECT_EQ(LogCounter::count, 1) << c.what;
        EXPECT_TRUE(LogCounter::last.startsWith("FDControlArchiver: Error occurred during unarchiving")) << c.what;
    }

    // A readable archive without the root key "key" gives nothing, silently.
    {
        // The bytes decode properly and merely lack the expected root, which is an absent value
        // rather than an error, so no warning is due.
        LogCounter log;
        EXPECT_FALSE(FDControlArchiver::unarchiveControl(KTKeyedArchive::archiveRootObject("x", "root")).isValid());
        EXPECT_EQ(LogCounter::count, 0);
    }

    // A record that holds itself cannot be archived.
    {
        LogCounter log;
        KTDict loop = KTDict::make();
        // The dictionary holds a list that holds the dictionary, so a walk over it would never
        // end; archiving must notice this, warn once and return empty bytes.
        loop.set("Self", KTList{loop});
        EXPECT_TRUE(FDControlArchiver::archiveControl(loop).isEmpty());
        EXPECT_EQ(LogCounter::count, 1);
        // Breaks the cycle, as otherwise the dictionary and its list would go on holding each
        // other after the handle is gone.
        loop.clear();
    }
}

TEST(ValueArchiving, DecodingIsBounded)
{
    // Forty lists each holding the previous one twice: two to the fortieth paths, forty objects.
    KTList inner = KTList{"leaf"};
    // Each step doubles the paths to the leaf but adds one list: two paths after the first step,
    // four after the second. Writer and reader must handle each object once for this to finish.
    for (int i = 0; i < 40; ++i)
        inner = KTList{inner, inner};
    const QByteArray wide = FDControlArchiver::archiveControl(inner);
    ASSERT_FALSE(wide.isEmpty());
    const QVariant back = FDControlArchiver::unarchiveControl(wide);
    // The two elements must be the same list, not equal ones, which shows that decoding reuses
    // objects already read.
    EXPECT_TRUE(back.value<KTList>().listAt(0).isSame(back.value<KTList>().listAt(1)));

    KTList deep = KTList{"leaf"};
    for (int i = 0; i < 100; ++i)
        deep = KTList{QVariant(deep)};  // one element: braces alone would copy under clang
    const QByteArray bytes = KTKeyedArchive::archiveRootObject(deep, "key");
    KTKeyedArchiveLimits limits;
    // Shows that the default limits accept this archive, so the refusals below come from the
    // lowered limit alone. The error argument may be null.
    EXPECT_TRUE(KTKeyedArchive::unarchive(bytes, nullptr, limits));
    // The lists nest about a hundred deep, twice what is allowed here.
    limits.maxDepth = 50;
    QString error;
    EXPECT_FALSE(KTKeyedArchive::unarchive(bytes, &error, limits));
    EXPECT_FALSE(error.isEmpty());
    // Back to the defaults before each change, so one limit is tested at a time.
    limits = KTKeyedArchiveLimits();
    limits.maxObjects = 20;
    EXPECT_FALSE(KTKeyedArchive::unarchive(bytes, nullptr, limits));
    limits = KTKeyedArchiveLimits();
    // One byte less than the archive's size, to test the limit right at its edge.
    limits.maxBytes = bytes.size() - 1;
    EXPECT_FALSE(KTKeyedArchive::unarchive(bytes, nullptr, limits));

    // Damaged archives never crash the reader.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QByteArray good = FDControlArchiver::archiveControl(
        KTDict{{"Name", "x"}, {"List", KTList{1, 2.5, "t", QByteArray("b")}}, {"When", QDateTime::currentDateTimeUtc()}});
    // The fixed seed gives the same random sequence on each run.
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        QByteArray damaged = good;
        // Overwrites one to four bytes: i = 6 gives 1 + 2 = 3. Two draws may hit the same
        // position, so fewer bytes can change.
        for (int k = 0; k < 1 + i % 4; ++k)
            damaged[rng.bounded(int(damaged.size()))] = char(rng.bounded(256));
        // The result is ignored, because some damaged archives still decode; what matters is that
        // the call returns.
        FDControlArchiver::unarchiveControl(damaged);
    }
    // Restored by hand, so no assertion that leaves the test early may be put between the swap and
    // this line.
    qInstallMessageHandler(previous);
}

TEST(ValueArchiving, FileWrapperKeepsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("contents\n");
    f.close();

    RNFileWrapper wrapper(path);
    EXPECT_EQ(wrapper.name(), "notes.txt");
    EXPECT_EQ(wrapper.path(), path);
    EXPECT_EQ(wrapper.data(), QByteArray("contents\n"));
    const QByteArray archived = wrapper.archivedData();
    // Moving the file away ensures that the contents checked below come from the archive and not
    // from the disk.
    ASSERT_TRUE(QFile::rename(path, dir.filePath("moved.txt")));

    const std::optional<RNFileWrapper> back = RNFileWrapper::wrapperWithArchivedData(archived);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "notes.txt");
    // The archive keeps the path as it was when the wrapper was made, although no file is there
    // now.
    EXPECT_EQ(back->path(), path);
    EXPECT_EQ(back->data(), QByteArray("contents\n"));
    // Compares only whether each has an icon, not the pictures themselves.
    EXPECT_EQ(back->icon().isNull(), wrapper.icon().isNull());
    EXPECT_EQ(*back, wrapper);

    // Through the Base64 text an "Attachment" value is stored as.
    EXPECT_EQ(RNFileWrapper::wrapperWithArchivedData(*unBase64Val(base64Val(archived))), wrapper);

    // The count is not checked here; the counter just keeps any warnings from the next calls out
    // of the test output.
    LogCounter log;
    // A well-formed archive holding some other kind of object must give no wrapper.
    EXPECT_FALSE(RNFileWrapper::wrapperWithArchivedData(FDControlArchiver::archiveControl(QColor(Qt::red))));
    EXPECT_TRUE(RNFileWrapper(dir.filePath("missing")).data().isEmpty());
}

TEST(ValueArchiving, SerializationServices)
{
    struct IntCase {
        const char* text;
        int value;
    };
    // The reader skips leading blanks, takes an optional sign and digits, and stops at the first
    // other character, so "1.9" gives 1. Text without digits gives 0, and numbers too large for an
    // int are held at its nearest bound instead of wrapping.
    for (const IntCase& c : {IntCase{"42", 42}, {"  -7 apples", -7}, {"+3", 3}, {"abc", 0}, {"", 0},
                             {"99999999999", INT_MAX}, {"-99999999999999999999999", INT_MIN}, {"1.9", 1}})
        EXPECT_EQ(FDSerializationServices::unserializeInt(c.text), c.value) << c.text;
    EXPECT_EQ(FDSerializationServices::serializeInt(-15), "-15");
    // The exponent is read and the trailing letter ignored: 2.5e1 is 25.
    EXPECT_FLOAT_EQ(FDSerializationServices::unserializeFloat(" 2.5e1x"), 25.0f);
    EXPECT_FLOAT_EQ(FDSerializationServices::unserializeFloat(FDSerializationServices::serializeFloat(0.1f)), 0.1f);

    const QColor c = QColor::fromRgbF(0.1f, 0.5f, 0.9f);
    EXPECT_EQ(FDSerializationServices::unserializeColor(FDSerializationServices::serializeColor(c)).rgba(), c.rgba());
    {
        LogCounter log;
        EXPECT_FALSE(FDSerializationServices::unserializeColor("junk").isValid());
    }

    const QRectF r(10, 20.5, 300, 40);
    // Fixes the exact text, origin first and then size, because stored rectangles depend on it:
    // whole numbers carry no decimals, and 20.5 keeps its fraction.
    EXPECT_EQ(FDSerializationServices::serializeRect(r), "{{10, 20.5}, {300, 40}}");
    EXPECT_EQ(FDSerializationServices::unserializeRect("{{10, 20.5}, {300, 40}}"), r);
    EXPECT_EQ(FDSerializationServices::unserializePoint(FDSerializationServices::serializePoint({-1, 2})),
              QPointF(-1, 2));
    EXPECT_EQ(FDSerializationServices::unserializeSize("{3, 4}"), QSizeF(3, 4));
    // The range goes in as two numbers and comes back as a pair in the same order.
    EXPECT_EQ(FDSerializationServices::unserializeRange(FDSerializationServices::serializeRange(5, 9)),
              std::make_pair(qint64(5), qint64(9)));

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray tiff = FDSerializationServices::serializeImage(image);
    ASSERT_FALSE(tiff.isEmpty());
    // A TIFF file begins with "II" or "MM" depending on its byte order, and either is accepted.
    EXPECT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM"));
    EXPECT_EQ(FDSerializationServices::unserializeImage(tiff).pixelColor(2, 2), QColor(Qt::blue));
    // Bytes that are no image must give a null image, which callers can test for.
    EXPECT_TRUE(FDSerializationServices::unserializeImage("nope").isNull());
}
