#pragma once
// The popover's window: borderless, see-through around the page it shows, and above its host
// window (a tool window owned by it). It can take the keyboard, so that the page gets the mouse
// and Escape at once. While attached to a host it asks its controller to hide it when it stops
// being the active window, when the mouse is pressed in another window of the application (not
// every desktop moves the activation for a borderless window) and on Escape.
//
// Its content is exactly one page at a time, filling the window.

#include "panels/info/KTInfoController.h"
#include <QPointer>
#include <QWidget>


class KTInfoWindow : public QWidget {
    Q_OBJECT
public:
    explicit KTInfoWindow(QWidget* host = nullptr);

    KTInfoController* controller() const { return controller_; }
    void setController(KTInfoController* controller) { controller_ = controller; }

    QWidget* contentView() const { return content_; }
    // Shows the page in place of the one shown (the previous page stays alive, hidden).
    void setContentView(QWidget* page);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void resignKeyWindow();
    // The window takes the shape of its page's bubble, so that nothing around the bubble is
    // drawn where the window system cannot show translucent windows.
    void updateShape();

    QPointer<KTInfoController> controller_;
    QPointer<QWidget> content_;
};
