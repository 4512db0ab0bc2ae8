#pragma once
// The tab bar's add-tab button: looks like a piece of the bar, darker when hovered or pressed,
// and sends triggered() when released after a press with the pointer inside.

#include <QPixmap>
#include <QWidget>

class TBButton : public QWidget {
    Q_OBJECT
public:
    explicit TBButton(QWidget* parent = nullptr);
    ~TBButton() override;

    int mouseState() const { return state_; }
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image) { image_ = image; update(); }

    // The button look, shared with the overflow pop-up (state: 0 normal, 1 pressed, -1 hovered).
    static void drawMainRect(QPainter& painter, const QRectF& rect, const QWidget* button, int state, const QPixmap& image);

    QSize sizeHint() const override { return QSize(24, 24); }

signals:
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int state_ = 0;
    QPixmap image_;
};
