/*
 * Drives the login window as a user would, with synthetic clicks and typed passwords, and reads
 * the result from the window frame, the visible subviews, the beep count and the document's login.
 * LoginFixture opens a document with a list of users, finds the controller the document made, and
 * offers helpers to choose a tile and enter a password. Passwords are checked on a worker, so a
 * test has to wait for the answer before it looks at the outcome. Screen, beep and animation time
 * are replaced by process-wide overrides, which have to be put back after a test.
 */
#include "document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "security/DVLogin.h"
#include "security/DVLoginBackgroundView.h"
#include "security/DVLoginButton.h"
#include "security/DVLoginController.h"
#include "security/DVLoginMouseoverView.h"
#include "security/DVLoginUserView.h"
#include "security/DVLoginWindow.h"
#include "security/DVPasswordCheck.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNGeometry.h"

#include <QApplication>
#include <QBuffer>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// An empty password is stored as an empty text, not as a digest of nothing, so such a user counts
// as one whose password was never set. The address is tested for null rather than empty: passing
// "" stores an empty Email, while leaving the argument out stores no Email at all.
KTDict user(const QString& name, const QString& password, const QString& email = QString())
{
    KTDict d{{"Name", name}, {"Password", password.isEmpty() ? QString() : DVLoginController::passwordDigest(password)}};
    if (!email.isNull())
        d.set("Email", email);
    return d;
}

// Sends the press and the release straight to the widget, so both handlers have run when this
// returns. A password check started by the click is still going on then, and the caller has to
// wait with answered().
void click(QWidget* widget, QPoint at = QPoint(5, 5))
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A document whose window has loaded with the given users, behind the real login window, on an
// 1280 x 800 screen with manual animation time and a counted beep.
struct LoginFixture : ::testing::Test {
    // Guarded pointers, because several tests make the document delete itself. TearDown() then
    // deletes null, which does nothing, instead of deleting twice.
    QPointer<MyDocument> doc = new MyDocument;
    QPointer<DVDocumentWindow> docWindow;
    DVLoginController* controller = nullptr;
    int beeps = 0;

    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1280, 800); });
        RNAnimationClock::setManual(true);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        DVLoginController::install();
    }
    void TearDown() override
    {
        // The document and its window go first, while the overrides they may still use are in
        // place. The beep override holds this fixture, and a test's reset maker can hold that
        // test's local variables by reference, so neither may stay installed for the next test.
        delete docWindow;
        delete doc;
        MyDocument::setLoginWindowFactory(nullptr);
        DVLoginController::setForgotPasswordMaker(nullptr);
        KTEnvironment::setBeepOverride({});
        RNAnimationClock::setManual(false);
        RNGeometry::setPrimaryScreenOverride({});
    }
    void open(const KTList& users)
    {
        // The users have to be in the document before its window reports that it has loaded, since
        // that is the point where the login window is built from them.
        doc->setUsers(users);
        docWindow = doc->loadDocumentWindow();
        docWindow->show();
        doc->windowControllerDidLoadNib(docWindow);
        QApplication::processEvents();
        // The controller is a child of the document and goes with it, so this plain pointer must
        // not be used once the document is deleted.
        controller = doc->findChild<DVLoginController*>();
        ASSERT_TRUE(controller);
    }
    QStringList visibleSubviews() const
    {
        QStringList names;
        // isHidden() asks whether the view itself was hidden, so the answer does not depend on the
        // window being on screen. Tiles are listed by user name, buttons by image name and the
        // rest by placeholder. The last cast is unchecked: a new kind of visible subview needs its
        // own branch here.
        for (QWidget* view : controller->contentView()->subviews())
            if (!view->isHidden()) {
                if (auto* tile = qobject_cast<DVLoginUserView*>(view))
                    names << tile->name();
                else if (auto* button = qobject_cast<DVLoginButton*>(view))
                    names << button->imageName();
                else
                    names << static_cast<QLineEdit*>(view)->placeholderText();
            }
        return names;
    }
    // Until somebody has logged in, the document answers an unrestricted login. In these tests
    // isUnrestricted() therefore means that no user has got in yet.
    std::shared_ptr<DVLogin> login() const { return doc->getLoginWithAuth(doc.data()); }
    // Back to the tiles when a user is chosen, then the tile (counted from the bottom).
    void choose(int tile)
    {
        // While a user is chosen the other tiles are hidden, so the form has to return to the full
        // list first. An index of -1 means that nobody is chosen. Tiles and users run in opposite
        // directions: with three users, tile 0 is user 2.
        if (controller->selectedUserIndex() >= 0)
            controller->goBack();
        click(controller->userViews()[tile]);
    }
    void enter(const QString& password)
    {
        controller->passwordField()->setText(password);
        // The signal is emitted directly and so arrives even when the field is disabled. Tests use
        // this to show that the controller itself refuses an attempt while it checks or waits.
        emit controller->passwordField()->returnPressed();
        answered();
    }
    // The check runs on a worker: the window's thread goes on until its answer arrives.
    void answered()
    {
        // The controller may be deleted while the events are being processed; that also ends the
        // wait.
        QPointer<DVLoginController> c(controller);
        EXPECT_TRUE(KTTestWait::until([&] { return !c || !c->isChecking(); }));
    }
};

}  // namespace

