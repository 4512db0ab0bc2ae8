#pragma once
// The page selector of the controls palette: eight 26-point segments in a row from x = 3. A
// press or drag selects the segment under the pointer (right of the last one selects the last)
// and tells the delegate which page to show, also when the pointer is on no segment.

#include <QWidget>

class FDOptionsToolbarSegControlDelegate {
public:
    virtual ~FDOptionsToolbarSegControlDelegate() = default;
    virtual void switchToViewAtIndex(int index) = 0;
};

class FDOptionsToolbarSegControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int segmentCount = 8;
    static constexpr int segmentSize = 26;

    explicit FDOptionsToolbarSegControl(QWidget* parent = nullptr);

    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment) { selected_ = segment; update(); }
    void setDelegate(FDOptionsToolbarSegControlDelegate* delegate) { delegate_ = delegate; }

    // Segment i's rectangle (Qt coordinates; the control is one segment high).
    static QRect segmentRect(int index);
    // Selects by a point in the control and tells the delegate.
    void selectAt(const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int selected_ = 0;
    FDOptionsToolbarSegControlDelegate* delegate_ = nullptr;
};
