#pragma once
// The overlay that asks for an administrator's user name and password: a dark gradient with the
// notice "You are not permitted to perform that action", a line of explanation, the two fields
// and the OK and Cancel buttons, all centred. OK hands the two texts to the delegate, which checks
// them and, when it accepts them, removes the overlay; on Cancel the overlay removes itself. A
// removed overlay is deleted.

#include <QPointer>
#include <QWidget>

class DVAuthenticationController;
class KTAuthRequestButton;
class QLineEdit;

class KTAuthRequestBackground : public QWidget {
    Q_OBJECT
public:
    KTAuthRequestBackground(const QRect& frame, DVAuthenticationController* delegate, QWidget* parent = nullptr);

    void okButton(KTAuthRequestButton* sender = nullptr);
    void cancelButton(KTAuthRequestButton* sender = nullptr);
    // While the delegate checks the texts: OK reads "Checking…", and OK and the fields take no
    // input (Cancel still does).
    void setChecking(bool checking);
    // Hides the overlay, forgets the typed password and deletes the overlay later.
    void removeSelf();

    KTAuthRequestButton* ok() const { return ok_; }
    KTAuthRequestButton* cancel() const { return cancel_; }
    QLineEdit* username() const { return username_; }
    QLineEdit* password() const { return password_; }

    static QString titleText();
    static QString messageText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Places the fields and buttons under the centred texts.
    void layoutControls();

    QPointer<DVAuthenticationController> delegate_;
    KTAuthRequestButton* ok_ = nullptr;
    KTAuthRequestButton* cancel_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
};
