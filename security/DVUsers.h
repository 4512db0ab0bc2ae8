#pragma once
// The Users and Groups window: lists the users or the groups of a document and edits the
// selected one in place (the records of the document's "users" and "groups" lists, never
// copies). A user has a name, a group, a picture, a password (set through a sheet that asks for
// it twice), an address for password resets (through a sheet) and an administrator switch; a
// group has a name and shows its members. Renaming a group renames the "Group" of its members.
//
// A user's rights are set in the user's outline: the six sections of the document ("Overview",
// "Tables", "Queries", "Forms", "Reports", "Scripts", kept under "ClassDefaultPermissions") and,
// under "Tables", every table with its switches (data Read and Write; design Read, which opens
// and changes the design, Write, which renames, and Delete), each kept in place in the user's
// "Permissions" under the key the login's rules read ("Table/Contacts/data/Read"). A switch shows
// what the rules answer: a table's own switch, or without one the Tables section. Turning the
// Tables section on gives the section (it shows, tables can be made, and a table made later
// follows it) and leaves every table as it stood: the tables without switches of their own get
// them, off. Only an administrator's login changes a switch; an administrator's own outline
// stands dimmed, since an administrator may do everything. Groups have no outline: a login reads
// only its user's record.
// Every change marks the document changed, since the package keeps its users and groups.
// User names are unique (DVUserNames): a name another user has, whatever its case, is refused
// with a notice under the field, and a new user is "New User", "New User 2", ... Pictures are
// decoded within bounds and at the size they are shown (DVUserPicture).
//
// A double click on a user's row opens the user's tab in the document window.
//
// The window opens whole on the screen, centred over the document window. It shrinks to the
// list while nothing is selected and takes back its width when a row is selected again, its
// frame kept on the screen; names of any length are shown cut, never widening it. Records are never
// removed here.
//
// Every change needs the login's Administer right when it is made. The window works on the
// document's records as they are: after Revert to Saved it lists the records read back, with
// nothing selected, and changes nothing in the records the revert threw away (read back without
// any, it closes).

#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class DVUsers : public QObject {
    Q_OBJECT
public:
    // initWithDocument:groups:users: builds the window in users mode and shows it. The window
    // goes with the document.
    DVUsers(KTDocumentServices* document, const KTList& groups, const KTList& users);
    ~DVUsers() override;

    static constexpr int kCollapsedWidth = 172;
    static constexpr int kInitialWidth = 661;
    static constexpr int kInitialHeight = 420;

    void usersButton();
    void groupsButton();
    void addButton();
    // The selected user's name, group, picture (TIFF data of the image; an empty image removes it).
    // A name another user has is refused (answers false) and the field shows the user's name again.
    bool userNameDynamic(const QString& name);
    void userGroupDynamic(const QString& group);
    void userImageView(const QImage& image);
    void userAdminSwitch(bool admin);
    // The password sheet: OK stores the digest of the entry when both entries are equal and not
    // empty, and otherwise leaves the sheet open.
    void userPasswordButton();
    void passwordSheetOK();
    void passwordSheetCancel();
    // The e-mail sheet: OK stores the field's text when the check box is on, else the empty text.
    void showEmailPasswordDialog();
    void hideEmailPasswordDialog(bool ok);
    // Renames the selected group and the "Group" of its members.
    void groupNameDynamic(const QString& name);
    // The selected user's section switch ("Overview" ... "Scripts") and a table's switch for a
    // right (Open, Write, Design, Rename, Delete), as the outline's check boxes store them;
    // false when nothing was stored (no user selected, or a login that may not administer).
    bool userSectionSwitch(const QString& section, bool on);
    bool userTableSwitch(const QString& table, KTDocumentRights::Right right, bool on);

    void selectRow(int row);  // -1: none
    void tableViewSelectionDidChange();

    bool userMode() const { return userMode_; }
    QWidget* window() const { return window_; }
    QTableWidget* sourceList() const { return sourceList_; }
    QListWidget* groupMembers() const { return groupMembers_; }
    QComboBox* userGroupPopUp() const { return userGroupDynamic_; }
    QCheckBox* adminSwitch() const { return adminSwitch_; }
    // The notice under the name field after a refused name (hidden otherwise).
    QLabel* nameNotice() const { return userNameNotice_; }
    QDialog* passwordSheet() const { return passwordVerifySheet_; }
    QLineEdit* password1() const { return password1_; }
    QLineEdit* password2() const { return password2_; }
    QPushButton* passwordOK() const { return passwordOK_; }
    QDialog* emailSheet() const { return emailNewPasswordWindow_; }
    QCheckBox* emailCheckBox() const { return emailNewPassword_; }
    QLineEdit* emailField() const { return emailNewPasswordField_; }
    // The selected user's rights: a row per section, under "Tables" a row per table with a
    // column per switch (rightColumns, in order).
    QTreeWidget* userPrivaliges() const { return userPrivaliges_; }
    static constexpr KTDocumentRights::Right rightColumns[5] = {
        KTDocumentRights::Right::Open, KTDocumentRights::Right::Write, KTDocumentRights::Right::Design,
        KTDocumentRights::Right::Rename, KTDocumentRights::Right::Delete};
    int oldWidth() const { return oldWidth_; }

