#pragma once
// The genie effect: a window is sucked into a rectangle of the screen.
//
// The window's picture is drawn, warped, in a frameless translucent window spanning the window
// and the destination; rows nearest the destination move first, so the picture narrows into a
// funnel and slides into the rectangle. The window's shape follows the picture. At the end:
// - a rectangle narrower or lower than 1.0001 points: the window and the destination close;
// - a rectangle of exactly the window's size: the window moves there, key and in front, and the
//   destination closes;
// - otherwise the destination shows the window's picture scaled into the rectangle, becomes key
//   and comes to the front, and the window closes.
//
// Rectangles are screen frames (bottom-left origin, see RNGeometry.h). run() returns when the
// genie has ended; the application's event loop keeps running meanwhile.

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

class RNAnimatorGenie : public QVariantAnimation {
    Q_OBJECT
public:
    // The given duration in seconds stretched by the modifier keys held now: 8 times with
    // Shift, 32 times with Shift and Control (Qt's Meta); Control alone changes nothing.
    static double effectiveDuration(double seconds);

    // Runs a whole genie of the window into the screen rectangle.
    static void run(QWidget* source, const QRectF& destRect, double seconds);

    RNAnimatorGenie(QWidget* source, const QRectF& destRect, double seconds);  // initWithWindow:destinationRect:duration:
    ~RNAnimatorGenie() override;

    // Starts the genie and returns when it has ended.
    void startAnimation();

    QRectF destRect() const { return destRect_; }
    QSizeF bsize() const { return bsize_; }
    QWidget* source() const { return source_; }
    QWidget* destination() const { return destination_; }

    // The picture the genie shows at the given progress (0 to 1), in the coordinates of the
    // window that spans source and destination (surfaceGeometry(), Qt global coordinates).
    QImage frameImage(double progress) const;
    QRect surfaceGeometry() const { return surfaceGeometry_; }
    // The area the picture covers at that progress (the shape of the genie's window).
    QRegion frameRegion(double progress) const;

    static constexpr double closeLimit = 1.0001;

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    void begin();
    void end();
    struct Strip {
        QRect target;  // where one row of the picture is drawn
        QRect source;  // the row
    };
    QList<Strip> strips(double progress) const;
    void paintFrame(QPainter& painter, double progress) const;
    friend class RNGenieSurface;

    QRectF destRect_;
    QSizeF bsize_;
    QRect sourceGeometry_;
    QRect destGeometry_;
    QRect surfaceGeometry_;
    QImage picture_;
    QPointer<QWidget> source_;
    QPointer<QWidget> destination_;
    QPointer<QWidget> surface_;
    double progress_ = 0;
    bool ended_ = false;
};