TEST_F(LoginFixture, TilesFormChoosingATileAndGoingBack)
{
    open(KTList{user("Ann", "a"), user("Bob", "b"), user("Cy", "c")});
    EXPECT_FALSE(docWindow->isVisible());  // only the login window is seen
    TransparentWindow* window = controller->window();
    ASSERT_TRUE(window->isVisible());
    // With three users the height is 68 x 3 + 137 = 341. The left edge is (1280 - 342) / 2 = 469,
    // and the top, (800 - 341) / 2 = 229.5, is rounded to 230.
    EXPECT_EQ(window->geometry(), QRect(469, 230, 342, 341));  // centred, 68 per user + 137
    EXPECT_EQ(controller->callback(), "loginDidFinish");
    EXPECT_FALSE(controller->isCompact());
    // The first user is the top tile; the order of the subviews is tiles from the bottom, then
    // the buttons and the password field, which waits hidden with the go and forgot buttons.
    EXPECT_EQ(visibleSubviews(), (QStringList{"Cy", "Bob", "Ann", "LoginExit32"}));
    // Three tiles, three buttons and the password field, with the hidden ones counted too.
    EXPECT_EQ(controller->contentView()->subviews().size(), 7);
    // The last view is the top tile. Three rows of 68 below y = 80 end at 284, which leaves 57 of
    // the 341 under the bottom tile; the password form keeps that same gap.
    EXPECT_EQ(controller->userViews().last()->geometry(), QRect(3, 80, 336, 68));

    const QRectF before = controller->windowFrame();
    click(controller->userViews()[1]);  // Bob, the second tile from the top
    EXPECT_EQ(controller->selectedUserIndex(), 1);
    EXPECT_EQ(controller->selectedUserName(), "Bob");
    QRectF frame = controller->windowFrame();
    EXPECT_EQ(frame.height(), 208);
    // The y of windowFrame() is the bottom edge. It rises by 65 while the height falls from 341 to
    // 208, so the top edge drops by 341 - 273 = 68, one row. Bob's tile had its lower edge 57 + 68
    // = 125 above the old bottom and now has it at 65 + 57 = 122, so it moves by only 3 points on
    // the screen.
    EXPECT_EQ(frame.y() - before.y(), 65);
    EXPECT_EQ(frame.x(), before.x());
    EXPECT_EQ(visibleSubviews(), (QStringList{"Bob", "LoginBackwardArrow32", "LoginForwardArrow32", "LoginForgot32", "Password"}));
    EXPECT_EQ(controller->userViews()[1]->geometry(), QRect(3, 208 - 57 - 68, 336, 68));

    // The chosen tile again: nothing changes.
    RNAnimationClock::clearStarted();
    click(controller->userViews()[1]);
    EXPECT_TRUE(RNAnimationClock::started().isEmpty());
    EXPECT_EQ(controller->windowFrame(), frame);

    controller->passwordField()->setText("typed for Bob");
    click(controller->leftButton());  // back
    // Animation time is manual here, so it is moved on by a second to bring the way back to its
    // end before the frames are compared.
    RNAnimationClock::advance(1.0);
    EXPECT_EQ(controller->windowFrame(), before);
    EXPECT_EQ(visibleSubviews(), (QStringList{"Cy", "Bob", "Ann", "LoginExit32"}));
    EXPECT_EQ(controller->selectedUserIndex(), -1);
    EXPECT_TRUE(controller->passwordField()->text().isEmpty());
    for (DVLoginUserView* tile : controller->userViews())
        EXPECT_FALSE(tile->isHighlighted());

    click(controller->userViews()[0]);  // Cy, the bottom tile: the window keeps its bottom edge
    EXPECT_EQ(controller->selectedUserName(), "Cy");
    EXPECT_EQ(controller->windowFrame(), QRectF(before.x(), before.y(), 342, 208));
    enter("c");
    // isSame() asks for the very record in the document's list, not for one with equal contents.
    // Cy is tile 0 but user 2.
    EXPECT_TRUE(login()->user().isSame(doc->users().dictAt(2)));
}

