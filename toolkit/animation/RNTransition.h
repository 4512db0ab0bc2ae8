#pragma once
// A transition on a window: the window's former picture, held in a frameless window above it,
// gives way to the window's new content over one second, fading (type 1 and any unknown type) or
// sliding out (types 3 and 4, towards the direction: 0 left, 1 right, 2 down, 3 up).
// start() returns at once; the picture goes away by itself after the second.

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class RNTransition : public QVariantAnimation {
    Q_OBJECT
public:
    static constexpr double seconds = 1.0;

    // Starts a transition of the window; answers it (it deletes itself when it ends).
    static RNTransition* start(QWidget* window, int type, int direction);

    int type() const { return type_; }
    int option() const { return option_; }  // the direction with bit 0x80 set
    QWidget* cover() const { return cover_; }
    // Where the former picture is drawn at the given progress, in the cover's coordinates,
    // and its opacity.
    QRectF pictureRect(double progress) const;
    double pictureOpacity(double progress) const;

    ~RNTransition() override;

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    RNTransition(QWidget* window, int type, int direction);
    friend class RNTransitionCover;

    QPointer<QWidget> window_;
    QPointer<QWidget> cover_;
    QImage picture_;
    int type_;
    int direction_;
    int option_;
    double progress_ = 0;
};
