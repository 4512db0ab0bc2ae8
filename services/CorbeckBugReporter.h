#pragma once
// The ticket bug reporter: files a report as a ticket on the ticket server. It lives from the
// start of the program to its end and keeps the unclean-exit flag "ShutdownBad": YES while the
// program runs, NO after a normal quit of its last running copy. When a previous run did not end
// normally, the reporter opens by itself one second after start; a copy started while another
// runs does not take that one for a run that ended badly (CorbeckRunMarks).
//
// The ticket server's address and project are the settings "CorbeckInstallationURL" and
// "CorbeckProjectName" (defaults: the maker's site "/tickets/" and "Kelto").

#include "platform/KTDict.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class CorbeckRunMarks;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class CorbeckBugReporter : public QObject {
    Q_OBJECT
public:
    explicit CorbeckBugReporter(QObject* parent = nullptr);
    ~CorbeckBugReporter() override;

    QWidget* window() const { return window_; }
    QWidget* currentView() const { return currentView_; }
    QWidget* composeView() const { return composeView_; }
    QWidget* progressView() const { return progressView_; }
    QWidget* errorView() const { return errorView_; }
    QComboBox* bugType() const { return bugType_; }
    QLineEdit* bugSubject() const { return bugSubject_; }
    QPlainTextEdit* bugText() const { return bugText_; }
    QComboBox* replyToEmail() const { return replyToEmail_; }
    QLabel* errorText() const { return errorText_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* goBackButton() const { return goBack_; }
    QDialog* customLoginWindow() const { return customLoginWindow_; }
    QLineEdit* customLoginEmail() const { return customLoginEmail_; }
    QLineEdit* customLoginPassword() const { return customLoginPassword_; }

    // The ticket address: the installation address, "/" unless it ends with one, the project
    // and "/api/tickets/create"; empty when either setting is missing.
    static QString ticketAddress();
    // The user's e-mail addresses (the account's address when one is known).
    static QStringList emailAddressesOfUser();

    void show();
    void hide();
    void toggleShown();
    bool isShown() const;
    void setShown(bool shown);
    void cancel();
    void send();
    void goBack();
    void replyToEmailChosen();
    void customLoginOK();
    void customLoginCancel();
    // The form items of the ticket, without the crash report. A password goes only to an
    // https address.
    KTDict buildDictionaryFromFields() const;
    // Shows a page: direction -1 slides forward, 1 back, 0 at once.
    void switchToView(QWidget* page, int direction);
    void applicationWillTerminate();

signals:
    // The result page shows the server's answer or an error.
    void resultShown();

private:
    void showMessage(const QString& message);
    void showReply(const QString& reply);

    QPointer<QWidget> window_;
    QWidget* mainView_ = nullptr;
    QWidget* currentView_ = nullptr;
    QWidget* composeView_ = nullptr;
    QComboBox* bugType_ = nullptr;
    QLineEdit* bugSubject_ = nullptr;
    QPlainTextEdit* bugText_ = nullptr;
    QComboBox* replyToEmail_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* progressView_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* goBack_ = nullptr;
    QDialog* customLoginWindow_ = nullptr;
    QLineEdit* customLoginEmail_ = nullptr;
    QLineEdit* customLoginPassword_ = nullptr;
    bool closeInsteadOfGoBack_ = false;
    std::unique_ptr<CorbeckRunMarks> marks_;
};
