// Users of a document: an administrator makes a user, the document is saved and opened again,
// the login window asks first, and the user who logs in is held to the user's rights. The Users
// and Groups window opens whole on the screen; a user's pane lists the groups made after it.
#include "KTJourney.h"

#include "core/data/KTDatabase.h"
#include "panels/DVOverview.h"
#include "security/DVLogin.h"
#include "security/DVLoginController.h"
#include "security/DVUsers.h"
#include "security/DVUsersGroups.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class JourneyUsers : public Journey {
protected:
    // Users and Groups… the first time: the administrator "Admin" with the password, logged in.
    void seedAdministrator(MyDocument* doc, const QString& password)
    {
        choose(QStringLiteral("Users and Groups…"));
        auto* sheet = qobject_cast<QDialog*>(shown(QStringLiteral("AdminPasswordSheet")));
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QLineEdit*>(QStringLiteral("password"))->setText(password);
        sheet->findChild<QLineEdit*>(QStringLiteral("confirm"))->setText(password);
        sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        settle();
        ASSERT_NE(doc->findChild<DVUsers*>(), nullptr);
    }
    // A double click on the first user's row in the window opens the user's tab.
    void openFirstUser(MyDocument* doc)
    {
        QTableWidget* list = doc->findChild<DVUsers*>()->sourceList();
        const QPoint at = list->visualItemRect(list->item(0, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    static QWidget* shown(const QString& objectName)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == objectName && w->isVisible())
                return w;
        return nullptr;
    }
};

}  // namespace

TEST_F(JourneyUsers, AUserMadeSavedAndReopenedLogsInAndIsRefusedAnAdministratorsAction)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);

    // The first use asks for the administrator's password and seeds "Admin".
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    auto* users = doc->findChild<DVUsers*>();
    ASSERT_TRUE(users->window()->isVisible());

    // A new user, named and given a password typed twice.
    users->addButton();
    auto* name = users->window()->findChild<QLineEdit*>(QStringLiteral("userName"));
    name->setText(QStringLiteral("Clerk"));
    emit name->editingFinished();
    users->userPasswordButton();
    users->password1()->setText(QStringLiteral("clerk"));
    users->password2()->setText(QStringLiteral("clerk"));
    users->passwordOK()->click();
    settle();
    ASSERT_EQ(doc->users().count(), 2);
    EXPECT_EQ(doc->users().dictAt(1).string(QStringLiteral("Name")), QStringLiteral("Clerk"));

    // Opened again, it asks for a login first; meanwhile no document command acts.
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->awaitingLogin());
    auto* login = again->findChild<DVLoginController*>();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->window()->isVisible());
    for (const char* item : {"Users and Groups…", "Export…", "Save", "New Table"})
        EXPECT_FALSE(menuItemEnabled(QString::fromUtf8(item))) << item;

    login->windowDidSelectUserName(QStringLiteral("Clerk"));
    login->passwordField()->setText(QStringLiteral("clerk"));
    emit login->passwordField()->returnPressed();
    // The password is checked on a worker; the login comes with its answer.
    ASSERT_TRUE(settleUntil([&] { return !again->awaitingLogin(); }));
    settle();
    const auto current = again->getLoginWithAuth(again);
    ASSERT_FALSE(current->isUnrestricted());
    EXPECT_EQ(current->user().string(QStringLiteral("Name")), QStringLiteral("Clerk"));

    // The clerk is no administrator: the item stands dimmed, and the command says no.
    for (const char* item : {"Users and Groups…", "Configure Backup…"})
        EXPECT_FALSE(menuItemEnabled(QString::fromUtf8(item))) << item;
    menu_->performAction(QStringLiteral("Users_and_Groups:"), nullptr);
    settle();
    EXPECT_EQ(again->findChild<DVUsers*>(), nullptr);
    EXPECT_NE(shown(QStringLiteral("RightRefusedAlert")), nullptr);
    EXPECT_TRUE(answer(QStringLiteral("OK")));

    // Nor may the clerk open a table that no right opens.
    const QStringList tabs = tabLabels(again);
    openFromSourceList(again, QStringLiteral("Contacts"));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(tabLabels(again), tabs);
}

