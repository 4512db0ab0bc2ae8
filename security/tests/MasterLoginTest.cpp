/*
 * Drives the doors and password panel that cover a window's content until the master password is
 * given. Two kinds of controller are tested: one asks a callback and has its answer during the
 * click, the other compares with a stored digest on a worker and answers later through the event
 * loop. Animation time is manual, so each test moves the panel and the doors on with settle(),
 * while worker results are awaited with KTTestWait. The controller's owner is either the window or
 * a separate object, which lets the closing tests destroy the window while steps or a check are
 * still under way. Clock mode and beep override are global and are put back after use.
 */
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "security/DVDoorView.h"
#include "security/DVMasterController.h"
#include "security/DVMasterLogin.h"
#include "security/DVPasswordCheck.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Lets the events run and the manual animation clock move on by the seconds: the panel's steps
// follow that clock, not the time the machine takes.
void settle(double seconds)
{
        // The order matters. Pending events run first so that what they start is already there
        // when the clock moves, the second pass handles what the clock set off, and the deferred
        // deletes come last so that closed panels and doors are really gone for the checks.
        QApplication::processEvents();
        RNAnimationClock::advance(seconds);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(MasterLogin, DoorsSplitTheContentWithOnePointOverlap)
{
    struct Case {
        int width, leftWidth, rightX, rightWidth;
    };
    // With a width of 300 the left door covers columns 0 to 149 and the right one starts at 149,
    // so they share one column and no gap shows between them. With an odd width the left door
    // takes the extra column: 301 gives 151.
    for (const Case& c : {Case{301, 151, 150, 152}, Case{300, 150, 149, 151}}) {
        int lx, lw, rx, rw;
        DVMasterController::doorFrames(0, c.width, &lx, &lw, &rx, &rw);
        EXPECT_EQ(lx, 0);
        EXPECT_EQ(lw, c.leftWidth) << c.width;
        EXPECT_EQ(rx, c.rightX) << c.width;
        EXPECT_EQ(rw, c.rightWidth) << c.width;
    }
}

// A window with content behind the doors, the master password "open sesame".
struct MasterLoginWindow : ::testing::Test {
    QMainWindow window;
    // The window takes ownership of the content in setCentralWidget and is also the parent of the
    // controller, so neither is deleted by the fixture.
    QWidget* content = new QWidget;
    DVMasterController* controller = nullptr;
    int beeps = 0;
    int checks = 0;

    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        RNAnimationClock::setManual(true);
        // The override counts beeps instead of sounding them. It captures the fixture, so TearDown
        // has to remove it before the fixture is destroyed.
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        window.setCentralWidget(content);
        window.resize(600, 400);
        window.show();
        // The constructor with a callback compares during the click, so tests can look at the
        // result right after type(). The controller brings up its panel by itself; no test has to
        // ask for the first one.
        controller = new DVMasterController(&window, [this](const QString& typed) {
            ++checks;
            return typed == "open sesame";
        }, &window);
        settle(0.1);
    }
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        RNAnimationClock::setManual(false);
    }
    void type(const QString& password)
    {
        // A failed ASSERT leaves only this helper, not the calling test. It still keeps the lines
        // below from using a missing panel.
        ASSERT_TRUE(controller->panel());
        controller->panel()->password()->setText(password);
        controller->panel()->okButton()->click();
    }
};

