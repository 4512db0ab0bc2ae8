#pragma once
// A push button of the find bar: a rounded grey gradient with its title in two tones, darker
// while pressed.
#include <QPushButton>

class KTFileFindGradientButton : public QPushButton {
    Q_OBJECT
public:
    explicit KTFileFindGradientButton(const QString& title, QWidget* parent = nullptr);
    // The two-tone gradient of the find bar's controls, normal or pressed, over rect.
    static void paintBezel(QPainter& p, const QRectF& rect, qreal radius, bool pressed);
    // Text drawn once in a pale tone one point lower, then over it in the dark tone.
    static void paintTitle(QPainter& p, const QRectF& rect, const QString& title, int flags, bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
};
