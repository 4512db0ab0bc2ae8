/*
 * Shows a small password panel that runs as a chain of timed steps. The constructor builds the
 * form and awakeFromNib() leads into a1() to a4(), which zoom in a picture of the form and then
 * swap in the real controls. ok() only hands the text to the controller, which answers through
 * setChecking() and accepted(). Accepting or cancelling leads to b3(), b2(), b1() and b0(), which
 * zoom the picture out and delete the panel. The steps test win_ first, because the window may be
 * destroyed between two of them.
 */
#include "security/DVMasterLogin.h"

#include "platform/KTNamedImage.h"
#include "security/DVMasterController.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DVMasterLogin::DVMasterLogin(DVMasterController* delegate, QWidget* parentWindow)
    : QObject(delegate)
    , delegate_(delegate)
    , parentWindow_(parentWindow)
{
    QRect frame(0, 0, width, height);
    if (parentWindow)
        frame.moveCenter(parentWindow->frameGeometry().center());
    win_ = new TransparentWindow(frame, parentWindow);
    win_->setObjectName(QStringLiteral("masterLogin"));
    win_->setWindowTitle(tr("Master Login"));
    win_->setBackgroundColor(QColor::fromRgbF(0.93, 0.93, 0.93, 0.93));
    win_->setMovableByWindowBackground(true);
    // The document window takes this window with it when it closes: the steps still scheduled
    // then find nothing to move.
    connect(win_, &QObject::destroyed, this, [this] {
        // The controls die with their window, so the other methods test win_ or gone_ before they
        // use one.
        win_ = nullptr;
        gone_ = true;
        deleteLater();
    });

    controls_ = new QWidget(win_);
    controls_->setGeometry(0, 0, width, height);
    auto* grid = new QGridLayout(controls_);
    grid->setContentsMargins(18, 14, 18, 14);
    auto* title = new QLabel(tr("Enter the master password of this document."), controls_);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Password:"), controls_), 1, 0);
    password_ = new QLineEdit(controls_);
    password_->setEchoMode(QLineEdit::Password);
    password_->setAccessibleName(tr("Master password"));
    grid->addWidget(password_, 1, 1, 1, 2);
    cancelButton_ = new QPushButton(tr("Cancel"), controls_);
    okButton_ = new QPushButton(tr("OK"), controls_);
    okButton_->setDefault(true);
    grid->addWidget(cancelButton_, 2, 1, Qt::AlignRight);
    grid->addWidget(okButton_, 2, 2);
    connect(okButton_, &QPushButton::clicked, this, [this] { ok(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(cancelButton_); });
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (okButton_->isEnabled())
            ok(okButton_);
    });
    fake_ = new QLabel(win_);
    fake_->setScaledContents(true);
    fake_->setGeometry(0, 0, width, height);
    awakeFromNib();
}

// The window's parent is the document window, not this object, so it is deleted here. If it went
// first, the destroyed handler has already set win_ to null.
DVMasterLogin::~DVMasterLogin() { delete win_; }

void DVMasterLogin::awakeFromNib()
{
    // While the panel zooms, a picture of the form stands in for it.
    fake_->setPixmap(controls_->grab());
    controls_->hide();
    RNAnimationClock::schedule(0, this, [this] { a1(); });
}

// Sizes are cut to whole points around the centre of full_: a 325 by 127 panel becomes 162 by 63
// at 0.5 and 390 by 152 at 1.2.
QRect DVMasterLogin::scaled(double factor) const
{
    QRect r(0, 0, int(full_.width() * factor), int(full_.height() * factor));
    r.moveCenter(full_.center());
    return r;
}

void DVMasterLogin::a1()
{
    if (!win_)
        return;
    // Taken before the window shrinks, because the later steps measure from full_ and not from the
    // current size.
    full_ = win_->geometry();
    win_->setGeometry(scaled(0.5));
    win_->setWindowOpacity(0);
    win_->show();
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.175);
    RNViewAnimation::blockAnimator(win_)->setHidden(false);
    RNBlockAnimator::endBlock();
    win_->setWindowOpacity(1);
    win_->raise();
    win_->activateWindow();
    RNAnimationClock::schedule(0.18, this, [this] { a2(); });
}

void DVMasterLogin::a2()
{
    if (!win_)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.22);
    RNViewAnimation::blockAnimator(win_)->setGeometry(scaled(1.2));
    RNBlockAnimator::endBlock();
    RNAnimationClock::schedule(0.22, this, [this] { a3(); });
}

void DVMasterLogin::a3()
{
    if (!win_)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.22);
    RNViewAnimation::blockAnimator(win_)->setGeometry(full_);
    RNBlockAnimator::endBlock();
    RNAnimationClock::schedule(0.22, this, [this] { a4(); });
}

void DVMasterLogin::a4()
{
    if (!win_)
        return;
    // Set directly as well, so the panel has its exact full size before the controls replace the
    // picture.
    win_->setGeometry(full_);
    controls_->show();
    fake_->hide();
    password_->setFocus();
}

void DVMasterLogin::ok(QObject*)
{
    // gone_ is tested before okButton_, which no longer exists once the window is destroyed.
    if (!delegate_ || gone_ || !okButton_->isEnabled())
        return;
    delegate_->passwordTyped(password_->text());
}

void DVMasterLogin::setChecking(bool checking)
{
    // The controls went with the window when the document's window closed.
    if (!win_)
        return;
    okButton_->setText(checking ? tr("Checking…") : tr("OK"));
    for (QWidget* w : {static_cast<QWidget*>(okButton_), static_cast<QWidget*>(cancelButton_),
                       static_cast<QWidget*>(password_)})
        w->setEnabled(!checking);
    checking ? win_->setCursor(Qt::BusyCursor) : win_->unsetCursor();
    // A disabled field loses the focus, so it is given back for the next try.
    if (!checking && !gone_)
        password_->setFocus();
}

void DVMasterLogin::accepted()
{
    if (gone_ || !win_)
        return;
    password_->clear();
    RNAnimationClock::schedule(0.05, this, [this] { b3(); });
}

void DVMasterLogin::cancel(QObject*)
{
    if (!win_)
        return;
    password_->clear();
    b3();
}

void DVMasterLogin::b3()
{
    if (gone_ || !win_)
        return;
    // Lets only one closing run, whether accepted() or cancel() came first, and tells the
    // controller's start() that a new panel may be made.
    gone_ = true;
    // Read again because the panel can be dragged by its background. The picture is taken after
    // the field was cleared, so it shows no typed dots.
    full_ = win_->geometry();
    fake_->setPixmap(controls_->grab());
    fake_->show();
    controls_->hide();
    RNAnimationClock::schedule(0.35, this, [this] { b2(); });
}

void DVMasterLogin::b2()
{
    if (!win_)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.22);
    RNViewAnimation::blockAnimator(win_)->setGeometry(scaled(1.2));
    RNBlockAnimator::endBlock();
    RNAnimationClock::schedule(0.22, this, [this] { b1(); });
}

void DVMasterLogin::b1()
{
    if (!win_)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.22);
    RNViewAnimation::blockAnimator(win_)->setGeometry(scaled(0.5));
    RNBlockAnimator::endBlock();
    RNAnimationClock::schedule(0.22, this, [this] { b0(); });
}

void DVMasterLogin::b0()
{
    if (!win_)
        return;
    win_->hide();
    // About 0.79 s after b3() (0.35 + 0.22 + 0.22) the panel is deleted, which clears the
    // controller's pointer; until then a click on a door does not bring a new one.
    deleteLater();
}
