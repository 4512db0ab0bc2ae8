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
#include <QTreeWidget>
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

// The user's rights outline: the six sections and, under "Tables", every table's five switches,
// each shown as the rules answer (a table's own switch, else the Tables section) and stored in
// place in the user's record under the key the rules read.
TEST_F(UsersWindow, TheRightsOutlineShowsAndStoresTheSectionsAndEveryTablesSwitches)
{
    doc->tables().append(KTDict{{"Name", "Contacts"}});
    doc->tables().append(KTDict{{"Name", "Orders"}});
    using Right = KTDocumentRights::Right;
    QTreeWidget* outline = users->userPrivaliges();
    const auto box = [&](int section, int table, int column) {
        QTreeWidgetItem* row = outline->topLevelItem(section);
        return (table < 0 ? row : row->child(table))->checkState(column) == Qt::Checked;
    };

    users->selectRow(0);  // Ann: no rights at all
    ASSERT_EQ(outline->topLevelItemCount(), 6);
    QStringList sections;
    for (int i = 0; i < 6; ++i)
        sections << outline->topLevelItem(i)->text(0);
    EXPECT_EQ(sections, (QStringList{"Overview", "Tables", "Queries", "Forms", "Reports", "Scripts"}));
    QTreeWidgetItem* tables = outline->topLevelItem(1);
    ASSERT_EQ(tables->childCount(), 2);
    EXPECT_EQ(tables->child(0)->text(0), "Contacts");
    EXPECT_EQ(tables->child(1)->text(0), "Orders");
    for (int c = 1; c < 6; ++c)
        EXPECT_FALSE(box(1, 0, c) || box(1, 1, c)) << c;
    EXPECT_TRUE(outline->isEnabled());

    // The Tables section on: the section, and every table stays as it stood, refused.
    doc->setChanged(false);
    EXPECT_TRUE(users->userSectionSwitch("Tables", true));
    const KTDict ann = doc->users().dictAt(0);
    EXPECT_TRUE(ann.dict("ClassDefaultPermissions").boolValue("Tables"));
    const KTDict permissions = ann.dict("Permissions");
    for (const char* table : {"Contacts", "Orders"})
        for (const char* key : {"data/Read", "data/Write", "design/Read", "design/Write", "design/Delete"}) {
            const QString name = QStringLiteral("Table/%1/%2").arg(table, key);
            EXPECT_TRUE(permissions.contains(name) && !permissions.boolValue(name)) << name.toStdString();
        }
    EXPECT_TRUE(box(1, -1, 0));
    EXPECT_FALSE(box(1, 0, 1));
    EXPECT_TRUE(doc->isDocumentEdited());
    // Read on Contacts: stored in place, and shown.
    EXPECT_TRUE(users->userTableSwitch("Contacts", Right::Open, true));
    EXPECT_TRUE(ann.dict("Permissions").boolValue("Table/Contacts/data/Read"));
    EXPECT_TRUE(box(1, 0, 1));
    EXPECT_FALSE(box(1, 1, 1));
    EXPECT_TRUE(users->userTableSwitch("Orders", Right::Delete, true));
    EXPECT_TRUE(ann.dict("Permissions").boolValue("Table/Orders/design/Delete"));
    EXPECT_TRUE(box(1, 1, 5));
    // A table the document no longer has stores nothing.
    EXPECT_FALSE(users->userTableSwitch("Gone", Right::Open, true));
    EXPECT_FALSE(ann.dict("Permissions").contains("Table/Gone/data/Read"));

    // A record made elsewhere: a table without switches follows the Tables section, a switch
    // stored in another case is the table's, and setting it leaves the table one switch.
    KTDict dee = doc->users().dictAt(3);
    dee.set("ClassDefaultPermissions", KTDict{{"Tables", true}});
    dee.set("Permissions", KTDict{{"table/CONTACTS/data/Read", false}});
    users->selectRow(3);
    EXPECT_FALSE(box(1, 0, 1));
    EXPECT_TRUE(tables->child(0)->toolTip(1).isEmpty());
    EXPECT_TRUE(box(1, 1, 1));  // as the section
    EXPECT_FALSE(tables->child(1)->toolTip(1).isEmpty());
    EXPECT_TRUE(users->userTableSwitch("Contacts", Right::Open, true));
    EXPECT_EQ(dee.dict("Permissions").keys(), QStringList{"Table/Contacts/data/Read"});
    // The section off: what only it gave goes, a table's own switch stays.
    EXPECT_TRUE(users->userSectionSwitch("Tables", false));
    EXPECT_TRUE(box(1, 0, 1));
    EXPECT_FALSE(box(1, 1, 1));

    // An administrator may do everything: the outline stands dimmed. (Ann is one too, so that
    // Dee need not stay one.)
    KTDict(doc->users().dictAt(0).dict("Permissions")).set("Admin", true);
    users->userAdminSwitch(true);
    EXPECT_FALSE(outline->isEnabled());
    users->userAdminSwitch(false);
    EXPECT_TRUE(outline->isEnabled());
}

