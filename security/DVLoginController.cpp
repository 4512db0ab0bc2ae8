/*
 * Runs a document's login from the choice of a user to the handover of a DVLogin. The constructor
 * picks one of two forms and builds its widgets on a DVLoginBackgroundView; in the tiled form
 * windowDidSelectUser() and goBack() switch between the list and a single tile.
 * passwordFieldDidEnter() gives the text and the candidates' digests to DVPasswordCheck, whose
 * answer passes a generation test before checkAnswered() either logs in or shakes the window and
 * makes it wait. The flags busy_, checking_ and waiting_ decide which actions are taken in the
 * meantime.
 */
#include "security/DVLoginController.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTEnvironment.h"
#include "security/DVLogin.h"
#include "security/DVLoginBackgroundView.h"
#include "security/DVLoginButton.h"
#include "security/DVLoginUserView.h"
#include "security/DVPasswordCheck.h"
#include "security/DVUserNames.h"
#include "security/DVUserPicture.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QCompleter>
#include <QEventLoopLocker>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One maker is shared by all controllers. As a local static it is constructed on first use, so
// setForgotPasswordMaker() works however early it is called; until then the function is empty and
// tests false.
DVLoginController::ForgotPasswordMaker& forgotMaker()
{
    static DVLoginController::ForgotPasswordMaker maker;
    return maker;
}

const QString kName = QStringLiteral("Name");
const QString kPassword = QStringLiteral("Password");
// A typed name checks at most this many users of that name (names are unique once the document
// has read its users; only a list handed in unchecked can repeat one).
constexpr int kMaxNamesakes = 8;

// The window system resizes windows at 150 points per 0.2 s; a step takes at least a frame or
// two, so that even a shake of two points is seen.
double frameChangeSeconds(const QRect& from, const QRect& to)
{
    // The edge that travels farthest sets the time. Shrinking a window from 341 to 208 points
    // moves one edge by 133, which takes 0.2 * 133 / 150 = 0.177 s; a move of 2 points would take
    // 0.003 s and is raised to 0.035 s.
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
    // Twelve tiles need 68 * 12 + 137 = 953 points. On a screen 900 high the limit is 878, so ten
    // users (817) still get tiles and eleven (885) get the compact form.
    compact_ = n > maxTiles || tiledHeight(n) > screen.height() - 22;
    if (compact_)
        buildCompact(screen);
    else
        buildTiled(screen);
    updateForgotButton();
    window_->installEventFilter(this);
    // However the document closes (its window, File ▸ Close, Quit, or from the program), the
    // login window goes with it and the answer of a check still running is for nobody.
    if (document_)
        connect(document_->documentBase(), &KTDocumentBase::documentClosed, this, [this] {
            abandonCheck();
            closeWindow();
        });
    window_->show();
    window_->raise();
    if (userTxtField_)
        userTxtField_->setFocus();
}

bool DVLoginController::eventFilter(QObject* watched, QEvent* event)
{
    // Closed from outside (the desktop's close command): nobody logged in, so the document goes
    // as with the leave button instead of staying open unseen.
    if (watched == window_ && event->type() == QEvent::Close && !closingWindow_) {
        abandonCheck();
        closeDocument();
    }
    return QObject::eventFilter(watched, event);
}

void DVLoginController::closeWindow()
{
    // close() delivers the close event before it returns, and eventFilter() sees it. The flag
    // marks the close as the controller's own; without it a successful login would close the
    // document too.
    closingWindow_ = true;
    window_->close();
    closingWindow_ = false;
}

void DVLoginController::closeDocument()
{
    if (KTDocumentServices::Pointer document = document_) {
        // The login window may have been the program's only window: until the document has
        // closed (and the welcome window is back), its going does not end the program.
        auto stay = std::make_shared<QEventLoopLocker>();
        // The close runs from the event loop, after the current handler has returned, and is
        // dropped if the document's base object is destroyed first. Both lambdas hold the locker,
        // so it is released when the last of them is gone, whether or not performClose() was
        // reached.
        QTimer::singleShot(0, document->documentBase(), [document, stay] {
            if (document)
                document->documentBase()->performClose([stay](bool) {});
        });
    }
}

