/*
 * Builds short lists of user records, runs the DVUserNames functions on them and compares the
 * names by position. Records act as shared handles here: makeUnique changes the names inside a
 * list held as const, and the same list then shows them. Names are compared in a folded form, yet
 * a renamed user keeps its own spelling, trimmed, with a number added. DVLogin is brought in to
 * show that the renamed users can still be told apart when they log in.
 */
#include "security/DVLogin.h"
#include "security/DVUserNames.h"
#include "security/NSString_Cryptography.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The digest is made from the name as given here, so a user renamed later keeps the password of
// the old spelling: "ann" has "pw ann" even after it becomes "ann 3".
KTList usersNamed(const QStringList& names)
{
    KTList users = KTList::make();
    for (const QString& name : names)
        users.append(KTDict{{"Name", name}, {"Password", NSString_Cryptography::sha1("pw " + name)}});
    return users;
}

QStringList namesOf(const KTList& users)
{
    QStringList names;
    for (const KTDict& user : users.dicts())
        names << user.string("Name");
    return names;
}

}  // namespace

TEST(DVUserNames, NamesDifferingOnlyInCaseSpacesOrCompositionAreOneName)
{
    const QString composed = QString::fromUtf8("Zo\xc3\xab");      // ë as one character
    const QString decomposed = QString::fromUtf8("Zoe\xcc\x88");  // e and a combining diaeresis
    EXPECT_TRUE(DVUserNames::same("Ann", "ann"));
    EXPECT_TRUE(DVUserNames::same("Ann", " ANN "));
    EXPECT_TRUE(DVUserNames::same(composed, decomposed));
    EXPECT_FALSE(DVUserNames::same("Ann", "Anne"));
    // Spaces are ignored only at the ends of a name; one inside it makes another name.
    EXPECT_FALSE(DVUserNames::same("Ann", "An n"));

    const KTList users = usersNamed({"Ann", "Bob"});
    EXPECT_TRUE(DVUserNames::isTaken(users, "bob"));
    // The third argument is the record left out of the search, so that a user does not collide
    // with itself.
    EXPECT_FALSE(DVUserNames::isTaken(users, "bob", users.dictAt(1)));  // Bob's own name
    EXPECT_FALSE(DVUserNames::isTaken(users, "Cy"));
    EXPECT_EQ(DVUserNames::unique(users, "Cy"), "Cy");
    // The result keeps the spelling asked for, "ANN", although the name it collides with is "Ann".
    EXPECT_EQ(DVUserNames::unique(users, "ANN"), "ANN 2");
    // A name that ends in a number counts on from it: 101 and 102 are taken, so the next free one
    // is 103.
    EXPECT_EQ(DVUserNames::unique(usersNamed({"Room 101", "Room 102"}), "room 101"), "room 103");
}

