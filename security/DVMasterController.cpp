/*
 * Keeps a window's content behind two door widgets until a password is accepted, then slides the
 * doors off and deletes them. A typed password arrives through passwordTyped() or
 * loginEndedWithPassword(), and its outcome goes to accept() or refuse(). The flag doorsClosed_
 * starts true, is cleared in accept() and is not set again, so start(), late worker answers and
 * the event filter stop acting after a successful login. accept() schedules curtains() with the
 * token made in setUp(), and curtains() does nothing without that token.
 */
#include "security/DVMasterController.h"

#include "platform/KTEnvironment.h"
#include "security/DVAuthenticationController.h"
#include "security/DVDoorView.h"
#include "security/DVMasterLogin.h"
#include "security/DVPasswordCheck.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolBar>

// The right door starts on the left door's last point, so rounding leaves no gap. Width 100 from x
// 0 gives a left door of 50 points and a right one from 49 to 99; width 101 gives 51 points and a
// right one from 50 to 101, one point past the edge.
void DVMasterController::doorFrames(int x, int width, int* leftX, int* leftWidth, int* rightX, int* rightWidth)
{
    const int half = (width + 1) / 2;  // rounded up
    *leftX = x;
    *leftWidth = half;
    *rightX = x + half - 1;  // one point over the left door
    *rightWidth = half + 1;
}

DVMasterController::DVMasterController(QWidget* window, Check check, QObject* parent, bool startWhenShown)
    : QObject(parent)
    , window_(window)
    , check_(std::move(check))
    , startWhenShown_(startWhenShown)
{
    setUp();
}

DVMasterController::DVMasterController(QWidget* window, StoredDigest digest, Accepted accepted, QObject* parent,
                                       bool startWhenShown)
    : QObject(parent)
    , window_(window)
    , digest_(std::move(digest))
    , accepted_(std::move(accepted))
    , startWhenShown_(startWhenShown)
{
    setUp();
}

void DVMasterController::setUp()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    token_ = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    QWidget* area = content();
    if (!window_ || !area)
        return;
    const QRect frame = area->geometry();
    int lx, lw, rx, rw;
    doorFrames(frame.x(), frame.width(), &lx, &lw, &rx, &rw);
    // The window owns the doors as their parent, while their click handlers hold this controller;
    // hence the destructor deletes them.
    leftDoor_ = new DVDoorView(QRect(lx, frame.y(), lw, frame.height()), window_);
    rightDoor_ = new DVDoorView(QRect(rx, frame.y(), rw, frame.height()), window_);
    for (DVDoorView* door : {leftDoor_.data(), rightDoor_.data()}) {
        door->setClicked([this] {
            if (doorsClosed_ && !panel_)
                start();
        });
        door->show();
        door->raise();
    }
    setContentShown(false);
    window_->installEventFilter(this);
    if (area != window_)
        area->installEventFilter(this);
    // The start is put off to the event loop so that the constructor has returned first; the timer
    // is dropped if the controller is deleted before.
    if (startWhenShown_ && window_->isVisible())
        QTimer::singleShot(0, this, [this] { start(); });
}

DVMasterController::~DVMasterController()
{
    delete panel_;
    delete leftDoor_;
    delete rightDoor_;
}

QWidget* DVMasterController::content() const
{
    if (auto* main = qobject_cast<QMainWindow*>(window_.data()))
        return main->centralWidget();
    return window_;
}

void DVMasterController::setContentShown(bool shown)
{
    // A window that is its own content is left enabled: disabling it would disable the doors too,
    // as its children, and with them the click that brings the panel.
    if (!window_)
        return;
    // The content stays in the window's layout (so the doors can follow its frame) but takes
    // no input while the doors are closed.
    if (QWidget* area = content(); area && area != window_)
        area->setEnabled(shown);
    for (QToolBar* bar : window_->findChildren<QToolBar*>())
        bar->setEnabled(shown);
}