// The content view and the widgets placed on it are children of the window and go with it.
DVLoginController::~DVLoginController() { delete window_; }

void DVLoginController::install()
{
    KTDocumentServices::setLoginWindowFactory([](KTDocumentServices* document, const KTList& users) -> QWidget* {
        // The document's base object is the parent and so owns the controller; the caller is given
        // just the window.
        auto* controller = new DVLoginController(document, users, QStringLiteral("loginDidFinish"), document->documentBase());
        return controller->window();
    });
}

QString DVLoginController::passwordDigest(const QString& password) { return NSString_Cryptography::passwordDigest(password); }

bool DVLoginController::checkPassword(const KTDict& user, const QString& password)
{
    const QString stored = user.string(kPassword);
    return NSString_Cryptography::verifyPassword(password, stored);
}

int DVLoginController::waitMilliseconds(int failures)
{
    if (failures <= 3)
        return 0;
    // The fourth failure gives 1000 << 0 = 1 s, the fifth 2 s, the ninth 32 s; from the tenth on
    // 1000 << 6 = 64 s is cut to 60 s. Limiting the doublings to 6 also keeps the shift from
    // overflowing at high counts.
    const int doublings = std::min(failures - 4, 6);
    return std::min(1000 << doublings, 60000);
}

void DVLoginController::startWait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // The left button is not among the widgets disabled below, so leaving or going back stays
    // possible during the wait. The wait belongs to the window, not to a user: choosing another
    // tile does not end it.
    waiting_ = true;
    for (QWidget* w : {static_cast<QWidget*>(txtField_), static_cast<QWidget*>(rightButton_),
                       static_cast<QWidget*>(userTxtField_)})
        if (w)
            w->setEnabled(false);
    // One timer is made at the first wait and reused; starting it again replaces the time that was
    // left.
    if (!waitTimer_) {
        waitTimer_ = new QTimer(this);
        waitTimer_->setSingleShot(true);
        connect(waitTimer_, &QTimer::timeout, this, &DVLoginController::endWait);
    }
    waitTimer_->start(milliseconds);
}

