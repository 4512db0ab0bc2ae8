#pragma once
// A frameless window with a clear background, used for pictures that float above other windows.
//
// Whatever the caller would like, the window has no frame and no title bar; its background is
// clear, its opacity 1.0, it is not opaque and it has a shadow. The caller may change the
// background, opacity and shadow afterwards. It can become the active (key) window. Clicks and
// drags on its background do nothing: they neither move the window nor reach anything else.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QColor background_ = Qt::transparent;
    bool opaque_ = false;
};
