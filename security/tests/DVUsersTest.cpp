#include "document/MyDocument.h"
#include "security/DVUsers.h"
#include "security/NSString_Cryptography.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window on a document with two groups and four users.
struct UsersWindow : ::testing::Test {
    std::unique_ptr<MyDocument> doc{new MyDocument};
    DVUsers* users = nullptr;

    void SetUp() override
    {
        doc->setGroups(KTList{KTDict{{"Name", "Staff"}}, KTDict{{"Name", "Guests"}}});
        for (const auto& [name, group] : {std::pair{"Ann", "Staff"}, {"Bob", "Guests"}, {"Cy", "Staff"}, {"Dee", "none"}})
            doc->users().append(KTDict{{"Name", name}, {"Group", group}, {"Password", ""}});
        users = new DVUsers(doc.get(), doc->groups(), doc->users());
        QApplication::processEvents();
    }
    QStringList rows() const
    {
        QStringList names;
        for (int r = 0; r < users->sourceList()->rowCount(); ++r)
            names << users->sourceList()->item(r, 1)->text();
        return names;
    }
};

}  // namespace

TEST_F(UsersWindow, AddsUsersAndGroupsAndListsThem)
{
    EXPECT_EQ(rows(), (QStringList{"Ann", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(users->userGroupPopUp()->count(), 3);  // "none" and the two groups
    for (int i = 0; i < 3; ++i)
        users->addButton();
    EXPECT_EQ(rows().mid(4), (QStringList{"New User", "New User 2", "New User 3"}));
    const KTDict added = doc->users().dictAt(6);
    EXPECT_EQ(added.string("Group"), "none");
    EXPECT_EQ(added.string("Password"), "");
    EXPECT_FALSE(added.contains("Email"));
    EXPECT_TRUE(doc->isDocumentEdited());

    users->groupsButton();
    EXPECT_EQ(rows(), (QStringList{"Staff", "Guests"}));
    users->addButton();
    EXPECT_EQ(doc->groups().dictAt(2), (KTDict{{"Name", "New Group"}}));
}

TEST_F(UsersWindow, RenamingAGroupRenamesTheGroupOfItsMembersOnly)
{
    users->groupsButton();
    users->selectRow(0);
    EXPECT_EQ(users->groupMembers()->count(), 2);  // Ann and Cy
    users->groupNameDynamic("Team");
    QStringList groups;
    for (const KTDict& u : doc->users().dicts())
        groups << u.string("Group");
    EXPECT_EQ(groups, (QStringList{"Team", "Guests", "Team", "none"}));
    EXPECT_EQ(doc->groups().dictAt(0).string("Name"), "Team");
    EXPECT_EQ(users->groupMembers()->count(), 2);
    users->usersButton();
    EXPECT_GE(users->userGroupPopUp()->findText("Team"), 0);
}

TEST_F(UsersWindow, ThePasswordSheetStoresADigestOnlyOfTwoEqualEntries)
{
    users->selectRow(1);  // Bob
    const struct {
        const char *first, *second;
        bool stored;
    } cases[] = {{"", "", false}, {"abc", "", false}, {"abc", "abd", false}, {"s3cret", "s3cret", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        users->userPasswordButton();
        ASSERT_TRUE(users->passwordSheet()->isVisible());
        users->password1()->setText(c.first);
        users->password2()->setText(c.second);
        EXPECT_EQ(users->passwordOK()->isEnabled(), c.stored);
        users->passwordSheetOK();
        EXPECT_EQ(users->passwordSheet()->isVisible(), !c.stored);
        const QString stored = doc->users().dictAt(1).string("Password");
        if (!c.stored) {
            EXPECT_EQ(stored, "");
            users->passwordSheetCancel();
            continue;
        }
        EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
        EXPECT_TRUE(NSString_Cryptography::verifyPassword("s3cret", stored));
        EXPECT_TRUE(users->password1()->text().isEmpty());  // nothing typed is kept
    }
}

TEST_F(UsersWindow, TheEmailSheetStoresTheAddressOnlyWhenItsSwitchIsOn)
{
    users->selectRow(0);
    users->showEmailPasswordDialog();
    EXPECT_EQ(doc->users().dictAt(0).value("Email"), QVariant(QString()));
    EXPECT_FALSE(users->emailCheckBox()->isChecked());
    users->emailCheckBox()->setChecked(true);
    users->emailField()->setText("ann@example.org");
    users->hideEmailPasswordDialog(true);
    EXPECT_EQ(doc->users().dictAt(0).string("Email"), "ann@example.org");

    users->showEmailPasswordDialog();
    EXPECT_TRUE(users->emailCheckBox()->isChecked());
    users->emailCheckBox()->setChecked(false);
    users->hideEmailPasswordDialog(false);  // Cancel keeps it
    EXPECT_EQ(doc->users().dictAt(0).string("Email"), "ann@example.org");
    users->showEmailPasswordDialog();
    users->emailCheckBox()->setChecked(false);
    users->hideEmailPasswordDialog(true);
    EXPECT_EQ(doc->users().dictAt(0).string("Email"), "");

    // An address typed before the box is ticked ticks it and is kept.
    ASSERT_GE(rows().indexOf("Bob"), 0);
    users->selectRow(int(rows().indexOf("Bob")));
    users->showEmailPasswordDialog();
    ASSERT_FALSE(users->emailCheckBox()->isChecked());
    QTest::keyClicks(users->emailField(), "bob@example.org");
    EXPECT_TRUE(users->emailCheckBox()->isChecked());
    users->hideEmailPasswordDialog(true);
    EXPECT_EQ(doc->users().dictAt(1).string("Email"), "bob@example.org");
}

TEST_F(UsersWindow, TheLastAdministratorStaysOne)
{
    users->selectRow(0);
    users->userAdminSwitch(true);
    users->selectRow(1);
    users->userAdminSwitch(true);
    users->userAdminSwitch(false);  // Ann is still one
    EXPECT_FALSE(doc->users().dictAt(1).dict("Permissions").boolValue("Admin"));
    users->selectRow(0);
    users->userAdminSwitch(false);  // the last one
    EXPECT_TRUE(doc->users().dictAt(0).dict("Permissions").boolValue("Admin"));
    EXPECT_TRUE(users->adminSwitch()->isChecked());
}

TEST_F(UsersWindow, ShrinksToTheListWithoutASelectionAndTakesItsWidthBack)
{
    users->selectRow(0);
    EXPECT_EQ(users->window()->width(), DVUsers::kInitialWidth);
    users->window()->resize(700, users->window()->height());
    users->selectRow(-1);
    EXPECT_EQ(users->window()->width(), DVUsers::kCollapsedWidth);
    users->selectRow(2);
    EXPECT_EQ(users->window()->width(), 700);
}

TEST_F(UsersWindow, ANameAnotherUserHasIsRefused)
{
    users->selectRow(1);  // Bob
    auto* field = users->window()->findChild<QLineEdit*>("userName");
    ASSERT_TRUE(field);
    doc->setChanged(false);
    for (const char* taken : {"Ann", "ann", " CY ", "Dee"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(users->userNameDynamic(taken));
        EXPECT_EQ(doc->users().dictAt(1).string("Name"), "Bob");
        EXPECT_EQ(field->text(), "Bob");
        EXPECT_TRUE(users->nameNotice()->isVisibleTo(users->window()));
        EXPECT_TRUE(users->nameNotice()->text().contains(QString(taken).trimmed()));
    }
    // Typed into the field, as a person does.
    field->setText("ANN");
    emit field->editingFinished();
    EXPECT_EQ(doc->users().dictAt(1).string("Name"), "Bob");
    EXPECT_EQ(rows(), (QStringList{"Ann", "Bob", "Cy", "Dee"}));
    EXPECT_FALSE(doc->isDocumentEdited());

    // The user's own name in another case, or a name nobody has, is taken.
    EXPECT_TRUE(users->userNameDynamic("BOB"));
    EXPECT_FALSE(users->nameNotice()->isVisibleTo(users->window()));
    EXPECT_TRUE(users->userNameDynamic("Anna"));
    EXPECT_EQ(rows(), (QStringList{"Ann", "Anna", "Cy", "Dee"}));
    EXPECT_TRUE(doc->isDocumentEdited());
}
