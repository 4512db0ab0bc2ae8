#pragma once
// The master-password sheet: the old master password, the password of the logged-in
// administrator, the new master password and its confirmation. Set checks, in this order, the
// old master password (empty when the document has none), that the login is an administrator's
// (otherwise it beeps and closes without a change), the administrator's own password (not asked
// for a document without users, whose login is the unrestricted one), and that the confirmation
// equals the new password; a failed check beeps and keeps the sheet, with Set dimmed for a
// moment that grows with the failures. The document keeps only a salted digest of the new
// password; an empty new password removes the master password.

#include "core/data/KTDocumentServices.h"

#include <QObject>
#include <QPointer>
#include <memory>

class DVLogin;
#include <QDialog>
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class DVMasterPassword : public QObject {
    Q_OBJECT
public:
    // initWithDocument:window: builds the sheet and shows it on the window; it belongs to the
    // sheet window, which goes when the sheet ends.
    DVMasterPassword(KTDocumentServices* document, QWidget* window);

    void set(QObject* sender = nullptr);
    void cancel(QObject* sender = nullptr);
    void help(QObject* sender = nullptr);

    QDialog* passwordWindow() const { return passwordWindow_; }
    QLineEdit* adminPassword() const { return adminPassword_; }
    QLineEdit* oldPassword() const { return oldPassword_; }
    QLineEdit* newPassword() const { return newPassword_; }
    QLineEdit* confirmPassword() const { return confirmPassword_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* helpView() const { return helpView_; }
    int failures() const { return failures_; }

    static constexpr int height = 244;
    static constexpr int helpHeight = 314;

private:
    void refuse();
    void endSheet();

    KTDocumentServices::Pointer document_;
    QPointer<QWidget> mainWindow_;
    std::shared_ptr<DVLogin> login_;
    QPointer<QDialog> passwordWindow_;
    QLineEdit* adminPassword_ = nullptr;
    QLineEdit* oldPassword_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLineEdit* confirmPassword_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QLabel* helpView_ = nullptr;
    int failures_ = 0;
};
