#pragma once
// The background of a borderless panel: a grey-blue face with a top bar and a button bar drawn
// from images, a plain patch below the top bar, and a shade darkening towards the bottom.

#include <QWidget>

class KTCoolWindowBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit KTCoolWindowBackgroundView(QWidget* parent = nullptr);
    bool isFlipped() const { return true; }

    static QColor faceColor();  // RGB (0.78, 0.80, 0.82)

protected:
    void paintEvent(QPaintEvent*) override;
};
