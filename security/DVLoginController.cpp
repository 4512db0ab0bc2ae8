#include "security/DVLoginController.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTEnvironment.h"
#include "security/DVLogin.h"
#include "security/DVLoginBackgroundView.h"
#include "security/DVLoginButton.h"
#include "security/DVLoginUserView.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

DVLoginController::ForgotPasswordMaker& forgotMaker()
{
    static DVLoginController::ForgotPasswordMaker maker;
    return maker;
}

const QString kName = QStringLiteral("Name");

// The window system resizes windows at 150 points per 0.2 s; a step takes at least a frame or
// two, so that even a shake of two points is seen.
double frameChangeSeconds(const QRect& from, const QRect& to)
{
    const int distance = std::max({std::abs(from.left() - to.left()), std::abs(from.top() - to.top()),
                                   std::abs(from.right() - to.right()), std::abs(from.bottom() - to.bottom())});
    return std::max(0.035, 0.2 * distance / 150.0);
}

}  // namespace

DVLoginController::DVLoginController(KTDocumentServices* document, const KTList& users, const QString& callback, QObject* parent)
    : QObject(parent)
    , document_(document)
    , users_(users)
    , callback_(callback)
{
    const QRectF screen = RNGeometry::macScreenRect(QRectF(RNGeometry::primaryScreen()));
    const int n = users_.count();
    compact_ = tiledHeight(n) > screen.height() - 22;
    if (compact_)
        buildCompact(screen);
    else
        buildTiled(screen);
    updateForgotButton();
    window_->installEventFilter(this);
    window_->show();
    window_->raise();
    if (userTxtField_)
        userTxtField_->setFocus();
}

bool DVLoginController::eventFilter(QObject* watched, QEvent* event)
{
    // Closed from outside (the desktop's close command): nobody logged in, so the document goes
    // as with the leave button instead of staying open unseen.
    if (watched == window_ && event->type() == QEvent::Close && !closingWindow_)
        closeDocument();
    return QObject::eventFilter(watched, event);
}

void DVLoginController::closeWindow()
{
    closingWindow_ = true;
    window_->close();
    closingWindow_ = false;
}

void DVLoginController::closeDocument()
{
    if (KTDocumentServices::Pointer document = document_)
        QTimer::singleShot(0, document->documentBase(), [document] {
            if (document)
                document->documentBase()->performClose();
        });
}

DVLoginController::~DVLoginController() { delete window_; }

void DVLoginController::install()
{
    KTDocumentServices::setLoginWindowFactory([](KTDocumentServices* document, const KTList& users) -> QWidget* {
        auto* controller = new DVLoginController(document, users, QStringLiteral("loginDidFinish"), document->documentBase());
        return controller->window();
    });
}

QString DVLoginController::passwordDigest(const QString& password) { return NSString_Cryptography::passwordDigest(password); }

bool DVLoginController::checkPassword(const KTDict& user, const QString& password)
{
    const QString stored = user.string(QStringLiteral("Password"));
    return NSString_Cryptography::verifyPassword(password, stored);
}

int DVLoginController::waitMilliseconds(int failures)
{
    if (failures <= 3)
        return 0;
    const int doublings = std::min(failures - 4, 6);
    return std::min(1000 << doublings, 60000);
}

void DVLoginController::startWait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    waiting_ = true;
    for (QWidget* w : {static_cast<QWidget*>(txtField_), static_cast<QWidget*>(rightButton_),
                       static_cast<QWidget*>(userTxtField_)})
        if (w)
            w->setEnabled(false);
    if (!waitTimer_) {
        waitTimer_ = new QTimer(this);
        waitTimer_->setSingleShot(true);
        connect(waitTimer_, &QTimer::timeout, this, &DVLoginController::endWait);
    }
    waitTimer_->start(milliseconds);
}

void DVLoginController::endWait()
{
    if (waitTimer_)
        waitTimer_->stop();
    waiting_ = false;
    for (QWidget* w : {static_cast<QWidget*>(txtField_), static_cast<QWidget*>(rightButton_),
                       static_cast<QWidget*>(userTxtField_)})
        if (w)
            w->setEnabled(true);
    if (txtField_ && txtField_->isVisible())
        txtField_->setFocus();
}

void DVLoginController::setForgotPasswordMaker(ForgotPasswordMaker maker) { forgotMaker() = std::move(maker); }

// ---- building -------------------------------------------------------------------------------

