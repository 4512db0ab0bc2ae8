#pragma once
// The small borderless connect panel of the welcome window: a Connect and a Cancel button over
// a short text. This version of Kelto connects to no server, so Connect stays disabled and
// Cancel closes the panel. The panel can be moved by dragging its background and frees itself
// when closed.

#include "toolkit/controls/TransparentWindow.h"

#include <QPointer>

class KTCoolWindowButton;

class KTConnectPanel : public TransparentWindow {
    Q_OBJECT
public:
    KTConnectPanel();

    QWidget* view() const { return view_; }
    KTCoolWindowButton* ok() const { return ok_; }
    KTCoolWindowButton* cancel() const { return cancel_; }

    Q_INVOKABLE void cancelPanel(QObject* sender = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    QWidget* view_ = nullptr;
    KTCoolWindowButton* ok_ = nullptr;
    KTCoolWindowButton* cancel_ = nullptr;
    QPoint dragOffset_;
};
