// Users of a document: an administrator makes a user, the document is saved and opened again,
// the login window asks first, and the user who logs in is held to the user's rights.
#include "KTJourney.h"

#include "security/DVLogin.h"
#include "security/DVLoginController.h"
#include "security/DVUsers.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class JourneyUsers : public Journey {
protected:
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
    choose(QStringLiteral("Users and Groups…"));
    auto* sheet = qobject_cast<QDialog*>(shown(QStringLiteral("AdminPasswordSheet")));
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("adm1n"));
    sheet->findChild<QLineEdit*>(QStringLiteral("confirm"))->setText(QStringLiteral("adm1n"));
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    settle();
    auto* users = doc->findChild<DVUsers*>();
    ASSERT_NE(users, nullptr);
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

    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());

    // Opened again, it asks for a login first; meanwhile no document command acts.
    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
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
    settle();
    ASSERT_FALSE(again->awaitingLogin());
    const auto current = again->getLoginWithAuth(again);
    ASSERT_FALSE(current->isUnrestricted());
    EXPECT_EQ(current->user().string(QStringLiteral("Name")), QStringLiteral("Clerk"));

    // The clerk is no administrator: the item stands dimmed, and the command says no.
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Users and Groups…")));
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
