#pragma once
// The user pane: a document tab ("Users Groups") that edits one user of the document in place
// (its name, group, reset address and password) and shows the user's group with its members.
// The pane opens on a named user, or on a new user "New User" when no user has the name; a new
// user joins the document's "users" list at the first clean-up (placing the pane in its tab
// already does one) and only once. The password is stored only as a digest: the Change Password
// button reveals a secure field, and hiding it again (or pressing Return in it) stores the
// digest of its text. Every change needs an administrator's login and marks the document
// changed. User names are unique (DVUserNames): a name another user has, whatever its case, is
// refused with a notice under the field; a new user takes the first of "New User", "New User 2",
// ... that nobody has, checked again when it joins the list. The Group pop-up lists the
// document's groups as they are when it opens, also those made after the pane opened.

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"
#include "platform/KTList.h"
#include "shell/tabs/DVTabController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class DVUsersGroups : public QObject,
                      public DVTabController,
                      public DVTabCleanUp,
                      public DVTabRefresh,
                      public DVTabSetSuperviewTo {
    Q_OBJECT
public:
    // initWithUsers:groups:user: for the document's lists and the user (none: a new user).
    DVUsersGroups(KTDocumentServices* document, const KTList& users, const KTList& groups, const KTDict& user);
    ~DVUsersGroups() override;
    // The document opens the pane through the tab controller factory.
    static void registerWithTabs();

    DVIdentifiedView* view() override { return view_; }
    void setSuperviewTo(QObject*) override { cleanUp(); }
    // Commits the pane: a new user joins the document's list once; the source list reloads.
    void cleanUp() override;
    // The tab is shown again: the group pop-up and the group tab show the groups as they are.
    void refresh() override;

    // The name field's action: stores the name, then commits. An empty name, or one another user
    // has, is refused (answers false) and the field shows the user's name again.
    bool userNameField(const QString& name);
    void userGroupField(const QString& group);
    void userEmailField(const QString& email);
    // Reveals the password field or, when it is revealed, hides it and stores the digest of the
    // text. An empty text stores nothing.
    void changePassword(const QString& text);
    // Stores the digest of the text as the user's password (nothing for the empty text).
    void passwordField(const QString& text);
    // Shows the group tab.
    void goToGroupButton();

    // The first group named as the user's "Group"; the first user or group with the name.
    KTDict groupOfUser(const KTDict& user) const;
    KTDict userOfName(const QString& name) const;
    KTDict groupOfName(const QString& name) const;

    bool isNew() const { return isNew_; }
    bool currentlyChanging() const { return currentlyChanging_; }
    KTDict user() const { return user_; }
    KTDict group() const { return group_; }
    QString lastSaveName() const { return lastSaveName_; }
    QLineEdit* nameField() const { return nameField_; }
    // The notice under the name field after a refused name (hidden otherwise).
    QLabel* nameNotice() const { return nameNotice_; }
    QComboBox* groupPopUp() const { return groupPopUp_; }
    QLineEdit* emailField() const { return emailField_; }
    QLineEdit* passwordFieldControl() const { return passwordField_; }
    QPushButton* changePasswordButton() const { return changePasswordButton_; }
    QTabWidget* tabView() const { return tabView_; }
    QListWidget* groupMembers() const { return groupMembers_; }

private:
    bool mayEdit();
    // The pop-up lists "none" and every group of the document, the user's own selected.
    void fillGroupPopUp();
    void changed();
    void showGroup();

    KTDocumentServices::Pointer document_;
    bool isNew_ = false;
    QPointer<DVIdentifiedView> view_;
    QTabWidget* tabView_ = nullptr;
    QLabel* titleHeader_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLabel* nameNotice_ = nullptr;
    QComboBox* groupPopUp_ = nullptr;
    QLineEdit* emailField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QPushButton* changePasswordButton_ = nullptr;
    QLabel* groupName_ = nullptr;
    QListWidget* groupMembers_ = nullptr;
    bool currentlyChanging_ = false;
    QString lastSaveName_;
    KTDict user_;
    KTDict group_;
    KTList users_;
    KTList groups_;
};
