#pragma once
// The find bar's previous / next arrows: two momentary segments side by side.
#include <QWidget>

class KTFileFindSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit KTFileFindSegmentedControl(QWidget* parent = nullptr);

    int pressedSegment() const { return pressed_; }
    // Clicks segment 0 or 1 as the mouse would.
    void click(int segment);

signals:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int segmentAt(const QPoint& point) const;
    int pressed_ = -1;
};