TEST_F(MasterLoginWindow, WrongPasswordsKeepTheDoorsClosedTheRightOneOpensThem)
{
    ASSERT_TRUE(controller->panel());
    settle(1.0);  // the panel has zoomed in
    EXPECT_TRUE(controller->panel()->win()->isVisible());
    EXPECT_TRUE(controller->panel()->controls()->isVisible());
    EXPECT_FALSE(content->isEnabled());
    // Together the two doors must cover exactly the content, so nothing shows beside them.
    EXPECT_EQ(controller->leftDoor()->geometry().united(controller->rightDoor()->geometry()), content->geometry());
    // The doors follow the content when the window changes size.
    window.resize(820, 530);
    settle(0.1);
    EXPECT_EQ(content->width(), 820);
    EXPECT_EQ(controller->leftDoor()->geometry().united(controller->rightDoor()->geometry()), content->geometry());

    // Nothing typed, a different case and a trailing blank are all refused: the text is compared
    // as typed.
    for (const char* wrong : {"", "open Sesame", "open sesame "}) {
        // A refusal leaves OK disabled, and click() does nothing on a disabled button. Without
        // enabling it here the next attempt would never reach the check, and the counts of beeps
        // and checks would be too low.
        controller->panel()->okButton()->setEnabled(true);
        type(wrong);
        settle(0.1);
        EXPECT_TRUE(controller->doorsClosed()) << wrong;
        EXPECT_FALSE(content->isEnabled()) << wrong;
        EXPECT_FALSE(controller->panel()->okButton()->isEnabled()) << wrong;
        EXPECT_TRUE(controller->panel()->password()->text() == wrong) << wrong;
    }
    EXPECT_EQ(beeps, 3);
    // Asking for the opening directly with a text that was not accepted must not move the doors.
    controller->curtains("anything");
    settle(1.0);
    EXPECT_TRUE(controller->leftDoor());

    controller->panel()->okButton()->setEnabled(true);
    type("open sesame");
    EXPECT_FALSE(controller->doorsClosed());
    EXPECT_TRUE(content->isEnabled());  // at once, behind the doors
    // The doors stand still for a while after the right password: at 0.9 seconds the left one is
    // still at x 0, and by 1.9 seconds both doors and the panel are gone.
    settle(0.9);
    ASSERT_TRUE(controller->leftDoor());
    EXPECT_EQ(controller->leftDoor()->x(), 0);
    settle(1.0);  // the doors slide away and go
    EXPECT_FALSE(controller->leftDoor());
    EXPECT_FALSE(controller->rightDoor());
    EXPECT_FALSE(controller->panel());
    // Three wrong attempts and the right one make four, so the direct call of curtains() ran no
    // check.
    EXPECT_EQ(checks, 4);
    // Once open, nothing is checked any more.
    EXPECT_FALSE(controller->loginEndedWithPassword("open sesame"));
}

TEST_F(MasterLoginWindow, CancelLeavesTheDoorsClosedUntilADoorIsClicked)
{
    settle(1.0);
    ASSERT_TRUE(controller->panel());
    controller->panel()->cancelButton()->click();
    settle(1.5);
    EXPECT_FALSE(controller->panel());
    EXPECT_TRUE(controller->doorsClosed());
    EXPECT_FALSE(content->isEnabled());
    // Cancelling closes the panel without comparing anything, not even an empty text.
    EXPECT_EQ(checks, 0);
    // The release alone, sent straight to the left door, is enough to bring the panel back.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), controller->leftDoor()->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(controller->leftDoor(), &release);
    settle(1.0);
    ASSERT_TRUE(controller->panel());
    type("open sesame");
    EXPECT_FALSE(controller->doorsClosed());
}

// The document's window may close while the panel still plays its closing steps (the controller
// belongs to the document, which outlives its window): the steps left find no window to move.
TEST(MasterLoginClosing, TheWindowClosedRightAfterTheRightPasswordLeavesNothingToMove)
{
    KTSettings::standard().setValue("Animations", false);
    RNAnimationClock::setManual(true);
    // The owner stands in for the document. It is separate from the window, so the controller
    // lives on when the window is deleted and goes with the owner at the end of the test.
    QObject owner;
    auto* window = new QMainWindow;
    window->setCentralWidget(new QWidget);
    window->resize(600, 400);
    window->show();
    auto* controller = new DVMasterController(window, [](const QString& typed) { return typed == "open sesame"; }, &owner);
    settle(1.0);
    ASSERT_TRUE(controller->panel());
    controller->panel()->password()->setText("open sesame");
    controller->panel()->okButton()->click();
    // No time passes between the click and this delete, so the closing steps are still ahead and
    // have to cope with the missing window.
    delete window;
    // Ten steps of 0.2 make 2 seconds, longer than the 1.9 seconds within which the doors and the
    // panel are gone in the test with the window left open.
    for (int step = 0; step < 10; ++step)
        settle(0.2);
    EXPECT_FALSE(controller->panel());
    RNAnimationClock::setManual(false);
}

