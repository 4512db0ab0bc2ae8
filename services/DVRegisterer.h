#pragma once
// The register-for-recovery sheet: asks for the user's e-mail address and sends it to the
// registration script on the maker's web site, which answers with a request code. The sheet
// records nothing in the document.
//
// The request is a GET of "<DVWebsiteURL()>/kelto/registerforrecovery-requestcode.php" with the
// address as the query value "email", percent-escaped so that "+", "&", "=", "#" and spaces
// arrive unchanged. It runs on a worker thread (DVServiceRequest); the sheet waits for the reply
// with OK dimmed. Only whether the reply is empty matters: an empty reply or a failure shows
// "Could not connect to the server. You may not be online." and removes Cancel. After the
// request OK closes the sheet, and only OK: Cancel, Escape and the title bar's close do nothing
// once the address has gone.
//
// Sending fades the form out; a failure fades its message in while Cancel slides out to the left
// and fades (animated as the setting "Animations" says). Help opens the program's own help page
// on registering, in a window of its own.

#include "platform/KTDict.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class DVRegisterer : public QDialog {
    Q_OBJECT
public:
    // initAndStartWithWindow:databaseInfo: begins the sheet on the document's window.
    DVRegisterer(QWidget* mainWindow, const KTDict& info);

    static QString requestAddress();

    void ok();
    void cancel();
    // Escape and the title bar's close: as Cancel, nothing once a request has been made.
    void reject() override;
    void help();
    // The help page on registering for recovery.
    static QString helpAddress();

    // 0 while the form shows, 1 once a request was made.
    int state() const { return state_; }
    bool isWaiting() const { return waiting_; }
    QLineEdit* emailField() const { return emailField_; }
    QLabel* finalView() const { return finalView_; }
    QWidget* mainView() const { return mainView_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* helpButton() const { return help_; }

    static QString windowName() { return QStringLiteral("DVRegisterer"); }
    static QString failureText() { return tr("Could not connect to the server. You may not be online."); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first token of the field: the text before the first comma, trimmed.
    QString firstToken() const;
    void showFailure();
    // Help at the left of the button bar, OK at its right, Cancel left of OK (until it slid away).
    void layOutButtons();

    KTDict info_;
    int state_ = 0;
    bool waiting_ = false;
    QLabel* mainTitle_ = nullptr;
    QWidget* mainView_ = nullptr;
    QLineEdit* emailField_ = nullptr;
    QLabel* finalView_ = nullptr;
    QWidget* buttonBar_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    bool cancelGone_ = false;
};
