// A user who forgot the password: the login window's "?" button opens the reset wizard, and
// cancelling the wizard closes the protected document.

#include "app/tests/KTJourney.h"

#include "security/DVLoginButton.h"
#include "security/DVLoginController.h"
#include "security/DVLoginForgotPasswordController.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QPushButton>

class JourneyPasswordReset : public Journey {};

TEST_F(JourneyPasswordReset, TheQuestionMarkOpensTheWizardAndCancelClosesTheDocument)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    doc->setUsers(KTList{KTDict{{"Name", "Ann"},
                                {"Email", "ann@example.org"},
                                {"Password", NSString_Cryptography::passwordDigest("old", 1000)}}});
    doc->setChanged(true);
    choose("Save");
    const QString path = doc->filePath();
    doc->close();
    settle();

    doc = open(path);
    ASSERT_NE(doc, nullptr);
    auto* login = doc->findChild<DVLoginController*>();
    ASSERT_NE(login, nullptr);
    login->windowDidSelectUserName("Ann");
    settle();
    ASSERT_TRUE(login->forgotButton()->isVisible());
    ASSERT_TRUE(login->forgotButton()->isEnabled());
    QTest::mouseClick(login->forgotButton(), Qt::LeftButton, {}, QPoint(16, 16));
    settle();
    DVLoginForgotPasswordController* wizard = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<DVLoginForgotPasswordController*>(w); shown && shown->isVisible())
            wizard = shown;
    ASSERT_NE(wizard, nullptr);
    EXPECT_FALSE(login->window() && login->window()->isVisible());

    wizard->cancelButtonControl()->click();
    settle(100);
    EXPECT_TRUE(controller()->documents().isEmpty());
}