TEST_F(JourneyUsers, AUserMadeInATabIsKeptOnceAndLogsInWithTheNewPassword)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    // A double click on a user's row in the window opens the user's tab.
    openFirstUser(doc);
    DVUsers* users = doc->findChild<DVUsers*>();
    EXPECT_TRUE(tabLabels(doc).contains(QStringLiteral("Users: Admin")));
    ASSERT_NE(dynamic_cast<DVUsersGroups*>(selectedController(doc)), nullptr);
    users->window()->close();

    // A name no user has opens the pane on a new user, who joins the list when it is placed.
    doc->switchToUsersGroups(QStringLiteral("Clerk"), true);
    settle();
    EXPECT_EQ(selectedTabType(doc), QStringLiteral("Users Groups"));
    auto* pane = dynamic_cast<DVUsersGroups*>(selectedController(doc));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(doc->users().count(), 2);
    EXPECT_TRUE(doc->users().dictAt(1).isSame(pane->user()));

    pane->nameField()->setText(QStringLiteral("Clerk"));
    emit pane->nameField()->editingFinished();
    pane->changePasswordButton()->click();
    pane->passwordFieldControl()->setText(QStringLiteral("clerk"));
    pane->changePasswordButton()->click();
    const QString stored = doc->users().dictAt(1).string(QStringLiteral("Password"));
    EXPECT_TRUE(NSString_Cryptography::verifyPassword(QStringLiteral("clerk"), stored));

    clickTabClose(doc, QStringLiteral("Users: Clerk"));
    EXPECT_FALSE(tabLabels(doc).contains(QStringLiteral("Users: Clerk")));
    ASSERT_EQ(doc->users().count(), 2);

    // Opened again, the clerk logs in with the password typed in the pane.
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->users().count(), 2);
    EXPECT_EQ(again->users().dictAt(1).string(QStringLiteral("Name")), QStringLiteral("Clerk"));
    auto* login = again->findChild<DVLoginController*>();
    ASSERT_NE(login, nullptr);
    login->windowDidSelectUserName(QStringLiteral("Clerk"));
    login->passwordField()->setText(QStringLiteral("clerk"));
    emit login->passwordField()->returnPressed();
    // The password is checked on a worker; the login comes with its answer.
    ASSERT_TRUE(settleUntil([&] { return !again->awaitingLogin(); }));
    settle();
    EXPECT_EQ(again->getLoginWithAuth(again)->user().string(QStringLiteral("Name")), QStringLiteral("Clerk"));
}

