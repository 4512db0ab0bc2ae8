#pragma once
// The borderless pop-up window of the record switcher. It takes the keyboard while shown (its
// row field is typed into) and hides itself as soon as it loses it: as a pop-up window, a click
// anywhere else, in the document window too, closes it.

#include <QPointer>
#include <QWidget>

class KTRecordSwitcherController;

class KTRecordSwitcherWindow : public QWidget {
    Q_OBJECT
public:
    explicit KTRecordSwitcherWindow(QWidget* parent = nullptr);

    KTRecordSwitcherController* controller() const { return controller_; }
    void setController(KTRecordSwitcherController* controller) { controller_ = controller; }
    bool canBecomeKeyWindow() const { return true; }
    bool acceptsFirstResponder() const { return true; }
    // Losing key status hides the pop-up first.
    void resignKeyWindow();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<KTRecordSwitcherController> controller_;
};
