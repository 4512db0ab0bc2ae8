/*
 * Edits one user record of a document in a tab and shows the group that user belongs to. The
 * constructor takes an existing record or makes a new one, builds the two tabs and wires the
 * fields to the edit methods, which ask for the Administer right before they write into user_ and
 * mark the document changed. A new record stays outside the document's list until cleanUp appends
 * it, and storing a name runs cleanUp at once. The group is held by name, so group_ has to be
 * looked up again whenever user_ or groups_ changes.
 */
#include "security/DVUsersGroups.h"

#include "core/data/KTDocumentRights.h"
#include "core/util/NSArray_ItemGetting.h"
#include "platform/KTEnvironment.h"
#include "security/DVUserNames.h"
#include "security/DVUsersEmptyPermissions.h"
#include "security/NSString_Cryptography.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kName = QStringLiteral("Name");
const QString kGroup = QStringLiteral("Group");
// Written into the record as it stands and also the pop-up's first entry, so it is not translated:
// findText has to match the stored text.
const QString kNone = QStringLiteral("none");

// The group pop-up: it lists the groups as they are when it opens, also groups made or renamed
// since the pane opened (in the Users and Groups window).
class GroupPopUp : public QComboBox {
public:
    explicit GroupPopUp(std::function<void()> fill) : fill_(std::move(fill)) {}
    void showPopup() override
    {
        // The list is rebuilt before the base class opens it, so the popup shows the new entries.
        fill_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> fill_;
};

}  // namespace

DVUsersGroups::DVUsersGroups(KTDocumentServices* document, const KTList& users, const KTList& groups, const KTDict& user)
    : document_(document)
    , users_(users)
    , groups_(groups)
{
    if (!user.isNull()) {
        user_ = user;
        // For a new user lastSaveName_ stays empty until the first cleanUp that gets through.
        lastSaveName_ = user.string(kName);
    } else {
        // A new user carries the same keys as one added in the Users and Groups window, so the
        // login and the permission checks find what they expect.
        user_ = KTDict{{kName, DVUserNames::unique(users_, tr("New User"))},
                       {kGroup, kNone},
                       {QStringLiteral("Password"), QString()},
                       {QStringLiteral("Permissions"), QVariant(DVUsersEmptyPermissions())}};
        // Stays set until cleanUp has appended the record, which is what keeps it from being
        // appended twice.
        isNew_ = true;
    }
    group_ = groupOfUser(user_);

    view_ = new DVIdentifiedView;
    view_->setObjectName(QStringLiteral("UsersGroupsPane"));
    view_->setIdentifier(DVTabType::UsersGroups);
    view_->setController(this);
    auto* outer = new QVBoxLayout(view_);
    titleHeader_ = new QLabel;
    QFont big = titleHeader_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    titleHeader_->setFont(big);
    outer->addWidget(titleHeader_);
    tabView_ = new QTabWidget;
    outer->addWidget(tabView_, 1);

    // First tab: the user.
    auto* userTab = new QWidget;
    auto* form = new QFormLayout(userTab);
    nameField_ = new QLineEdit(user_.string(kName));
    nameField_->setObjectName(QStringLiteral("userName"));
    groupPopUp_ = new GroupPopUp([this] { fillGroupPopUp(); });
    groupPopUp_->setObjectName(QStringLiteral("userGroup"));
    fillGroupPopUp();
    auto* goToGroup = new QPushButton(tr("Show Group"));
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(groupPopUp_, 1);
    groupRow->addWidget(goToGroup);
    emailField_ = new QLineEdit(user_.string(QStringLiteral("Email")));
    emailField_->setObjectName(QStringLiteral("userEmail"));
    emailField_->setPlaceholderText(QStringLiteral("name@example.org"));
    changePasswordButton_ = new QPushButton(tr("Change Password…"));
    changePasswordButton_->setObjectName(QStringLiteral("changePassword"));
    passwordField_ = new QLineEdit;
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    // The hints ask input methods not to predict from the typed password or keep it in their
    // dictionaries.
    passwordField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    passwordField_->setPlaceholderText(tr("New password"));
    // Hidden until changePassword reveals it.
    passwordField_->hide();
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(passwordField_, 1);
    passwordRow->addWidget(changePasswordButton_);
    nameNotice_ = new QLabel;
    nameNotice_->setObjectName(QStringLiteral("userNameNotice"));
    nameNotice_->setWordWrap(true);
    nameNotice_->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
    nameNotice_->hide();
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->addWidget(nameField_);
    nameColumn->addWidget(nameNotice_);
    form->addRow(tr("Name:"), nameColumn);
    form->addRow(tr("Group:"), groupRow);
    form->addRow(tr("Reset address:"), emailField_);
    form->addRow(tr("Password:"), passwordRow);
    tabView_->addTab(userTab, tr("User"));

    // Second tab: the group and its members.
    auto* groupTab = new QWidget;
    auto* groupLayout = new QVBoxLayout(groupTab);
    groupName_ = new QLabel;
    groupLayout->addWidget(groupName_);
    groupLayout->addWidget(new QLabel(tr("Members:")));
    groupMembers_ = new QListWidget;
    groupMembers_->setObjectName(QStringLiteral("groupMembers"));
    groupLayout->addWidget(groupMembers_, 1);
    tabView_->addTab(groupTab, tr("Group"));
    // Needs the title, the group label and the member list to exist, since it writes to all three.
    showGroup();

    // The signal comes on Return and again when the field loses focus, so an unchanged name is
    // filtered out here and does not commit twice.
    connect(nameField_, &QLineEdit::editingFinished, this, [this] {
        if (nameField_->text() != user_.string(kName))
            userNameField(nameField_->text());
    });
    // Qt emits activated only for a choice by the user, so the setCurrentIndex calls in this class
    // never come back here as an edit.
    connect(groupPopUp_, &QComboBox::activated, this, [this](int) { userGroupField(groupPopUp_->currentText()); });
    connect(goToGroup, &QPushButton::clicked, this, [this] { goToGroupButton(); });
    // Compares the trimmed text, as that is the form userEmailField stores: added spaces alone are
    // no change.
    connect(emailField_, &QLineEdit::editingFinished, this, [this] {
        if (emailField_->text().trimmed() != user_.string(QStringLiteral("Email")))
            userEmailField(emailField_->text());
    });
    connect(changePasswordButton_, &QPushButton::clicked, this, [this] { changePassword(passwordField_->text()); });
    connect(passwordField_, &QLineEdit::returnPressed, this, [this] { changePassword(passwordField_->text()); });
}

