#pragma once
// A frameless window centred on the main screen that fades out when it is ordered out: its
// opacity falls by 0.1 every 0.05 s, then it is hidden and its opacity is 1.0 again for the next
// time it is shown.

#include <QSize>
#include <QWidget>

class DVLoginWindow : public QWidget {
    Q_OBJECT
public:
    // Only the size counts: the window is centred on the main screen.
    explicit DVLoginWindow(const QSize& size, QWidget* parent = nullptr);

    void orderOut();
    bool isFading() const { return fading_; }

private:
    void fade();

    bool fading_ = false;
};
