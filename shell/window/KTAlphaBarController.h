#pragma once
// Lays the strip (KTAlphaBarView) across the top of the window it was made for, under every
// other view of the window, 0.05 s after it is created, and keeps it across the window's width.

#include <QObject>
#include <QPointer>

#include "shell/window/KTAlphaBarView.h"
class QWidget;

extern const double barHeight;  // 22

class KTAlphaBarController : public QObject {
    Q_OBJECT
public:
    explicit KTAlphaBarController(QWidget* window);

    void awakeFromNib();
    void awakeFromSomething();
    void toolbarViewSizeDidChange();
    QWidget* window() const { return window_; }
    QWidget* toolbarView() const { return toolbarView_; }
    KTAlphaBarView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> toolbarView_;
    QPointer<KTAlphaBarView> view_;
};

// The window's toolbar widget, or none.
QWidget* toolbarViewOfWindow(QWidget* window);
