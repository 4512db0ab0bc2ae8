#pragma once
// The master login of a document window: two doors cover the window's content (its central
// widget and toolbars take no input meanwhile) and a small login panel asks for the
// master password. Either the controller compares the typed text with the stored digest that the
// caller hands it, on a worker thread (the key derivation takes a moment by design, and the window
// keeps answering meanwhile: OK reads "Checking…" and the panel takes no other attempt), or the
// caller's check function answers at once. An accepted password shows the content at once and,
// one second later, slides the doors apart; a refused one beeps and keeps the panel, with OK
// dimmed for a moment that grows with the refusals. Cancel takes the panel away and leaves the
// doors closed; a click on a door brings the panel back. The master login hides the window's
// content; it does not encrypt anything.

#include <QObject>
#include <QPointer>
#include <functional>

#include "security/DVDoorView.h"
#include "security/DVMasterLogin.h"
class QWidget;

class DVMasterController : public QObject {
    Q_OBJECT
public:
    using Check = std::function<bool(const QString& password)>;
    // The stored digest of the master password, asked on the window's thread at each attempt.
    using StoredDigest = std::function<QString()>;
    // Runs on the window's thread when the right password was typed, before the doors open.
    using Accepted = std::function<void()>;
    // initWithWindow: closes the doors over the window's content. The panel comes with start(),
    // or by itself when `startWhenShown` and the window is (or becomes) visible.
    // With a check function, which answers on the window's thread:
    DVMasterController(QWidget* window, Check check, QObject* parent = nullptr, bool startWhenShown = true);
    // With the stored digest, compared with the typed password on a worker thread:
    DVMasterController(QWidget* window, StoredDigest digest, Accepted accepted, QObject* parent = nullptr,
                       bool startWhenShown = true);
    ~DVMasterController() override;

    void start();
    // The panel's OK. With a stored digest the check runs on a worker and its answer comes later
    // (isChecking() meanwhile; a second attempt is ignored until then); with a check function it
    // is answered here.
    void passwordTyped(const QString& password);
    bool isChecking() const { return checking_; }
    // Checks the password here and now (either way of checking) and opens the doors when it is
    // right; answers whether it was. Not for the window's thread with a stored digest.
    bool loginEndedWithPassword(const QString& password);
    void curtains(const QString& value);

    bool doorsClosed() const { return doorsClosed_; }
    int refusals() const { return refusals_; }
    DVDoorView* leftDoor() const { return leftDoor_; }
    DVDoorView* rightDoor() const { return rightDoor_; }
    DVMasterLogin* panel() const { return panel_; }
    QWidget* window() const { return window_; }

    // The doors' frames for a content area of the given width (x, width; Qt coordinates).
    static void doorFrames(int x, int width, int* leftX, int* leftWidth, int* rightX, int* rightWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUp();
    // The outcome of an attempt: the doors open, or the refusal's beep and pause.
    void accept();
    void refuse();
    QString internalValue() const;
    QWidget* content() const;
    void setContentShown(bool shown);

    QPointer<QWidget> window_;
    Check check_;
    StoredDigest digest_;
    Accepted accepted_;
    bool checking_ = false;
    QPointer<DVDoorView> leftDoor_;
    QPointer<DVDoorView> rightDoor_;
    QPointer<DVMasterLogin> panel_;
    QByteArray token_;
    bool doorsClosed_ = true;
    bool startWhenShown_ = true;
    int refusals_ = 0;
};
