/*
 * Checks what a login permits, how a name and password find their user, and which stored password
 * texts are accepted. DVLogin answers from the user's record, which it shares with the caller,
 * while an unrestricted login permits everything. checkUsername() goes through the list and relies
 * on verifyPassword(), which reads both the older SHA-1 form and the salted form with its count of
 * rounds. The last test uses the counter of key derivations to show that malformed texts are
 * turned down before the costly step.
 */
#include "security/DVLogin.h"
#include "security/DVUsersEmptyPermissions.h"
#include "security/NSString_Cryptography.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>


// Passes on two static members of DVLogin for the tests. It stays outside the anonymous namespace,
// because a friend declaration in a header could not name a type in there.
struct DVLoginTestAccess {
    static std::shared_ptr<DVLogin> unrestricted() { return DVLogin::unrestricted(); }
    static QString unrestrictedValue() { return DVLogin::unrestrictedValue(); }
};
namespace {

// Only a null password leaves the stored text empty, which means never set. An empty but non-null
// one, as in user("Nobody", ""), is hashed like any other and can be matched by empty input.
KTDict user(const QString& name, const QString& password)
{
    return KTDict{{"Name", name}, {"Password", password.isNull() ? QString() : NSString_Cryptography::sha1(password)}};
}

}  // namespace

TEST(DVLogin, PermissionAnswersOfEachKindOfLogin)
{
    KTDict clerk{{"Name", "Clerk"},
                 {"ClassDefaultPermissions", KTDict{{"Tables", true}, {"Forms", false}}},
                 {"Permissions", KTDict{{"Form/Invoice/data/Read", true}, {"Admin", false}}}};
    KTDict boss{{"Name", "Boss"}, {"Permissions", KTDict{{"Admin", true}}}};
    // The name Admin gives no rights by itself: with the empty permissions this user is refused
    // everything in the table.
    KTDict seeded{{"Name", "Admin"}, {"Password", ""}, {"Permissions", DVUsersEmptyPermissions()}};

    const auto unrestricted = DVLoginTestAccess::unrestricted();
    const auto sameValue = DVLogin::setPassword(DVLoginTestAccess::unrestrictedValue());
    const auto guessed = DVLogin::setPassword("unrestricted");
    const DVLogin clerkLogin(clerk), bossLogin(boss), seededLogin(seeded);

    struct Case {
        const char* what;
        const DVLogin* login;
        bool tables, forms, unknownSection, editInvoice, editOther, admin;
    };
    const Case cases[] = {
        {"unrestricted", unrestricted.get(), true, true, true, true, true, true},
        {"made with the internal value", sameValue.get(), true, true, true, true, true, true},
        {"made with any other value", guessed.get(), false, false, false, false, false, false},
        {"user with section rights", &clerkLogin, true, false, false, true, false, false},
        // An administrator may do everything: every section, whatever the switches say.
        {"administrator without section rights", &bossLogin, true, true, true, true, true, true},
        {"seeded user", &seededLogin, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.login->isAllowedTo("Tables"), c.tables);
        EXPECT_EQ(c.login->isAllowedTo("Forms"), c.forms);
        EXPECT_EQ(c.login->isAllowedTo("Nonsense"), c.unknownSection);
        // The path and the action are joined to one key, so this asks for Form/Invoice/data/Read,
        // which the clerk has. The next line asks for Form/Invoice/Read, which is not in the
        // record, and a missing key means no.
        EXPECT_EQ(c.login->isAllowedToEdit("Form/Invoice/data", "Read"), c.editInvoice);
        EXPECT_EQ(c.login->isAllowedToEdit("Form/Invoice", "Read"), c.editOther);
        EXPECT_EQ(c.login->isAdmin(), c.admin);
    }
    // The value that unlocks everything is not guessable from outside the run.
    EXPECT_GE(DVLoginTestAccess::unrestrictedValue().size(), 32);

    // A login keeps the record itself: rights given later count, and its user is never swapped.
    DVLogin login(clerk);
    // Done after the table, because clerkLogin looks at this same record and its expected answer
    // for Forms would change.
    clerk.dict("ClassDefaultPermissions").set("Forms", true);
    EXPECT_TRUE(login.isAllowedTo("Forms"));
    login.initWithUser(boss);
    EXPECT_TRUE(login.user().isSame(clerk));
}