TEST_F(LoginFixture, OnlyTheRightPasswordLogsInAWrongOneBeepsAndShakes)
{
    open(KTList{KTDict{{"Name", "Admin"}, {"Password", ""}}, user("Sam", "one"), user("Sam", "two")});
    const struct {
        int tile;  // from the bottom
        const char* password;
    } refused[] = {
        {2, ""},     // Admin: a password never set cannot pass
        {2, "one"},
        {1, "two"},  // each Sam tile checks its own Sam
        {0, "one"},
        {0, "Two"},
    };
    // The beep counter runs on through the whole table, so the expected count grows by one per
    // row. No user is refused more than twice here; a fourth refusal for the same user would start
    // a wait, and the attempt after it would get no beep.
    int expectedBeeps = 0;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.password);
        choose(c.tile);
        // Taken anew for each row, after the tile is chosen, because the shake of the row before
        // left the window 2 points to the right.
        const QRectF frame = controller->windowFrame();
        RNAnimationClock::clearStarted();
        enter(c.password);
        EXPECT_EQ(beeps, ++expectedBeeps);
        EXPECT_EQ(RNAnimationClock::started().size(), 6);  // six moves ...
        EXPECT_EQ(controller->windowFrame(), frame.translated(2, 0));  // ... ending 2 points right
        EXPECT_EQ(controller->passwordField()->text(), c.password);  // what was typed stays
        EXPECT_TRUE(login()->isUnrestricted());
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_FALSE(docWindow->isVisible());
    }

    choose(0);  // the second Sam's tile: the second Sam logs in, though the first has the name
    EXPECT_EQ(controller->selectedUserIndex(), 2);
    EXPECT_EQ(controller->selectedUserName(), "Sam");
    controller->passwordField()->setText("two");
    click(controller->rightButton(), QPoint(16, 16));
    // A click does not wait for the worker as enter() does, so the wait is written out.
    answered();
    EXPECT_EQ(beeps, expectedBeeps);
    EXPECT_FALSE(login()->isUnrestricted());
    EXPECT_TRUE(login()->user().isSame(doc->users().dictAt(2)));
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_TRUE(docWindow->isVisible());
    EXPECT_TRUE(controller->passwordField()->text().isEmpty());
}

