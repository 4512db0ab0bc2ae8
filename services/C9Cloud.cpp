#include "services/C9Cloud.h"

#include "platform/KTNamedImage.h"
#include "services/C9MainView.h"
#include "toolkit/animation/RNAnimationClock.h"

#include <QDebug>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>
#include <cmath>

C9Cloud::C9Cloud(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

C9Cloud::~C9Cloud() { removeAllAnimations(); }

void C9Cloud::setCloudIndex(int n)
{
    index_ = n;
    image_ = KTNamedImage::image(QStringLiteral("Cloud_%1").arg(n));
    const QSizeF size = KTNamedImage::size(image_);
    const QPointF keep = position();
    resize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    setPosition(keep);
    update();
}

double C9Cloud::skyHeight() const { return parentWidget() ? parentWidget()->height() : height(); }

QPointF C9Cloud::position() const { return QPointF(x(), skyHeight() - y() - height()); }

void C9Cloud::setPosition(const QPointF& position)
{
    move(int(std::lround(position.x())), int(std::lround(skyHeight() - position.y() - height())));
}

void C9Cloud::setOpacity(qreal opacity)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

QPropertyAnimation* C9Cloud::setupAnimation()
{
    if (movement_)
        movement_->stop();
    const double skyWidth = parentWidget() ? parentWidget()->width() : 0;
    const float extra = sl_ ? sl_->C9RandomFloatBetween(0, 4) : 0.0f;
    // A cloud that already stands past the right edge (a sky narrower than its clouds) ends its
    // drift at once rather than being given a negative duration.
    const double seconds = std::max(0.0, (skyWidth - x()) / 10.0 + extra);
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setObjectName(QStringLiteral("positionAnimation"));
    animation->setStartValue(pos());
    animation->setEndValue(QPoint(int(std::lround(skyWidth)), y()));
    animation->setDuration(int(std::lround(seconds * 1000)));
    connect(animation, &QAbstractAnimation::finished, this, [this] { animationDidStop(true); });
    movement_ = animation;
    // The animation stays when it ends: the cloud keeps its end place until the sky replaces it.
    RNAnimationClock::start(animation, false);
    return animation;
}

QPropertyAnimation* C9Cloud::addOpacityAnimation(qreal target)
{
    if (fade_)
        fade_->stop();
    auto* animation = new QPropertyAnimation(this, "opacity", this);
    animation->setObjectName(QStringLiteral("opacityAnimation"));
    animation->setEndValue(target);
    animation->setDuration(250);
    fade_ = animation;
    RNAnimationClock::start(animation, false);
    return animation;
}

void C9Cloud::removeAllAnimations()
{
    // stop() leaves out the finished signal, so no new cloud is asked for.
    if (movement_)
        movement_->stop();
    if (fade_)
        fade_->stop();
}

void C9Cloud::animationDidStop(bool finished)
{
    if (!finished)
        return;
    hide();
    if (C9MainView* sky = sl_)
        sky->spawnNewCloud(this);
}

void C9Cloud::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setOpacity(opacity_);
    KTNamedImage::draw(p, image_, QRectF(rect()));
}
