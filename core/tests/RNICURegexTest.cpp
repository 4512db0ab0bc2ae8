/*
 * Checks how the regular-expression wrapper finds, reports and refuses, on short texts whose
 * positions can mostly be counted by hand. The constructor compiles the pattern; a search then
 * looks for one match or for all, and both answers share one match type. Positions count UTF-16
 * units from the start of the whole text. A search that finds nothing and one that was given up
 * both answer with no match, so lastError() has to tell them apart.
 */
#include "core/data/RNICURegex.h"

#include <gtest/gtest.h>

TEST(RNICURegex, NamedGroupsAreAlsoNumbered)
{
    RNICURegex re("<<(?<name>[^>]+)>> and <<(?<other>[^>]+)>>");
    ASSERT_TRUE(re.isValid());
    auto m = re.findInString("Dear <<First Name>> and <<Last>>!");
    ASSERT_TRUE(m);
    // The whole match counts as group 0: 1 + 2 named groups = 3.
    EXPECT_EQ(m->count(), 3);
    EXPECT_EQ(m->group(), "<<First Name>> and <<Last>>");
    EXPECT_EQ(m->groupNamed("name"), "First Name");
    EXPECT_EQ(m->groupAtIndex(1), "First Name");
    EXPECT_EQ(m->groupAtIndex(2), "Last");
    // "Dear <<First Name>> and " takes 24 units and "<<" two more, so "Last" starts at 26; the
    // whole match runs from 5 up to 32, a length of 27.
    EXPECT_EQ(m->rangeNamed("other"), (RNRange{26, 4}));
    EXPECT_EQ(m->range(), (RNRange{5, 27}));
    EXPECT_TRUE(m->hasGroup("name"));
    EXPECT_FALSE(m->hasGroup("missing"));
    EXPECT_TRUE(m->groupNamed("missing").isNull());
    EXPECT_TRUE(m->groupAtIndex(7).isNull());
    EXPECT_EQ(m->string(), "Dear <<First Name>> and <<Last>>!");
}

TEST(RNICURegex, GroupThatTookNoPartIsMissing)
{
    RNICURegex re("(a)|(b)");
    auto m = re.findInString("xb");
    ASSERT_TRUE(m);
    // The match came through the second alternative, so group 1 has neither text nor position,
    // though the pattern defines it.
    EXPECT_TRUE(m->groupAtIndex(1).isNull());
    EXPECT_FALSE(m->rangeAtIndex(1).isFound());
    EXPECT_EQ(m->groupAtIndex(2), "b");
    EXPECT_FALSE(RNICURegex("z").findInString("xb"));
}

TEST(RNICURegex, OptionBits)
{
    struct Case {
        const char* pattern;
        int options;
        const char* text;
        bool found;
    };
    // SingleLine ties ^ and $ to the ends of the whole text, while MultiLine lets the dot match a
    // line break; they govern different things and are not opposites.
    const Case cases[] = {
        {"^abc$", 0, "first\nabc", true},  // lines by default
        {"^abc$", RNICURegex::SingleLine, "first\nabc", false},
        {"^abc$", RNICURegex::SingleLine, "abc", true},
        {"^[0-9]+$", RNICURegex::SingleLine, "12\nxy", false},
        {"^[0-9]+$", RNICURegex::SingleLine, "xy\n12", false},
        {"a.b", 0, "a\nb", false},
        {"a.b", RNICURegex::MultiLine, "a\nb", true},
        {"ABC", 0, "xabcx", false},
        {"ABC", RNICURegex::IgnoreCase, "xabcx", true},
        {"ÄÖ", RNICURegex::IgnoreCase, "äö", true},
        {"a b", 2, "ab", false},   // bit 2 (extended syntax) has no effect
        {"a b", 2, "a b", true},
        {"a.b", 16 | 32 | 64, "a\nb", false},
    };
    for (const Case& c : cases) {
        RNICURegex re(QString::fromUtf8(c.pattern), c.options);
        ASSERT_TRUE(re.isValid()) << c.pattern;
        EXPECT_EQ(re.matches(QString::fromUtf8(c.text)), c.found)
            << c.pattern << " options " << c.options << " on " << c.text;
    }
}