TEST_F(LoginFixture, CompactFormWhenTheTilesDoNotFitTheScreen)
{
    KTList users = KTList::make();
    for (int i = 0; i < 10; ++i)  // 68 x 10 + 137 = 817 > 800 - 22
        users.append(user(QString("User %1").arg(i), QString("pw%1").arg(i)));
    open(users);
    ASSERT_TRUE(controller->isCompact());
    // The compact form has a fixed height of 167 however many users there are. Its top is (800 -
    // 167) / 2 = 316.5, rounded to 317.
    EXPECT_EQ(controller->window()->geometry(), QRect(469, 317, 342, 167));
    EXPECT_TRUE(controller->userViews().isEmpty());
    EXPECT_EQ(visibleSubviews(), (QStringList{"LoginExit32", "LoginForwardArrow32", "LoginForgot32", "Name", "Password"}));

    // The password belongs to User 3, so the refusal can only come from the unknown name.
    controller->userNameField()->setText("Stranger");
    enter("pw3");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(login()->isUnrestricted());

    controller->userNameField()->setText("User 3");
    enter("pw3");
    EXPECT_EQ(beeps, 1);
    // The login holds the record from the list built above, so handing the list to the document
    // did not copy the records.
    EXPECT_TRUE(login()->user().isSame(users.dictAt(3)));
    EXPECT_TRUE(docWindow->isVisible());
}

TEST_F(LoginFixture, LeavingClosesTheLoginWindowAndTheDocument)
{
    open(KTList{user("Ann", "a")});
    click(controller->leftButton(), QPoint(16, 16));
    EXPECT_FALSE(controller->window()->isVisible());
    QApplication::processEvents();
    // processEvents() does not carry out deleteLater() when no event loop is running around it, so
    // the deferred deletions are delivered by hand. Without this line the document would still
    // exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());
}

TEST_F(LoginFixture, ClosingTheLoginWindowFromOutsideClosesTheDocumentToo)
{
    open(KTList{user("Ann", "a")});
    // This way round the exit button is not involved: the controller has to notice the closing of
    // the window itself.
    controller->window()->close();  // as the desktop's close command does
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());  // not left open with its window hidden
}

TEST_F(LoginFixture, ForgotPasswordOpensTheResetOnlyForAUserWithAnAddress)
{
    open(KTList{user("Ann", "a"), user("Bob", "b", "")});
    // Without a reset wizard the button is dimmed.
    choose(0);
    EXPECT_FALSE(controller->forgotButton()->isEnabled());

    QStringList asked;
    // The maker stands in for the reset wizard and only notes whom it was asked for. From here on
    // the button is enabled for any chosen user; whether there is an address is looked at when it
    // is clicked.
    DVLoginController::setForgotPasswordMaker([&](KTDocumentServices*, const KTDict& who) { asked << who.string("Name"); });
    for (int tile : {0, 1}) {  // Bob with an empty address, then Ann without one
        choose(tile);
        EXPECT_TRUE(controller->forgotButton()->isEnabled());
        click(controller->forgotButton(), QPoint(16, 16));
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(controller->window()->isVisible());

    // The change reaches the login window because the controller works on the document's own
    // records. Bob's tile is chosen again through choose(), which first leaves Ann's form.
    doc->users().dictAt(1).set("Email", "bob@example.org");
    choose(0);
    click(controller->forgotButton(), QPoint(16, 16));
    EXPECT_EQ(asked, QStringList{"Bob"});
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(docWindow->isVisible());  // hidden until the reset finishes
}

TEST(DVLoginButton, ActsOnlyOnAReleaseInside)
{
    DVLoginButton button(QRect(0, 0, 32, 32));
    int actions = 0;
    button.setAction([&](DVLoginButton* sender) {
        EXPECT_EQ(sender, &button);
        ++actions;
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    EXPECT_TRUE(button.isPressed());
    // At x = 40 the release lies beyond the button's width of 32. It ends the pressed state
    // without calling the action.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(40, 10), QPointF(40, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &outside);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(actions, 0);
    click(&button);
    EXPECT_EQ(actions, 1);
}

TEST(DVLoginWindow, FadesOutBeforeItIsHidden)
{
    // There is no fixture around this test, so it sets the screen and the manual clock itself and
    // has to put both back at the end.
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1280, 800); });
    RNAnimationClock::setManual(true);
    DVLoginWindow window(QSize(300, 200));
    EXPECT_EQ(window.geometry(), QRect(490, 300, 300, 200));
    window.show();
    window.orderOut();
    RNAnimationClock::advance(0.3);
    EXPECT_TRUE(window.isVisible());
    // Halfway through, only an upper bound is asked for, so the test does not depend on the exact
    // curve of the fade.
    EXPECT_LT(window.windowOpacity(), 0.6);
    RNAnimationClock::advance(0.3);
    EXPECT_FALSE(window.isVisible());
    // The opacity returns to full once the window is hidden; otherwise the next show() would bring
    // up an invisible window.
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    RNAnimationClock::setManual(false);
    RNGeometry::setPrimaryScreenOverride({});
}

