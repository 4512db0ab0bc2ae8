#pragma once
// Asks for an administrator before a protected action.
//
// The overlay (KTAuthRequestBackground) covers the view of one tab, whose label becomes
// "Auth Request" with a small lock; the tab's own view stays underneath, untouched. When a user
// name and password of the document's users match a user who may act (an administrator, unless
// the caller says otherwise), that user's login becomes a temporary login of the document while
// the action runs (PermissionToAccess counts it), then the overlay goes and the tab gets its
// label and icon back. A pair that matches no such user beeps and keeps the overlay; after each
// refusal OK stays dimmed for a moment that grows with the refusals, so guessing is slow.
// Cancel runs nothing. The password is compared with the stored digests on a worker thread
// (DVPasswordCheck): meanwhile OK reads "Checking…" and takes no other attempt, and Cancel (or
// the tab's closing, which takes the overlay and its controller with it) drops the answer.
//
// From another part of the program:
//     DVAuthenticationController::requestAuthentication(document, [=] { ...the action... });

#include "core/data/KTDocumentServices.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class DVLogin;
class KTAuthRequestBackground;
class KTTabViewItem;

class DVAuthenticationController : public QObject {
    Q_OBJECT
public:
    // The action receives the object handed to the controller and the controller.
    using Action = std::function<void(const QVariant& object, DVAuthenticationController* controller)>;
    // Whether a matched user may authorise the action; empty: administrators only.
    using Allows = std::function<bool(const DVLogin& login)>;

    // initWithView:selector:object1: covers the tab item's view with the overlay. The
    // controller belongs to the overlay and goes with it.
    DVAuthenticationController(KTDocumentServices* document, KTTabViewItem* item, Action action,
                               const QVariant& object = QVariant(), Allows allows = {});
    ~DVAuthenticationController() override;

    // Covers the document's selected tab and runs the action once an administrator (or a user
    // that `allows` accepts) has entered a matching name and password. Answers the controller,
    // or nothing when the document has no tab to cover (then the action does not run).
    static DVAuthenticationController* requestAuthentication(KTDocumentServices* document, std::function<void()> action,
                                                            Allows allows = {});

    // Starts the check of the pair; the answer comes later (isChecking() meanwhile).
    void authRequestDidOKWithUsername(const QString& username, const QString& password);
    void authRequestDidCancel();
    bool isChecking() const { return checking_; }

    KTAuthRequestBackground* background() const { return background_; }
    QVariant object() const { return object_; }
    int refusals() const { return refusals_; }
    // How long OK stays dimmed after the n-th refusal in a row.
    static int refusalDelayMs(int refusals);

    // The logins of users who authenticated for an action that is running now.
    static QList<std::shared_ptr<DVLogin>> temporaryLogins(const KTDocumentServices* document);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreTab();
    // The answer of a check: the matched user (null: none).
    void userAnswered(const KTDict& user);

    KTDocumentServices::Pointer document_;
    QPointer<KTTabViewItem> item_;
    QPointer<QWidget> view_;
    KTAuthRequestBackground* background_ = nullptr;
    QVariant object_;
    Action action_;
    Allows allows_;
    int refusals_ = 0;
    bool checking_ = false;
    QString oldLabel_;
    QPixmap oldIcon_;
};