// The document hands the controller its stored digest: the typed password is compared with it on
// a worker, and the panel says so meanwhile.
TEST(MasterLoginDigest, TheTypedPasswordIsComparedOnAWorkerOneAttemptAtATime)
{
    KTSettings::standard().setValue("Animations", false);
    RNAnimationClock::setManual(true);
    int beeps = 0;
    KTEnvironment::setBeepOverride([&] { ++beeps; });
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    window.resize(600, 400);
    window.show();
    const QString digest = NSString_Cryptography::passwordDigest("open sesame", 1000);
    int accepted = 0;
    // The StoredDigest wrapper selects the constructor that compares on a worker. The digest is
    // captured by value, so the function stays valid on its own; the last callback is told only of
    // an accepted password.
    auto* controller = new DVMasterController(
        &window, DVMasterController::StoredDigest([digest] { return digest; }), [&] { ++accepted; }, &window);
    settle(1.0);
    ASSERT_TRUE(controller->panel());
    DVMasterLogin* panel = controller->panel();

    panel->password()->setText("open Sesame");
    panel->okButton()->click();
    // The result arrives through the event loop, which has not run since the click, so the panel
    // must still be in its checking state here.
    ASSERT_TRUE(controller->isChecking());
    EXPECT_EQ(panel->okButton()->text(), QString::fromUtf8("Checking…"));
    EXPECT_FALSE(panel->okButton()->isEnabled());
    EXPECT_FALSE(panel->cancelButton()->isEnabled());
    EXPECT_FALSE(panel->password()->isEnabled());
    // This is the right password on purpose. Had the second attempt been let through or queued,
    // accepted would become 1 below and the doors would open.
    controller->passwordTyped("open sesame");  // ignored while the first runs
    EXPECT_TRUE(KTTestWait::until([&] { return !controller->isChecking(); }));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(controller->refusals(), 1);
    EXPECT_TRUE(controller->doorsClosed());
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(panel->okButton()->text(), "OK");
    EXPECT_FALSE(panel->okButton()->isEnabled());  // the pause after a refusal
    EXPECT_TRUE(panel->password()->isEnabled());

    // The test ends the pause after a refusal by hand, since a click on the disabled button would
    // be ignored.
    panel->okButton()->setEnabled(true);
    panel->password()->setText("open sesame");
    panel->okButton()->click();
    EXPECT_TRUE(KTTestWait::until([&] { return !controller->isChecking(); }));
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(controller->doorsClosed());
    EXPECT_TRUE(content->isEnabled());
    // An accepted password does not stay in the field, while a refused one does, as the fixture
    // test above shows.
    EXPECT_TRUE(panel->password()->text().isEmpty());
    EXPECT_EQ(beeps, 1);
    for (int step = 0; step < 10; ++step)
        settle(0.3);
    EXPECT_FALSE(controller->panel());
    EXPECT_FALSE(controller->leftDoor());
    KTEnvironment::setBeepOverride({});
    RNAnimationClock::setManual(false);
}

// The document's window may close while a check runs (the controller belongs to the document and
// stays): the answer finds no panel and no doors, right or wrong.
TEST(MasterLoginDigest, TheWindowClosedDuringACheckLeavesTheAnswerNothingToTouch)
{
    KTSettings::standard().setValue("Animations", false);
    RNAnimationClock::setManual(true);
    KTEnvironment::setBeepOverride([] {});
    const QString digest = NSString_Cryptography::passwordDigest("open sesame", 1000);
    // Both answers are tried, since each takes its own path when it comes back. The owner is made
    // anew in each round, which also removes that round's controller.
    for (const char* typed : {"open sesame", "wrong"}) {
        SCOPED_TRACE(typed);
        QObject owner;
        auto* window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        window->resize(600, 400);
        window->show();
        int accepted = 0;
        auto* controller = new DVMasterController(
            window, DVMasterController::StoredDigest([digest] { return digest; }), [&] { ++accepted; }, &owner);
        QApplication::processEvents();
        RNAnimationClock::advance(1.0);
        ASSERT_TRUE(controller->panel());
        controller->panel()->password()->setText(typed);
        controller->panel()->okButton()->click();
        ASSERT_TRUE(controller->isChecking());
        // The window, and the panel with it, goes while the comparison is under way. The
        // controller belongs to owner, so it can still be asked whether it is checking.
        delete window;
        EXPECT_TRUE(KTTestWait::until([&] { return !controller->isChecking(); }));
        for (int step = 0; step < 10; ++step)
            settle(0.3);
        EXPECT_FALSE(controller->panel());
        // Acceptance is reported even though the window is gone: the callback runs once for the
        // right password and not at all for the wrong one.
        EXPECT_EQ(accepted, QString(typed) == "open sesame" ? 1 : 0);
    }
    KTEnvironment::setBeepOverride({});
    RNAnimationClock::setManual(false);
}