bool DVMasterController::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == window_ || watched == content()) && doorsClosed_) {
        // The state is tested again when the timer fires, since several Show events can queue
        // several starts and the first one makes the panel.
        if (watched == window_ && event->type() == QEvent::Show && startWhenShown_ && !panel_)
            QTimer::singleShot(0, this, [this] {
                if (doorsClosed_ && !panel_ && window_ && window_->isVisible())
                    start();
            });
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && leftDoor_ && rightDoor_) {
            // The doors keep covering the content area.
            if (QWidget* area = content()) {
                const QRect frame = area->geometry();
                int lx, lw, rx, rw;
                doorFrames(frame.x(), frame.width(), &lx, &lw, &rx, &rw);
                leftDoor_->setGeometry(lx, frame.y(), lw, frame.height());
                rightDoor_->setGeometry(rx, frame.y(), rw, frame.height());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DVMasterController::start()
{
    if (!doorsClosed_ || !window_)
        return;
    // A panel that is zooming away counts as gone and may be replaced; it finishes its animation
    // as a child of this controller.
    if (panel_ && !panel_->isGone())
        return;
    panel_ = new DVMasterLogin(this, window_);
}

QString DVMasterController::internalValue() const { return QString::fromLatin1(token_); }

void DVMasterController::passwordTyped(const QString& password)
{
    if (!doorsClosed_ || checking_)
        return;
    if (!digest_) {
        if (loginEndedWithPassword(password) && panel_)
            panel_->accepted();
        return;
    }
    checking_ = true;
    if (panel_)
        panel_->setChecking(true);
    DVPasswordCheck::start(this, password, {digest_()}, [this](const DVPasswordCheck::Answer& answer) {
        // The panel is released before the outcome is applied: setChecking(false) enables OK, and
        // refuse() dims it again. In the other order the pause would be lost.
        checking_ = false;
        if (panel_)
            panel_->setChecking(false);
        if (!doorsClosed_)
            return;
        if (answer.match < 0) {
            refuse();
            return;
        }
        accept();
        if (panel_)
            panel_->accepted();
    });
}

bool DVMasterController::loginEndedWithPassword(const QString& password)
{
    if (!doorsClosed_)
        return false;
    const bool right = check_ ? check_(password)
                              : digest_ && NSString_Cryptography::verifyPassword(password, digest_());
    if (!right) {
        refuse();
        return false;
    }
    accept();
    return true;
}

void DVMasterController::refuse()
{
    KTEnvironment::beep();
    ++refusals_;
    // The panel's controls go with its window, which may have closed during a check.
    if (panel_ && panel_->win()) {
        QPointer<QPushButton> ok = panel_->okButton();
        ok->setEnabled(false);
        QTimer::singleShot(DVAuthenticationController::refusalDelayMs(refusals_), ok, [ok] {
            if (ok)
                ok->setEnabled(true);
        });
    }
}

void DVMasterController::accept()
{
    refusals_ = 0;
    // Cleared before accepted_ runs, so a start() or passwordTyped() made from inside that
    // callback returns at once.
    doorsClosed_ = false;
    if (accepted_)
        accepted_();
    setContentShown(true);
    // The content is there behind the doors; they slide apart a second later.
    for (DVDoorView* door : {leftDoor_.data(), rightDoor_.data()})
        if (door)
            door->raise();
    const QString value = internalValue();
    RNAnimationClock::schedule(1.0, this, [this, value] { curtains(value); });
}

void DVMasterController::curtains(const QString& value)
{
    if (doorsClosed_ || !NSString_Cryptography::equalBytes(value.toLatin1(), internalValue().toLatin1()) || !leftDoor_
        || !rightDoor_)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.65);
    QRect left = leftDoor_->geometry(), right = rightDoor_->geometry();
    // A left door 400 wide goes to x -400, just outside the window's left edge; a right door at
    // 399 with width 401 goes to 801, past its old right edge.
    left.moveLeft(-left.width());
    right.moveLeft(right.x() + right.width() + 1);
    RNViewAnimation::blockAnimator(leftDoor_)->setGeometry(left);
    RNViewAnimation::blockAnimator(rightDoor_)->setGeometry(right);
    RNBlockAnimator::endBlock();
    // The doors are deleted 0.05 s after the 0.65 s slide ends; the QPointers allow for the window
    // having deleted them first.
    QPointer<DVDoorView> l = leftDoor_, r = rightDoor_;
    RNAnimationClock::schedule(0.7, this, [l, r] {
        delete l;
        delete r;
    });
}
