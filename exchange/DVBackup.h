#pragma once
// The backup window of one document: the list of its backup destinations on the left and, for
// the selected destination, its account, retention rule, triggers, schedule, alerts and retries
// on the right. Entries are added with the + button and edited in place; every edit goes
// straight into the entry and marks the document changed (the list is saved with the document).
// With no destination selected the window narrows to the list alone. "Back Up Now" sends the
// backup request for the selected destination (see DVDoBackup).

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"
#include "platform/KTFileStamp.h"
#include "platform/KTList.h"

#include <QList>
#include <functional>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

class DVBackup : public QWidget {
    Q_OBJECT
public:
    // initWithDocument:backup: keeps the document and the list (a new empty one when the list is
    // null), builds the window over the document's window and brings it to the front.
    DVBackup(KTDocumentServices* document, const KTList& backup);
    ~DVBackup() override;

    static constexpr int collapsedWidth = 172;
    static constexpr int firstExpandedWidth = 661;

    KTList archive() const { return list_; }
    KTDict selectedEntry() const;
    int expandedWidth() const { return expandedWidth_; }
    bool isExpanded() const;

    // Sends the backup request of the entries (their indexes, or all) of the document's list,
    // for its saved package. Tells the user on the window when the document was never saved or a
    // copy failed; asks before a copy replaces what is not a backup of the document.
    // done (when given) hears whether the backup was made (a refusal or a failure has been told).
    static void backUp(KTDocumentServices* document, const KTList& list, const QList<int>& indexes, bool all,
                       std::function<void(bool made)> done = {});
    // Asks which destination to back up to (a window-modal list on the document's window), then
    // backs up to it.
    static void chooseAndBackUp(KTDocumentServices* document, const KTList& list);

    // Actions (the list's and the detail controls'; each acts on the selected entry).
    void addButton();
    void actionButton() {}
    void selectRow(int row);  // -1 clears the selection
    void tableViewSelectionDidChange();
    void backupName();
    void type();
    void username();
    void password();
    void server();
    void directory();
    void maintainAllOldBackups();
    void justKeepLatest();
    void deleteAfter_days();
    void deleteAfter_daysField();
    void trigger(int which);  // the six event checkboxes, in the order of BackupEntry::booleanKeys()
    void backupAt_every__();
    void backupAt_every__Time();
    void backupAt_every__Number();
    void backupAt_every__Units();
    void alertUserWithDialog();
    void emailThisAddress_();
    void emailThisAddress_Text();
    void retryWhenMediaNextGoesOnline();
    void retryAfter__();
    void retryAfter__Number();
    void retryAfter__Units();
    void manuallyDoBackup();

    // The controls, by the names of their roles.
    QTableWidget* sourceList() const { return sourceList_; }
    QPushButton* addButtonControl() const { return addButton_; }
    QLabel* nameStatic() const { return nameStatic_; }
    QLabel* descriptionStatic() const { return descriptionStatic_; }
    QLineEdit* backupNameField() const { return backupName_; }
    QComboBox* typePopUp() const { return type_; }
    QLineEdit* usernameField() const { return username_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* serverField() const { return server_; }
    QLineEdit* directoryField() const { return directory_; }
    QRadioButton* maintainAllCell() const { return maintainAll_; }
    QRadioButton* justKeepLatestCell() const { return justKeepLatest_; }
    QRadioButton* deleteAfterCell() const { return deleteAfter_; }
    QSpinBox* deleteAfterDaysField() const { return deleteAfterDays_; }
    QList<QCheckBox*> triggerBoxes() const { return triggers_; }
    QCheckBox* backupAtEveryBox() const { return backupAtEvery_; }
    QDateTimeEdit* backupAtEveryTime() const { return backupAtEveryTime_; }
    QSpinBox* backupAtEveryNumber() const { return backupAtEveryNumber_; }
    QComboBox* backupAtEveryUnits() const { return backupAtEveryUnits_; }
    QCheckBox* alertBox() const { return alert_; }
    QCheckBox* emailBox() const { return email_; }
    QLineEdit* emailField() const { return emailText_; }
    QCheckBox* retryWhenOnlineBox() const { return retryWhenOnline_; }
    QCheckBox* retryAfterBox() const { return retryAfter_; }
    QSpinBox* retryAfterNumber() const { return retryAfterNumber_; }
    QComboBox* retryAfterUnits() const { return retryAfterUnits_; }
    QPushButton* backUpNowButton() const { return backUpNow_; }
    // Beside Back Up Now: when the last backup of this window was made, and of which entry.
    QLabel* backUpStatus() const { return backUpStatus_; }

    static QString windowName() { return QStringLiteral("DVBackupWindow"); }
    // The question before a backup replaces what stands at its copy's place.
    static QString replaceQuestionName() { return QStringLiteral("DVBackupReplaceQuestion"); }

private:
    // Backs up to the entries from next on; agreed: how the place of next's copy looked when
    // the person agreed to replace it.
    static void backUpEntries(const KTDocumentServices::Pointer& document, const QList<KTDict>& entries, int next,
                              const KTFileStamp& agreed, std::function<void(bool made)> done);
    // Backs the document up, as last saved, to the destination of the row.
    void backUpRow(int row);
    void build();
    void reloadList();
    // Stores a value into the selected entry and marks the document changed.
    void store(const QString& key, const QVariant& value);
    void enableAccountFields(const QString& type);
    void setRetention(QRadioButton* on);
    void collapse();
    void expand();

    KTDocumentServices::Pointer document_;
    KTList list_;
    int expandedWidth_ = firstExpandedWidth;
    bool filling_ = false;

    QTableWidget* sourceList_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* actionButton_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* nameStatic_ = nullptr;
    QLabel* descriptionStatic_ = nullptr;
    QLineEdit* backupName_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLineEdit* directory_ = nullptr;
    QPushButton* chooseDirectory_ = nullptr;
    QRadioButton* maintainAll_ = nullptr;
    QRadioButton* justKeepLatest_ = nullptr;
    QRadioButton* deleteAfter_ = nullptr;
    QSpinBox* deleteAfterDays_ = nullptr;
    QList<QCheckBox*> triggers_;
    QCheckBox* backupAtEvery_ = nullptr;
    QDateTimeEdit* backupAtEveryTime_ = nullptr;
    QSpinBox* backupAtEveryNumber_ = nullptr;
    QComboBox* backupAtEveryUnits_ = nullptr;
    QCheckBox* alert_ = nullptr;
    QCheckBox* email_ = nullptr;
    QLineEdit* emailText_ = nullptr;
    QCheckBox* retryWhenOnline_ = nullptr;
    QCheckBox* retryAfter_ = nullptr;
    QSpinBox* retryAfterNumber_ = nullptr;
    QComboBox* retryAfterUnits_ = nullptr;
    QPushButton* backUpNow_ = nullptr;
    QLabel* backUpStatus_ = nullptr;
};
