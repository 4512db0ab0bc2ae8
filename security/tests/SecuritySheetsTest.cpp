/*
 * Tests the sheets that set a document's security level and master password, and how the stored
 * level decides whether opening asks for a login. Each sheet is worked through its own controls,
 * then the document is asked what was stored, so both the dialog flow and the document's rules are
 * covered. The fixture's document is shared by all cases of a test, which is why loops put its
 * state back or depend on their order. Sheets close through animation steps and deferred deletes,
 * so settle() has to run before a dialog counts as gone. A login made from one of the document's
 * users decides who may change anything.
 */
#include "document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "security/DVLogin.h"
#include "security/DVLoginController.h"
#include "security/DVMasterPassword.h"
#include "security/DVSecurity.h"
#include "security/NSString_Cryptography.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

KTDict person(const char* name, const char* password, bool admin)
{
    // The record holds a digest and not the password itself, as the sheets compare typed passwords
    // with a digest.
    return KTDict{{"Name", name},
                  {"Password", NSString_Cryptography::passwordDigest(password, 1000)},
                  {"Permissions", KTDict{{"Admin", admin}}}};
}

bool isAdmin(const KTDict& user) { return user.dict("Permissions").boolValue("Admin"); }

}  // namespace

// A shown document window, manual animation time and counted beeps.
struct SecuritySheets : ::testing::Test {
    // The document and its window are watched through guarded pointers, so deleting them in
    // TearDown does no harm if either has already gone.
    QPointer<MyDocument> doc = new MyDocument;
    QPointer<DVDocumentWindow> window;
    int beeps = 0;

    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        RNAnimationClock::setManual(true);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        window = doc->loadDocumentWindow();
        window->show();
        doc->windowControllerDidLoadNib(window);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before its document, and the beep override is removed last because
        // closing them could still beep into this fixture.
        delete window;
        delete doc;
        KTEnvironment::setBeepOverride({});
        RNAnimationClock::setManual(false);
    }
    void settle()
    {
        // The clock moves first, then events run what it set off, and only then are dialogs that
        // asked for deletion destroyed. 0.3 seconds is enough for a page change or for a sheet to
        // close.
        RNAnimationClock::advance(0.3);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The login is built from the document's own user record, so it stands for that very entry of
    // the list. The index must exist in the users set before.
    void logInAs(int index) { doc->login(std::make_shared<DVLogin>(doc->users().dictAt(index))); }
};