// The Users and Groups window opens centred over the document window, narrowed to its list, and
// whole on the screen also over a document window that lies partly beyond the screen's lower
// right corner; a row selected widens it to the user's editors around the same centre, still
// whole on the screen.
TEST_F(JourneyUsers, TheUsersAndGroupsWindowOpensWholeOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* where;
        QRect documentWindow;
        bool centred;  // else beyond the screen, where the centre is not to be had
    };
    const Case cases[] = {
        {"on the screen", QRect(screen.topLeft() + QPoint(20, 40), QSize(screen.width() - 60, screen.height() - 80)), true},
        {"lower right", QRect(screen.center() + QPoint(screen.width() / 4, screen.height() / 4), QSize(700, 500)), false},
    };
    const auto frameText = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MyDocument* doc = openSample(QString::fromLatin1(c.where) + QStringLiteral(".kelto"));
        ASSERT_NE(doc, nullptr);
        QWidget* window = doc->window();
        window->setGeometry(c.documentWindow);
        ASSERT_TRUE(settleUntil([&] { return window->geometry() == c.documentWindow; }));

        ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
        auto* users = doc->findChild<DVUsers*>();
        QWidget* shown = users->window();
        ASSERT_TRUE(settleUntil([&] { return shown->isVisible(); }));
        EXPECT_TRUE(screen.contains(shown->frameGeometry())) << frameText(shown->frameGeometry());
        // Narrowed to the list, it is wide enough for the titles of the list's buttons.
        for (auto* button : shown->findChildren<QToolButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        // Narrow while nothing is selected, it stands centred all the same.
        if (c.centred) {
            const QPoint off = shown->frameGeometry().center() - window->frameGeometry().center();
            EXPECT_LE(std::abs(off.x()), KTEnvironment::titleBarAllowance) << frameText(shown->frameGeometry());
        }

        // A row clicked: the window takes its width for the user's editors, whole on the screen.
        QTableWidget* list = users->sourceList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0, 1)).center());
        ASSERT_TRUE(settleUntil([&] { return shown->width() >= DVUsers::kInitialWidth; }));
        const QRect frame = shown->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frameText(frame);
        if (c.centred) {
            const QPoint off = frame.center() - window->frameGeometry().center();
            EXPECT_LE(std::abs(off.x()), KTEnvironment::titleBarAllowance) << frameText(frame);
            EXPECT_LE(std::abs(off.y()), KTEnvironment::titleBarAllowance) << frameText(frame);
        }
        shown->close();
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        doc->close();
        settle();
    }
}

// A group made in the Users and Groups window after a user's pane opened is listed by the pane's
// Group pop-up, and choosing it there puts the user into it.
TEST_F(JourneyUsers, TheUserPaneListsAGroupMadeAfterItOpened)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    openFirstUser(doc);
    DVUsers* users = doc->findChild<DVUsers*>();
    auto* pane = dynamic_cast<DVUsersGroups*>(selectedController(doc));
    ASSERT_NE(pane, nullptr);
    QComboBox* popUp = pane->groupPopUp();
    ASSERT_EQ(popUp->findText(QStringLiteral("New Group")), -1);

    // In the window: Groups, then + adds "New Group".
    QTest::mouseClick(users->window()->findChild<QToolButton*>(QStringLiteral("groupsButton")), Qt::LeftButton);
    QTest::mouseClick(users->window()->findChild<QToolButton*>(QStringLiteral("addButton")), Qt::LeftButton);
    settle();
    ASSERT_EQ(doc->groups().dictAt(doc->groups().count() - 1).string(QStringLiteral("Name")), QStringLiteral("New Group"));

    // The pane's pop-up, opened, lists it; chosen there, the user is one of its members.
    QTest::mouseClick(popUp, Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return popUp->view()->isVisible(); }));
    const int index = popUp->findText(QStringLiteral("New Group"));
    ASSERT_GE(index, 0);
    QAbstractItemView* items = popUp->view();
    for (int i = items->currentIndex().row(); i < index; ++i)
        QTest::keyClick(items, Qt::Key_Down);
    QTest::keyClick(items, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !popUp->view()->isVisible(); }));
    EXPECT_EQ(popUp->currentText(), QStringLiteral("New Group"));
    EXPECT_EQ(doc->users().dictAt(0).string(QStringLiteral("Group")), QStringLiteral("New Group"));
}

namespace {

// Clicks the check box of the outline's row in the column, as a person does.
void clickBox(QTreeWidget* outline, QTreeWidgetItem* item, int column)
{
    outline->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(outline->viewport());
    option.rect = outline->visualRect(outline->indexFromItem(item, column));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    if (column == 0) {
        option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        option.text = item->text(0);
        option.icon = item->icon(0);
        option.decorationSize = outline->iconSize().isValid() ? outline->iconSize() : QSize(16, 16);
    }
    const QRect box = outline->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, outline);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QApplication::processEvents();
}

