// The security of a document as its administrator sets it up: a level chosen on the security
// sheet, a master password set on its sheet, the document saved, closed and opened again behind
// the master login's doors, which only the master password opens.
#include "KTJourney.h"

#include "security/DVMasterController.h"
#include "security/DVMasterLogin.h"
#include "security/DVMasterPassword.h"
#include "security/DVSecurity.h"

#include <QLineEdit>
#include <QPushButton>

class JourneySecurity : public Journey {
protected:
    template <class Sheet>
    static Sheet* shownSheet(MyDocument* doc)
    {
        for (QDialog* dialog : doc->window()->findChildren<QDialog*>())
            if (dialog->isVisible())
                if (auto* sheet = dialog->findChild<Sheet*>())
                    return sheet;
        return nullptr;
    }
};

TEST_F(JourneySecurity, LevelAndMasterPasswordSetSavedAndAskedForAtTheNextOpening)
{
    KTSettings::standard().setValue("Animations", false);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString path = doc->filePath();
    ASSERT_TRUE(menuItemEnabled(QStringLiteral("Security…")));
    ASSERT_TRUE(menuItemEnabled(QStringLiteral("Set Master Password…")));

    choose(QStringLiteral("Security…"));
    settle(50);
    DVSecurity* security = shownSheet<DVSecurity>(doc);
    ASSERT_TRUE(security);
    security->select(QStringLiteral("High"));
    security->okButtonControl()->click();
    settleUntil([&] { return security->okButtonControl()->text() == QStringLiteral("Yes"); });  // the sheet turns
    EXPECT_EQ(security->okButtonControl()->text(), QStringLiteral("Yes"));
    security->okButtonControl()->click();
    settle(50);
    EXPECT_EQ(doc->securityLevel(), 3);

    choose(QStringLiteral("Set Master Password…"));
    settle(50);
    DVMasterPassword* master = shownSheet<DVMasterPassword>(doc);
    ASSERT_TRUE(master);
    master->newPassword()->setText(QStringLiteral("Door-42"));
    master->confirmPassword()->setText(QStringLiteral("Door-42"));
    master->okButton()->click();
    settle(50);
    EXPECT_TRUE(doc->hasMasterPassword());
    EXPECT_FALSE(doc->awaitingMasterLogin());

    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());

    doc = open(path);
    ASSERT_NE(doc, nullptr);
    settle(200);
    EXPECT_EQ(doc->securityLevel(), 3);
    ASSERT_TRUE(doc->awaitingMasterLogin());
    auto* doors = doc->findChild<DVMasterController*>();
    ASSERT_TRUE(doors);
    EXPECT_FALSE(doc->window()->centralWidget()->isEnabled());
    // Behind the doors no document command acts.
    for (const char* item : {"Security…", "Set Master Password…", "Export…", "Import…", "Save As Template…"})
        EXPECT_FALSE(menuItemEnabled(QString::fromUtf8(item))) << item;

    settle(800);  // the panel has zoomed in
    ASSERT_TRUE(doors->panel());
    doors->panel()->password()->setText(QStringLiteral("door-42"));
    doors->panel()->okButton()->click();
    // The typed password may be compared on a worker: its answer comes through the event loop.
    ASSERT_TRUE(settleUntil([&] { return !doors->isChecking(); }));
    settle(50);
    EXPECT_TRUE(doc->awaitingMasterLogin());
    EXPECT_FALSE(doc->window()->centralWidget()->isEnabled());

    doors->panel()->okButton()->setEnabled(true);  // no waiting out the pause after a refusal
    doors->panel()->password()->setText(QStringLiteral("Door-42"));
    doors->panel()->okButton()->click();
    ASSERT_TRUE(settleUntil([&] { return !doors->isChecking(); }));
    settle(50);
    EXPECT_FALSE(doc->awaitingMasterLogin());
    EXPECT_TRUE(doc->window()->centralWidget()->isEnabled());
    EXPECT_TRUE(settleUntil([&] { return !doors->leftDoor(); }));  // the doors open and go
    for (const char* item : {"Security…", "Export…", "Import…"})
        EXPECT_TRUE(menuItemEnabled(QString::fromUtf8(item))) << item;
}
