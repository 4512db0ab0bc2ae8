/*
 * Checks the helpers that search, filter, compare and reorder lists of mixed values: texts,
 * numbers, and records holding further lists. Lookups by name or key compare texts exactly, while
 * the pattern helpers ignore case and must cover the whole text. The filtering helpers return
 * their result as a list, whereas the move and insert helpers change the list they are given. The
 * last test applies the same pattern rules to table names in a real database.
 */
#include "core/tests/KTDatabaseTestSupport.h"
#include "core/util/DVListFunctions.h"
#include "core/util/NSArray_ItemGetting.h"
#include "core/util/NSMutableArray_Additions.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace NSArray_ItemGetting;
using namespace NSMutableArray_Additions;

namespace {

KTDict rec(const QString& name, const QVariant& kind = QVariant())
{
    KTDict d{{"Name", name}};
    d.set("Kind", kind);
    return d;
}

// Reduces a mixed list to comparable texts: a record gives its "Name", anything else its own text
// form.
QStringList names(const KTList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out << (v.metaType().id() == qMetaTypeId<KTDict>() ? v.value<KTDict>().string("Name")
                                                            : v.toString());
    return out;
}

}  // namespace

TEST(RecordListHelpers, FindByNameFirstMatchCaseSensitive)
{
    // Two records share the name and differ only in "Kind", so the check below can tell that the
    // first one is returned.
    KTDict first = rec("A", 1), second = rec("A", 2);
    KTList list{rec("B"), first, second, QString("A"), 5};
    EXPECT_TRUE(objectWithName(list, "A").isSame(first));
    EXPECT_TRUE(objectWithName(list, "a").isNull());
    EXPECT_TRUE(objectWithName(list, QString()).isNull());
    EXPECT_TRUE(itemWithValueForKey(list, "Kind", "1").isNull());  // a number is not a text
    EXPECT_TRUE(itemWithValueForKey(list, QString(), "A").isNull());
    EXPECT_TRUE(objectWithName(KTList(), "A").isNull());
}

TEST(RecordListHelpers, ValuesForKey)
{
    // The second record has no "Name" and therefore adds nothing to any result, even where its
    // "Kind" passes the test.
    KTList list{KTDict{{"Name", "T1"}, {"Kind", "x"}}, KTDict{{"Kind", "y"}},
                KTDict{{"Name", "T3"}}, KTDict{{"Name", "T4"}, {"Kind", "x"}}};
    EXPECT_EQ(arrayByValueForKey(list, "Name").toStringList(), QStringList({"T1", "T3", "T4"}));
    EXPECT_EQ(arrayByValueForKeyWhereOtherKeyIsEqualTo(list, "Name", "Kind", "x").toStringList(),
              QStringList({"T1", "T4"}));
    // Records that lack the other key count as "not equal".
    EXPECT_EQ(arrayByValueForKeyWhereOtherKeyIsNotEqualTo(list, "Name", "Kind", "x").toStringList(),
              QStringList({"T3"}));
    // An invalid value matches nothing, not even the record "T3", which has no "Kind" at all.
    EXPECT_EQ(arrayByValueForKeyWhereOtherKeyIsEqualTo(list, "Name", "Kind", QVariant()).count(), 0);

    int calls = 0;
    // The callback receives each element with the extra argument 10, and an invalid answer drops
    // the element: 1 gives 10, 2 is dropped, 3 gives 30.
    KTList doubled = arrayByMakingObjectsPerformSelector(
        KTList{1, 2, 3},
        [&](const QVariant& v, const QVariant& by) {
            ++calls;
            return v.toInt() == 2 ? QVariant() : QVariant(v.toInt() * by.toInt());
        },
        10);
    EXPECT_EQ(doubled, (KTList{10, 30}));
    EXPECT_EQ(calls, 3);  // each element once
}

