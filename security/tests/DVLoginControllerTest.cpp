#include "core/document/MyDocument.h"
#include "security/DVLogin.h"
#include "security/DVLoginController.h"

#include <gtest/gtest.h>

TEST(DVLoginController, PasswordsAreCheckedAgainstTheirDigest)
{
    const KTDict admin{{"Name", "Admin"}, {"Password", DVLoginController::passwordDigest("s3cret")}};
    const KTDict noPassword{{"Name", "New"}, {"Password", ""}};
    const struct {
        KTDict user;
        QString password;
        bool right;
    } cases[] = {
        {admin, "s3cret", true},
        {admin, "S3cret", false},
        {admin, "", false},
        {noPassword, "", false},  // an empty stored digest never logs in
        {KTDict::make(), "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVLoginController::checkPassword(c.user, c.password), c.right) << c.password.toStdString();
    EXPECT_EQ(DVLoginController::passwordDigest("abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
}

TEST(DVLoginController, OnlyARightPasswordHandsTheUsersLoginToTheDocument)
{
    MyDocument document;
    KTDict ann{{"Name", "Ann"}, {"Password", DVLoginController::passwordDigest("pw")}};
    KTList users{KTDict{{"Name", "Bob"}, {"Password", ""}}, ann};
    auto* controller = new DVLoginController(&document, users);

    EXPECT_FALSE(controller->tryLogin(1, "wrong"));
    EXPECT_FALSE(controller->message().isEmpty());
    auto before = document.getLoginWithAuth(nullptr);
    EXPECT_TRUE(!before || before->isUnrestricted());

    EXPECT_FALSE(controller->tryLogin(0, ""));
    EXPECT_TRUE(controller->tryLogin(1, "pw"));
    auto login = document.getLoginWithAuth(nullptr);
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->isUnrestricted());
    EXPECT_TRUE(login->user().isSame(ann));
}