TEST(RNICURegex, FindAllAndRanges)
{
    RNICURegex re("[0-9]+");
    RNICURegexMatch all = re.findAllInString("a1 b22 c333");
    EXPECT_TRUE(all.findAll());
    // Here count() is the number of matches; on the result of findInString it is the number of
    // groups.
    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.matchAt(2).group(), "333");
    EXPECT_EQ(all.matchAt(1).range(), (RNRange{4, 2}));
    EXPECT_EQ(re.findAllInString("none").count(), 0);

    // Within a range only; positions stay those of the whole text.
    auto m = re.findInString("a1 b22 c333", RNRange{2, 5});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->range(), (RNRange{4, 2}));
    EXPECT_EQ(re.findAllInString("a1 b22 c333", RNRange{2, 5}).count(), 1);
    EXPECT_EQ(re.findAllInString("a1", RNRange{10, 99}).count(), 0);  // outside the text

    // Empty matches advance; characters outside the basic plane count as two units.
    EXPECT_EQ(RNICURegex("x*").findAllInString("ab").count(), 3);
    const QString emoji = QString::fromUtf8("a😀b");
    EXPECT_EQ(RNICURegex("b").findInString(emoji)->range(), (RNRange{3, 1}));
    // Empty matches stand at 0, 1, 3 and 4: the step over the emoji takes both its units, so none
    // starts at 2.
    EXPECT_EQ(RNICURegex("x*").findAllInString(emoji).count(), 4);
}

TEST(RNICURegex, BadPatternIsRefusedWithMessage)
{
    for (const char* pattern : {"(unclosed", "[z-a]", "*", "(?<n>a)\\k<nope>", "a\\"}) {
        RNICURegex re(pattern);
        EXPECT_FALSE(re.isValid()) << pattern;
        EXPECT_FALSE(re.errorString().isEmpty()) << pattern;
        // Searching with a refused pattern is allowed: it gives no match and leaves a message in
        // lastError().
        EXPECT_FALSE(re.findInString("anything")) << pattern;
        EXPECT_EQ(re.findAllInString("anything").count(), 0);
        EXPECT_FALSE(re.lastError().isEmpty());
        QString error;
        EXPECT_EQ(RNICURegex::regexWithPattern(pattern, 0, &error), nullptr);
        EXPECT_EQ(error, re.errorString());
    }
    QString error;
    EXPECT_NE(RNICURegex::regexWithPattern("ok", 0, &error), nullptr);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(RNICURegex().isValid());

    // Broken UTF-16 in a pattern or a text is read as a replacement character.
    const QString lone = QString(QChar(0xD800)) + "x";
    EXPECT_TRUE(RNICURegex(lone).isValid());
    EXPECT_EQ(RNICURegex("x").findInString(lone)->range(), (RNRange{1, 1}));
}

TEST(RNICURegex, PathologicalPatternGivesUp)
{
    RNICURegex re("(a+)+$");
    ASSERT_TRUE(re.isValid());
    // The "!" keeps $ from matching after the letters, and the nested repeats can split 40 of them
    // in 2^39 ways, so the engine has to give up.
    const QString text = QString(40, 'a') + "!";
    EXPECT_FALSE(re.findInString(text));
    EXPECT_FALSE(re.lastError().isEmpty());
    EXPECT_TRUE(re.findInString("!aa"));  // the next search starts with a clean slate
    EXPECT_TRUE(re.lastError().isEmpty());

    // Back-references escape the engine's step count: the time limit stops them (without it,
    // such a search runs for minutes).
    const qint64 limit = RNICURegex::timeLimitMs();
    // The limit is a static setting shared by all expressions, so the old value is kept above and
    // put back at the end.
    RNICURegex::setTimeLimitMs(100);
    for (const char* slow : {"(a+)\\1+b"}) {
        RNICURegex backref(slow);
        ASSERT_TRUE(backref.isValid()) << slow;
        EXPECT_FALSE(backref.findInString(QString(8000, 'a'))) << slow;
        EXPECT_EQ(backref.lastError(), RNICURegex::tooComplexMessage()) << slow;
        EXPECT_TRUE(backref.findInString("aab")) << slow;
        EXPECT_TRUE(backref.lastError().isEmpty());
    }
    RNICURegex::setTimeLimitMs(limit);
}
