/*
 * Guards an action behind a name and password typed over a tab. The constructor covers the tab's
 * view and swaps its label and icon; the overlay then hands the pair to
 * authRequestDidOKWithUsername(), which has the digests compared in the background and passes the
 * match to userAnswered(). That either refuses, with a growing pause, or restores the tab and runs
 * the action while a registry shared by all controllers lists the login for the document.
 * Controller and overlay live and die together, so code that runs after a wait or after the action
 * must allow for both being gone.
 */
#include "security/DVAuthenticationController.h"

#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "security/DVLogin.h"
#include "security/DVPasswordCheck.h"
#include "security/KTAuthRequestBackground.h"
#include "security/KTAuthRequestButton.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"

#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace {

QHash<const KTDocumentServices*, QList<std::shared_ptr<DVLogin>>>& temporaryRegistry()
{
    static QHash<const KTDocumentServices*, QList<std::shared_ptr<DVLogin>>> registry;
    return registry;
}

// A temporary login for the length of one action.
class TemporaryLogin {
public:
    // The login is appended, not set, so an action that starts another for the same document adds
    // a second entry beside the first.
    TemporaryLogin(const KTDocumentServices* document, std::shared_ptr<DVLogin> login)
        : document_(document)
        , login_(std::move(login))
    {
        temporaryRegistry()[document_].append(login_);
    }
    ~TemporaryLogin()
    {
        auto& list = temporaryRegistry()[document_];
        // Takes out one entry by pointer: with two nested actions the list goes from 2 to 1, and
        // the outer login stays in force.
        list.removeOne(login_);
        // Dropping the key ends the life of the list that the reference names, so this has to come
        // last.
        if (list.isEmpty())
            temporaryRegistry().remove(document_);
    }

private:
    const KTDocumentServices* document_;
    std::shared_ptr<DVLogin> login_;
};

}  // namespace

DVAuthenticationController::DVAuthenticationController(KTDocumentServices* document, KTTabViewItem* item, Action action,
                                                       const QVariant& object, Allows allows)
    : document_(document)
    , item_(item)
    , view_(item ? item->view() : nullptr)
    , object_(object)
    , action_(std::move(action))
    , allows_(std::move(allows))
{
    background_ = new KTAuthRequestBackground(view_ ? view_->rect() : QRect(), this, view_);
    // Deleting the overlay now deletes the controller too; no other owner is needed.
    setParent(background_);
    if (view_) {
        view_->installEventFilter(this);
        background_->raise();
        background_->show();
        background_->username()->setFocus();
    }
    if (item_) {
        // Label and icon are saved before they are overwritten, since restoreTab() has no other
        // source for them.
        oldLabel_ = item_->label();
        item_->setLabel(tr("Auth Request"));
        if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item_->identifier())) {
            oldIcon_ = ident->icon();
            ident->setIcon(KTImage::named(QStringLiteral("Small Lock")));
            ident->refreshTabBar();
        }
    }
}

DVAuthenticationController::~DVAuthenticationController()
{
    if (view_)
        view_->removeEventFilter(this);
}

DVAuthenticationController* DVAuthenticationController::requestAuthentication(KTDocumentServices* document,
                                                                              std::function<void()> action, Allows allows)
{
    TBTabManager* manager = document ? document->tabManager() : nullptr;
    KTTabView* tabs = manager ? manager->tabview() : nullptr;
    KTTabViewItem* item = tabs ? tabs->selectedTabViewItem() : nullptr;
    if (!item || !item->view())
        return nullptr;
    return new DVAuthenticationController(
        document, item, [action](const QVariant&, DVAuthenticationController*) { if (action) action(); }, QVariant(),
        std::move(allows));
}

// One second per refusal, capped at ten: 0 gives 0, 3 gives 3000 and 25 gives 10000.
int DVAuthenticationController::refusalDelayMs(int refusals) { return refusals <= 0 ? 0 : std::min(refusals, 10) * 1000; }

