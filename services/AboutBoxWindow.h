#pragma once
// The About window: the application's name, version and icon. It also serves as the splash
// window at start when the settings ask for one.

#include <QWidget>

class AboutBoxWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutBoxWindow(QWidget* parent = nullptr);
    // Refreshes the window's shadow; the blur behind the window comes with the window effects.
    void enableBlurForWindow(QWidget* window);
};
