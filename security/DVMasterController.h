#pragma once
// The master login of a document window: two doors cover the window's content (its central
// widget and toolbars take no input meanwhile) and a small login panel asks for the
// master password. The check is the caller's (the document compares the typed text with its
// stored digest). An accepted password shows the content at once and, one second later, slides
// the doors apart; a refused one beeps and keeps the panel, with OK dimmed for a moment that
// grows with the refusals. Cancel takes the panel away and leaves the doors closed; a click on a
// door brings the panel back. The master login hides the window's content; it does not encrypt
// anything.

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
    // initWithWindow: closes the doors over the window's content. The panel comes with start(),
    // or by itself when `startWhenShown` and the window is (or becomes) visible.
    DVMasterController(QWidget* window, Check check, QObject* parent = nullptr, bool startWhenShown = true);
    ~DVMasterController() override;

    void start();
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
    QString internalValue() const;
    QWidget* content() const;
    void setContentShown(bool shown);

    QPointer<QWidget> window_;
    Check check_;
    QPointer<DVDoorView> leftDoor_;
    QPointer<DVDoorView> rightDoor_;
    QPointer<DVMasterLogin> panel_;
    QByteArray token_;
    bool doorsClosed_ = true;
    bool startWhenShown_ = true;
    int refusals_ = 0;
};