// view_ is a QPointer and reads as null if the view was destroyed before its controller.
DVUsersGroups::~DVUsersGroups() { DVIdentifiedView::deleteUnplacedView(this, view_); }

void DVUsersGroups::registerWithTabs()
{
    // The request's record decides what the pane opens on: a null record makes the constructor
    // start a new user.
    DVTabControllerFactory::registerMaker(QStringLiteral("DVUsersGroups"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVUsersGroups(KTDocumentServices::of(r.document), r.users, r.groups, r.record);
    });
}

void DVUsersGroups::fillGroupPopUp()
{
    // The document's list as it is now: the window may have made the list since the pane opened.
    if (document_ && !document_->groups().isNull())
        groups_ = document_->groups();
    // Clearing and refilling moves the current index, and listeners should not take that for a
    // choice.
    const QSignalBlocker quiet(groupPopUp_);
    groupPopUp_->clear();
    groupPopUp_->addItem(kNone);
    for (const KTDict& g : groups_.dicts())
        groupPopUp_->addItem(g.string(kName));
    // A stored group that is not in the list gives -1 from findText, which leaves the pop-up with
    // nothing selected.
    groupPopUp_->setCurrentIndex(groupPopUp_->findText(user_.string(kGroup)));
}

void DVUsersGroups::refresh()
{
    // Comes first because it renews groups_, in which groupOfUser then looks up the name.
    fillGroupPopUp();
    group_ = groupOfUser(user_);
    showGroup();
}

KTDict DVUsersGroups::groupOfUser(const KTDict& user) const { return groupOfName(user.string(kGroup)); }
KTDict DVUsersGroups::userOfName(const QString& name) const { return NSArray_ItemGetting::objectWithName(users_, name); }
KTDict DVUsersGroups::groupOfName(const QString& name) const { return NSArray_ItemGetting::objectWithName(groups_, name); }

bool DVUsersGroups::mayEdit()
{
    // The document opens the pane for an administrator only; a later login may be another's.
    return !document_ || KTDocumentRights::check(document_, KTDocumentRights::Right::Administer);
}

void DVUsersGroups::changed()
{
    if (document_)
        document_->setChanged(true);
}