QTreeWidgetItem* outlineRow(QTreeWidget* outline, const QString& text)
{
    const QList<QTreeWidgetItem*> found = outline->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

// Rights are given in the Users and Groups window as a person gives them: a user made there gets
// the Tables section and Read on Contacts alone through the boxes of the user's outline. Saved,
// closed and opened again, the rights are still the user's; the user logs in through the login
// window, the Overview shows the Tables box alone, Contacts opens and Orders is refused.
TEST_F(JourneyUsers, RightsGivenInTheWindowHoldForTheUserWhoLogsIn)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    auto* users = doc->findChild<DVUsers*>();
    QWidget* window = users->window();

    // +, a name typed, a password typed twice.
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("addButton")), Qt::LeftButton);
    settle();
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("userName"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Clerk"));
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    ASSERT_EQ(doc->users().dictAt(1).string(QStringLiteral("Name")), QStringLiteral("Clerk"));
    users->userPasswordButton();
    QTest::keyClicks(users->password1(), QStringLiteral("s3cret"));
    QTest::keyClicks(users->password2(), QStringLiteral("s3cret"));
    QTest::mouseClick(users->passwordOK(), Qt::LeftButton);
    settle();

    // The outline: the Tables section, then Read on Contacts.
    QTreeWidget* outline = users->userPrivaliges();
    ASSERT_TRUE(outline->isVisible());
    QTreeWidgetItem* tables = outlineRow(outline, QStringLiteral("Tables"));
    QTreeWidgetItem* contacts = outlineRow(outline, QStringLiteral("Contacts"));
    QTreeWidgetItem* orders = outlineRow(outline, QStringLiteral("Orders"));
    ASSERT_TRUE(tables && contacts && orders);
    clickBox(outline, tables, 0);
    EXPECT_EQ(tables->checkState(0), Qt::Checked);
    clickBox(outline, contacts, 1);
    EXPECT_EQ(contacts->checkState(1), Qt::Checked);
    for (int c = 1; c < 6; ++c)
        EXPECT_EQ(orders->checkState(c), Qt::Unchecked) << c;
    const auto holdsTheRights = [](const KTDict& clerk) {
        const KTDict sections = clerk.dict(QStringLiteral("ClassDefaultPermissions"));
        const KTDict permissions = clerk.dict(QStringLiteral("Permissions"));
        return sections.boolValue(QStringLiteral("Tables")) && !sections.boolValue(QStringLiteral("Queries"))
            && permissions.boolValue(QStringLiteral("Table/Contacts/data/Read"))
            && !permissions.boolValue(QStringLiteral("Table/Contacts/data/Write"))
            && permissions.contains(QStringLiteral("Table/Orders/data/Read"))
            && !permissions.boolValue(QStringLiteral("Table/Orders/data/Read"));
    };
    EXPECT_TRUE(holdsTheRights(doc->users().dictAt(1)));
    window->close();

    // Saved and opened again: the rights are kept, and the clerk logs in.
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->users().count(), 2);
    EXPECT_TRUE(holdsTheRights(again->users().dictAt(1)));
    auto* login = again->findChild<DVLoginController*>();
    ASSERT_NE(login, nullptr);
    login->windowDidSelectUserName(QStringLiteral("Clerk"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("s3cret"));
    QTest::keyClick(login->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !again->awaitingLogin(); }));
    settle();

    // The Overview shows the Tables box alone.
    DVOverview* overview = nullptr;
    for (QObject* controller : again->tabControllers())
        if (auto* o = dynamic_cast<DVOverview*>(controller))
            overview = o;
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(settleUntil([&] { return overview->box(DVOverview::Tables)->isVisible(); }));
    for (int kind : {DVOverview::Queries, DVOverview::Forms, DVOverview::Reports, DVOverview::Scripts})
        EXPECT_FALSE(overview->box(kind)->isVisible()) << DVOverview::kindName(kind).toStdString();

    // Contacts opens; Orders is refused and opens no tab.
    openFromSourceList(again, QStringLiteral("Contacts"));
    EXPECT_TRUE(tabLabels(again).contains(QStringLiteral("Contacts")));
    EXPECT_EQ(shown(QStringLiteral("RightRefusedAlert")), nullptr);
    const QStringList before = tabLabels(again);
    openFromSourceList(again, QStringLiteral("Orders"));
    EXPECT_NE(shown(QStringLiteral("RightRefusedAlert")), nullptr);
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(tabLabels(again), before);
}

