/*
 * Drives the pane that edits one user, through the same calls and controls the window uses, and
 * checks the document's user list behind it. The fixture fills a document, logs in an
 * administrator, and open() then builds the pane on an existing record or on a new one. The pane
 * and the list share records, so an edit in the pane is read back through doc->users(). Refused
 * actions are seen in two ways: an alert for a missing right, a notice beside the field for a name
 * already taken.
 */
#include "document/MyDocument.h"
#include "security/DVLogin.h"
#include "security/DVUsersGroups.h"
#include "security/NSString_Cryptography.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// A document with two groups and three users, logged in as its administrator "Ann".
struct UserPane : ::testing::Test {
    // Declared before the pane, so that it is destroyed after it; the pane is given a raw pointer
    // to the document.
    std::unique_ptr<MyDocument> doc{new MyDocument};
    std::unique_ptr<DVUsersGroups> pane;

    void SetUp() override
    {
        doc->setGroups(KTList{KTDict{{"Name", "Staff"}}, KTDict{{"Name", "Guests"}}});
        doc->users().append(KTDict{{"Name", "Ann"}, {"Group", "Staff"}, {"Password", ""},
                                   {"Permissions", KTDict{{"Admin", true}}}});
        doc->users().append(KTDict{{"Name", "Bob"}, {"Group", "Guests"}, {"Password", ""}});
        doc->users().append(KTDict{{"Name", "Cy"}, {"Group", "Staff"}, {"Password", ""}});
        logInAs(0);
    }
    // The pane goes first, while its document still exists. Alerts left open are top-level widgets
    // that would outlive the test and be counted by the next one; topLevelWidgets returns a list
    // of its own, so deleting during the walk does not disturb it.
    void TearDown() override
    {
        pane.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "RightRefusedAlert")
                delete w;
    }
    // Logs in straight from the record, without a password. It may be called while a pane is open,
    // which changes the rights the pane works under.
    void logInAs(int index) { doc->login(std::make_shared<DVLogin>(doc->users().dictAt(index))); }
    // A name that no user has leaves the record as it was made by default, and the pane then
    // starts a new user; the tests pass "Nobody" for this. The changed mark is cleared last, so
    // that isDocumentEdited tells only of what the test does afterwards.
    void open(const QString& name)
    {
        KTDict record;
        for (const KTDict& u : doc->users().dicts())
            if (u.string("Name") == name)
                record = u;
        pane = std::make_unique<DVUsersGroups>(doc.get(), doc->users(), doc->groups(), record);
        doc->setChanged(false);
    }
    // Alerts stay until TearDown, so the number only grows within a test and callers compare it
    // with an earlier count.
    int refusals() const
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == "RightRefusedAlert" ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(UserPane, EditsTheUserInPlace)
{
    open("Bob");
    EXPECT_FALSE(pane->isNew());
    EXPECT_EQ(pane->nameField()->text(), "Bob");
    EXPECT_EQ(pane->groupPopUp()->currentText(), "Guests");
    EXPECT_EQ(pane->group().string("Name"), "Guests");

    pane->userNameField("Robert");
    pane->userGroupField("Staff");
    pane->userEmailField(" bob@example.org ");
    // A handle on the record in the list and not a snapshot: the checks further down read later
    // changes through it.
    const KTDict bob = doc->users().dictAt(1);
    EXPECT_TRUE(bob.isSame(pane->user()));
    EXPECT_EQ(bob.string("Name"), "Robert");
    EXPECT_EQ(bob.string("Group"), "Staff");
    EXPECT_EQ(bob.string("Email"), "bob@example.org");
    EXPECT_EQ(pane->lastSaveName(), "Robert");
    // The record was edited where it stands; no second one was added.
    EXPECT_EQ(doc->users().count(), 3);
    EXPECT_TRUE(doc->isDocumentEdited());

    // The group tab follows the new group and lists its members in list order.
    pane->goToGroupButton();
    EXPECT_EQ(pane->tabView()->currentIndex(), 1);
    QStringList members;
    for (int i = 0; i < pane->groupMembers()->count(); ++i)
        members << pane->groupMembers()->item(i)->text();
    // Robert stands between Ann and Cy because of his place in the user list, although he joined
    // the group last.
    EXPECT_EQ(members, (QStringList{"Ann", "Robert", "Cy"}));

    // An empty name is refused; a group that does not exist leaves the user without one.
    pane->userNameField("  ");
    // A name of spaces alone counts as empty, and the record keeps the last good one.
    EXPECT_EQ(bob.string("Name"), "Robert");
    pane->userGroupField("none");
    EXPECT_TRUE(pane->group().isNull());
}

