#pragma once
// The Inspector: one floating panel for the whole application that shows the saved query,
// form, report or script a list has selected: its kind and icon, its name (editable in place),
// its creation and modification dates, a "Locked" switch, search keywords and, for one user of
// the document chosen from a pop-up, the object's permission switches (data Read and Write,
// design Read, Write and Delete).
//
// Every change goes straight into the inspected record or into the chosen user's
// "Permissions"; nothing here marks the document changed or tells other views. The panel is
// 67 points high while it shows nothing and grows to 399 points when a record arrives.

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"

#include <QObject>
#include <QPointer>

class DVInspectorDisclosureBar;
class KTDatabase;
class KTSegmentedControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

class DVInspector : public QObject {
    Q_OBJECT
public:
    // The one Inspector, made on first use; it lives until the program ends.
    static DVInspector* sharedInspector();
    DVInspector(const DVInspector&) = delete;
    DVInspector& operator=(const DVInspector&) = delete;

    void show(QObject* sender = nullptr) { setShown(true); }
    void hide(QObject* sender = nullptr) { setShown(false); }
    // YES brings the panel to the front as the key window; NO closes it.
    void setShown(bool shown);
    bool shown() const;

    // Inspects a record of the kind 1 query, 2 form, 3 report, 4 script, of the document.
    void setObject(const KTDict& record, int type, KTDocumentServices* document);
    void selectNothing();
    // Another window came to the front: the panel follows it. It shows what the lists of that
    // window's document chose last (while that object is still the document's), or nothing, so
    // that it never acts on a document the person does not look at.
    void frontWindowChanged(QWidget* front);
    KTDict object() const { return object_; }
    int type() const { return type_; }
    // Keeps a table's record and its database; the panel does not change.
    void setTableObject(const KTDict& record, KTDatabase* database, KTDocumentServices* document);
    KTDatabase* objectDatabase() const { return objectDatabase_; }

    // The panel's controls.
    void editButton(QObject* sender = nullptr);
    void nameField(QObject* sender = nullptr);
    void lockedButton(QObject* sender = nullptr);
    void currentUser(QObject* sender = nullptr);
    void dataSegControl(QObject* sender = nullptr);
    void designSegControl(QObject* sender = nullptr);
    void searchKeywords(QObject* sender = nullptr);

    // The chosen user: the first user of the document named as the pop-up's selected title.
    KTDict chosenUser() const;
    // "Query/Sales/data/Read", "Form/Entry/design/Delete" ...
    QString permissionKey(const QString& part, const QString& right) const;

    QWidget* window() const { return window_; }
    QLineEdit* nameFieldView() const { return nameField_; }
    QLabel* typeField() const { return typeField_; }
    QLabel* typeImageField() const { return typeImageField_; }
    QString typeImageName() const { return typeImageName_; }
    QLabel* item1Field() const { return item1Field_; }
    QLabel* item2Field() const { return item2Field_; }
    QCheckBox* lockedCheckBox() const { return lockedButton_; }
    QWidget* permissionsView() const { return permissionsView_; }
    QComboBox* currentUserPopUp() const { return currentUser_; }
    KTSegmentedControl* dataSegmentedControl() const { return dataSegControl_; }
    KTSegmentedControl* designSegmentedControl() const { return designSegControl_; }
    QPlainTextEdit* searchKeywordsView() const { return searchKeywords_; }
    QToolButton* nameEditButton() const { return editButton_; }

    static constexpr double fullHeight = 399;
    static constexpr double emptyHeight = 67;
    static constexpr double growThreshold = 70;
    static constexpr double originShift = 313;

private:
    // An edit reached the record: the document has unsaved changes.
    void recordDidChange();
    DVInspector();
    void loadLayout();
    void awakeFromNib();
    void setTypeImage(const QString& name);
    // The switches of the user chosen in the pop-up, shown only to an administrator.
    void showChosenUsersPermissions();
    void readPermissions(const KTDict& user);
    void segmentClicked(KTSegmentedControl* control, const QString& part);
    void resizePanel(double height, double originShift);
    // Empties the panel; what the documents' lists chose is kept for their windows.
    void clearPanel();
    // Hears of the inspected document's changes and of its close (none: of nothing).
    void watchDocument(KTDocumentServices* document);
    // The inspected record is no longer what it was shown as: it was one of the document's
    // objects of its kind and is no longer (deleted, reverted, taken back), or its document
    // went. A record that never was one of them (a tool's own) is not gone.
    bool inspectedIsGone() const;
    bool isListed(const KTDict& record, int type) const;
    // The document's objects or users changed: a record gone empties the panel; the user
    // pop-up follows the users.
    void documentObjectsChanged();
    // Before any edit: false (and the panel emptied) when the record is gone.
    bool mayEdit();
    void fillUsers();

    KTDocumentServices::Pointer document_;
    struct Remembered {
        KTDocumentServices::Pointer document;
        KTDict record;
        int type = 0;
    };
    QList<Remembered> remembered_;  // per document, what its lists handed over last
    KTDict object_;
    int type_ = 0;
    // The record was one of its document's objects when it came.
    bool listed_ = false;
    bool hadDocument_ = false;
    QList<QMetaObject::Connection> watching_;
    KTDatabase* objectDatabase_ = nullptr;
    bool settingUp_ = false;

    QWidget* window_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QLabel* typeField_ = nullptr;
    QLabel* typeImageField_ = nullptr;
    QString typeImageName_;
    QLabel* item1Field_ = nullptr;
    QLabel* item2Field_ = nullptr;
    QCheckBox* lockedButton_ = nullptr;
    QWidget* generalView_ = nullptr;
    QWidget* permissionsView_ = nullptr;
    QWidget* searchCommentsView_ = nullptr;
    DVInspectorDisclosureBar* generalBar_ = nullptr;
    DVInspectorDisclosureBar* permissionsBar_ = nullptr;
    DVInspectorDisclosureBar* searchCommentsBar_ = nullptr;
    QComboBox* currentUser_ = nullptr;
    KTSegmentedControl* dataSegControl_ = nullptr;
    KTSegmentedControl* designSegControl_ = nullptr;
    QPlainTextEdit* searchKeywords_ = nullptr;
};
