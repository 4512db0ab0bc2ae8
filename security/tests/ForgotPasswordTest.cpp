// The password-reset wizard end to end: the temporary password travels through the real
// KTMailDeliverer to a small SMTP service on 127.0.0.1, is typed back, and the new password is
// stored as its digest in the saved document.

#include "document/MyDocument.h"
#include "mailtool/tests/FakeMailService.h"
#include "security/DVLogin.h"
#include "security/DVLoginForgotPasswordController.h"
#include "security/NSString_Cryptography.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Wizard = DVLoginForgotPasswordController;

// Runs the event loop, deferred deletes included, until the condition holds; answers it.
template <class Condition>
bool waitUntil(Condition condition)
{
    // Running the event loop by hand does not carry out every deleteLater() request, so the
    // deferred deletes are sent explicitly before each test of the condition. Without this a
    // condition such as !wizard could stay false until the wait gives up.
    return KTTestWait::until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
    });
}

QMessageBox* shownAlert()
{
    // The pointer stays owned by whoever opened the box. The visibility check skips a box that was
    // already closed but not yet deleted, so an old alert is not taken for a new one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Closes the alert once it shows and answers its text.
QString dismissAlert()
{
    // The box is found inside the condition and kept through the captured pointer. If none shows
    // in time the answer is a null string, so the caller's comparison with the expected text fails
    // instead of the test crashing.
    QMessageBox* box = nullptr;
    if (!waitUntil([&] { return (box = shownAlert()) != nullptr; }))
        return QString();
    // The text is copied before the click, since closing the box may also destroy it.
    const QString text = box->text();
    box->button(QMessageBox::Ok)->click();
    QTest::qWait(20);
    return text;
}

class ForgotPassword : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The address has to be in the environment before a test presses Send. TearDown removes it
        // again, because the environment is shared by the whole process.
        qputenv("KELTO_SMTP_URL", service.url().toUtf8());
        doc = MyDocument::initWithType("Kelto");
        ASSERT_TRUE(doc);
        // The document's list, the wizard and this member refer to the same user record. That is
        // why a test can read the changed digest through user after the wizard has finished.
        user = KTDict{{"Name", "Ann"},
                      {"Email", "ann+db@example.org"},
                      {"Password", NSString_Cryptography::passwordDigest("old", 1000)}};
        doc->setUsers(KTList{user});
        QString error;
        // The document gets its file before the wizard starts: the mail is expected to name the
        // database Shop, as the file is named, and the new digest is later read back from this
        // path.
        ASSERT_TRUE(doc->saveToPath(dir.filePath("Shop.kelto"), "Kelto", KTDocumentBase::Save, &error))
            << error.toStdString();
        wizard = new Wizard(user, doc);
    }
    void TearDown() override
    {
        qunsetenv("KELTO_SMTP_URL");
        delete wizard.data();
        if (doc)
            doc->close();
        // The pointer is read anew after close(), which may already have destroyed the document.
        // The guarded pointer is then null and deleting null does nothing; the same holds for a
        // wizard that has ended by itself.
        delete doc.data();
    }
    void next()
    {
        wizard->nextButton()->click();
        QTest::qWait(10);
    }

    QTemporaryDir dir;
    FakeMailService service;
    QPointer<MyDocument> doc;
    KTDict user;
    QPointer<Wizard> wizard;
};