// A table's switches follow it when it is renamed; a table deleted leaves its switches under its
// name, so that a table made again under that name (an import, a template) is as refused as the
// old one was.
TEST_F(JourneyUsers, ATablesSwitchesFollowItsRenameAndOutliveItsDeletion)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    auto* users = doc->findChild<DVUsers*>();
    users->addButton();
    QTreeWidget* outline = users->userPrivaliges();
    clickBox(outline, outlineRow(outline, QStringLiteral("Tables")), 0);
    clickBox(outline, outlineRow(outline, QStringLiteral("Contacts")), 1);
    const KTDict user = doc->users().dictAt(1);
    ASSERT_TRUE(user.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Table/Contacts/data/Read")));

    QString why;
    KTDict contacts;
    for (const KTDict& table : doc->tables().dicts())
        if (table.string(QStringLiteral("Name")) == QLatin1String("Contacts"))
            contacts = table;
    ASSERT_TRUE(doc->renameObject(QStringLiteral("Tables"), contacts, QStringLiteral("People"), nullptr, &why))
        << why.toStdString();
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QStringLiteral("Delete"); });
    ASSERT_TRUE(static_cast<KTDocumentServices*>(doc)->removeTableNamed(QStringLiteral("Orders")));
    KTModalAlert::setResponder({});
    settle();

    const KTDict permissions = user.dict(QStringLiteral("Permissions"));
    EXPECT_TRUE(permissions.boolValue(QStringLiteral("Table/People/data/Read")));
    EXPECT_FALSE(permissions.contains(QStringLiteral("Table/Contacts/data/Read")));
    EXPECT_TRUE(permissions.contains(QStringLiteral("Table/Orders/data/Read")));
    // The window, back in front after the document's, lists the tables as they are now.
    QApplication::setActiveWindow(doc->window());
    settle();
    QApplication::setActiveWindow(users->window());
    ASSERT_TRUE(settleUntil([&] { return outlineRow(outline, QStringLiteral("People")) != nullptr; }));
    EXPECT_EQ(outlineRow(outline, QStringLiteral("People"))->checkState(1), Qt::Checked);
    EXPECT_EQ(outlineRow(outline, QStringLiteral("Orders")), nullptr);
    EXPECT_EQ(outlineRow(outline, QStringLiteral("Contacts")), nullptr);
}

namespace {

// A copy of the sample whose package carries the users given (and one group), as a stored
// document brings them; opened, it asks for a login first.
class JourneyStoredUsers : public JourneyUsers {
protected:
    MyDocument* openWithUsers(const QString& name, const KTList& users)
    {
        const QString package = copyOfSample(name);
        std::optional<KTDict> top = objectsOf(package);
        if (!top)
            return nullptr;
        top->set(QStringLiteral("Users"), QVariant(users));
        top->set(QStringLiteral("Groups"), QVariant(KTList{KTDict{{"Name", "Administrators"}}}));
        if (!writeObjects(package, *top))
            return nullptr;
        return open(package);
    }
    // The login window's user chosen and the password typed, as a person logs in.
    bool logIn(MyDocument* doc, const QString& user, const QString& password)
    {
        auto* login = doc->findChild<DVLoginController*>();
        if (!login)
            return false;
        login->windowDidSelectUserName(user);
        QTest::keyClicks(login->passwordField(), password);
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        const bool in = settleUntil([&] { return !doc->awaitingLogin(); });
        settle();
        return in;
    }
    static KTDict administrator(const QString& name, const QString& password)
    {
        return KTDict{{"Name", name},
                      {"Group", "Administrators"},
                      {"Password", NSString_Cryptography::passwordDigest(password)},
                      {"Permissions", KTDict{{"Admin", true}}}};
    }
};

}  // namespace