TEST(DVLoginMouseoverView, ReleaseAsksTheControllerForThePasswordViewWhenItAnswers)
{
    // The view is given a plain QObject as its controller. Only one that also implements
    // DVLoginMouseoverTarget can be asked, which is why silent below gets no call and causes no
    // failure.
    struct Target : QObject, DVLoginMouseoverTarget {
        QList<DVLoginMouseoverView*> asked;
        void switchToPasswordView(DVLoginMouseoverView* sender) override { asked << sender; }
    } target;
    QObject silent;
    DVLoginMouseoverView tile(QRect(0, 0, 200, 40), &target, QImage(), "Ann");
    DVLoginMouseoverView other(QRect(0, 0, 200, 40), &silent, QImage(), "Bob");
    EXPECT_EQ(tile.username()->text(), "Ann");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tile, &press);
    EXPECT_TRUE(tile.isDown());
    EXPECT_FALSE(tile.isOver());
    click(&tile);
    click(&other);  // a controller that does not answer is left alone
    EXPECT_FALSE(tile.isDown());
    EXPECT_TRUE(tile.isOver());
    // The tile was pressed twice but released once, and it asked once: the request belongs to the
    // release.
    EXPECT_EQ(target.asked, QList<DVLoginMouseoverView*>{&tile});
}

// The new digest waits in the record for the next save: logging in marks nothing changed.
TEST_F(LoginFixture, AnOlderDigestIsReplacedAtTheNextSuccessfulLogin)
{
    // Old is the first of two users and so has the upper tile, number 1. Its password is stored in
    // the older SHA-1 form.
    open(KTList{KTDict{{"Name", "Old"}, {"Password", NSString_Cryptography::sha1("old")}}, user("New", "new")});
    EXPECT_FALSE(doc->isDocumentEdited());
    choose(1);
    enter("old");
    ASSERT_FALSE(login()->isUnrestricted());
    const QString upgraded = doc->users().dictAt(0).string("Password");
    EXPECT_TRUE(upgraded.startsWith("pbkdf2-sha256$"));
    // Starts as true, so the check below passes only if verifyPassword() really writes its answer.
    bool needsUpgrade = true;
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("old", upgraded, &needsUpgrade));
    EXPECT_FALSE(needsUpgrade);
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(LoginFixture, RepeatedWrongPasswordsMakeTheWindowWaitBeforeTheNextAttempt)
{
    const struct {
        int failures, wait;
    } waits[] = {{1, 0}, {3, 0}, {4, 1000}, {5, 2000}, {7, 8000}, {10, 60000}, {1000, 60000}};
    // Three failures are free. From the fourth the wait starts at one second and doubles, so the
    // seventh gives 1000 x 2 x 2 x 2 = 8000. The tenth would give 64000 and is held at 60000, and
    // a count of 1000 must give the same limit without overflowing.
    for (const auto& w : waits)
        EXPECT_EQ(DVLoginController::waitMilliseconds(w.failures), w.wait) << w.failures;

    open(KTList{user("Ann", "right"), user("Bob", "right")});
    choose(1);  // Ann
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(controller->isWaiting()) << i;
        enter("wrong");
    }
    EXPECT_EQ(beeps, 4);
    ASSERT_TRUE(controller->isWaiting());
    EXPECT_FALSE(controller->passwordField()->isEnabled());
    // While it waits, even the right password is not looked at; the window still answers.
    enter("right");
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(login()->isUnrestricted());
    // Going back is allowed during a wait, unlike during a check, where goBack() has no effect.
    controller->goBack();
    EXPECT_EQ(controller->selectedUserIndex(), -1);

    // Ends the wait at once, so the test need not sit through the real second.
    controller->endWait();
    EXPECT_TRUE(controller->passwordField()->isEnabled());
    choose(1);
    enter("right");
    EXPECT_FALSE(login()->isUnrestricted());
    EXPECT_TRUE(login()->user().isSame(doc->users().dictAt(0)));
}