// Shows what is stored, not what is being typed. Members are found by comparing their "Group" with
// the group's name exactly: for the group "Sales" a user with "Sales" is listed and one with
// "sales" is not. The list is emptied before the early return, so a user without a group shows no
// members left from the former one.
void DVUsersGroups::showGroup()
{
    titleHeader_->setText(user_.string(kName));
    groupName_->setText(group_.isNull() ? tr("No group") : group_.string(kName));
    groupMembers_->clear();
    if (group_.isNull())
        return;
    for (const KTDict& member : users_.dicts())
        if (member.string(kGroup) == group_.string(kName))
            groupMembers_->addItem(member.string(kName));
}

void DVUsersGroups::cleanUp()
{
    if (isNew_) {
        // Without the right the record stays new and unlisted, and a later cleanUp tries again.
        if (!mayEdit())
            return;
        // The document's own list, created when it had none yet.
        if (document_)
            users_ = document_->users();
        // Another user may have taken the name since the pane opened.
        const QString name = DVUserNames::unique(users_, user_.string(kName), user_);
        // Record and field are changed together. Were the field left with the old text, the next
        // editingFinished would take it for a rename.
        if (name != user_.string(kName)) {
            user_.set(kName, name);
            nameField_->setText(name);
        }
        users_.append(QVariant(user_));
        isNew_ = false;
        changed();
    }
    lastSaveName_ = user_.string(kName);
    showGroup();
    if (document_) {
        if (KTNewSourceList* list = document_->sourceList()) {
            list->reloadData();
            list->setRootWithPattern(QStringLiteral("Users"), true);
        }
    }
}

// Checks in order: a missing right or a blank name puts the stored name back silently, while a
// taken name also beeps and shows the notice. Only a name that passes both is stored, without its
// outer spaces, and hides an earlier notice.
bool DVUsersGroups::userNameField(const QString& name)
{
    if (!mayEdit() || name.trimmed().isEmpty()) {
        nameField_->setText(user_.string(kName));
        return false;
    }
    // A new user is checked against the document's list, which it joins.
    const KTList users = isNew_ && document_ ? document_->users() : users_;
    if (DVUserNames::isTaken(users, name, user_)) {
        KTEnvironment::beep();
        nameNotice_->setText(tr("Another user is already named “%1”. Each user needs a name of their own.")
                                 .arg(name.trimmed()));
        nameNotice_->show();
        nameField_->setText(user_.string(kName));
        return false;
    }
    nameNotice_->hide();
    user_.set(kName, name.trimmed());
    changed();
    // Runs after the name is stored, so a new user joins the list under the name just entered and
    // the source list reloads with it.
    cleanUp();
    return true;
}

// Stores the group's name and looks the group up again for the second tab. It does not commit: a
// new user's choice waits in user_ until cleanUp appends the record.
void DVUsersGroups::userGroupField(const QString& group)
{
    if (!mayEdit()) {
        // The pop-up already shows the refused choice, so it is set back to the stored group.
        groupPopUp_->setCurrentIndex(groupPopUp_->findText(user_.string(kGroup)));
        return;
    }
    user_.set(kGroup, group);
    group_ = groupOfUser(user_);
    changed();
    showGroup();
}

void DVUsersGroups::userEmailField(const QString& email)
{
    if (!mayEdit()) {
        emailField_->setText(user_.string(QStringLiteral("Email")));
        return;
    }
    user_.set(QStringLiteral("Email"), email.trimmed());
    changed();
}

// Works in two steps told apart by currentlyChanging_. The first call ignores the text and only
// reveals the field; the second hides it and passes the text on. Return in the field always means
// the second step, since a hidden field takes no keys.
void DVUsersGroups::changePassword(const QString& text)
{
    if (!currentlyChanging_) {
        passwordField_->clear();
        passwordField_->show();
        passwordField_->setFocus();
        changePasswordButton_->setText(tr("Set Password"));
        currentlyChanging_ = true;
        return;
    }
    passwordField_->hide();
    // The field is emptied before the text is used. That loses nothing, because QLineEdit::text()
    // gave the callers a string of its own.
    passwordField_->clear();
    changePasswordButton_->setText(tr("Change Password…"));
    currentlyChanging_ = false;
    passwordField(text);
}

void DVUsersGroups::passwordField(const QString& text)
{
    // The empty text would let anyone in with an empty entry: it changes nothing.
    if (text.isEmpty() || !mayEdit())
        return;
    const QString digest = NSString_Cryptography::passwordDigest(text);
    // Without a digest the password stored so far is kept and the document is not marked changed.
    if (digest.isEmpty())
        return;
    user_.set(QStringLiteral("Password"), digest);
    changed();
}

// Index 1 is the group tab, by the order of the addTab calls in the constructor.
void DVUsersGroups::goToGroupButton() { tabView_->setCurrentIndex(1); }
