/*
 * Covers a window with a picture of its former content and slides or fades that picture away.
 * start() hands a new transition to the animation clock; the constructor takes the picture and
 * shows the cover, then updateCurrentValue() stores the progress and makes the cover repaint,
 * which asks pictureRect() and pictureOpacity() how to draw.
 */
#include "toolkit/animation/RNTransition.h"

#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QPainter>
#include <cmath>

// Reads the progress and picture through a plain pointer to the transition and must not outlive
// it, which is why the destructor of RNTransition deletes the cover.
class RNTransitionCover : public QWidget {
public:
    explicit RNTransitionCover(const RNTransition* t, QWidget* window)
        : QWidget(window, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), t_(t)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(t_->pictureOpacity(t_->progress_));
        p.drawImage(t_->pictureRect(t_->progress_), t_->picture_);
    }

private:
    const RNTransition* t_;
};

RNTransition* RNTransition::start(QWidget* window, int type, int direction)
{
    if (!window)
        return nullptr;
    auto* t = new RNTransition(window, type, direction);
    RNAnimationClock::start(t);
    return t;
}

RNTransition::RNTransition(QWidget* window, int type, int direction)
    : window_(window), type_(type), direction_(direction), option_(direction | 0x80)
{
    setDuration(int(seconds * 1000));
    setStartValue(0.0);
    setEndValue(1.0);
    // The picture has to be taken before the window repaints with its new content.
    picture_ = RNViewAnimation::renderToImage(window);
    auto* cover = new RNTransitionCover(this, window);
    cover->setGeometry(window->geometry());
    cover_ = cover;
    cover->show();
    cover->raise();
    window->update();  // the new content draws under the former picture
}

RNTransition::~RNTransition() { delete cover_; }

QRectF RNTransition::pictureRect(double p) const
{
    const QRectF r(QPointF(0, 0), window_ ? QSizeF(window_->size()) : QSizeF(picture_.size()));
    if (type_ != 3 && type_ != 4)
        return r;
    // In a window 400 pixels wide, direction 0 at 0.25 moves the picture to x −100; at 1 it lies
    // wholly outside the cover.
    switch (direction_) {
    case 0: return r.translated(-r.width() * p, 0);
    case 1: return r.translated(r.width() * p, 0);
    case 2: return r.translated(0, r.height() * p);
    case 3: return r.translated(0, -r.height() * p);
    default: return r;
    }
}

double RNTransition::pictureOpacity(double p) const { return (type_ == 3 || type_ == 4) ? 1.0 : 1.0 - p; }

void RNTransition::updateCurrentValue(const QVariant& value)
{
    progress_ = value.toDouble();
    if (cover_)
        cover_->update();
}