TEST_F(LoginFixture, APasswordIsCheckedOffTheWindowsThreadOneAttemptAtATime)
{
    open(KTList{user("Ann", "a"), user("Bob", "b")});
    choose(1);  // Ann
    controller->passwordField()->setText("wrong");
    // Emitted by hand instead of through enter(), which would wait for the answer and leave
    // nothing to see of the state in between.
    emit controller->passwordField()->returnPressed();
    // The window's thread went on while the worker checks: the window says so and takes nothing.
    ASSERT_TRUE(controller->isChecking());
    ASSERT_TRUE(controller->checkingLabel());
    EXPECT_TRUE(controller->checkingLabel()->isVisible());
    EXPECT_EQ(controller->checkingLabel()->text(), QString::fromUtf8("Checking…"));
    EXPECT_FALSE(controller->rightButton()->isVisible());
    EXPECT_FALSE(controller->passwordField()->isEnabled());
    EXPECT_FALSE(controller->leftButton()->isEnabled());
    EXPECT_FALSE(controller->forgotButton()->isEnabled());

    // A second attempt (even with the right password), going back or choosing another user
    // meanwhile change nothing.
    controller->passwordField()->setText("a");
    emit controller->passwordField()->returnPressed();
    controller->goBack();
    // This takes the index of a user, not of a tile: 1 is Bob, while Ann, user 0, has to stay
    // chosen.
    controller->windowDidSelectUser(1);
    EXPECT_EQ(controller->selectedUserIndex(), 0);

    answered();
    EXPECT_EQ(beeps, 1);  // the wrong password's answer, once
    EXPECT_TRUE(login()->isUnrestricted());
    EXPECT_FALSE(controller->checkingLabel()->isVisible());
    EXPECT_TRUE(controller->rightButton()->isVisible());
    EXPECT_TRUE(controller->passwordField()->isEnabled());
    EXPECT_TRUE(controller->leftButton()->isEnabled());

    enter("a");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(login()->user().isSame(doc->users().dictAt(0)));
    EXPECT_TRUE(docWindow->isVisible());
}

TEST_F(LoginFixture, ClosingDuringACheckDropsItsAnswer)
{
    const struct {
        const char* what;
        // The fixture is passed in as an argument, so the table's functions capture nothing and
        // act on the document and controller of the current round.
        std::function<void(LoginFixture*)> close;
    } cases[] = {
        {"the document goes", [](LoginFixture* f) {
             delete f->docWindow;
             delete f->doc;
         }},
        {"the window is closed from outside", [](LoginFixture* f) { f->controller->window()->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before ended with the document deleted, so the next one needs a new document.
        if (!doc)
            doc = new MyDocument;
        open(KTList{user("Ann", "a")});
        choose(0);
        controller->passwordField()->setText("a");  // the right password
        emit controller->passwordField()->returnPressed();
        ASSERT_TRUE(controller->isChecking());
        c.close(this);
        // Waiting for the worker first makes sure that its answer has been produced by the time
        // the document's end is checked; an answer that comes too late must neither log in nor
        // reach a deleted controller.
        EXPECT_TRUE(KTTestWait::until([] { return DVPasswordCheck::running() == 0; }));
        // The answer arrives for nobody: the document closes without a login.
        EXPECT_TRUE(KTTestWait::until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return doc.isNull();
        }));
        EXPECT_EQ(beeps, 0);
        delete docWindow;
    }
}

