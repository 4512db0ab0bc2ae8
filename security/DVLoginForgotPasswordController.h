#pragma once
// The password-reset wizard: a user who forgot the password has a temporary one mailed to the
// address of the user's record, proves receipt by typing it, then chooses a new password.
//
// Five steps, only forward: the introduction; the address (Send mails the temporary password);
// the temporary password; the new password twice; done (Finish logs the user in). Cancel at any
// step, and the end of a mail alert, closes the wizard and the document.
//
// The temporary password comes from the system's cryptographic source and lives only in this
// object and in the mail: it is never written to the user's record. The new password is stored
// as its salted digest and the document saved. The mail goes through KTMailDeliverer beside the
// program, with the body on its standard input, to the mail service the user configured
// (KELTO_SMTP_URL or the setting "Mail Delivery Server"); the sender address is the setting
// "Password Reset Sender".

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class DVLoginForgotPasswordController : public QWidget {
    Q_OBJECT
public:
    // initWithUser:document: builds the wizard on its first step, centred on the screen.
    DVLoginForgotPasswordController(const KTDict& user, KTDocumentServices* document);
    ~DVLoginForgotPasswordController() override;

    // Makes the login window's forgot button open this wizard.
    static void install();

    static QString subject() { return QStringLiteral("Kelto Password Request"); }
    static QString senderSettingKey() { return QStringLiteral("Password Reset Sender"); }
    static QString defaultSender() { return QStringLiteral("kelto@localhost"); }
    // The body of the mail for a user, a database and a temporary password.
    static QString body(const QString& userName, const QString& databaseName, const QString& temporaryPassword);
    // Whether a mail service is configured for this user.
    static bool hasMailService();
    // Hands one message to the mail tool; done runs on the window's thread with whether the
    // tool delivered it.
    static void sendEmailTo(const QString& address, const QString& subject, const QString& body, QObject* context,
                            std::function<void(bool delivered)> done);
    // For tests: the mail tool to start (empty: KTMailDeliverer beside the program).
    static void setMailToolProgram(const QString& path);

    void okButton();
    void cancelButton();
    void closeSelf();

    int step() const;
    QPushButton* nextButton() const { return nextButton_; }
    QPushButton* cancelButtonControl() const { return cancelButton_; }
    QLineEdit* emailVerifyField() const { return emailVerifyField_; }
    QLineEdit* tempPasswordField() const { return tempPasswordField_; }
    QLineEdit* newPasswordField() const { return newPasswordField_; }
    QLineEdit* newPasswordConfirm() const { return newPasswordConfirm_; }
    // Whether a mail is being handed over (Next waits meanwhile).
    bool isSending() const { return sending_; }

    static QString windowName() { return QStringLiteral("DVLoginForgotPassword"); }

private:
    void advance();
    void alert(const QString& message, const QString& informative, bool endsWizard);
    void closeDocument();

    KTDict user_;
    KTDocumentServices::Pointer document_;
    QString newPasswordString_;
    bool sending_ = false;
    QStackedWidget* tabView_ = nullptr;
    QLineEdit* emailVerifyField_ = nullptr;
    QLineEdit* tempPasswordField_ = nullptr;
    QLineEdit* newPasswordField_ = nullptr;
    QLineEdit* newPasswordConfirm_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
};