void DVLoginController::buildTiled(const QRectF& screen)
{
    const int n = users_.count();
    const double h = tiledHeight(n);
    const QRectF frame(screen.width() / 2 - windowWidth / 2, screen.height() / 2 - h / 2, windowWidth, h);
    makeWindow(frame);

    // Tile i from the bottom shows user n - 1 - i, so the first user is on top.
    for (int i = 0; i < n; ++i) {
        const KTDict user = users_.dictAt(n - 1 - i);
        const QImage picture = QImage::fromData(user.value(QStringLiteral("Image")).toByteArray());
        auto* tile = new DVLoginUserView(QRect(), user.string(kName), picture, this);
        content_->placeSubview(tile, tileFrame(i));
        userViews_.append(tile);
    }
    leftButton_ = makeButton(QRectF(19, 15, 32, 32), QStringLiteral("LoginExit32"), &DVLoginController::closeMe);
    rightButton_ = makeButton(QRectF(291, 15, 32, 32), QStringLiteral("LoginForwardArrow32"),
                              &DVLoginController::passwordFieldDidEnter);
    rightButton_->hide();
    forgotButton_ = makeButton(QRectF(59, 15, 32, 32), QStringLiteral("LoginForgot32"), &DVLoginController::forgotPassword);
    forgotButton_->hide();
    txtField_ = makeField(QRectF(108, 19, 126, 22), tr("Password"), true);
    txtField_->hide();
}

void DVLoginController::buildCompact(const QRectF& screen)
{
    const QRectF frame(screen.width() / 2 - windowWidth / 2, screen.height() / 2 - compactHeight / 2, windowWidth,
                       compactHeight);
    makeWindow(frame);
    leftButton_ = makeButton(QRectF(19, 15, 32, 32), QStringLiteral("LoginExit32"), &DVLoginController::closeMe);
    rightButton_ = makeButton(QRectF(291, 15, 32, 32), QStringLiteral("LoginForwardArrow32"),
                              &DVLoginController::passwordFieldDidEnter);
    forgotButton_ = makeButton(QRectF(59, 15, 32, 32), QStringLiteral("LoginForgot32"), &DVLoginController::forgotPassword);
    userTxtField_ = makeField(QRectF(108, 48, 126, 22), tr("Name"), false);
    txtField_ = makeField(QRectF(108, 19, 126, 22), tr("Password"), true);
}

void DVLoginController::makeWindow(const QRectF& frame)
{
    window_ = new TransparentWindow(RNGeometry::qtScreenRect(frame).toRect());
    window_->setMovableByWindowBackground(true);
    content_ = new DVLoginBackgroundView(window_);
    auto* layout = new QHBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    content_->resize(window_->size());
    // The database's name heads both forms, so that the header never stands empty.
    if (document_)
        content_->setDbName(document_->documentBase()->displayName());
    window_->setWindowTitle(content_->dbName().isEmpty() ? tr("Log In") : content_->dbName());
}

DVLoginButton* DVLoginController::makeButton(const QRectF& frame, const QString& image,
                                             void (DVLoginController::*action)(QObject*))
{
    auto* button = new DVLoginButton(QRect(), content_);
    content_->placeSubview(button, frame);
    setButtonAction(button, image, action);
    return button;
}

void DVLoginController::setButtonAction(DVLoginButton* button, const QString& image,
                                        void (DVLoginController::*action)(QObject*))
{
    button->setImageName(image);
    QPointer<DVLoginController> self(this);
    button->setAction([self, action](DVLoginButton* sender) {
        if (self)
            (self.data()->*action)(sender);
    });
}

QLineEdit* DVLoginController::makeField(const QRectF& frame, const QString& placeholder, bool secure)
{
    auto* field = new QLineEdit(content_);
    content_->placeSubview(field, frame);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; color: #1a1a1a; border: 1px solid #14253f; border-radius: 4px;"
        " padding: 0 5px; selection-background-color: #3d6196; }"
        "QLineEdit:focus { border: 1px solid #8fb4ea; }"));
    if (secure) {
        field->setEchoMode(QLineEdit::Password);
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    }
    connect(field, &QLineEdit::returnPressed, this, [this, field] { passwordFieldDidEnter(field); });
    return field;
}

void DVLoginController::updateForgotButton()
{
    const bool available = bool(forgotMaker());
    forgotButton_->setEnabled(available);
    forgotButton_->setToolTip(available ? tr("Forgot your password? A temporary one can be mailed to you.")
                                        : tr("Resetting a forgotten password is not available."));
}

// ---- actions --------------------------------------------------------------------------------

int DVLoginController::firstUserNamed(const QString& name) const
{
    const int n = users_.count();
    for (int i = 0; i < n; ++i)
        if (users_.dictAt(i).string(kName) == name)
            return i;
    return -1;
}

QRectF DVLoginController::windowFrame() const { return RNGeometry::frame(window_); }

void DVLoginController::windowDidSelectUserName(const QString& name)
{
    if (busy_ || compact_)
        return;
    const int index = firstUserNamed(name);
    if (index < 0)
        return;
    const int n = users_.count();
    selectedUserIndex_ = index;
    const int p = n - 1 - index;  // the chosen tile's place from the bottom

    const QRectF frame = windowFrame();
    const QRectF target(frame.x(), frame.y() + tileHeight * p - (p != 0 ? 3 : 0), windowWidth,
                        frame.height() - tileHeight * (n - 1) + 3);

    const QList<QWidget*> subviews = content_->subviews();
    for (int k = 0; k < subviews.size(); ++k) {
        QWidget* view = subviews[k];
        if (k == p) {
            selectedUserName_ = users_.dictAt(n - 1 - k).string(kName);
            QRectF tile = content_->subviewFrame(view);
            tile.moveTop(57);
            content_->placeSubview(view, tile);
        } else {
            view->hide();
        }
    }
    txtField_->show();
    setButtonAction(leftButton_, QStringLiteral("LoginBackwardArrow32"), &DVLoginController::goBack);
    leftButton_->show();
    rightButton_->show();
    updateForgotButton();
    forgotButton_->show();

    setWindowFrame(target);
    if (content_) {
        content_->update();
        txtField_->setFocus();
    }
}

