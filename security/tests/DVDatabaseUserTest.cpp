/*
 * Pins down what the user and group records store and what they drop. A new user answers null for
 * its fields, keeps its own copy of the permissions and shares the group it is given, while a
 * group keeps neither its name nor its permissions. The last test fixes the odd form of md5():
 * twenty characters holding raw digest bytes, or null.
 */
#include "security/DVDatabaseGroup.h"
#include "security/DVDatabaseUser.h"

#include <gtest/gtest.h>

namespace {

// The using line makes setPasswordHash() callable from the test, which needs a digest in place
// before it can see setPassword() remove it.
struct UserWithDigest : DVDatabaseUser {
    using DVDatabaseUser::setPasswordHash;
};

}  // namespace

TEST(DVDatabaseUser, FieldsStartEmptyAndAnswerCopies)
{
    DVDatabaseUser fresh;
    DVDatabaseUser fromArchive(QByteArray("anything"));
    for (const DVDatabaseUser* u : {&fresh, &fromArchive}) {
        EXPECT_TRUE(u->name().isNull());
        EXPECT_TRUE(u->passwordHash().isNull());
        EXPECT_TRUE(u->image().isNull());
        EXPECT_TRUE(u->extraPermissions().isNull());
        EXPECT_EQ(u->group(), nullptr);
        EXPECT_TRUE(u->archive().isNull());
    }

    KTDict permissions{{"Form/A/data/Read", true}};
    fresh.setExtraPermissions(permissions);
    // Both directions of copying are tried: changing the dictionary handed in, then the one handed
    // out, must leave the stored one as it was.
    permissions.set("Form/A/data/Read", false);
    fresh.extraPermissions().set("Admin", true);
    EXPECT_TRUE(fresh.extraPermissions().boolValue("Form/A/data/Read"));
    EXPECT_FALSE(fresh.extraPermissions().contains("Admin"));

    auto group = std::make_shared<DVDatabaseGroup>();
    fresh.setGroup(group);
    EXPECT_EQ(fresh.group(), group);
}

TEST(DVDatabaseUser, SettingAPasswordForgetsTheDigestAndKeepsNothing)
{
    UserWithDigest user;
    user.setPasswordHash("old digest");
    user.setPassword("secret");
    EXPECT_TRUE(user.passwordHash().isNull());
}

TEST(DVDatabaseGroup, KeepsNeitherNameNorPermissions)
{
    DVDatabaseGroup group;
    group.setName("Staff");
    group.setPermissions(KTDict{{"Admin", true}});
    EXPECT_TRUE(group.name().isNull());
    EXPECT_TRUE(group.permissions().isNull());
}

TEST(DVDatabaseUser, Md5AnswersTheSha1BytesAsCharactersOrNothing)
{
    const struct {
        QString text;
        const char* digestHex;  // nullptr: no ASCII answer
    } cases[] = {
        {"kelto271203", "761d76221807694b323e5a0d3664024a3b2c0639"},  // every byte below 128
        {"abc", nullptr},                                               // a9 99 ...: above 127
        {QString::fromUtf8("caf\u00e9"), nullptr},                      // the text is not ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString answer = DVDatabaseUser::md5(c.text);
        if (!c.digestHex) {
            EXPECT_TRUE(answer.isNull());
            continue;
        }
        const QByteArray digest = QByteArray::fromHex(c.digestHex);
        ASSERT_EQ(answer.size(), 20);
        // Going through uchar keeps the byte from being read as a negative number where char is
        // signed.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(answer[i].unicode(), uchar(digest[i]));
    }
}