TEST(DVUserNames, LaterUsersOfANameAreRenamedSoThatEachCanLogIn)
{
    const QString composed = QString::fromUtf8("Zo\xc3\xab");
    const QString decomposed = QString::fromUtf8("Zoe\xcc\x88");
    // The first user of a name keeps it. Names further down the list count as taken too: with
    // "Ann", "Ann", "Ann 2" the second user skips 2 and becomes "Ann 3", so the third need not
    // change. "Ann 02" and "Ann 2" are different names, and a blank name is numbered from "User".
    const struct {
        const char* what;
        QStringList names;
        QStringList expected;
    } cases[] = {
        {"unique already", {"Ann", "Bob"}, {"Ann", "Bob"}},
        {"one name three times", {"Ann", "Bob", "Ann", "Ann"}, {"Ann", "Bob", "Ann 2", "Ann 3"}},
        {"case and spaces", {"Ann", "ann ", " ANN"}, {"Ann", "ann 2", "ANN 3"}},
        {"a later user has the next name", {"Ann", "Ann", "Ann 2"}, {"Ann", "Ann 3", "Ann 2"}},
        {"a numbered name counts on", {"Ann 2", "Ann 2", "Ann 02"}, {"Ann 2", "Ann 3", "Ann 02"}},
        {"composition", {composed, decomposed}, {composed, decomposed + " 2"}},
        {"blank names", {"", " "}, {"", "User 2"}},
    };
    for (const auto& c : cases) {
        const KTList users = usersNamed(c.names);
        const QList<DVUserNames::Renamed> renamed = DVUserNames::makeUnique(users);
        EXPECT_EQ(namesOf(users), c.expected) << c.what;
        // Counts the expected renames and serves as the index into renamed, which must report them
        // in list order. The ASSERT_LT keeps that index in range.
        int changes = 0;
        for (int i = 0; i < c.names.size(); ++i)
            if (c.names[i] != c.expected[i]) {
                ASSERT_LT(changes, renamed.size()) << c.what;
                EXPECT_EQ(renamed[changes].from, c.names[i]) << c.what;
                EXPECT_EQ(renamed[changes].to, c.expected[i]) << c.what;
                ++changes;
            }
        EXPECT_EQ(renamed.size(), changes) << c.what;
        EXPECT_TRUE(DVUserNames::makeUnique(users).isEmpty()) << c.what << ": once is enough";
    }

    // Every user, renamed or not, logs in with the new name and the user's own password.
    const KTList users = usersNamed({"Ann", "Ann", "ann"});
    // Gives the second user a password of its own, so that a login shows which record was matched.
    users.dictAt(1).set("Password", NSString_Cryptography::sha1("second"));
    DVUserNames::makeUnique(users);
    EXPECT_TRUE(DVLogin::checkUsername("Ann", "pw Ann", users).isSame(users.dictAt(0)));
    EXPECT_TRUE(DVLogin::checkUsername("Ann 2", "second", users).isSame(users.dictAt(1)));
    EXPECT_TRUE(DVLogin::checkUsername("ann 3", "pw ann", users).isSame(users.dictAt(2)));
    // The second user's password no longer works with the bare name, which now belongs to the
    // first user alone.
    EXPECT_TRUE(DVLogin::checkUsername("Ann", "second", users).isNull());
}

TEST(DVUserNames, TenThousandUsersOfOneNameAreRenamedInOnePass)
{
    KTList users = KTList::make();
    for (int i = 0; i < 10000; ++i)
        users.append(KTDict{{"Name", "Clerk"}, {"Password", ""}});
    // The first user stays "Clerk" and the others take the numbers 2 to 10000, which makes 9999
    // renames.
    EXPECT_EQ(DVUserNames::makeUnique(users).size(), 9999);
    const QStringList names = namesOf(users);
    EXPECT_EQ(names.first(), "Clerk");
    EXPECT_EQ(names.last(), "Clerk 10000");
    QSet<QString> keys;
    for (const QString& name : names)
        keys.insert(DVUserNames::key(name));
    // Compares the folded keys and not the spellings, since two spellings could still be one name.
    EXPECT_EQ(keys.size(), 10000);
}

TEST(DVUserNames, TheMessageNamesTheRenamesOnce)
{
    EXPECT_TRUE(DVUserNames::renamedMessage({}).isEmpty());
    const QString one = DVUserNames::renamedMessage({{"Ann", "Ann 2"}});
    EXPECT_TRUE(one.contains(QString::fromUtf8("another “Ann” is now “Ann 2”"))) << one.toStdString();
    EXPECT_FALSE(DVUserNames::renamedTitle().isEmpty());

    QList<DVUserNames::Renamed> many;
    // Twelve renames, "Bob 2" to "Bob 13": the ten named end at "Bob 11", which leaves two for the
    // closing count.
    for (int i = 2; i <= 13; ++i)
        many.append({"Bob", QString("Bob %1").arg(i)});
    const QString text = DVUserNames::renamedMessage(many);
    EXPECT_TRUE(text.contains(QString::fromUtf8("“Bob 11”")));
    EXPECT_FALSE(text.contains(QString::fromUtf8("“Bob 12”")));  // ten are named
    EXPECT_TRUE(text.contains("and 2 more")) << text.toStdString();
}