QList<std::shared_ptr<DVLogin>> DVAuthenticationController::temporaryLogins(const KTDocumentServices* document)
{
    return temporaryRegistry().value(document);
}

void DVAuthenticationController::authRequestDidOKWithUsername(const QString& username, const QString& password)
{
    if (checking_)
        return;
    KTDocumentServices* document = document_;
    // The document pointer can be empty, in which case the document is looked up through the view.
    if (!document && view_)
        document = KTDocumentServices::forWindow(view_);
    // The users of the name, in list order: the first whose digest the password matches is the
    // one (as DVLogin::checkUsername() answers). Names are unique once a document has read its
    // users, so there is one at most, bar a list handed in unchecked.
    constexpr int kMaxNamesakes = 8;
    QList<KTDict> candidates;
    QStringList digests;
    if (document)
        for (const KTDict& user : document->users().dicts())
            if (user.string(QStringLiteral("Name")) == username && candidates.size() < kMaxNamesakes) {
                // Both lists grow together, so the index in the answer's match picks the right
                // user from candidates.
                candidates.append(user);
                digests.append(user.value(QStringLiteral("Password")).toString());
            }
    // Set before the check starts and cleared before userAnswered() runs, so a refused pair can be
    // followed by a new attempt.
    checking_ = true;
    background_->setChecking(true);
    // The controller belongs to the overlay: when either goes, the answer goes with it.
    DVPasswordCheck::start(this, password, digests, [this, candidates](const DVPasswordCheck::Answer& answer) {
        checking_ = false;
        background_->setChecking(false);
        userAnswered(answer.match >= 0 ? candidates[answer.match] : KTDict());
    });
}

void DVAuthenticationController::userAnswered(const KTDict& user)
{
    KTDocumentServices* document = document_;
    // Looked up afresh, because the document may have gone while the check ran.
    if (!document && view_)
        document = KTDocumentServices::forWindow(view_);
    auto login = user.isNull() || !document ? nullptr : std::make_shared<DVLogin>(user);
    // A given allows_ replaces the administrator test instead of adding to it. An unknown name, a
    // wrong password and a user without the right all end in this same refusal.
    if (!login || !(allows_ ? allows_(*login) : login->isAdmin())) {
        KTEnvironment::beep();
        ++refusals_;
        background_->ok()->setEnabled(false);
        // The timer is bound to the overlay and dropped with it.
        QPointer<KTAuthRequestBackground> overlay = background_;
        QTimer::singleShot(refusalDelayMs(refusals_), background_, [overlay] {
            if (overlay)
                overlay->ok()->setEnabled(true);
        });
        return;
    }
    refusals_ = 0;
    // Done before the action, so that the action finds the tab with its own label and icon.
    restoreTab();
    // The action may delete the overlay and with it this controller; after it, members may be
    // touched only if this pointer still holds.
    QPointer<DVAuthenticationController> self(this);
    {
        // The inner block ends the temporary login before the overlay is removed. It keeps its own
        // copies of the key and the login, so its end needs nothing from the controller.
        TemporaryLogin temporary(document, login);
        if (action_)
            action_(object_, this);
    }
    if (self)
        background_->removeSelf();
}

void DVAuthenticationController::authRequestDidCancel() { restoreTab(); }

void DVAuthenticationController::restoreTab()
{
    if (!item_)
        return;
    item_->setLabel(oldLabel_);
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item_->identifier())) {
        ident->setIcon(oldIcon_);
        ident->refreshTabBar();
    }
    // Makes a second call do nothing, so a label that the action has set since is not overwritten.
    item_ = nullptr;
}

bool DVAuthenticationController::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay keeps covering the whole view.
    if (watched == view_ && event->type() == QEvent::Resize && background_)
        background_->setGeometry(view_->rect());
    // The event is passed on, so the view still handles its own resize.
    return QObject::eventFilter(watched, event);
}
