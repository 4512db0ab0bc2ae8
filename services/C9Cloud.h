#pragma once
// One cloud of the help view's sky: the image "Cloud_1" to "Cloud_4" drifting to the right at a
// little under 10 points a second until its left edge reaches the sky's right edge, when it
// leaves the sky and asks the sky for a new cloud.
//
// The cloud is a child view of its sky. Its position, as the sky reckons it, is its bottom-left
// corner with y measured up from the sky's bottom edge; on screen it keeps its distance from
// the sky's top and left edges when the sky is resized.

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

class C9MainView;

class C9Cloud : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    explicit C9Cloud(QWidget* parent = nullptr);
    ~C9Cloud() override;

    // Shows the image "Cloud_<n>"; the cloud keeps its place and takes the image's size.
    void setCloudIndex(int n);
    int cloudIndex() const { return index_; }

    // Bottom-left corner in the sky's coordinates (y up from the sky's bottom edge).
    QPointF position() const;
    void setPosition(const QPointF& position);

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

    // Starts the drift to the sky's right edge and answers it (kept under "positionAnimation").
    QPropertyAnimation* setupAnimation();
    QPropertyAnimation* movementAnimation() const { return movement_; }
    // The fade that a new cloud gets (kept under "opacityAnimation").
    QPropertyAnimation* addOpacityAnimation(qreal target);
    QPropertyAnimation* opacityAnimation() const { return fade_; }
    // Ends every animation without the finished flag: the cloud stays where it is.
    void removeAllAnimations();
    // The drift ended; only a finished drift takes the cloud off the sky and asks for another.
    void animationDidStop(bool finished);

    C9MainView* sl() const { return sl_; }
    void setSl(C9MainView* sky) { sl_ = sky; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double skyHeight() const;

    QImage image_;
    int index_ = 0;
    qreal opacity_ = 1.0;
    QPointer<QPropertyAnimation> movement_;
    QPointer<QPropertyAnimation> fade_;
    QPointer<C9MainView> sl_;
};