TEST(RecordListHelpers, SetOperations)
{
    KTList list{"a", "b", "a", KTDict{{"Name", "r"}}, "c", KTDict{{"Name", "r"}}};
    EXPECT_EQ(numberOfOccurrencesOfObject(list, "a"), 2);
    EXPECT_EQ(numberOfOccurrencesOfObject(list, KTDict{{"Name", "r"}}), 2);  // by contents
    // The first occurrence keeps its place and later ones go, so the second "a" and the second
    // equal record disappear.
    KTList unique = arrayByRemovingDuplicates(list);
    EXPECT_EQ(names(unique), QStringList({"a", "b", "r", "c"}));
    EXPECT_FALSE(unique.isSame(list));
    // The first list is filtered by the second, so its order and its repeated "a" survive.
    EXPECT_EQ(intersectionArray(list, KTList{"a", "c"}), (KTList{"a", "a", "c"}));
    EXPECT_EQ(minusArray(list, KTList{"a", KTDict{{"Name", "r"}}}), (KTList{"b", "c"}));
    // The union appends the second list as it is; a caller who wants each value once has to remove
    // the duplicates afterwards.
    EXPECT_EQ(unionArray(KTList{"a"}, KTList{"a", "b"}), (KTList{"a", "a", "b"}));
}

