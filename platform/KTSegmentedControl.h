#pragma once
// A segmented control: a row of labelled segments drawn as one rounded button. Every segment
// switches on and off by itself when clicked (any number may be on at once); selectedSegment()
// answers the segment clicked last, and clicked() follows every click.

#include <QList>
#include <QString>
#include <QWidget>

class KTSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit KTSegmentedControl(int segmentCount = 0, QWidget* parent = nullptr);

    int segmentCount() const { return int(segments_.size()); }
    void setSegmentCount(int count);
    QString label(int segment) const;
    void setLabel(const QString& label, int segment);
    bool isSelectedForSegment(int segment) const;
    void setSelected(bool selected, int segment);
    // The segment clicked last, -1 before any click.
    int selectedSegment() const { return selectedSegment_; }
    // Acts as a click on the segment: switches it and sends clicked().
    void performClick(int segment);
    // The segment under a point of the control, -1 between or outside.
    int segmentAt(const QPoint& point) const;
    QRectF segmentRect(int segment) const;

    QSize sizeHint() const override;

signals:
    void clicked(KTSegmentedControl* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Segment {
        QString label;
        bool selected = false;
    };
    QList<Segment> segments_;
    int selectedSegment_ = -1;
    int pressed_ = -1;
};