TEST_F(SecuritySheets, LevelSheetAnswers)
{
    struct Case {
        const char* what;
        QStringList steps;  // "select X", "ok", "cancel"
        int level;          // stored afterwards (0: nothing stored)
    };
    // The stored numbers are 1 for Unsecured, 2 for Low and 3 for High; 0 means that no level was
    // ever chosen.
    const Case cases[] = {
        {"High, Yes", {"select High", "ok", "ok"}, 3},
        {"High, No, Low, Yes", {"select High", "ok", "cancel", "select Low", "ok", "ok"}, 2},
        {"Unsecured, Yes", {"select Unsecured", "ok", "ok"}, 1},
        {"Cancel on the choice", {"select High", "cancel"}, 0},
    };
    for (const Case& c : cases) {
        MyDocument fresh;
        // Clearing the changed mark makes the later check of isDocumentEdited speak for this case
        // alone.
        doc->setChanged(false);
        ASSERT_FALSE(doc->levelSet());
        auto* sheet = new DVSecurity(doc);
        sheet->open();
        // The guarded pointer becomes null when the sheet destroys its dialog, which is how the
        // test sees that an answer has closed it.
        QPointer<QDialog> dialog = sheet->secWindow();
        ASSERT_TRUE(dialog->isVisible()) << c.what;
        EXPECT_EQ(sheet->selectedTitle(), "Low") << c.what;  // the initial choice, not the stored level
        QString chosen;
        // In the second case, High and OK lead to the question, "cancel" presses No and returns to
        // the choice, and Low, OK and Yes then store 2. The High that was turned down leaves no
        // trace.
        for (const QString& step : c.steps) {
            if (step.startsWith("select ")) {
                chosen = step.mid(7);
                sheet->select(chosen);
            } else if (step == "ok") {
                // The same button is OK on the choice page and Yes on the question, so its text is
                // read before it is pressed. Yes ends the sheet, and the loop must then stop
                // without touching it again.
                const bool choicePage = sheet->okButtonControl()->text() == "OK";
                // The positions are taken before the page changes, because the two buttons trade
                // places: Yes appears where Cancel was and No where OK was.
                const int okX = sheet->okButtonControl()->x(), cancelX = sheet->cancelButtonControl()->x();
                sheet->okButton();
                if (!choicePage)
                    break;
                settle();
                EXPECT_EQ(sheet->confirmView()->text(), DVSecurity::confirmationText(chosen)) << c.what;
                EXPECT_FALSE(sheet->confirmView()->text().contains("encrypt")) << c.what;
                EXPECT_EQ(sheet->okButtonControl()->text(), "Yes") << c.what;
                EXPECT_EQ(sheet->cancelButtonControl()->text(), "No") << c.what;
                EXPECT_EQ(sheet->okButtonControl()->x(), cancelX) << c.what;
                EXPECT_EQ(sheet->cancelButtonControl()->x(), okX) << c.what;
            } else {
                const bool choicePage = sheet->cancelButtonControl()->text() == "Cancel";
                sheet->cancelButton();
                if (choicePage)
                    break;
                settle();
                EXPECT_EQ(sheet->okButtonControl()->text(), "OK") << c.what;
                // The choice page has to slide back into view after No. The range from 0 to 39
                // allows for a margin without fixing its exact size.
                EXPECT_GE(sheet->mainView()->x(), 0) << c.what;
                EXPECT_LT(sheet->mainView()->x(), 40) << c.what;
            }
        }
        settle();
        EXPECT_FALSE(dialog) << c.what;
        // Only a confirmed choice is stored and marks the document as edited; cancelling leaves
        // level 0 and an unedited document.
        EXPECT_EQ(doc->securityLevel(), c.level) << c.what;
        EXPECT_EQ(doc->levelSet(), c.level != 0) << c.what;
        EXPECT_EQ(doc->isDocumentEdited(), c.level != 0) << c.what;
        // Back to no level, so that the next case starts with levelSet() false. The changed mark
        // is cleared at the top of the loop.
        ASSERT_TRUE(doc->setSecurityLevel(0));
    }
}

// High leaves one administrator: the logged-in one, or the first of the list when no one has
// logged in; other users keep their other switches.
TEST_F(SecuritySheets, HighKeepsASoleAdministrator)
{
    // The document works on this same list, so changes made by the sheet can be read here through
    // users.
    KTList users = KTList::make();
    users.append(person("Boss", "b", true));
    users.append(person("Second", "s", true));
    users.append(person("Clerk", "c", false));
    // Boss is the one who will lose the administrator switch, so this second permission shows that
    // only that switch is touched.
    users.dictAt(0).dict("Permissions").set("Form/F/data/Read", true);
    doc->setUsers(users);

    // An empty login means that nobody is logged in, so the first user, Boss, stays administrator
    // and Second loses the right.
    DVSecurity::keepSoleAdministrator(users, KTDict());
    EXPECT_TRUE(isAdmin(users.dictAt(0)));
    EXPECT_FALSE(isAdmin(users.dictAt(1)));

    // Second becomes administrator again, so two exist once more and the login, not the position
    // in the list, must decide who stays.
    users.dictAt(1).dict("Permissions").set("Admin", true);
    logInAs(1);
    auto* sheet = new DVSecurity(doc);
    sheet->open();
    sheet->select("High");
    sheet->okButton();
    settle();
    sheet->okButton();
    settle();
    EXPECT_EQ(doc->securityLevel(), 3);
    EXPECT_FALSE(isAdmin(users.dictAt(0)));
    EXPECT_TRUE(users.dictAt(0).dict("Permissions").boolValue("Form/F/data/Read"));
    EXPECT_TRUE(isAdmin(users.dictAt(1)));
    EXPECT_FALSE(isAdmin(users.dictAt(2)));
}