TEST(RecordListHelpers, Patterns)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool like;
    };
    // "*" stands for any run of characters, even an empty one, and "?" for exactly one: "t?les"
    // covers five characters and so fails on the six of "Tables".
    const Case cases[] = {
        {"Tables", "table*", true}, {"Tables", "TABLES", true}, {"Tables", "table", false},
        {"Tables", "t?bles", true}, {"Tables", "t?les", false}, {"Tables", "*", true},
        {"", "*", true},            {"", "?", false},           {"Queries", "quer*", true},
        {"a*b", "a*b", true},       {"abcbd", "a*b*d", true},   {"abcbx", "a*b*d", false},
        {"Ärger", "ä*", true},      {"People", "*op*", true},   {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVIsCaseInsensitiveLike(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.like)
            << c.text << " like " << c.pattern;

    KTList list{7, "Queries", "Tables"};
    EXPECT_TRUE(caseInsensitiveContainsString(list, "table*"));
    EXPECT_FALSE(caseInsensitiveContainsString(list, "7"));  // only texts match
    // The answer is the element as stored, "Tables", not the pattern's spelling; without a match
    // it is an invalid value.
    EXPECT_EQ(objectCaseInsenstiveLike(list, "table*").toString(), "Tables");
    EXPECT_FALSE(objectCaseInsenstiveLike(list, "form*").isValid());

    // Found inside a record held in a list held in a record.
    KTDict deep{{"Inner", KTList{1, KTDict{{"Text", "Hello World"}}}}};
    EXPECT_TRUE(DVRecursiveContainsLike(deep, "hello*"));
    // The pattern has to cover all of "Hello World", so a word from its end needs a leading "*".
    EXPECT_FALSE(DVRecursiveContainsLike(deep, "world"));
    EXPECT_TRUE(recursiveContainsStringLike(KTList{deep}, "*world"));
    // A record that holds itself does not send the walk round for ever.
    KTDict loop = KTDict::make();
    loop.set("Self", loop);
    EXPECT_FALSE(DVRecursiveContainsLike(loop, "x"));
    // Takes the record out of itself again, so that the cycle does not outlive the test.
    loop.remove("Self");
}

TEST(RecordListHelpers, Moves)
{
    struct Case {
        // The target is a gap counted before the element is taken out, from 0 to the list's
        // length: 0 to 3 puts "A" in front of "D", 1 to 2 changes nothing, and 0 to 4 moves "A" to
        // the end.
        int from, to;
        QStringList result;
    };
    const Case cases[] = {
        {0, 3, {"B", "C", "A", "D"}}, {3, 0, {"D", "A", "B", "C"}}, {1, 1, {"A", "B", "C", "D"}},
        {1, 2, {"A", "B", "C", "D"}}, {0, 4, {"B", "C", "D", "A"}}, {2, 1, {"A", "C", "B", "D"}},
    };
    for (const Case& c : cases) {
        KTList list = KTList::fromStrings({"A", "B", "C", "D"});
        EXPECT_TRUE(moveObjectAtIndex(list, c.from, c.to));
        EXPECT_EQ(list.toStringList(), c.result) << c.from << " -> " << c.to;
    }
    KTList list = KTList::fromStrings({"A", "B", "C"});
    // The source must be an existing index (0 to 2 here) and the target at most the length, 3; a
    // refused move leaves the list as it was.
    EXPECT_FALSE(moveObjectAtIndex(list, 3, 0));
    EXPECT_FALSE(moveObjectAtIndex(list, 0, 4));
    EXPECT_FALSE(moveObjectAtIndexToEnd(list, -1));
    EXPECT_EQ(list.toStringList(), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(moveObjectAtIndexToEnd(list, 0));
    EXPECT_EQ(list.toStringList(), QStringList({"B", "C", "A"}));

    softInsertObject(list, "X", 1);
    // A negative index appends instead of failing, and the invalid value inserted last is ignored.
    softInsertObject(list, "Y", -1);
    softInsertObject(list, "Z", list.count());
    softInsertObject(list, QVariant(), 0);
    EXPECT_EQ(list.toStringList(), QStringList({"B", "X", "C", "A", "Y", "Z"}));
}

TEST(RecordListHelpers, PlainFunctions)
{
    KTList people{KTDict{{"Name", "Ann"}}, KTDict{{"Age", 3}}, KTDict{{"Name", "Bob"}}};
    // The record without a "Name" still takes up an index, so "Bob" is at 2.
    EXPECT_EQ(DVIndexOfStringInArrayOfDictionariesWithKey("Bob", people, "Name"), 2);
    EXPECT_EQ(DVIndexOfStringInArrayOfDictionariesWithKey("bob", people, "Name"), -1);
    EXPECT_EQ(DVIndexOfStringInArrayOfDictionariesWithKey("Bob", KTList::make(), "Name"), -1);
    EXPECT_EQ(DVIndexOfStringInArrayOfDictionariesWithKey("3", people, "Age"), -1);
    EXPECT_TRUE(DVStringIsInArrayOfDictionariesWithKey("Ann", people, "Name"));
    EXPECT_TRUE(DVStringIsInArray("b", KTList{"a", "b"}));
    EXPECT_FALSE(DVStringIsInArray("B", KTList{"a", "b"}));
    EXPECT_TRUE(DVStringIsInDictionary("v", KTDict{{"k", 1}, {"l", "v"}}));
    EXPECT_FALSE(DVStringIsInDictionary("1", KTDict{{"k", 1}}));

    // Most frequent first; the quick search then removes the duplicates.
    QList<QVariant> words{"b", "a", "c", "a", "b", "a"};
    // The counts come from this separate list, because the sort moves the elements of the other
    // one while it compares them.
    const KTList context = KTList{"b", "a", "c", "a", "b", "a"};
    // A negative answer puts x first: "a" occurs three times, "b" twice and "c" once, which gives
    // a, a, a, b, b, c.
    std::stable_sort(words.begin(), words.end(), [&](const QVariant& x, const QVariant& y) {
        return DVOccurenceSort(x, y, context) < 0;
    });
    KTList sorted = KTList::make();
    sorted.setItems(words);
    EXPECT_EQ(arrayByRemovingDuplicates(sorted).toStringList(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(DVOccurenceSort("c", "a", context), 1);
    EXPECT_EQ(DVOccurenceSort("a", "c", context), -1);
    // Neither text occurs in the context, so both count 0 and tie.
    EXPECT_EQ(DVOccurenceSort("x", "y", context), 0);
}

TEST(RecordListHelpers, TableExistsByPattern)
{
    KTDatabaseFixture f;
    f.addTable("People", {});
    f.addTable("Pets", {});
    // The name is taken as a pattern: case is ignored, but without a wildcard it must cover the
    // whole table name, so "Peop" fails below.
    EXPECT_TRUE(DVTableExists("people", f.db.get()));
    EXPECT_TRUE(DVTableExists("Pe*", f.db.get()));
    EXPECT_FALSE(DVTableExists("Peop", f.db.get()));
    EXPECT_FALSE(DVTableExists("People", nullptr));
}
