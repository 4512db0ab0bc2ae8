#pragma once
// A round white button drawn from the images "CircleButton" and, while pressed,
// "CircleButtonActive" (centred in the button). Its subclasses lay a sign over it.

#include <QAbstractButton>

class WhiteCircleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WhiteCircleButton(QWidget* parent = nullptr);
    WhiteCircleButton(const QRect& frame, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the sign image with its bottom-left corner at the button's bottom-left corner.
    void drawSign(QPainter& painter, const QString& imageName);
    virtual void drawOverlay(QPainter& painter) {}
};