// A login that is not an administrator's opens neither sheet and changes nothing.
TEST_F(SecuritySheets, OnlyAnAdministratorOpensOrChanges)
{
    KTList users = KTList::make();
    users.append(person("Clerk", "c", false));
    doc->setUsers(users);
    logInAs(0);
    doc->security();
    doc->masterPassword();
    QApplication::processEvents();
    // Each refused request beeps once, one for the level sheet and one for the master password
    // sheet.
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    // The document's own setters refuse as well, so the rule does not rest on the sheets staying
    // closed.
    EXPECT_FALSE(doc->setSecurityLevel(3));
    EXPECT_FALSE(doc->setMasterPassword("mine"));
    EXPECT_EQ(doc->securityLevel(), 0);
    EXPECT_FALSE(doc->hasMasterPassword());
}

TEST_F(SecuritySheets, MasterPasswordSheetAnswers)
{
    KTList users = KTList::make();
    users.append(person("Boss", "boss", true));
    doc->setUsers(users);
    logInAs(0);
    struct Case {
        const char* what;
        const char* before;  // master password set first ("" none)
        const char* old;
        const char* admin;
        const char* fresh;
        const char* confirm;
        bool closes;
        const char* after;  // the master password afterwards ("" none)
    };
    // A row passes only if the old password matches what is set, the administrator's password is
    // right and both new entries agree. In "wrong old" m1 is set and m2 is typed, so the sheet
    // stays open and m1 remains. An empty new password, confirmed as empty, removes the master
    // password.
    const Case cases[] = {
        {"first one", "", "", "boss", "m1", "m1", true, "m1"},
        {"old given where none is", "", "x", "boss", "m1", "m1", false, ""},
        {"wrong admin password", "", "", "nope", "m1", "m1", false, ""},
        {"confirmation differs", "", "", "boss", "m1", "m2", false, ""},
        {"change", "m1", "m1", "boss", "m2", "m2", true, "m2"},
        {"wrong old", "m1", "m2", "boss", "m3", "m3", false, "m1"},
        {"removed", "m1", "m1", "boss", "", "", true, ""},
    };
    for (const Case& c : cases) {
        // The starting password is set on the document directly, which is allowed because the
        // logged-in Boss is an administrator. This also wipes out what the previous case left.
        ASSERT_TRUE(doc->setMasterPassword(c.before));
        const int beepsBefore = beeps;
        auto* sheet = new DVMasterPassword(doc, window);
        QPointer<QDialog> dialog = sheet->passwordWindow();
        sheet->oldPassword()->setText(c.old);
        sheet->adminPassword()->setText(c.admin);
        sheet->newPassword()->setText(c.fresh);
        sheet->confirmPassword()->setText(c.confirm);
        sheet->set();
        settle();
        EXPECT_EQ(!dialog, c.closes) << c.what;
        // The total grows over all cases, so only the difference counts: one beep for a refusal
        // and none for success.
        EXPECT_EQ(beeps - beepsBefore, c.closes ? 0 : 1) << c.what;
        EXPECT_EQ(doc->hasMasterPassword(), *c.after != 0) << c.what;
        // With no master password set, the empty text passes this check, so the same line also
        // covers the cases that end without one.
        EXPECT_TRUE(doc->checkMasterPassword(c.after)) << c.what;
        // A refused sheet stays open for another try. It is cancelled here so that it does not
        // remain on the window during the next case.
        if (dialog) {
            EXPECT_FALSE(sheet->okButton()->isEnabled()) << c.what;  // dimmed for a moment
            sheet->cancel();
            settle();
        }
    }
}

