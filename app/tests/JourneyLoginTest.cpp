// The login window of a document with users, as a person meets it: a password typed and Return
// pressed, then the document closed before the slow check answers, or a user who only reads and
// then quits.
#include "KTJourney.h"

#include "platform/KTBackgroundThreads.h"
#include "security/DVLogin.h"
#include "security/DVLoginController.h"
#include "security/DVPasswordCheck.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QLineEdit>

namespace {

// Every section open, so the reader sees the tables and reads them.
const KTDict kSections{{"Overview", true}, {"Tables", true}, {"Queries", true},
                       {"Forms", true},    {"Reports", true}, {"Scripts", true}};

class JourneyLogin : public Journey {
protected:
    // A copy of the sample given one user of the stored digest, saved, closed and opened again:
    // the login window asks first.
    MyDocument* reopenWithUser(const QString& file, const QString& name, const QString& digest)
    {
        MyDocument* doc = openSample(file);
        if (!doc)
            return nullptr;
        doc->users().append(KTDict{{"Name", name},
                                   {"Password", digest},
                                   {"ClassDefaultPermissions", kSections},
                                   {"Permissions", KTDict{{"Table/Contacts/data/Read", true}}}});
        doc->setChanged(true);
        MyDocument* again = saveCloseAndReopen(doc, file);
        return again && again->awaitingLogin() ? again : nullptr;
    }

    // The user's tile chosen, the password typed into the login window and Return pressed.
    DVLoginController* typePassword(MyDocument* doc, const QString& name, const QString& password)
    {
        auto* login = doc->findChild<DVLoginController*>();
        if (!login)
            return nullptr;
        login->windowDidSelectUserName(name);
        QTest::keyClicks(login->passwordField(), password);
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        return login;
    }
};

}  // namespace

// Closed (as a window's close or a test's tear-down closes it) while the slowest password the
// document may hold is being checked: the login window goes with the document, and the answer,
// arriving later while another document opens, logs nobody into the closed one.
TEST_F(JourneyLogin, ADocumentClosedWhileItsPasswordIsCheckedDropsTheAnswer)
{
    const QString slow = NSString_Cryptography::passwordDigest(QStringLiteral("slow-1"),
                                                                NSString_Cryptography::kMaxPasswordRounds);
    QPointer<MyDocument> doc = reopenWithUser(QStringLiteral("Slow.kelto"), QStringLiteral("Slow"), slow);
    ASSERT_TRUE(doc);
    QPointer<DVLoginController> login = typePassword(doc, QStringLiteral("Slow"), QStringLiteral("slow-1"));
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->isChecking());

    doc->close();
    EXPECT_FALSE(login->window()->isVisible());
    EXPECT_FALSE(login->isChecking());

    // Another document opens (its package copied in a loop of its own) while the check runs on;
    // the closed document's windows are gone by the time the answer comes.
    MyDocument* other = openSample(QStringLiteral("Other.kelto"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(settleUntil([] { return DVPasswordCheck::running() == 0 && KTBackgroundThreads::running() == 0; }));
    settle();

    ASSERT_TRUE(doc);  // a closed document stays until its controller lets it go
    EXPECT_TRUE(doc->awaitingLogin());
    EXPECT_TRUE(doc->getLoginWithAuth(doc)->user().isNull());
    EXPECT_TRUE(sourceListRows(other).contains(QStringLiteral("Contacts")));
    openFromSourceList(other, QStringLiteral("Contacts"));
    EXPECT_EQ(selectedTabType(other), QStringLiteral("Table Edit"));
}

// A user who logs in and only reads leaves nothing to save: Quit asks nothing. So it is with a
// password stored in the older form too, whose stronger digest is kept for the next save.
TEST_F(JourneyLogin, ALoginThatOnlyReadsLeavesNothingToSave)
{
    struct Case {
        const char* file;
        QString digest;
    };
    const Case cases[] = {{"Current.kelto", NSString_Cryptography::passwordDigest(QStringLiteral("s3cret"))},
                          {"Older.kelto", NSString_Cryptography::sha1(QStringLiteral("s3cret"))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MyDocument* doc = reopenWithUser(QString::fromLatin1(c.file), QStringLiteral("Reader"), c.digest);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(typePassword(doc, QStringLiteral("Reader"), QStringLiteral("s3cret")), nullptr);
        ASSERT_TRUE(settleUntil([&] { return !doc->awaitingLogin(); }));
        settle();
        EXPECT_EQ(doc->getLoginWithAuth(doc)->user().string(QStringLiteral("Name")), QStringLiteral("Reader"));
        EXPECT_FALSE(doc->isDocumentEdited());

        openFromSourceList(doc, QStringLiteral("Contacts"));
        EXPECT_EQ(selectedTabType(doc), QStringLiteral("Table Edit"));
        EXPECT_FALSE(doc->isDocumentEdited());

        const int quits = quits_;
        choose(QStringLiteral("Quit Kelto"));
        // Either the program quits or it asks first.
        settleUntil([&] { return quits_ > quits || shownButton(QStringLiteral("Save")) != nullptr; });
        const bool asked = shownButton(QStringLiteral("Save")) != nullptr;
        EXPECT_FALSE(asked);
        if (asked)
            answer(QStringLiteral("Cancel"));
        EXPECT_EQ(quits_, quits + 1);
        EXPECT_TRUE(controller()->documents().isEmpty());
        for (KTDocumentBase* left : controller()->documents()) {
            left->updateChangeCount(KTDocumentBase::ChangeCleared);
            left->close();
        }
        settle();
    }
}