TEST_F(LoginFixture, ManyUsersGetTheCompactFormWithoutATilePerUser)
{
    // A desktop so tall that every tile would fit on it.
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1280, 1000000); });
    const struct {
        int users;
        int tiles;
    } cases[] = {{DVLoginController::maxTiles, DVLoginController::maxTiles},
                 {DVLoginController::maxTiles + 1, 0},
                 {10000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.users);
        KTList users = KTList::make();
        for (int i = 0; i < c.users; ++i)
            users.append(KTDict{{"Name", QString("Clerk %1").arg(i)}, {"Password", ""}});
        DVLoginController login(nullptr, users);
        EXPECT_EQ(login.isCompact(), c.tiles == 0);
        EXPECT_EQ(login.window()->findChildren<DVLoginUserView*>().size(), c.tiles);
        EXPECT_EQ(login.userViews().size(), c.tiles);
        // The bound allows a fixed number of widgets besides the tiles. With 10000 users it is 20,
        // so a widget made for every user would show at once.
        EXPECT_LT(login.window()->findChildren<QWidget*>().size(), 20 + c.tiles);
        if (!login.isCompact())
            continue;
        // The name field offers the names that contain what is typed.
        QCompleter* names = login.userNameField()->completer();
        ASSERT_TRUE(names);
        // The prefix lacks the C and is in capitals, so it matches only if names are searched
        // inside and without regard to case. With 10000 users the matches are 1, 10 to 19, 100 to
        // 199 and 1000 to 1999, which is 1 + 10 + 100 + 1000 = 1111.
        names->setCompletionPrefix("LERK 1");
        int expected = 0;  // Clerk 1, 10, 11, ... 100, ...
        for (int i = 0; i < c.users; ++i)
            expected += QString::number(i).startsWith('1') ? 1 : 0;
        EXPECT_EQ(names->completionCount(), expected);
    }
}

TEST_F(LoginFixture, AUsersPictureIsDecodedAtTheSizeOfItsTile)
{
    const auto png = [](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x8d, 0xa9, 0xc9));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    };
    QByteArray padded = png(QSize(40, 40));
    // A PNG reader stops at the picture's end mark, so the added zeros do not spoil the image. The
    // null result below is therefore due to the amount of data and not to a broken picture.
    padded.append(QByteArray(5 * 1024 * 1024, '\0'));  // still a picture, but 5 MB of data
    open(KTList{KTDict{{"Name", "Wide"}, {"Password", ""}, {"Image", png(QSize(3000, 2000))}},
                KTDict{{"Name", "Small"}, {"Password", ""}, {"Image", png(QSize(40, 30))}},
                KTDict{{"Name", "Heavy"}, {"Password", ""}, {"Image", padded}}});
    const QList<DVLoginUserView*> tiles = controller->userViews();  // from the bottom
    ASSERT_EQ(tiles.size(), 3);
    const int side = DVLoginUserView::pictureSize * 2;
    // The shorter side is brought down to twice pictureSize and the proportions stay: 3000 x 2000
    // is 3 to 2, so the width is one and a half times the height. The 40 x 30 picture below is
    // smaller than that and is not enlarged.
    EXPECT_EQ(tiles[2]->image().size(), QSize(side * 3 / 2, side));
    EXPECT_EQ(tiles[1]->image().size(), QSize(40, 30));
    EXPECT_TRUE(tiles[0]->image().isNull());  // the default picture
}

TEST_F(LoginFixture, ATypedNameFindsItsUserWhateverItsCaseAndWrongPasswordsCountForThatUser)
{
    KTList users = KTList::make();
    // The digests use 1000 rounds to keep the repeated checks short.
    for (int i = 0; i < 10; ++i)  // the compact form
        users.append(KTDict{{"Name", QString("User %1").arg(i)},
                            {"Password", NSString_Cryptography::passwordDigest(QString("pw%1").arg(i), 1000)}});
    open(users);
    ASSERT_TRUE(controller->isCompact());
    // Writing the name another way does not start the count of wrong passwords afresh.
    for (const char* written : {"user 3", "USER 3", " User 3", "User 3"}) {
        // Looked at before each attempt: three refusals must not yet cause a wait, and the fourth
        // must. If every spelling had its own count, none would get beyond one.
        EXPECT_FALSE(controller->isWaiting()) << written;
        controller->userNameField()->setText(written);
        enter("wrong");
    }
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(controller->isWaiting());
    controller->endWait();

    controller->userNameField()->setText("user 3");
    enter("pw3");
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(login()->user().isSame(users.dictAt(3)));
}