TEST_F(UserPane, ANewUserJoinsTheListOnceAtTheFirstCleanUp)
{
    open("Nobody");
    EXPECT_TRUE(pane->isNew());
    EXPECT_EQ(pane->nameField()->text(), "New User");
    // The new record belongs to the pane alone until it is committed.
    EXPECT_EQ(doc->users().count(), 3);
    pane->setSuperviewTo(nullptr);
    pane->cleanUp();
    pane->userNameField("Dee");
    // Three calls have been made on the pane since it opened, yet the list has grown by one record
    // only.
    ASSERT_EQ(doc->users().count(), 4);
    EXPECT_TRUE(doc->users().dictAt(3).isSame(pane->user()));
    EXPECT_EQ(doc->users().dictAt(3).string("Name"), "Dee");
    EXPECT_EQ(doc->users().dictAt(3).string("Group"), "none");
    EXPECT_FALSE(pane->isNew());
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(UserPane, ThePasswordIsStoredAsADigestThatVerifies)
{
    open("Cy");
    // The view is never shown in the test, so isVisible would be false throughout; isVisibleTo
    // asks whether the field would show along with the view.
    EXPECT_FALSE(pane->passwordFieldControl()->isVisibleTo(pane->view()));
    // The call works as a switch: the first one opens the entry, the next one closes it and stores
    // what was typed.
    pane->changePassword(QString());  // reveals the field, stores nothing
    EXPECT_TRUE(pane->currentlyChanging());
    EXPECT_TRUE(pane->passwordFieldControl()->isVisibleTo(pane->view()));
    EXPECT_EQ(doc->users().dictAt(2).string("Password"), "");

    pane->passwordFieldControl()->setText("open sesame");
    pane->changePasswordButton()->click();  // hides the field and stores the digest
    EXPECT_FALSE(pane->currentlyChanging());
    EXPECT_TRUE(pane->passwordFieldControl()->text().isEmpty());
    const QString stored = doc->users().dictAt(2).string("Password");
    EXPECT_NE(stored, "open sesame");
    EXPECT_FALSE(stored.contains("open sesame"));
    // The stored text is checked through verifyPassword and not against a fixed digest.
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("open sesame", stored));

    // An empty entry keeps the password: it never becomes one that an empty entry passes.
    pane->changePassword(QString());
    // The second call closes the entry with nothing typed, which must leave the stored digest
    // alone.
    pane->changePassword(QString());
    EXPECT_EQ(doc->users().dictAt(2).string("Password"), stored);
}

TEST_F(UserPane, ANonAdministratorChangesNothing)
{
    open("Nobody");
    // Logging in after the pane is open shows that the right is asked for at each action and not
    // once when the pane is built.
    logInAs(1);  // Bob is no administrator
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"commit the new user", [&] { pane->cleanUp(); }},
        {"rename", [&] { pane->userNameField("Eve"); }},
        {"group", [&] { pane->userGroupField("Staff"); }},
        {"reset address", [&] { pane->userEmailField("eve@example.org"); }},
        {"password", [&] { pane->passwordField("secret"); }},
    };
    int before = refusals();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        // Each attempt must raise exactly one more alert: neither a silent refusal nor a second
        // message passes.
        EXPECT_EQ(refusals(), ++before);
    }
    EXPECT_EQ(doc->users().count(), 3);
    // The new record must still have its starting values. Permissions is copied from the record
    // itself, so it is the other entries that are compared here; a stored Email would show up as
    // an extra one.
    EXPECT_EQ(pane->user(), (KTDict{{"Name", "New User"}, {"Group", "none"}, {"Password", ""},
                                    {"Permissions", pane->user().value("Permissions")}}));
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(UserPane, ANameAnotherUserHasIsRefused)
{
    open("Bob");
    // Each spelling differs from the stored name in case or outer spaces, and is still the name of
    // Ann or Cy.
    for (const char* taken : {"ann", "CY", " Cy "}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(pane->userNameField(taken));
        EXPECT_EQ(doc->users().dictAt(1).string("Name"), "Bob");
        // The field goes back to the stored name, so it does not go on showing one that was
        // refused.
        EXPECT_EQ(pane->nameField()->text(), "Bob");
        EXPECT_TRUE(pane->nameNotice()->isVisibleTo(pane->view()));
    }
    EXPECT_FALSE(doc->isDocumentEdited());
    // The user's own name in another case is no collision, and accepting it takes the notice away.
    EXPECT_TRUE(pane->userNameField("bob"));
    EXPECT_FALSE(pane->nameNotice()->isVisibleTo(pane->view()));
    EXPECT_EQ(doc->users().dictAt(1).string("Name"), "bob");

    // A new user takes a name nobody has, and is checked again when it joins the list.
    doc->users().append(KTDict{{"Name", "New User"}, {"Password", ""}});
    open("Nobody");
    EXPECT_EQ(pane->nameField()->text(), "New User 2");
    EXPECT_FALSE(pane->userNameField("Ann"));
    // Takes the name the pane has proposed but not yet committed, so cleanUp has to look for a
    // free one again.
    doc->users().append(KTDict{{"Name", "new user 2"}, {"Password", ""}});  // taken meanwhile
    pane->cleanUp();
    ASSERT_EQ(doc->users().count(), 6);
    EXPECT_TRUE(doc->users().dictAt(5).isSame(pane->user()));
    // "New User" and "new user 2" are both in the list by now, so the count goes on to 3. The
    // pane's own record joins behind them, at index 5.
    EXPECT_EQ(pane->user().string("Name"), "New User 3");
    EXPECT_EQ(pane->nameField()->text(), "New User 3");
}