void DVLoginController::passwordFieldDidEnter(QObject*)
{
    if (busy_ || waiting_)
        return;
    const QString name = compact_ ? userTxtField_->text() : selectedUserName_;
    if (!compact_ && selectedUserIndex_ < 0)
        return;
    if (!windowShouldContinueAfterUsername(name, txtField_->text())) {
        QPointer<DVLoginController> self(this);
        const int failures = ++failures_[name];
        shake();
        if (self)
            startWait(waitMilliseconds(failures));
        return;
    }
    failures_.remove(name);
    const KTDict user = users_.dictAt(compact_ ? firstUserNamed(name) : selectedUserIndex_);
    txtField_->clear();
    if (document_)
        document_->login(std::make_shared<DVLogin>(user));
}

bool DVLoginController::windowShouldContinueAfterUsername(const QString& name, const QString& password)
{
    const int index = firstUserNamed(name);
    bool needsUpgrade = false;
    KTDict user = users_.dictAt(index);
    if (index < 0 || !document_
        || !NSString_Cryptography::verifyPassword(password, user.string(QStringLiteral("Password")), &needsUpgrade)) {
        KTEnvironment::beep();
        return false;
    }
    if (needsUpgrade) {
        const QString digest = passwordDigest(password);
        if (!digest.isEmpty()) {
            user.set(QStringLiteral("Password"), digest);
            document_->setChanged(true);
        }
    }
    closeWindow();
    if (QWidget* window = document_->mainWindow()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return true;
}

void DVLoginController::goBack(QObject*)
{
    if (busy_ || compact_)
        return;
    const int n = users_.count();
    int s = 0;
    for (int i = 0; i < userViews_.size(); ++i)
        if (!userViews_[i]->isHidden()) {
            s = i;
            break;
        }
    const QRectF frame = windowFrame();
    const QRectF target(frame.x(), frame.y() - tileHeight * s + (s != 0 ? 3 : 0), windowWidth, tiledHeight(n));
    for (int i = 0; i < userViews_.size(); ++i) {
        content_->placeSubview(userViews_[i], tileFrame(i));
        userViews_[i]->show();
        userViews_[i]->dehighlight();
    }
    setButtonAction(leftButton_, QStringLiteral("LoginExit32"), &DVLoginController::closeMe);
    setWindowFrame(target);
    // What was typed for one user is not offered to the next.
    txtField_->clear();
    for (QWidget* view : {static_cast<QWidget*>(rightButton_), static_cast<QWidget*>(forgotButton_),
                          static_cast<QWidget*>(txtField_)})
        RNViewAnimation::singleAnimator(view)->fade();
    selectedUserIndex_ = -1;
}

void DVLoginController::closeMe(QObject*)
{
    if (busy_)
        return;
    closeWindow();
    // The protected document does not stay open behind a login nobody made.
    closeDocument();
}

void DVLoginController::forgotPassword(QObject*)
{
    if (busy_)
        return;
    const int index = compact_ ? firstUserNamed(userTxtField_->text()) : selectedUserIndex_;
    const KTDict user = users_.dictAt(index);
    if (user.isNull() || user.string(QStringLiteral("Email")).isEmpty() || !forgotMaker())
        return;
    forgotMaker()(document_, user);
    closeWindow();
}

// ---- window frames --------------------------------------------------------------------------

void DVLoginController::setWindowFrame(const QRectF& frame)
{
    const QRect target = RNGeometry::qtScreenRect(frame).toRect();
    const QRect from = window_->geometry();
    if (from == target)
        return;
    auto* animation = new QVariantAnimation;
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->setDuration(int(std::lround(frameChangeSeconds(from, target) * 1000)));
    QPointer<TransparentWindow> window(window_);
    QObject::connect(animation, &QVariantAnimation::valueChanged, window_, [window](const QVariant& value) {
        if (window)
            window->setGeometry(value.toRect());
    });
    QPointer<DVLoginController> self(this);
    busy_ = true;
    RNAnimationClock::run(animation);
    if (!self)
        return;
    busy_ = false;
    if (window)
        window->setGeometry(target);
}

void DVLoginController::shake()
{
    const QRectF frame = windowFrame();
    QPointer<DVLoginController> self(this);
    for (const double offset : {-2.0, 2.0, -2.0, 2.0, -2.0, 2.0}) {
        if (!self)
            return;
        setWindowFrame(frame.translated(offset, 0));
    }
}