void DVLoginController::endWait()
{
    // This can also be called before the time is up, so the timer is stopped lest it end a later
    // wait early. It is null when no wait has run yet.
    if (waitTimer_)
        waitTimer_->stop();
    waiting_ = false;
    for (QWidget* w : {static_cast<QWidget*>(txtField_), static_cast<QWidget*>(rightButton_),
                       static_cast<QWidget*>(userTxtField_)})
        if (w)
            w->setEnabled(true);
    // The field is hidden if the user went back to the tiles during the wait, and then must not
    // take the focus.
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

    // Tile i from the bottom shows user n - 1 - i, so the first user is on top. Pictures are
    // decoded at the pixels of their frame on this screen.
    const double ratio = std::max(2.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const int side = int(std::ceil(DVLoginUserView::pictureSize * ratio));
    for (int i = 0; i < n; ++i) {
        const int index = n - 1 - i;
        const KTDict user = users_.dictAt(index);
        auto* tile = new DVLoginUserView(QRect(), user.string(kName), DVUserPicture::ofUser(user, side), this);
        tile->setUserIndex(index);
        // Tiles are placed before the buttons and the field, so that entry i of
        // content_->subviews() is tile i. windowDidSelectUser() relies on this order when it picks
        // the chosen tile by its place.
        content_->placeSubview(tile, tileFrame(i));
        userViews_.append(tile);
    }
    leftButton_ = makeButton(QRectF(19, 15, 32, 32), QStringLiteral("LoginExit32"), &DVLoginController::closeMe);
    rightButton_ = makeButton(QRectF(291, 15, 32, 32), QStringLiteral("LoginForwardArrow32"),
                              &DVLoginController::passwordFieldDidEnter);
    // The go button, the forgot button and the password field exist from the start but stay hidden
    // until a tile is chosen.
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
    // The name field is made only in this form. It stays null in the tiled form, which is why the
    // loops that enable and disable the fields test for null.
    userTxtField_ = makeField(QRectF(108, 48, 126, 22), tr("Name"), false);
    txtField_ = makeField(QRectF(108, 19, 126, 22), tr("Password"), true);
    // The names offered while one is typed: those that contain the text, whatever its case.
    QStringList names;
    names.reserve(users_.count());
    for (const KTDict& user : users_.dicts())
        names.append(user.string(kName));
    auto* completer = new QCompleter(names, userTxtField_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(8);
    userTxtField_->setCompleter(completer);
}

void DVLoginController::makeWindow(const QRectF& frame)
{
    window_ = new TransparentWindow(RNGeometry::qtScreenRect(frame).toRect());
    window_->setMovableByWindowBackground(true);
    content_ = new DVLoginBackgroundView(window_);
    auto* layout = new QHBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // The layout sizes the view only when it is activated, but placeSubview() flips frames by the
    // height the view has now, while the form is still being built.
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

// Image and action change together, so a button cannot show one meaning and carry out another. The
// left button is switched this way between leaving and going back.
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
    // Return submits from either field, so in the compact form it starts a check from the name
    // field as well.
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

// Collects exact and case-blind matches in one pass and returns the second kind only when the
// first is empty. With users Anna and ANNA, typing ANNA gives just index 1, while anna gives 0 and
// 1. The search goes on after the case-blind list is full, because an exact match may still
// follow; it stops early only when the exact list is full.
QList<int> DVLoginController::usersNamed(const QString& name) const
{
    QList<int> exact;
    QList<int> alike;
    const QString key = DVUserNames::key(name);
    const int n = users_.count();
    for (int i = 0; i < n && exact.size() < kMaxNamesakes; ++i) {
        const QString other = users_.dictAt(i).string(kName);
        if (other == name)
            exact.append(i);
        else if (alike.size() < kMaxNamesakes && DVUserNames::key(other) == key)
            alike.append(i);
    }
    return exact.isEmpty() ? alike : exact;
}

QRectF DVLoginController::windowFrame() const { return RNGeometry::frame(window_); }

void DVLoginController::windowDidSelectUserName(const QString& name) { windowDidSelectUser(firstUserNamed(name)); }

void DVLoginController::windowDidSelectUser(int index)
{
    // A frame change or a running check must end first, since both depend on the present selection
    // and geometry. The compact form has no tiles to choose.
    if (busy_ || compact_ || checking_)
        return;
    const int n = users_.count();
    if (index < 0 || index >= n)
        return;
    selectedUserIndex_ = index;
    selectedUserName_ = users_.dictAt(index).string(kName);
    const int p = n - 1 - index;  // the chosen tile's place from the bottom

    const QRectF frame = windowFrame();
    // The window shrinks around the chosen tile. With three users it is 341 high and becomes 341 -
    // 136 + 3 = 208. For the first user p is 2, the bottom rises by 136 - 3 = 133 and the top edge
    // stays; for the last user p is 0 and the bottom edge stays.
    const QRectF target(frame.x(), frame.y() + tileHeight * p - (p != 0 ? 3 : 0), windowWidth,
                        frame.height() - tileHeight * (n - 1) + 3);

    const QList<QWidget*> subviews = content_->subviews();
    for (int k = 0; k < subviews.size(); ++k) {
        QWidget* view = subviews[k];
        if (k == p) {
            QRectF tile = content_->subviewFrame(view);
            // With y running upwards, the top of a QRectF is its lower edge here: the tile goes to
            // the place of tile 0, directly above the 57 points of the footer.
            tile.moveTop(57);
            content_->placeSubview(view, tile);
        } else {
            // This hides the buttons and the field along with the other tiles; those needed for
            // the password are shown again below.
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
    // Return can arrive here at a moment when no attempt may be taken, so the flags are tested
    // here as well as shown by disabled widgets.
    if (busy_ || waiting_ || checking_)
        return;
    if (!compact_ && selectedUserIndex_ < 0)
        return;
    const QString name = compact_ ? userTxtField_->text() : selectedUserName_;
    // A tile stands for exactly one user, while a typed name may fit several. A name that fits
    // nobody gives an empty list, and the check is started all the same.
    const QList<int> candidates = compact_ ? usersNamed(name) : QList<int>{selectedUserIndex_};
    QStringList digests;
    for (const int index : candidates)
        digests.append(users_.dictAt(index).string(kPassword));
    // Wrong passwords count for the user they were typed for, however the name was written.
    const QString failureKey = candidates.isEmpty() ? QStringLiteral("name:") + DVUserNames::key(name)
                                                    : QStringLiteral("user:%1").arg(candidates.first());
    // Each check remembers its own number. abandonCheck() raises the counter, so an answer that
    // arrives afterwards no longer matches and is dropped.
    const int generation = ++checkGeneration_;
    setChecking(true);
    DVPasswordCheck::start(this, txtField_->text(), digests,
                           [this, generation, failureKey, candidates, digests](const DVPasswordCheck::Answer& answer) {
                               // Gone back, left or closed meanwhile: the answer is for nobody.
                               if (generation != checkGeneration_)
                                   return;
                               // The fields have to be enabled again before checkAnswered() runs,
                               // because it tests the password field and may then disable it for a
                               // wait.
                               setChecking(false);
                               // The match is a position in the list of digests, not a user's
                               // index: with candidates 2 and 5, a match of 1 means user 5. The
                               // lambda keeps copies of both lists for this.
                               const bool matched = answer.match >= 0;
                               checkAnswered(failureKey, matched ? candidates[answer.match] : -1,
                                             matched ? digests[answer.match] : QString(), answer.upgradedDigest);
                           });
}

// Switches the window between taking input and showing that a check runs. The fields come back
// only if no wait is running either, so the end of a check cannot cut a wait short.
void DVLoginController::setChecking(bool checking)
{
    checking_ = checking;
    for (QWidget* w : {static_cast<QWidget*>(txtField_), static_cast<QWidget*>(userTxtField_)})
        if (w)
            w->setEnabled(!checking && !waiting_);
    // In the tiled form the left button goes back to the tiles, which waits for the answer; in the
    // compact form it leaves the document, which may be done at any time.
    if (leftButton_ && !compact_)
        leftButton_->setEnabled(!checking);
    if (checking) {
        forgotButton_->setEnabled(false);
        // The label is made at the first check and reused. It is not placed with placeSubview(),
        // so the background view neither lists nor moves it, and its position is worked out anew
        // for each check.
        if (!checkingLabel_) {
            checkingLabel_ = new QLabel(tr("Checking…"), content_);
            checkingLabel_->setObjectName(QStringLiteral("checking"));
            checkingLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            checkingLabel_->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; }"));
        }
        // Where the go button stands (x 291, 32 wide) and left of it, 19 points above the bottom.
        checkingLabel_->setGeometry(QRect(238, content_->height() - 19 - 22, 85, 22));
        checkingLabel_->show();
        checkingLabel_->raise();
        rightButton_->hide();
        window_->setCursor(Qt::BusyCursor);
    } else {
        updateForgotButton();
        if (checkingLabel_)
            checkingLabel_->hide();
        rightButton_->show();
        rightButton_->setEnabled(!waiting_);
        window_->unsetCursor();
    }
}

void DVLoginController::abandonCheck()
{
    ++checkGeneration_;
    // setChecking(false) shows the go button, so it is called only when a check has hidden that
    // button; otherwise the button would appear beneath the list of tiles.
    if (checking_)
        setChecking(false);
}

void DVLoginController::checkAnswered(const QString& failureKey, int index, const QString& checkedDigest,
                                      const QString& upgradedDigest)
{
    if (index < 0 || !document_) {
        KTEnvironment::beep();
        // The shake runs animations to their end, and the controller may be destroyed meanwhile;
        // no member may be touched after it without this test.
        QPointer<DVLoginController> self(this);
        // A key seen for the first time starts at 0, so the first failure counts as 1. The count
        // is taken before the shake, so it stands even if the window is closed during it.
        const int failures = ++failures_[failureKey];
        shake();
        if (!self)
            return;
        startWait(waitMilliseconds(failures));
        // If a wait has just begun the field is disabled, and endWait() gives it the focus later.
        if (txtField_->isEnabled())
            txtField_->setFocus();
        return;
    }
    // Only failures in a row count: a right password starts the user again at zero.
    failures_.remove(failureKey);
    KTDict user = users_.dictAt(index);
    // The digest of the older form gives way to a new one, unless the record changed meanwhile.
    // Logging in changes nothing the person did: the new digest is written with the next save,
    // and a login that only reads leaves nothing to save.
    if (!upgradedDigest.isEmpty() && user.string(kPassword) == checkedDigest)
        user.set(kPassword, upgradedDigest);
    closeWindow();
    if (QWidget* window = document_->mainWindow()) {
        window->show();
        // Shown for the first time: whole on the screen.
        KTEnvironment::fitWindowOnScreen(window);
        window->raise();
        window->activateWindow();
    }
    // The typed password is removed from the field before the document is told of the login.
    txtField_->clear();
    // Tested again, because showing and activating the document's window may have run code that
    // closed the document.
    if (document_)
        document_->login(std::make_shared<DVLogin>(user));
}

void DVLoginController::goBack(QObject*)
{
    if (busy_ || compact_ || checking_)
        return;
    const int n = users_.count();
    // The chosen tile is the one not hidden, and s is its place from the bottom. isHidden() looks
    // at the tile's own state, so it answers correctly even when the window itself is not on the
    // screen. With no tile chosen s stays 0 and the frame does not change.
    int s = 0;
    for (int i = 0; i < userViews_.size(); ++i)
        if (!userViews_[i]->isHidden()) {
            s = i;
            break;
        }
    const QRectF frame = windowFrame();
    // Undoes the move made by windowDidSelectUser(). With three users and s = 2 the bottom goes
    // down by 136 - 3 = 133 and the height returns from 208 to 341.
    const QRectF target(frame.x(), frame.y() - tileHeight * s + (s != 0 ? 3 : 0), windowWidth, tiledHeight(n));
    for (int i = 0; i < userViews_.size(); ++i) {
        // The chosen tile was moved down to the footer, so the tiles get their list positions back
        // before the window grows.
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
    // With no index chosen, passwordFieldDidEnter() turns attempts away in the tiled form.
    selectedUserIndex_ = -1;
}

void DVLoginController::closeMe(QObject*)
{
    if (busy_)
        return;
    // A check may be running in the compact form, where leaving is allowed at any time; its answer
    // must not log anybody in afterwards.
    abandonCheck();
    // The protected document does not stay open behind a login nobody made (asked before the
    // window goes, so that its going is not taken for the program's end).
    closeDocument();
    // closeWindow() marks the close as its own, so eventFilter() does not ask for the document's
    // close a second time.
    closeWindow();
}

void DVLoginController::forgotPassword(QObject*)
{
    if (busy_ || checking_)
        return;
    // A typed name that fits several users means the first of them here; one that fits nobody
    // gives -1.
    const int index = compact_ ? usersNamed(userTxtField_->text()).value(0, -1) : selectedUserIndex_;
    const KTDict user = users_.dictAt(index);
    // Without a record, an address in it or a maker there is nothing to open, and the login window
    // stays as it is.
    if (user.isNull() || user.string(QStringLiteral("Email")).isEmpty() || !forgotMaker())
        return;
    forgotMaker()(document_, user);
    // Just the login window goes; this path does not ask the document to close.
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
    // The animation can outlast the window, so each step reaches it through a guarded pointer.
    QPointer<TransparentWindow> window(window_);
    QObject::connect(animation, &QVariantAnimation::valueChanged, window_, [window](const QVariant& value) {
        if (window)
            window->setGeometry(value.toRect());
    });
    QPointer<DVLoginController> self(this);
    // Choosing, going back, leaving and submitting are refused while this is set, so no second
    // frame change can start from them during the animation.
    busy_ = true;
    RNAnimationClock::run(animation);
    // run() returns when the animation is over. If the controller was destroyed meanwhile, busy_
    // no longer exists and must not be written.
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
    // The offsets count from the frame at the start, not from the step before. The first step
    // moves the window by 2 points and the others by 4; all take the least time of 0.035 s, about
    // 0.2 s together.
    for (const double offset : {-2.0, 2.0, -2.0, 2.0, -2.0, 2.0}) {
        if (!self)
            return;
        setWindowFrame(frame.translated(offset, 0));
    }
}
