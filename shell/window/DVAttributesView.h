#pragma once
// The light-blue panel behind attribute fields. flash() tints it red once when the user's input
// is refused: the tint follows sin(t * 3.1415) over one second, in steps 0.05 s apart, and ends at
// alpha 0.

#include <QDateTime>
#include <QWidget>

class DVAttributesView : public QWidget {
    Q_OBJECT
public:
    explicit DVAttributesView(QWidget* parent = nullptr);

    void flash();
    qreal alpha() const { return alpha_; }
    QDateTime flashDate() const { return flashDate_; }
    bool isOpaque() const { return true; }

    // One step of a running flash, as its timer runs it: sets the tint for the time elapsed
    // since the flash began, redraws, and schedules the next step until one second has passed.
    void flashStep();

    static QColor panelColor();  // RGB (0.812, 0.867, 0.973)
    static QColor lineColor();   // RGB (0.482, 0.637, 0.973)

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QDateTime flashDate_;
    qreal alpha_ = 0;
};
