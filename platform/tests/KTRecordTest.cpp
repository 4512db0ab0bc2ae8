/*
 * Checks that record and list handles refer to shared data, and that settings keep registered
 * defaults apart from stored values. An edit through one handle shows through the others, nested
 * ones included, until deepCopy separates them. Equality compares contents, while isSame and
 * indexOfIdentical compare identity. A settings object answers with its stored value first and
 * falls back to the default.
 */
#include "platform/KTDict.h"
#include "platform/KTSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KTRecord, HandlesShareTheSameRecord)
{
    KTList tables = KTList::make();
    KTDict design{{"Name", "People"}, {"Fields", KTList{KTDict{{"Name", "id"}}}}};
    tables.append(design);

    // A holder of the record edits the one in the list, also through nested records.
    KTDict held = tables.dictAt(0);
    held.set("Name", "Persons");
    // The handles returned here are temporaries, yet the edit reaches the design because they
    // refer to its nested records.
    held.list("Fields").dictAt(0).set("Name", "key");
    EXPECT_EQ(design.string("Name"), "Persons");
    EXPECT_EQ(design.list("Fields").dictAt(0).string("Name"), "key");
    EXPECT_TRUE(held.isSame(design));

    // The edit goes two levels down on purpose: a copy of the top level alone would still share
    // the field, and the design would read "other".
    KTDict copy = design.deepCopy();
    copy.list("Fields").dictAt(0).set("Name", "other");
    EXPECT_EQ(design.list("Fields").dictAt(0).string("Name"), "key");
    EXPECT_FALSE(copy.isSame(design));
}

TEST(KTRecord, MissingKeysReadAsNo)
{
    KTDict d = KTDict::make();
    // A default-constructed handle has no record behind it, while make() gives an empty one. Both
    // must read alike.
    KTDict null;
    for (const KTDict& r : {d, null}) {
        EXPECT_FALSE(r.value("x").isValid());
        EXPECT_TRUE(r.string("x").isEmpty());
        EXPECT_FALSE(r.boolValue("x"));
        EXPECT_EQ(r.intValue("x"), 0);
        EXPECT_TRUE(r.dict("x").isNull());
        EXPECT_EQ(r.list("x").count(), 0);
    }
    null.set("x", 1);  // refused, not a crash
    EXPECT_TRUE(null.isNull());
    d.set("x", 1);
    d.set("x", QVariant());  // storing nothing removes
    EXPECT_FALSE(d.contains("x"));
}

TEST(KTRecord, TruthOfStoredValues)
{
    // Text is judged by its word, not by being non-empty: "0" and "no" are false.
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), false}, {0, false}, {1, true}, {QString("1"), true}, {QString("0"), false},
        {QString("YES"), true}, {QString("true"), true}, {QString("no"), false}, {QString(), false}, {true, true},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(KTVariantIsTrue(v), expected) << v.toString().toStdString();
}

TEST(KTRecord, ContentEqualityAndIdentity)
{
    KTDict a{{"Name", "A"}, {"Lines", KTList{1, 2}}};
    KTDict b{{"Name", "A"}, {"Lines", KTList{1, 2}}};
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.isSame(b));
    KTList list{a};
    EXPECT_EQ(list.indexOf(b), 0);
    EXPECT_EQ(list.indexOfIdentical(b), -1);
    // The list handle is shared, so this changes b itself: its lines become 1, 2, 3 against 1, 2
    // in a.
    b.list("Lines").append(3);
    EXPECT_NE(a, b);
}

TEST(KTRecord, PlainConversionRoundTrips)
{
    QVariantMap plain{{"Name", "T"}, {"Fields", QVariantList{QVariantMap{{"Name", "f"}}, QString("x")}}};
    KTDict d = KTDict::fromVariantMap(plain);
    EXPECT_EQ(d.list("Fields").dictAt(0).string("Name"), "f");
    EXPECT_EQ(d.toVariantMap(), plain);
}

TEST(KTSettings, RegisteredDefaultsAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    {
        KTSettings s(path);
        s.registerDefaults({{"Animations", true}, {"DVOverviewStyle", "Perforated"}});
        EXPECT_TRUE(s.boolValue("Animations"));
        EXPECT_FALSE(s.hasStoredValue("Animations"));
        // Connected after the defaults are registered, so the two expected entries come from
        // setValue and then remove, one each.
        QStringList changed;
        QObject::connect(&s, &KTSettings::changed, [&](const QString& k) { changed << k; });
        s.setValue("Animations", false);
        EXPECT_FALSE(s.boolValue("Animations"));
        s.remove("Animations");
        EXPECT_TRUE(s.boolValue("Animations"));
        EXPECT_EQ(changed, (QStringList{"Animations", "Animations"}));
        s.setValue("DVSmallSidebar", true);
        s.sync();
    }
    KTSettings again(path);
    EXPECT_TRUE(again.boolValue("DVSmallSidebar"));
    // This object registered no defaults, and the style was only ever a default in the first one,
    // so nothing of it may be in the file.
    EXPECT_FALSE(again.hasStoredValue("DVOverviewStyle"));
}