TEST_F(ForgotPassword, TheMailedTemporaryPasswordLeadsToANewStoredPassword)
{
    next();
    EXPECT_EQ(wizard->emailVerifyField()->text(), "ann+db@example.org");
    EXPECT_EQ(wizard->nextButton()->text(), "Send");
    // What the field shows does not choose the recipient.
    wizard->emailVerifyField()->setText("someone-else@example.org");
    next();
    // Both conditions are needed. The service records the delivery on its side of the connection,
    // while the wizard turns to the next step only once its own sending has ended.
    ASSERT_TRUE(waitUntil([&] { return !service.deliveries().isEmpty() && !wizard->isSending(); }));
    ASSERT_EQ(wizard->step(), 2) << (shownAlert() ? shownAlert()->text().toStdString() : std::string());
    const FakeMailService::Delivery mail = service.deliveries().first();
    EXPECT_EQ(mail.recipients, QStringList{"ann+db@example.org"});
    EXPECT_TRUE(mail.data.contains("Subject: Kelto Password Request\r\n")) << mail.data.constData();
    EXPECT_TRUE(mail.data.contains("Database name:Shop\r\nUsername:Ann\r\n")) << mail.data.constData();
    // The capture runs up to the first white space, so it yields the whole password only as long
    // as generated passwords contain none.
    const QRegularExpressionMatch match =
        QRegularExpression("New Temporary Password:(\\S+)").match(QString::fromUtf8(mail.data));
    ASSERT_TRUE(match.hasMatch());
    const QString temporary = match.captured(1);
    EXPECT_GE(temporary.size(), 12);
    // The temporary password is never stored; the old one still works.
    EXPECT_FALSE(user.toVariantMap().values().contains(temporary));
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("old", user.string("Password")));

    // Near misses are refused and the step stays.
    for (const QString& typed : {" " + temporary, temporary + " ", temporary.left(temporary.size() - 1), QString()}) {
        // The four texts are a leading blank, a trailing blank, one character too few and nothing
        // at all. The typed text must therefore be compared exactly, without trimming.
        wizard->tempPasswordField()->setText(typed);
        next();
        EXPECT_EQ(dismissAlert(), "Incorrect password") << typed.toStdString();
        EXPECT_EQ(wizard->step(), 2);
    }
    wizard->tempPasswordField()->setText(temporary);
    next();
    ASSERT_EQ(wizard->step(), 3);

    // The two new passwords must match and not be empty.
    struct Case {
        const char *first, *second, *alert;
    };
    // The first pair fails because the texts differ. The second pair is equal and so passes that
    // comparison, which leaves the check for emptiness to refuse it.
    for (const Case& c : {Case{"new-one", "new-two", "Passwords don't match"}, Case{"", "", "Choose a password"}}) {
        wizard->newPasswordField()->setText(c.first);
        wizard->newPasswordConfirm()->setText(c.second);
        next();
        EXPECT_EQ(dismissAlert(), c.alert);
        EXPECT_EQ(wizard->step(), 3);
    }
    wizard->newPasswordField()->setText("new-one");
    wizard->newPasswordConfirm()->setText("new-one");
    next();
    ASSERT_EQ(wizard->step(), 4);
    EXPECT_EQ(wizard->nextButton()->text(), "Finish");
    EXPECT_TRUE(user.string("Password").startsWith("pbkdf2-sha256$"));
    EXPECT_FALSE(NSString_Cryptography::verifyPassword("old", user.string("Password")));

    // The saved document holds the new digest.
    MyDocument reopened;
    QString error;
    // A second document reads the file from disk, so this passes only if the wizard saved the
    // change and did not merely alter the user in memory.
    ASSERT_TRUE(reopened.readFromPath(dir.filePath("Shop.kelto"), "Kelto", &error)) << error.toStdString();
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("new-one", reopened.users().dictAt(0).string("Password")));
    reopened.close();

    // Finish logs the user in.
    next();
    // Finishing destroys the wizard, which the guarded pointer shows by becoming null.
    EXPECT_TRUE(waitUntil([&] { return !wizard; }));
    const std::shared_ptr<DVLogin> login = doc->getLoginWithAuth(doc);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user().string("Name"), "Ann");
}

TEST_F(ForgotPassword, WithoutAMailServiceOrWhenTheMailFailsTheWizardAndTheDocumentClose)
{
    struct Case {
        bool configured;
        const char* alert;
    };
    for (const Case& c : {Case{false, "Mail is not configured"}, Case{true, "Send error occurred"}}) {
        // The first round uses the document and wizard from SetUp. The second builds new ones, as
        // a failed mail closes both; the user record can be used again because its password was
        // not changed.
        if (!doc) {
            doc = MyDocument::initWithType("Kelto");
            doc->setUsers(KTList{user});
            wizard = new Wizard(user, doc);
        }
        if (c.configured) {
            // Here the service can be reached but refuses the recipient, so the failure comes from
            // the sending itself and not from the missing setting of the first round.
            service.setRejectsRecipients(true);
            qputenv("KELTO_SMTP_URL", service.url().toUtf8());
        } else {
            qunsetenv("KELTO_SMTP_URL");
        }
        next();
        next();
        ASSERT_TRUE(waitUntil([&] { return !wizard->isSending(); }));
        EXPECT_EQ(dismissAlert(), c.alert);
        EXPECT_TRUE(waitUntil([&] { return !wizard && (!doc || doc->isClosed()); })) << c.alert;
        EXPECT_TRUE(NSString_Cryptography::verifyPassword("old", user.string("Password")));
        // Deleting the closed document sets the guarded pointer to null, which makes the next
        // round build a fresh one and lets TearDown skip it.
        if (doc && doc->isClosed())
            delete doc.data();
    }
}

}  // namespace
