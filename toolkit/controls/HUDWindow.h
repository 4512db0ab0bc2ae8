#pragma once
// The dark translucent panel: borderless whatever is asked, with a drawn title bar 19 points
// high (rounded top corners, the title centred in it) over a body with rounded bottom corners,
// a small close widget at its top-left corner, movable by its background. It never takes the
// keyboard. The close widget only asks the delegate; the window does not close itself.

#include <QImage>
#include <QPointer>
#include <QWidget>

class DVButton;
class HUDWindow;

// Messages a HUD window sends its delegate; each is optional.
class HUDWindowDelegate {
public:
    virtual ~HUDWindowDelegate() = default;
    virtual bool windowShouldClose(HUDWindow* sender) { return true; }
    virtual void windowIsMoving(HUDWindow* sender) {}
};

class HUDWindow : public QWidget {
    Q_OBJECT
public:
    // `contentRect` is in screen coordinates; the style is always borderless.
    explicit HUDWindow(const QRect& contentRect = QRect(), QWidget* parent = nullptr);

    static constexpr qreal kTitleBarHeight = 19.0;

    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* delegate() const { return delegate_; }

    // The window's drawn background for its present size and title.
    QImage sizedHUDBackground() const;
    QImage background() const { return background_; }

    void setTitle(const QString& title);
    QString title() const { return windowTitle(); }

    // Moves and resizes the window (screen coordinates) and tells the delegate.
    void setFrame(const QRect& frame, bool display, bool animate = false);
    bool forceDisplay() const { return forceDisplay_; }

    bool canBecomeKeyWindow() const { return false; }

    // Blurring what lies behind a window needs the window server; there is none here, so both
    // leave the window as it is.
    void enableBlurForWindow(QWidget* window);
    void disableBlurForWindow(QWidget* window);
    quint32 blurringFilter() const { return blurringFilter_; }

    DVButton* closeWidget() const { return closeWidget_; }
    void closeMe();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void addCloseWidget();
    void rebuildBackground();

    QPointer<QObject> delegate_;
    QImage background_;
    DVButton* closeWidget_ = nullptr;
    bool forceDisplay_ = false;
    quint32 blurringFilter_ = 0;
    QPoint dragOffset_;
};