// An administrator may do everything: a stored administrator without a single section switch logs
// in, and the Overview shows every box, the source list every section, and its objects open.
TEST_F(JourneyStoredUsers, AnAdministratorSeesAndUsesEverySection)
{
    MyDocument* doc = openWithUsers(QStringLiteral("Boss.kelto"), KTList{administrator(QStringLiteral("Boss"), "b0ss")});
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->awaitingLogin());
    ASSERT_TRUE(logIn(doc, QStringLiteral("Boss"), QStringLiteral("b0ss")));
    ASSERT_FALSE(doc->getLoginWithAuth(doc)->isUnrestricted());

    DVOverview* overview = nullptr;
    for (QObject* controller : doc->tabControllers())
        if (auto* o = dynamic_cast<DVOverview*>(controller))
            overview = o;
    ASSERT_NE(overview, nullptr);
    for (int kind : {DVOverview::Tables, DVOverview::Queries, DVOverview::Forms, DVOverview::Reports, DVOverview::Scripts})
        EXPECT_TRUE(settleUntil([&] { return overview->box(kind)->isVisible(); })) << DVOverview::kindName(kind).toStdString();
    const QStringList rows = sourceListRows(doc);
    EXPECT_TRUE(rows.contains(QStringLiteral("Contacts")));
    EXPECT_TRUE(menuItemEnabled(QStringLiteral("Users and Groups…")));
    openFromSourceList(doc, QStringLiteral("Contacts"));
    EXPECT_TRUE(tabLabels(doc).contains(QStringLiteral("Contacts")));
    EXPECT_EQ(shown(QStringLiteral("RightRefusedAlert")), nullptr);

    // In the Users window, the administrator's outline shows every switch on, dimmed.
    choose(QStringLiteral("Users and Groups…"));
    auto* users = doc->findChild<DVUsers*>();
    ASSERT_NE(users, nullptr);
    users->selectRow(0);
    QTreeWidget* outline = users->userPrivaliges();
    EXPECT_FALSE(outline->isEnabled());
    for (int i = 0; i < outline->topLevelItemCount(); ++i)
        EXPECT_EQ(outline->topLevelItem(i)->checkState(0), Qt::Checked) << i;
}

// A stored user and group of very long names: the Users and Groups window stays on a screen of
// 1,600 × 900 points, the names shown cut, whole in their tool tips.
TEST_F(JourneyStoredUsers, LongStoredNamesKeepTheUsersWindowOnTheScreen)
{
    const QRect screen(0, 0, 1600, 900);
    KTEnvironment::setScreenRectOverride([screen] { return screen; });
    const QString longName = QStringLiteral("Name ").repeated(400);
    KTDict longUser{{"Name", longName}, {"Group", longName}, {"Password", ""}};
    MyDocument* doc = openWithUsers(QStringLiteral("Long.kelto"),
                                    KTList{administrator(QStringLiteral("Boss"), "b0ss"), longUser});
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(logIn(doc, QStringLiteral("Boss"), QStringLiteral("b0ss")));
    choose(QStringLiteral("Users and Groups…"));
    auto* users = doc->findChild<DVUsers*>();
    ASSERT_NE(users, nullptr);
    QWidget* window = users->window();
    QTableWidget* list = users->sourceList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1, 1)).center());
    ASSERT_TRUE(settleUntil([&] { return window->width() > users->kCollapsedWidth; }));
    settle();
    EXPECT_LE(window->frameGeometry().width(), screen.width());
    EXPECT_TRUE(screen.contains(window->geometry())) << window->geometry().width();
    bool tipped = false;
    for (QLabel* label : window->findChildren<QLabel*>())
        tipped = tipped || label->toolTip() == longName;
    EXPECT_TRUE(tipped);
    window->close();
    KTEnvironment::setScreenRectOverride({});
}

