#pragma once
// The login panel of the master login: a small frameless panel centred on the protected window
// that zooms in (half size, 1.2 times, full size), asks for the master password and zooms away
// when the login is accepted or cancelled.

#include <QPointer>
#include <QRect>
#include <QWidget>

class DVMasterController;
class QLabel;
class QLineEdit;
class QPushButton;
class TransparentWindow;

class DVMasterLogin : public QObject {
    Q_OBJECT
public:
    DVMasterLogin(DVMasterController* delegate, QWidget* parentWindow);
    ~DVMasterLogin() override;

    void ok(QObject* sender = nullptr);
    void cancel(QObject* sender = nullptr);
    // While the password is being checked: OK reads "Checking…", and nothing takes input.
    void setChecking(bool checking);
    // The password was right: the panel clears its field and zooms away.
    void accepted();

    TransparentWindow* win() const { return win_; }
    QWidget* controls() const { return controls_; }
    QLineEdit* password() const { return password_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    bool isGone() const { return gone_; }

    static constexpr int width = 325;
    static constexpr int height = 127;

private:
    void awakeFromNib();
    void a1();
    void a2();
    void a3();
    void a4();
    void b3();
    void b2();
    void b1();
    void b0();
    QRect scaled(double factor) const;

    QPointer<DVMasterController> delegate_;
    QPointer<QWidget> parentWindow_;
    TransparentWindow* win_ = nullptr;
    QWidget* controls_ = nullptr;
    QLabel* fake_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QRect full_;
    bool gone_ = false;
};