private:
    KTDict selectedRecord() const;
    // Every change asks for the login's Administer right at the moment it is made (the login may
    // have lost it since the window opened), and works on the document's records as they are now:
    // NO, with nothing changed and the editors showing what is stored, otherwise.
    bool mayChange();
    // After a Revert the document holds other records than the window showed: the window takes
    // them, with nothing selected, and answers YES.
    bool followDocument();
    void reloadList();
    void fillGroupPopUp();
    void changed();
    void buildUserView();
    void buildGroupView();
    void buildSheets();
    // Sizes the window for its content and places it whole on the screen.
    void placeWindow();
    // The window takes the width, the centre it had at the former width kept, whole on the
    // screen.
    void setWidthAroundCentre(int width, int from);
    // The outline's rows for the selected user (again when the tables changed), and their
    // check boxes as the user's record and the rules have them.
    void buildUserPrivaliges();
    QStringList documentTables() const;
    void showUserPrivaliges();
    void privalegeClicked(QTreeWidgetItem* item, int column);
    bool eventFilter(QObject* watched, QEvent* event) override;

    KTDocumentServices::Pointer document_;
    KTList groups_;
    bool userMode_ = true;
    KTList users_;
    QPointer<QWidget> window_;
    QStackedWidget* mainView_ = nullptr;
    QTableWidget* sourceList_ = nullptr;
    QToolButton* usersButton_ = nullptr;
    QToolButton* groupsButton_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QWidget* userView_ = nullptr;
    QLabel* userNameStatic_ = nullptr;
    QLabel* userGroupStatic_ = nullptr;
    QComboBox* userGroupDynamic_ = nullptr;
    QLineEdit* userNameDynamic_ = nullptr;
    QLabel* userNameNotice_ = nullptr;
    QPushButton* userPasswordButton_ = nullptr;
    QPushButton* userEmailButton_ = nullptr;
    QLabel* userImage_ = nullptr;
    QCheckBox* adminSwitch_ = nullptr;
    QTreeWidget* userPrivaliges_ = nullptr;
    QStringList outlinedTables_;  // the tables the outline lists, in its order
    bool fillingPrivaliges_ = false;
    QDialog* emailNewPasswordWindow_ = nullptr;
    QCheckBox* emailNewPassword_ = nullptr;
    QLineEdit* emailNewPasswordField_ = nullptr;
    QWidget* groupView_ = nullptr;
    QLabel* groupNameStatic_ = nullptr;
    QLineEdit* groupNameDynamic_ = nullptr;
    QListWidget* groupMembers_ = nullptr;
    QDialog* passwordVerifySheet_ = nullptr;
    QLineEdit* password1_ = nullptr;
    QLineEdit* password2_ = nullptr;
    QPushButton* passwordOK_ = nullptr;
    int oldWidth_ = kInitialWidth;
    int collapsedWidth_ = kCollapsedWidth;
    bool filling_ = false;
};
