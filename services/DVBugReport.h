#pragma once
// The Send Feedback window: a bug report or feature request with a subject and a description,
// sent with or without the user's e-mail address, together with the newest crash report, to
// the feedback form of the maker's web site. A window sends one report; a new one needs a new
// window.
//
// Sending fades the form away while Send slides out of the window to the right and Cancel takes
// its place; a second after the reply the spinner goes, the result fades in and the one button
// left reads "Close". Closing the window lets a picture of it grow and fade away. Every effect
// follows the setting "Animations" (off: the end state at once) and Shift's slow motion.

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractAnimation;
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

    // The picture of the window that grows and fades while it closes (none while nothing
    // closes, or with "Animations" off).
    QWidget* closingMirror() const { return mirror_; }
    // How far the picture grows on the left and on the right.
    static constexpr int mirrorGrowth = 108;
    static constexpr double mirrorSeconds = 0.3;

signals:
    // The result message is shown (after the reply and the one-second pause).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Cancel and Send at the right of their bar, placed by hand so that they can slide.
    void layOutButtons();
    void windowWillClose();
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
    QWidget* buttonBar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    QPointer<QWidget> mirror_;
    // The slide that began the send: it may still run when the result's slide starts (Shift
    // stretches it to 3 s), and must end first.
    QPointer<QAbstractAnimation> sendingSlide_;
    bool sent_ = false;
};
