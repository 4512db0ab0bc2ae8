#pragma once
// A toggle button of the filter bar. A button that is on shows the recessed look; one that is off
// lies flat on the bar's gradient with its title in black. While the pointer is inside it, a
// button shows the on look whatever its state.

#include <QPushButton>

class LRFilterButton : public QPushButton {
    Q_OBJECT
public:
    explicit LRFilterButton(const QString& title = QString(), QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    // Only while the pointer is inside: the look follows the pointer, not the state.
    void setShowsBorderOnlyWhileMouseInside(bool on) { hoverLook_ = on; update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void sizeToFit() { resize(sizeHint()); }

    static QFont titleFont();  // system font, 12 points

    // Drawing of one state, for the button and for pictures of it.
    void drawInterior(QPainter& painter, const QRectF& frame, bool on) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
    bool hoverLook_ = true;
};
