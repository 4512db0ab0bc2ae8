#pragma once
// The login window of a document that has users.
//
// The window is a frameless TransparentWindow centred on the main screen, with one tile per user
// (the first user on top) and, in its footer, the leave button. Choosing a tile shrinks the window
// around that tile and asks for its password; back returns to the tiles. A right password closes
// the login window, shows the document's window again and hands the document the user's login; a
// wrong one beeps and shakes the window. Leaving closes the document. When the tiles would not fit
// on the main screen, or there are more than maxTiles users, a compact window asks for a user name
// (offering the names that contain what is typed) and a password instead: a document with
// thousands of users opens its login window as quickly as one with two. A typed name means the
// user of exactly that name or, when there is none, the user of that name in another case.
//
// Each tile is the login of its own user, even when another user has the same name. A user's
// picture is decoded within bounds and at the size it is shown (DVUserPicture).
//
// Passwords are never kept: only the digest of the typed text is compared with the stored digest.
// The comparison runs on a worker thread (DVPasswordCheck): meanwhile the window shows "Checking…",
// takes no other attempt and keeps answering, and the window or its document may be closed, which
// drops the answer. A stored digest of the older form is replaced by a new one at the user's next
// successful login, which the next save writes: logging in does not mark the document changed.
// Repeated wrong passwords for one user make the window wait before it takes the next attempt
// (waitMilliseconds()); the window keeps working meanwhile.
//
// Frames here are in the desktop convention (origin at the bottom left, y upwards): the window's
// in screen coordinates of the primary screen, its subviews' in the window.

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>

class DVLoginBackgroundView;
class DVLoginButton;
class DVLoginUserView;
class QLabel;
class QLineEdit;
class QTimer;
class TransparentWindow;

class DVLoginController : public QObject {
    Q_OBJECT
public:
    // initWithDocument:users:callback: builds the window and orders it to the front. The callback
    // name is kept only: the outcome reaches the document through its login().
    DVLoginController(KTDocumentServices* document, const KTList& users, const QString& callback = QString(),
                      QObject* parent = nullptr);
    ~DVLoginController() override;

    // Makes documents with users ask for a login when their window opens.
    static void install();

    // The stored form of a password (the digest that every password check compares).
    static QString passwordDigest(const QString& password);
    // Whether the typed password matches the user's stored digest; a user whose password was
    // never set (the empty text) matches nothing. Runs the key derivation here and now: not for
    // the window's thread.
    static bool checkPassword(const KTDict& user, const QString& password);

    // Opens the password-reset wizard for a user; without one, the forgot button is dimmed and
    // does nothing.
    using ForgotPasswordMaker = std::function<void(KTDocumentServices* document, const KTDict& user)>;
    static void setForgotPasswordMaker(ForgotPasswordMaker maker);

    // The wait before the next attempt after `failures` wrong passwords in a row for one user:
    // none for the first three, then one second, doubling with each further one up to a minute.
    static int waitMilliseconds(int failures);
    // True while the window waits before it takes the next attempt.
    bool isWaiting() const { return waiting_; }
    // True while a typed password is being checked.
    bool isChecking() const { return checking_; }
    // Takes attempts again (the end of the wait).
    void endWait();

    // Geometry of the two forms.
    static constexpr double windowWidth = 342;
    static constexpr double tileHeight = 68;
    static constexpr double chromeHeight = 137;
    static constexpr double compactHeight = 167;
    // More users than this get the compact form, however tall the screen.
    static constexpr int maxTiles = 12;
    static double tiledHeight(int users) { return tileHeight * users + chromeHeight; }
    static QRectF tileFrame(int i) { return QRectF(3, 57 + tileHeight * i, 336, tileHeight); }

    // Actions.
    // Chooses the tile of the user at the index of the list; by name: the first user of the name.
    void windowDidSelectUser(int index);
    void windowDidSelectUserName(const QString& name);
    // Starts the check of the typed password (the answer comes later).
    void passwordFieldDidEnter(QObject* sender = nullptr);
    void goBack(QObject* sender = nullptr);
    void closeMe(QObject* sender = nullptr);
    void forgotPassword(QObject* sender = nullptr);

    TransparentWindow* window() const { return window_; }
    DVLoginBackgroundView* contentView() const { return content_; }
    bool isCompact() const { return compact_; }
    QList<DVLoginUserView*> userViews() const { return userViews_; }
    DVLoginButton* leftButton() const { return leftButton_; }
    DVLoginButton* rightButton() const { return rightButton_; }
    DVLoginButton* forgotButton() const { return forgotButton_; }
    QLineEdit* passwordField() const { return txtField_; }
    QLineEdit* userNameField() const { return userTxtField_; }
    // "Checking…", shown in place of the go button while a check runs.
    QLabel* checkingLabel() const { return checkingLabel_; }
    QString selectedUserName() const { return selectedUserName_; }
    int selectedUserIndex() const { return selectedUserIndex_; }
    QString callback() const { return callback_; }

    // The window's frame, desktop convention.
    QRectF windowFrame() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeWindow();
    void closeDocument();
    void buildTiled(const QRectF& screen);
    void buildCompact(const QRectF& screen);
    // The frameless window and its background view, titled with the database's name.
    void makeWindow(const QRectF& frame);
    DVLoginButton* makeButton(const QRectF& frame, const QString& image, void (DVLoginController::*action)(QObject*));
    QLineEdit* makeField(const QRectF& frame, const QString& placeholder, bool secure);
    void setButtonAction(DVLoginButton* button, const QString& image, void (DVLoginController::*action)(QObject*));
    int firstUserNamed(const QString& name) const;
    // The users a typed name may mean: those of exactly that name, else those of the same name
    // without regard to case (a few at most).
    QList<int> usersNamed(const QString& name) const;
    void setChecking(bool checking);
    // The answer of a check, on the window's thread: `index` is the user whose digest the
    // password matched, -1 for none; `failureKey` names whom a wrong password counts for.
    void checkAnswered(const QString& failureKey, int index, const QString& checkedDigest,
                       const QString& upgradedDigest);
    // Answers of checks started before this moment are dropped.
    void abandonCheck();
    // The window system's animated frame change; returns when the window has arrived.
    void setWindowFrame(const QRectF& frame);
    void shake();
    void updateForgotButton();
    void startWait(int milliseconds);

    KTDocumentServices::Pointer document_;
    KTList users_;
    QString callback_;
    QString selectedUserName_;
    int selectedUserIndex_ = -1;
    bool compact_ = false;
    bool busy_ = false;  // a frame change is running
    bool closingWindow_ = false;
    bool waiting_ = false;
    bool checking_ = false;
    int checkGeneration_ = 0;
    QHash<QString, int> failures_;  // wrong passwords in a row, by user (or unknown name)
    QTimer* waitTimer_ = nullptr;
    TransparentWindow* window_ = nullptr;
    DVLoginBackgroundView* content_ = nullptr;
    DVLoginButton* leftButton_ = nullptr;
    DVLoginButton* rightButton_ = nullptr;
    DVLoginButton* forgotButton_ = nullptr;
    QLineEdit* txtField_ = nullptr;
    QLineEdit* userTxtField_ = nullptr;
    QLabel* checkingLabel_ = nullptr;
    QList<DVLoginUserView*> userViews_;
};