// Revert to Saved with the Users and Groups window open: the window lists the records read back,
// nothing selected, and what is set there afterwards goes into them, never into the records the
// revert threw away.
TEST_F(JourneyUsers, TheUsersWindowFollowsARevertedDocument)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    choose(QStringLiteral("Save"));
    auto* users = doc->findChild<DVUsers*>();
    QWidget* window = users->window();
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("addButton")), Qt::LeftButton);
    settle();
    ASSERT_EQ(doc->users().count(), 2);
    const KTList thrownAway = doc->users();

    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    ASSERT_TRUE(settleUntil([&] { return !doc->users().isSame(thrownAway) && users->sourceList()->rowCount() == 1; }));
    EXPECT_TRUE(users->sourceList()->selectedRanges().isEmpty());

    // The saved administrator, chosen and renamed in the window.
    QTableWidget* list = users->sourceList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0, 1)).center());
    settle();
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("userName"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Chief"));
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(doc->users().dictAt(0).string(QStringLiteral("Name")), QStringLiteral("Chief"));
    EXPECT_EQ(thrownAway.dictAt(0).string(QStringLiteral("Name")), QStringLiteral("Admin"));
    EXPECT_TRUE(doc->isDocumentEdited());
}

// The login loses Administer while the window is open (another user logs in): every change made
// there afterwards is refused, said once, and leaves the records as they were.
TEST_F(JourneyUsers, EveryChangeInTheUsersWindowNeedsAdministerWhenMade)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    auto* users = doc->findChild<DVUsers*>();
    users->addButton();
    ASSERT_EQ(doc->users().count(), 2);
    const KTDict clerk = doc->users().dictAt(1);
    const QVariantMap before = clerk.toVariantMap();
    const int groups = doc->groups().count();
    doc->login(std::make_shared<DVLogin>(clerk));
    settle();
    ASSERT_FALSE(doc->mayPerform(KTDocumentRights::Right::Administer));

    QWidget* window = users->window();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"name", [&] {
             auto* name = window->findChild<QLineEdit*>(QStringLiteral("userName"));
             name->selectAll();
             QTest::keyClicks(name, QStringLiteral("Boss"));
             QTest::keyClick(name, Qt::Key_Return);
         }},
        {"group", [&] { users->userGroupDynamic(QStringLiteral("Administrators")); }},
        {"administrator switch", [&] { QTest::mouseClick(users->adminSwitch(), Qt::LeftButton); }},
        {"password sheet", [&] { users->userPasswordButton(); }},
        {"password", [&] {
             users->password1()->setText(QStringLiteral("x"));
             users->password2()->setText(QStringLiteral("x"));
             users->passwordSheetOK();
         }},
        {"picture", [&] {
             QImage picture(8, 8, QImage::Format_RGB32);
             picture.fill(Qt::red);
             users->userImageView(picture);
         }},
        {"reset address", [&] {
             users->emailField()->setText(QStringLiteral("a@example.org"));
             users->emailCheckBox()->setChecked(true);
             users->hideEmailPasswordDialog(true);
         }},
        {"section", [&] { users->userSectionSwitch(QStringLiteral("Tables"), true); }},
        {"new user", [&] { users->addButton(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        users->usersButton();
        users->selectRow(1);
        change.make();
        EXPECT_TRUE(answer(QStringLiteral("OK")));  // "Not Allowed"
        EXPECT_EQ(clerk.toVariantMap(), before);
        EXPECT_EQ(doc->users().count(), 2);
        EXPECT_FALSE(users->adminSwitch()->isChecked());
        EXPECT_FALSE(users->passwordSheet()->isVisible());
    }
    // A group renamed or added.
    users->groupsButton();
    users->selectRow(0);
    users->groupNameDynamic(QStringLiteral("Staff"));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    users->addButton();
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(doc->groups().count(), groups);
    EXPECT_EQ(doc->groups().dictAt(0).string(QStringLiteral("Name")), QStringLiteral("Administrators"));
}

// A rename carries exactly the renamed table's switches: not those of a table whose name begins
// with it ("Contacts/x", from a stored document), and never the switches a deleted table left under
// the new name. A user given Read and Rename on a table, not Write, can rename it to no name
// outside the rights: no look-alike of a bookkeeping name, no character beyond the naming rule.
TEST_F(JourneyUsers, ARenameCarriesExactlyTheRenamedTablesSwitches)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(seedAdministrator(doc, QStringLiteral("adm1n")));
    doc->findChild<DVUsers*>()->window()->close();
    KTDict clerk{{"Name", "Clerk"}, {"Group", "none"}, {"Password", ""}, {"ClassDefaultPermissions", KTDict{{"Tables", false}}},
                 {"Permissions", KTDict{{"Table/Contacts/data/Read", true},
                                        {"Table/Contacts/data/Write", false},
                                        {"Table/contacts/data/Write", false},
                                        {"Table/Contacts/design/Write", true},
                                        {"Table/Contacts/x/data/Read", false},
                                        {"Table/Contacts/x/data/Write", false},
                                        {"Table/people/data/Write", true},
                                        {"Table/PEOPLE/design/Delete", true}}}};
    doc->users().append(QVariant(clerk));
    doc->login(std::make_shared<DVLogin>(clerk));
    settle();
    KTDict contacts;
    for (const KTDict& table : doc->tables().dicts())
        if (table.string(QStringLiteral("Name")) == QLatin1String("Contacts"))
            contacts = table;
    ASSERT_FALSE(contacts.isNull());

    // Names outside the rule or the rights are refused; the table keeps its name and its rights.
    for (const char* name : {"DV_Table\u017F", "DV_TABLES", "\u017Fqlite_pay", "sqlite_pay", "\u00C4rzte", "A/x"}) {
        QString why;
        EXPECT_FALSE(doc->renameObject(QStringLiteral("Tables"), contacts, QString::fromUtf8(name), nullptr, &why)) << name;
        EXPECT_EQ(contacts.string(QStringLiteral("Name")), QStringLiteral("Contacts"));
    }
    QString why;
    ASSERT_TRUE(doc->renameObject(QStringLiteral("Tables"), contacts, QStringLiteral("People"), nullptr, &why))
        << why.toStdString();
    settle();
    const KTDict permissions = clerk.dict(QStringLiteral("Permissions"));
    QStringList keys = permissions.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Table/Contacts/x/data/Read", "Table/Contacts/x/data/Write", "Table/People/data/Read",
                                 "Table/People/data/Write", "Table/People/design/Write"}));
    EXPECT_FALSE(permissions.boolValue(QStringLiteral("Table/People/data/Write")));
    using Right = KTDocumentRights::Right;
    EXPECT_TRUE(doc->mayPerform(Right::Open, QStringLiteral("Table"), QStringLiteral("People")));
    EXPECT_FALSE(doc->mayPerform(Right::Write, QStringLiteral("Table"), QStringLiteral("People")));
    EXPECT_FALSE(doc->mayPerform(Right::Delete, QStringLiteral("Table"), QStringLiteral("people")));
    EXPECT_FALSE(doc->mayPerform(Right::Open, QStringLiteral("Table"), QStringLiteral("Contacts/x")));
    // The gate under the database holds the same: the renamed table is read, not written.
    doc->database()->executeQuery(QStringLiteral("SELECT count(*) FROM `People`"));
    EXPECT_TRUE(doc->database()->lastSucceeded());
    doc->database()->executeQuery(QStringLiteral("DELETE FROM `People`"));
    EXPECT_FALSE(doc->database()->lastSucceeded());
    answer(QStringLiteral("OK"));
}
