#pragma once
// The header strip of an inspector pane: the pane's title, a shortcut hint and an image. A press
// flips `open` and sends the action to the target (the inspector), which collapses the pane when
// `open` has become YES and expands it when it has become NO; so `open` is YES exactly while the
// pane is collapsed. `openRect` is the pane's frame when expanded.

#include <QByteArray>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

class FDOptionsHeaderButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 21;

    explicit FDOptionsHeaderButton(const QString& title, int tag = 0, QWidget* parent = nullptr);

    QString title() const { return title_; }
    int tag() const { return tag_; }
    void setImage(const QPixmap& image) { image_ = image; update(); }

    bool open() const { return open_; }
    void setOpen(bool open) { open_ = open; update(); }
    bool animating() const { return animating_; }
    void setAnimating(bool animating) { animating_ = animating; }
    QRect openRect() const { return openRect_; }
    void setOpenRect(const QRect& rect) { openRect_ = rect; }
    bool pressed() const { return ch_; }

    void setTarget(QObject* target, const QByteArray& action) { target_ = target; action_ = action; }

    // The shortcut hint drawn at the right: the pane's number with the command key.
    QString shortcutHint() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    int tag_ = 0;
    QPixmap image_;
    bool open_ = false;
    bool animating_ = false;
    QRect openRect_;
    bool ch_ = false;
    QPointer<QObject> target_;
    QByteArray action_;
};