TEST(DVLogin, DigestsAreBase64OfSha1OfUtf8)
{
    const struct {
        QString text;
        const char* digest;
    } cases[] = {
        {"abc", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {"", "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
        {QString::fromUtf8("pässwörd ✓"), nullptr},
    };
    for (const auto& c : cases) {
        const QString digest = NSString_Cryptography::sha1(c.text);
        // SHA-1 gives 20 bytes. Base64 turns the first 18 into 24 characters and the last 2 into 4
        // more, of which one is padding: 28 in all, ending in a single equals sign.
        EXPECT_EQ(digest.size(), 28);
        EXPECT_TRUE(digest.endsWith('=') && !digest.endsWith("=="));
        // Where no digest is written out, the expected text is computed from the UTF-8 bytes with
        // Qt's own SHA-1.
        const QString expected = c.digest ? QString(c.digest)
                                          : QString(QCryptographicHash::hash(c.text.toUtf8(), QCryptographicHash::Sha1).toBase64());
        EXPECT_EQ(digest, expected) << c.text.toStdString();
    }
}

TEST(DVLogin, CheckUsernameFindsTheFirstUserOfThatNameWhosePasswordMatches)
{
    const QString umlaut = QString::fromUtf8("grün");
    KTList users{user("Sam", "one"), user("Sam", "two"), KTDict{{"Name", "Admin"}, {"Password", ""}},
                 user("Nobody", ""), user("Ute", umlaut)};
    const struct {
        const char* name;
        QString password;
        int match;  // index in users, -1 for none
    } cases[] = {
        {"Sam", "one", 0},
        {"Sam", "two", 1},  // a later user of the same name still matches
        {"Sam", "three", -1},
        {"sam", "one", -1},  // names are compared exactly
        {"Stranger", "one", -1},
        {"Admin", "", -1},  // a password never set matches nothing
        {"Admin", "x", -1},
        {"Nobody", "", 3},  // a password set to the empty text matches only empty input
        {"Nobody", " ", -1},
        {"Ute", umlaut, 4},
        {"Ute", "grun", -1},
        {"Ute", QString::fromUtf8("gru\xcc\x88n"), -1},  // the same letters, composed differently
    };
    for (const auto& c : cases) {
        const KTDict found = DVLogin::checkUsername(c.name, c.password, users);
        if (c.match < 0)
            EXPECT_TRUE(found.isNull()) << c.name << " / " << c.password.toStdString();
        else
            EXPECT_TRUE(found.isSame(users.dictAt(c.match))) << c.name << " / " << c.password.toStdString();
    }
}

TEST(DVLogin, StoredPasswordsAreSaltedAndOlderDigestsStillVerify)
{
    using namespace NSString_Cryptography;
    const QString password = QString::fromUtf8("pässwörd ✓");
    const QString stored = passwordDigest(password);
    // The stored text has four fields separated by dollar signs: the method, the rounds, the salt
    // and the digest. The field numbers given to section() below count from 0, so 2 is the salt
    // and 3 the digest.
    ASSERT_TRUE(stored.startsWith("pbkdf2-sha256$" + QString::number(kPasswordRounds) + "$"));
    EXPECT_NE(stored, passwordDigest(password));  // a fresh salt every time
    const QString weak = passwordDigest(password, 1000);
    const QString fresh = passwordDigest("x", 1000);
    const QString digestOnly = fresh.section('$', 3);
    const struct {
        QString typed;
        QString stored;
        bool matches;
        bool upgrade;
    } cases[] = {
        {password, stored, true, false},
        {"pässwörd", stored, false, false},
        {password, sha1(password), true, true},  // the older form, replaced at the next login
        {password, weak, true, true},            // fewer rounds than today's
        {"", "", false, false},                  // never set
        {"x", fresh, true, true},
        {"x", "pbkdf2-sha256$999999999$" + fresh.section('$', 2), false, false},  // absurd rounds
        {"x", "pbkdf2-sha256$1000$%%%$" + digestOnly, false, false},                // bad Base64
        {"x", "pbkdf2-sha256$1000$" + fresh.section('$', 2, 2) + "$AAAA", false, false},  // short digest
        {"x", fresh + QString(300, 'A'), false, false},  // oversized
        {"x", "pbkdf2-sha256$1000", false, false},
    };
    for (const auto& c : cases) {
        // Set to the opposite of what is expected, so a call that leaves the flag untouched fails.
        // The flag must be false whenever the password does not match: an upgrade needs the right
        // password.
        bool upgrade = !c.upgrade;
        EXPECT_EQ(verifyPassword(c.typed, c.stored, &upgrade), c.matches) << c.stored.left(60).toStdString();
        EXPECT_EQ(upgrade, c.upgrade) << c.stored.left(60).toStdString();
    }

    // A new user's stored password logs in through the same check as the login window.
    KTList users{KTDict{{"Name", "Ann"}, {"Password", stored}}};
    EXPECT_FALSE(DVLogin::checkUsername("Ann", password, users).isNull());
    EXPECT_TRUE(DVLogin::checkUsername("Ann", "wrong", users).isNull());

    const QString a = randomPassword(), b = randomPassword();
    EXPECT_EQ(a.size(), 12);
    EXPECT_NE(a, b);
    // The pattern leaves out I, O, l, 0 and 1, which are easily mistaken for one another when a
    // password is read or copied by hand.
    EXPECT_TRUE(QRegularExpression("^[A-HJ-NP-Za-km-z2-9]+$").match(a).hasMatch()) << a.toStdString();
}

TEST(DVLogin, StoredTextsThatWouldCostTooMuchOrAreMalformedAreRefusedWithoutWork)
{
    using namespace NSString_Cryptography;
    const QString fresh = passwordDigest("x", 1000);
    const QString salt = fresh.section('$', 2, 2);
    const QString digest = fresh.section('$', 3, 3);
    // Shows first that the unchanged text verifies. The typed password is the right one in the
    // rows below too, so a refusal there comes from the altered field.
    ASSERT_TRUE(verifyPassword("x", fresh));
    const auto withRounds = [&](const QString& rounds) { return "pbkdf2-sha256$" + rounds + "$" + salt + "$" + digest; };
    // Gives well-formed Base64 for any number of bytes, so those rows can fail only because of the
    // decoded length.
    const auto base64 = [](int bytes) { return QString::fromLatin1(QByteArray(bytes, 'k').toBase64()); };
    const struct {
        const char* what;
        QString stored;
    } refused[] = {
        {"ten million rounds", withRounds("10000000")},
        {"one round over the bound", withRounds(QString::number(kMaxPasswordRounds + 1))},
        {"one round under the minimum", withRounds(QString::number(kMinPasswordRounds - 1))},
        {"no rounds", withRounds("")},
        {"a sign", withRounds("+1000")},
        {"a space", withRounds(" 1000")},
        {"a leading zero", withRounds("01000")},
        {"an exponent", withRounds("1e4")},
        {"a fraction", withRounds("1000.0")},
        {"other digits", withRounds(QString::fromUtf8("١٠٠٠"))},
        {"a salt of 65 bytes", "pbkdf2-sha256$1000$" + base64(65) + "$" + digest},
        {"a salt of 4 bytes", "pbkdf2-sha256$1000$" + base64(4) + "$" + digest},
        {"a digest of 33 bytes", "pbkdf2-sha256$1000$" + salt + "$" + base64(33)},
        {"a digest text with spaces", "pbkdf2-sha256$1000$" + salt + "$ " + digest.left(43)},
        {"a fifth field", fresh + "$" + digest},
    };
    for (const auto& c : refused) {
        // Read anew for each row, since the counter keeps running. A refusal with the right result
        // but after a derivation would still fail the test.
        const int before = keyDerivations();
        bool upgrade = true;
        EXPECT_FALSE(verifyPassword("x", c.stored, &upgrade)) << c.what;
        EXPECT_FALSE(upgrade) << c.what;
        EXPECT_EQ(keyDerivations(), before) << c.what << ": refused only after the work";
    }

    // The same text with rounds inside the bounds is worked on, once.
    const int before = keyDerivations();
    // The text was made with 1000 rounds, so this puts the original together again and has to
    // verify. It also proves that the counter does move when work is done, without which the
    // unchanged counts above would show nothing.
    EXPECT_TRUE(verifyPassword("x", withRounds("1000")));
    EXPECT_EQ(keyDerivations(), before + 1);
}
