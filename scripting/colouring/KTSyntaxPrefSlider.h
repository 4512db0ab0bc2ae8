#pragma once
// The hue slider of the Script Editor pane: when the mouse is let go after a drag it reports
// sliderEnded, so that every drag starts again from the middle.

#include <QSlider>

class KTSyntaxPrefSlider : public QSlider {
    Q_OBJECT
public:
    explicit KTSyntaxPrefSlider(QWidget* parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

signals:
    void sliderEnded(KTSyntaxPrefSlider* slider);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QSlider::mouseReleaseEvent(event);
        emit sliderEnded(this);
    }
};