// The document keeps and saves only a salted digest; read back, it still opens with the
// password. Without users the administrator's password is not asked for.
TEST_F(SecuritySheets, TheAdminPasswordFieldSaysWhyItIsNotAsked)
{
    struct Case {
        const char* what;
        bool users;
        bool loggedIn;
        bool asked;
        const char* placeholder;
    };
    // The order counts: the third case logs Boss in, and that login stays with the shared
    // document. A case after it that expects the unrestricted login would fail.
    const Case cases[] = {
        {"no users", false, false, false, "Not needed without users"},
        {"users, unrestricted login", true, false, false, "Not needed for this login"},
        {"users, logged in", true, true, true, ""},
    };
    for (const Case& c : cases) {
        KTList users = KTList::make();
        if (c.users)
            users.append(person("Boss", "boss", true));
        doc->setUsers(users);
        if (c.loggedIn)  // else the document's own unrestricted login, as it opened
            doc->login(std::make_shared<DVLogin>(users.dictAt(0)));
        // The field is set up when the sheet is made, so users and login have to be in place
        // before this line.
        auto* sheet = new DVMasterPassword(doc, window);
        EXPECT_EQ(sheet->adminPassword()->isEnabled(), c.asked) << c.what;
        EXPECT_EQ(sheet->adminPassword()->placeholderText(), c.placeholder) << c.what;
        sheet->cancel();
        settle();
    }
}

TEST_F(SecuritySheets, MasterPasswordIsSavedAsADigest)
{
    auto* sheet = new DVMasterPassword(doc, window);
    EXPECT_FALSE(sheet->adminPassword()->isEnabled());
    // The same call opens and closes the help: the first makes the window taller and shows the
    // text, the second returns it to its normal height.
    sheet->help();
    EXPECT_EQ(sheet->passwordWindow()->height(), DVMasterPassword::helpHeight);
    EXPECT_TRUE(sheet->helpView()->isVisible());
    sheet->help();
    EXPECT_EQ(sheet->passwordWindow()->height(), DVMasterPassword::height);
    sheet->newPassword()->setText("Sesame-7");
    sheet->confirmPassword()->setText("Sesame-7");
    sheet->set();
    settle();
    ASSERT_TRUE(doc->hasMasterPassword());
    ASSERT_TRUE(doc->setSecurityLevel(2));

    const QByteArray archive = doc->saveToPath(QString(), QString());
    ASSERT_FALSE(archive.isEmpty());
    // The archive is searched for the typed text itself, which must not appear anywhere in the
    // saved bytes.
    EXPECT_FALSE(archive.contains("Sesame-7"));
    QTemporaryDir dir;
    QFile file(dir.filePath("Objects"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    // Closing writes out what is still buffered, so the document below reads a complete file.
    file.close();
    MyDocument reread;
    ASSERT_TRUE(reread.loadFromPath(file.fileName(), QString()));
    EXPECT_TRUE(reread.checkMasterPassword("Sesame-7"));
    // One letter in a different case is refused, so the digest read back still tells the exact
    // password from a near one.
    EXPECT_FALSE(reread.checkMasterPassword("sesame-7"));
    EXPECT_FALSE(reread.checkMasterPassword(""));
    EXPECT_EQ(reread.securityLevel(), 2);
}

// An unsecured document opens without the users' login; every other level asks for it.
TEST(SecurityLevel, OnlyUnsecuredOpensWithoutTheLogin)
{
    KTSettings::standard().setValue("Animations", false);
    DVLoginController::install();
    // Level 0 asks for the login just as 2 and 3 do, so a document whose level was never chosen is
    // not treated as unsecured.
    for (int level : {0, 1, 2, 3}) {
        MyDocument doc;
        KTList users = KTList::make();
        users.append(person("Boss", "b", true));
        doc.setUsers(users);
        ASSERT_TRUE(doc.setSecurityLevel(level));
        // Declared after the document, the window is destroyed before it at the end of each round,
        // the same order as in the fixture.
        std::unique_ptr<DVDocumentWindow> window(doc.loadDocumentWindow());
        doc.windowControllerDidLoadNib(window.get());
        QApplication::processEvents();
        EXPECT_EQ(doc.awaitingLogin(), level != 1) << level;
        // No controller may even be created for level 1; it is not enough that the document does
        // not wait for one.
        EXPECT_EQ(doc.findChild<DVLoginController*>() != nullptr, level != 1) << level;
    }
    // The factory belongs to the class and not to a document, so it would otherwise stay in force
    // for later tests.
    MyDocument::setLoginWindowFactory(nullptr);
}