// While nothing is selected the window is narrowed to its list around its centre, and a row
// selected widens it around the same centre.
TEST_F(UsersWindow, NarrowedAndWidenedAroundItsCentre)
{
    const int centre = users->window()->geometry().center().x();
    EXPECT_EQ(users->window()->width(), DVUsers::kCollapsedWidth);
    users->selectRow(1);
    EXPECT_EQ(users->window()->width(), DVUsers::kInitialWidth);
    EXPECT_LE(std::abs(users->window()->geometry().center().x() - centre), 1);
    users->selectRow(-1);
    EXPECT_LE(std::abs(users->window()->geometry().center().x() - centre), 1);
}

// A switch set in the outline leaves the table one switch for the right, as SQLite reads table
// names: a key in another case of ASCII letters goes, a key of a table that only looks alike
// ("Ärzte" beside "ärzte") stays, and the outline shows each table its own switch.
TEST_F(UsersWindow, ASwitchSetRemovesOnlyTheKeysSQLiteReadsAsTheSameTable)
{
    doc->tables().append(KTDict{{"Name", QString::fromUtf8("ärzte")}});
    doc->tables().append(KTDict{{"Name", QString::fromUtf8("Ärzte")}});
    KTDict dee = doc->users().dictAt(3);
    dee.set("ClassDefaultPermissions", KTDict{{"Tables", true}});
    dee.set("Permissions", KTDict{{QString::fromUtf8("Table/Ärzte/data/Read"), false},
                                  {QString::fromUtf8("Table/äRZTE/data/Read"), false},
                                  {QString::fromUtf8("table/ÄRZTE/data/Write"), false}});
    users->selectRow(3);
    QTreeWidgetItem* tables = users->userPrivaliges()->topLevelItem(1);
    ASSERT_EQ(tables->childCount(), 2);
    const auto on = [&](int table, int column) { return tables->child(table)->checkState(column) == Qt::Checked; };
    EXPECT_FALSE(on(0, 1));  // ärzte: its own switch in another case of its ASCII letters
    EXPECT_TRUE(on(0, 2));   // as the section
    EXPECT_FALSE(on(1, 1));  // Ärzte: its own
    EXPECT_FALSE(on(1, 2));

    EXPECT_TRUE(users->userTableSwitch(QString::fromUtf8("ärzte"), KTDocumentRights::Right::Open, true));
    QStringList keys = dee.dict("Permissions").keys();
    keys.sort();
    QStringList expected{QString::fromUtf8("Table/ärzte/data/Read"), QString::fromUtf8("Table/Ärzte/data/Read"),
                         QString::fromUtf8("table/ÄRZTE/data/Write")};
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(on(0, 1));
    EXPECT_FALSE(on(1, 1));
}
