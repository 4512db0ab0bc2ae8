// A user who forgot the password: the login window's "?" button opens the reset wizard, and
// cancelling the wizard closes the protected document; leaving the login any way closes that
// document only.

#include "app/tests/KTJourney.h"
#include "app/tests/KTProgramLoop.h"

#include "security/DVLoginButton.h"
#include "security/DVLoginController.h"
#include "security/DVLoginForgotPasswordController.h"
#include "security/NSString_Cryptography.h"
#include "services/DVWelcomeScreen.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QPushButton>

// Protects the sample document with one user, saves, closes and reopens it so that its login comes
// up, then leaves that login through its own controls. The first test goes through the reset
// wizard to Cancel; the second repeats the preparation for three ways out and performs each inside
// KTProgramLoop, which also tells whether the program ended. Both find the login as a child of the
// document, but the wizard among the application's top-level windows. The order matters: the user
// must be in the saved file before the reopening.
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
    // Read while the document is still open; after close() the old pointer is dropped and open()
    // supplies a new one.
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
    // The wizard is looked for by type among all top-level windows, and a hidden one does not
    // count, so finding it also proves that it is on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<DVLoginForgotPasswordController*>(w); shown && shown->isVisible())
            wizard = shown;
    ASSERT_NE(wizard, nullptr);
    // Passes both when the login no longer has a window and when that window is merely hidden.
    EXPECT_FALSE(login->window() && login->window()->isVisible());

    wizard->cancelButtonControl()->click();
    settle(100);
    EXPECT_TRUE(controller()->documents().isEmpty());
}

// Leaving the login, whichever way, closes the protected document only: the program runs on and
// greets with its welcome window, as after closing any last document. The alert of a missing mail
// service names where the service is set.
TEST_F(JourneyPasswordReset, LeavingTheLoginClosesTheDocumentAndNotTheProgram)
{
    // Environment variable and setting are both cleared, so that the MailAlertOK case meets a
    // program with no mail service.
    qunsetenv("KELTO_SMTP_URL");
    KTSettings::standard().remove(QStringLiteral("Mail Delivery Server"));
    QWidget* welcome = DVWelcomeScreen::sharedWelcomeWindow();
    ASSERT_NE(welcome, nullptr);
    enum class Way { LeaveButton, WizardCancel, MailAlertOK };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"the login's leave button", Way::LeaveButton},
                 {"Cancel on the wizard's first step", Way::WizardCancel},
                 {"OK on the alert of no mail service", Way::MailAlertOK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Off while the document is prepared and switched on just before the login is left, so
        // that a welcome window seen afterwards comes from the leaving.
        KTSettings::standard().setValue(QStringLiteral("DVShowWelcomeScreen"), false);
        MyDocument* doc = openSample(QStringLiteral("Leave.kelto"));
        ASSERT_NE(doc, nullptr);
        // A document that already has users skips the saving and is closed and reopened as it
        // stands.
        if (doc->users().count() == 0) {
            doc->setUsers(KTList{KTDict{{"Name", "Ann"},
                                        {"Email", "ann@example.org"},
                                        {"Password", NSString_Cryptography::passwordDigest("old", 1000)}}});
            doc->setChanged(true);
            choose("Save");
        }
        const QString file = doc->filePath();
        doc->close();
        settle();
        doc = open(file);
        ASSERT_NE(doc, nullptr);
        auto* login = doc->findChild<DVLoginController*>();
        ASSERT_NE(login, nullptr);
        // Stays null for LeaveButton, which is how the code below tells whether the wizard or the
        // login's window is the one being left.
        DVLoginForgotPasswordController* wizard = nullptr;
        if (c.way != Way::LeaveButton) {
            login->windowDidSelectUserName("Ann");
            settle();
            QTest::mouseClick(login->forgotButton(), Qt::LeftButton, {}, QPoint(16, 16));
            settle();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<DVLoginForgotPasswordController*>(w); shown && shown->isVisible())
                    wizard = shown;
            ASSERT_NE(wizard, nullptr);
        }
        // The login (or its wizard) is the program's only window, as when the document was opened
        // from the desktop.
        welcome->hide();
        QWidget* leaving = wizard ? static_cast<QWidget*>(wizard) : login->window();
        QStringList others;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != leaving)
                others << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
        // With any other window visible, the one leaving would not be the last, and the case would
        // not show that the program survives losing its last window.
        ASSERT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
        KTSettings::standard().setValue(QStringLiteral("DVShowWelcomeScreen"), true);

        QString alert;
        // Reached means the second function came true while the program still ran. It asks for
        // both signs, since an empty document list alone would not show that the welcome window
        // followed.
        const KTProgramLoop::Ended ended = KTProgramLoop::runUntil(
            [&] {
                switch (c.way) {
                case Way::LeaveButton:
                    QTest::mouseClick(login->leftButton(), Qt::LeftButton, {}, QPoint(16, 16));
                    break;
                case Way::WizardCancel:
                    wizard->cancelButtonControl()->click();
                    break;
                case Way::MailAlertOK:
                    wizard->nextButton()->click();
                    wizard->nextButton()->click();
                    // Copied before OK dismisses the alert; the checks on its wording run only
                    // after the loop has returned.
                    alert = shownAlertText();
                    if (QAbstractButton* ok = shownButton(QStringLiteral("OK")))
                        ok->click();
                    break;
                }
            },
            [&] { return controller()->documents().isEmpty() && welcome->isVisible(); });
        EXPECT_EQ(ended, KTProgramLoop::Ended::Reached);
        EXPECT_TRUE(controller()->documents().isEmpty());
        EXPECT_TRUE(welcome->isVisible());
        if (c.way == Way::MailAlertOK) {
            EXPECT_TRUE(alert.startsWith(QStringLiteral("Mail is not configured"))) << alert.toStdString();
            for (const QString& named : {QStringLiteral("“Mail Delivery Server”"), KTSettings::standard().fileName(),
                                         QStringLiteral("KELTO_SMTP_URL")})
                EXPECT_TRUE(alert.contains(named)) << alert.toStdString();
        }
        welcome->hide();
        settle();
    }
}
