#pragma once
// The Send Feedback window: a bug report or feature request with a subject and a description,
// sent with or without the user's e-mail address, together with the newest crash report, to
// the feedback form of the maker's web site. A window sends one report; a new one needs a new
// window.

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class DVBugReport : public QObject {
    Q_OBJECT
public:
    explicit DVBugReport(QObject* parent = nullptr);
    ~DVBugReport() override;

    QWidget* window() const { return window_; }
    QComboBox* type() const { return type_; }
    QComboBox* contactChoice() const { return sendContactDetails_; }
    QLineEdit* subject() const { return subject_; }
    QPlainTextEdit* report() const { return report_; }
    QLabel* errorMessage() const { return errorMessage_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The address reports go to: the maker's site and "/fbug/ktsubmit.php".
    static QString submitAddress();

    void show();
    void sendContactDetails();
    void send();
    void cancel();

signals:
    // The result message is shown (after the reply and the one-second pause).
    void finished();

private:
    void confirmContactDetails();
    void storeContactChoice();
    void showResult(const QString& reply);
    void a1();

    QPointer<QWidget> window_;
    QWidget* others_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* sendContactDetails_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* report_ = nullptr;
    QProgressBar* spin_ = nullptr;
    QLabel* errorMessage_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    bool sent_ = false;
};
