#pragma once
// A square image button in the bottom-bar look. The document collapses (slides out) and expands
// the buttons of the bar per selected kind; collapse() and expand() only keep the flag and tell
// whether it changed. Pressing is tracked by the button itself; a release inside sends its
// action to its target with no sender.
//
// DVBottomButton starts hidden and collapsed, draws its image at 0.67 when disabled and
// ignores the mouse then. The Unhidden variant starts visible and keeps working when disabled.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class DVBottomButton : public QWidget {
    Q_OBJECT
public:
    explicit DVBottomButton(QWidget* parent = nullptr);
    ~DVBottomButton() override;

    // What an interface layout does once the button is placed.
    virtual void awakeFromNib();

    bool collapse();
    bool expand();
    bool isCollapsed() const { return collapsed_; }

    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QPixmap& image);
    // Cross-fades from the current image to the new one in 0.5 s.
    void setImageSmoothly(const QPixmap& image);
    void smoothAlpha(double value);
    QString title() const { return title_; }
    void setTitle(const QString& title);

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }

    // The button's own enabled state (the widget keeps receiving the mouse).
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isDown() const { return down_; }
    double alpha() const { return alpha_; }
    bool holdsOldImage() const { return !oldImage_.isNull(); }
    bool isFlipped() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Differences between the variants.
    virtual double imageFraction() const;
    virtual bool tracksWhenDisabled() const { return false; }
    virtual bool showsPressedLook() const { return down_ && enabled_; }
    virtual QString displayedTitle() const { return title_; }
    virtual bool canHoldOldImage() const { return true; }
    virtual void sendAction();

    bool down_ = false;
    QPixmap oldImage_;
    bool collapsed_ = true;
    double alpha_ = 0;
    bool enabled_ = true;

private:
    QPixmap image_;
    QPixmap alternateImage_;
    QString title_;
    QPointer<QObject> target_;
    QByteArray action_;
    QPointer<QVariantAnimation> fade_;
};
