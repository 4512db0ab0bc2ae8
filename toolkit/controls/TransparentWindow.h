#pragma once
// A frameless window with a clear background, used for pictures that float above other windows.
//
// Whatever the caller would like, the window has no frame and no title bar; its background is
// clear, its opacity 1.0, it is not opaque and it has a shadow. The caller may change the
// background, opacity and shadow afterwards. It can become the active (key) window. Clicks and
// drags on its background do nothing: they neither move the window nor reach anything else,
// unless the caller turns on setMovableByWindowBackground(), which lets a drag on the background
// (anywhere no child takes the mouse) move the window.
// The content rectangle is Qt geometry (top-left origin, global coordinates).

#include <QColor>
#include <QWidget>

class TransparentWindow : public QWidget {
    Q_OBJECT
public:
    explicit TransparentWindow(const QRect& contentRect, QWidget* parent = nullptr);

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    bool hasShadow() const;
    void setHasShadow(bool shadow);
    bool canBecomeKeyWindow() const { return true; }
    bool isMovableByWindowBackground() const { return movable_; }
    void setMovableByWindowBackground(bool movable) { movable_ = movable; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor background_ = Qt::transparent;
    bool opaque_ = false;
    bool movable_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
};
