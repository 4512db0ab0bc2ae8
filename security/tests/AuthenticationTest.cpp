/*
 * Checks the level rules on hand-built records and user dictionaries, then drives the
 * authentication overlay in a document window with synthetic mouse events and direct calls. The
 * overlay tests share a fixture whose current login has no rights, so a level seen while an action
 * runs must come from a temporary login. Password answers arrive through the event loop, so each
 * attempt is followed by a wait. Deletions are flushed by hand before a QPointer is expected to be
 * null.
 */
#include "document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/testing/KTTestWait.h"
#include "security/DVAuthenticationController.h"
#include "security/DVLogin.h"
#include "security/DVPasswordCheck.h"
#include "security/KTAuthRequestBackground.h"
#include "security/KTAuthRequestButton.h"
#include "security/NSString_Cryptography.h"
#include "security/PermissionToAccess.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Delivers both events with sendEvent(), so the handlers have run when this returns. Separate
// points let a click end outside the widget it began in.
void press(QWidget* widget, QPoint down, QPoint up)
{
    QMouseEvent p(QEvent::MouseButtonPress, QPointF(down), widget->mapToGlobal(QPointF(down)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QMouseEvent r(QEvent::MouseButtonRelease, QPointF(up), widget->mapToGlobal(QPointF(up)), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &p);
    QApplication::sendEvent(widget, &r);
}

// Builds a record with entries for one key and one object only, so a query for another pair must
// fall through to 0.
DVLoginRecord levels(int global, int perObject)
{
    DVLoginRecord r;
    r.globalPermissions.insert("Form/data", global);
    r.permissions["Form/data"].insert("Invoice", perObject);
    return r;
}

}  // namespace

TEST(PermissionToAccess, HighestLevelOfTheLoginAndTheTemporaryLogins)
{
    struct Case {
        const char* what;
        DVLoginRecord login;
        QList<DVLoginRecord> temporary;
        int expected;
        bool asksForTemporary;
    };
    // The last column tells whether the callback may be called at all. In the fourth row the first
    // temporary login lifts the level from 0 to 1 by its global entry, and the second lifts it to
    // 2 by its per-object entry.
    const Case cases[] = {
        {"global 2 answers at once", levels(2, 0), {levels(0, 0)}, 2, false},
        {"every key at 2 answers at once", [] { DVLoginRecord r; r.everyKey = 2; return r; }(), {}, 2, false},
        {"per-object 1 without temporary logins", levels(0, 1), {}, 1, true},
        {"temporary logins 1 and 2", levels(0, 0), {levels(1, 0), levels(0, 2)}, 2, true},
        {"temporary logins lower than the login", levels(1, 0), {levels(0, 0)}, 1, true},
        {"nothing anywhere", DVLoginRecord(), {}, 0, true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const int level = PermissionToAccess(
            c.login, [&] { asked = true; return c.temporary; }, "Form/data", "Invoice");
        EXPECT_EQ(level, c.expected) << c.what;
        EXPECT_EQ(asked, c.asksForTemporary) << c.what;
    }
    // Another object or key gets nothing from the per-object entry.
    EXPECT_EQ(PermissionToAccess(levels(0, 2), {}, "Form/data", "Other"), 0);
    // The braces pass an empty callback, so the search ends after the login's own levels.
    EXPECT_EQ(PermissionToAccess(levels(0, 2), {}, "Form/design", "Invoice"), 0);
}

TEST(PermissionToAccess, LevelsOfAUserLogin)
{
    // The Write switch is present but false, so Invoice must stay at the 1 that Read gives;
    // counting mere presence would make it 2.
    const KTDict clerk{{"Name", "Clerk"},
                       {"Permissions", KTDict{{"Form/Invoice/data/Read", true},
                                              {"Form/Invoice/data/Write", false},
                                              {"Report/a/b/design/Delete", true},
                                              {"Query/Q/data/Write", true}}}};
    const DVLogin login(clerk);
    const DVLoginRecord r = DVLoginRecord::fromLogin(&login);
    // Switches of a user who is no administrator fill only the per-object levels, so the global
    // level stays 0 even for a key with entries.
    EXPECT_EQ(r.globalLevel("Form/data"), 0);
    EXPECT_EQ(r.objectLevel("Form/data", "Invoice"), 1);
    EXPECT_EQ(r.objectLevel("Report/design", "a/b"), 2);  // a name holding "/"
    EXPECT_EQ(r.objectLevel("Query/data", "Q"), 2);
    const DVLogin boss(KTDict{{"Name", "Boss"}, {"Permissions", KTDict{{"Admin", true}}}});
    EXPECT_EQ(DVLoginRecord::fromLogin(&boss).globalLevel("anything"), maxPermission);
    EXPECT_EQ(DVLoginRecord::fromLogin(DVLogin::setPassword("guess").get()).globalLevel("Form/data"), 0);
}

// A document window with users, the current login a clerk's, manual beeps.
struct AuthenticationOverlay : ::testing::Test {
    QPointer<MyDocument> doc = new MyDocument;
    QPointer<DVDocumentWindow> window;
    int beeps = 0;
    KTList users = KTList::make();

    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        const auto add = [this](const char* name, const QString& stored, bool admin) {
            users.append(KTDict{{"Name", name}, {"Password", stored}, {"Permissions", KTDict{{"Admin", admin}}}});
        };
        // 1000 is kMinPasswordRounds, the fewest rounds verifyPassword() accepts; it keeps the
        // many checks quick.
        const auto digest = [](const char* p) { return NSString_Cryptography::passwordDigest(p, 1000); };
        add("Boss", digest("boss-pw"), true);
        add("Clerk", digest("clerk-pw"), false);
        // Two users share this name and only the second is an administrator, so the typed password
        // decides which of them is meant.
        add("Twin", digest("a"), false);
        add("Twin", digest("b"), true);
        add("Elder", NSString_Cryptography::sha1("old-pw"), true);  // a digest of the older form
        // An empty stored text matches nothing, so even an empty typed password must be refused
        // for this administrator.
        add("Unset", "", true);
        window = doc->loadDocumentWindow();
        window->resize(900, 600);
        window->show();
        doc->windowControllerDidLoadNib(window);
        doc->setUsers(users);
        // Index 1 is Clerk, the second user added above; changing the order of those calls would
        // change who is logged in.
        doc->login(std::make_shared<DVLogin>(users.dictAt(1)));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Both are QPointers: should deleting the window take the document along, doc is null and
        // the second delete does nothing.
        delete window;
        delete doc;
        // The override captures this fixture, so it has to go before the fixture does; a later
        // beep would otherwise count into a dead object.
        KTEnvironment::setBeepOverride({});
    }
    KTTabViewItem* selectedItem() const { return doc->tabView()->selectedTabViewItem(); }
};

TEST_F(AuthenticationOverlay, AcceptsOnlyAMatchingAdministratorAndRunsTheActionOnce)
{
    struct Case {
        const char* name;
        const char* password;
        bool accepted;
    };
    // The refused rows fail for different reasons: an unknown name, a wrong or empty password, a
    // correct password of a user without administrator rights (Clerk, and Twin with "a"), and a
    // password that was never set.
    const Case cases[] = {
        {"Nobody", "boss-pw", false},  {"Boss", "wrong", false},   {"Boss", "", false},
        {"Clerk", "clerk-pw", false},  {"Twin", "a", false},       {"Unset", "", false},
        {"Boss", "boss-pw", true},     {"Twin", "b", true},        {"Elder", "old-pw", true},
    };
    for (const Case& c : cases) {
        KTTabViewItem* item = selectedItem();
        ASSERT_TRUE(item);
        const QString label = item->label();
        int runs = 0;
        // -1 lies outside the levels 0 to 2, so an action that never ran cannot pass for one that
        // read a level.
        int levelDuring = -1;
        // An accepted attempt may delete the controller, so it is held in a QPointer and the wait
        // below tests it for null before asking isChecking().
        QPointer<DVAuthenticationController> controller = DVAuthenticationController::requestAuthentication(doc, [&] {
            ++runs;
            levelDuring = PermissionToAccess(doc.data(), "Form/data", "Invoice");
        });
        ASSERT_TRUE(controller) << c.name;
        QPointer<KTAuthRequestBackground> overlay = controller->background();
        EXPECT_EQ(overlay->parentWidget(), item->view());
        EXPECT_EQ(overlay->geometry(), item->view()->rect());
        EXPECT_EQ(item->label(), "Auth Request");
        overlay->username()->setText(c.name);
        overlay->password()->setText(c.password);
        // The counter runs on over all rows, so each row compares only its own difference.
        const int beepsBefore = beeps;
        press(overlay->ok(), QPoint(3, 3), QPoint(4, 4));
        // The check runs on a worker; its answer comes through the event loop.
        EXPECT_TRUE(KTTestWait::until([&] { return !controller || !controller->isChecking(); })) << c.name;
        QApplication::processEvents();
        EXPECT_EQ(runs, c.accepted ? 1 : 0) << c.name << " " << c.password;
        EXPECT_EQ(beeps - beepsBefore, c.accepted ? 0 : 1) << c.name;
        if (c.accepted) {
            EXPECT_EQ(levelDuring, maxPermission) << c.name;
            // deleteLater() merely posts an event; delivering it here lets the QPointer be checked
            // in the same pass.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(overlay) << c.name;
            EXPECT_EQ(item->label(), label) << c.name;
        } else {
            // Still waiting, with OK dimmed for a moment; a second OK at once is ignored.
            ASSERT_TRUE(overlay);
            EXPECT_TRUE(overlay->isVisible());
            EXPECT_FALSE(overlay->ok()->isEnabled());
            // Called directly because a disabled widget drops mouse events, so a simulated click
            // would not put the second attempt to the test.
            overlay->okButton();
            EXPECT_EQ(beeps - beepsBefore, 1);
            // Closes the refused request, so the next row starts on a tab without an overlay.
            overlay->cancelButton();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(overlay);
            EXPECT_EQ(runs, 0);
        }
        // The temporary login lasted only for the action.
        EXPECT_EQ(PermissionToAccess(doc.data(), "Form/data", "Invoice"), 0);
    }
}

TEST_F(AuthenticationOverlay, ButtonsActOnlyWhenReleasedInside)
{
    int runs = 0;
    DVAuthenticationController* controller = DVAuthenticationController::requestAuthentication(doc, [&] { ++runs; });
    ASSERT_TRUE(controller);
    QPointer<KTAuthRequestBackground> overlay = controller->background();
    overlay->username()->setText("Boss");
    overlay->password()->setText("boss-pw");
    // These releases land right of OK and below Cancel, which holds as long as the buttons are at
    // most 200 wide and 100 high. The button then clears its pressed state without sending its
    // action.
    press(overlay->ok(), QPoint(3, 3), QPoint(200, 3));
    press(overlay->cancel(), QPoint(3, 3), QPoint(3, 100));
    // Had the stray click on Cancel counted, the overlay would vanish only once its deletion is
    // delivered, so the check must come after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(DVAuthenticationController::refusalDelayMs(0), 0);
    // Only the growth is fixed here, not the milliseconds, so the delays can be tuned without
    // changing the test.
    EXPECT_GT(DVAuthenticationController::refusalDelayMs(3), DVAuthenticationController::refusalDelayMs(1));
    // The same overlay is used again, which shows that the dropped clicks left Cancel working.
    press(overlay->cancel(), QPoint(3, 3), QPoint(4, 4));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(overlay);
    EXPECT_EQ(runs, 0);
    EXPECT_NE(selectedItem()->label(), "Auth Request");
}

TEST_F(AuthenticationOverlay, ThePasswordIsCheckedOnAWorkerAndCancelDropsTheAnswer)
{
    int runs = 0;
    QPointer<DVAuthenticationController> controller =
        DVAuthenticationController::requestAuthentication(doc, [&] { ++runs; });
    ASSERT_TRUE(controller);
    QPointer<KTAuthRequestBackground> overlay = controller->background();
    overlay->username()->setText("Boss");
    overlay->password()->setText("wrong");
    // No event loop runs between this call and the checks below, so the answer cannot have arrived
    // yet, however quick the worker is.
    overlay->okButton();
    // The window's thread went on: the overlay says that it checks and takes no other attempt.
    ASSERT_TRUE(controller->isChecking());
    EXPECT_EQ(overlay->ok()->title(), QString::fromUtf8("Checking…"));
    EXPECT_FALSE(overlay->ok()->isEnabled());
    EXPECT_FALSE(overlay->password()->isEnabled());
    EXPECT_TRUE(overlay->cancel()->isEnabled());
    controller->authRequestDidOKWithUsername("Boss", "boss-pw");  // ignored while the first runs
    EXPECT_TRUE(KTTestWait::until([&] { return !controller->isChecking(); }));
    // One beep and no run show that only the wrong pair was answered; had the second call counted,
    // the right pair would have run the action.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(overlay->ok()->title(), "OK");
    EXPECT_TRUE(overlay->password()->isEnabled());

    // The right pair, then Cancel before the answer: the overlay and its controller go, and the
    // answer runs nothing.
    overlay->ok()->setEnabled(true);  // no waiting out the pause after a refusal
    overlay->password()->setText("boss-pw");
    overlay->okButton();
    ASSERT_TRUE(controller->isChecking());
    overlay->cancelButton();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(overlay);
    EXPECT_FALSE(controller);
    // The controller is gone and cannot be asked, so the wait watches the number of running checks
    // instead. Processing events afterwards gives a late answer its chance to arrive before the
    // counters are read.
    EXPECT_TRUE(KTTestWait::until([] { return DVPasswordCheck::running() == 0; }));
    QApplication::processEvents();
    EXPECT_EQ(runs, 0);
    // Still the one beep of the first attempt: a cancelled check counts neither as accepted nor as
    // refused.
    EXPECT_EQ(beeps, 1);
    EXPECT_NE(selectedItem()->label(), "Auth Request");
}
