#pragma once
// The hover preview's window: always borderless, transparent, without a window shadow.

#include <QWidget>

class TBPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit TBPreviewWindow(QWidget* parent = nullptr);
    // Becomes a tool window above the host (moving with it), or a free window when host is null.
    void attachTo(QWidget* host);
    QWidget* host() const { return parentWidget(); }
};
