/*
 * Draws a bar button and turns mouse input into an action. The mouse handlers keep down_, which
 * picks the alternate image and the pressed shade in paintEvent. A smooth image change runs an
 * animation that feeds smoothAlpha; alpha_ and oldImage_ carry its progress to the painting.
 * Variants change the look and the disabled behaviour through the virtual hooks, which paintEvent
 * and the mouse handlers ask each time.
 */
#include "shell/bars/DVBottomButton.h"

#include "platform/KTImage.h"
#include "platform/KTTargetAction.h"
#include "shell/bars/DVGrayscaleGradient.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

DVBottomButton::DVBottomButton(QWidget* parent)
    : QWidget(parent)
{
}

DVBottomButton::~DVBottomButton() = default;

void DVBottomButton::awakeFromNib()
{
    setVisible(false);
    collapse();
}

// Returns true only when the flag changes, so a second call in a row returns false.
bool DVBottomButton::collapse()
{
    if (collapsed_)
        return false;
    collapsed_ = true;
    return true;
}

bool DVBottomButton::expand()
{
    if (!collapsed_)
        return false;
    collapsed_ = false;
    return true;
}

void DVBottomButton::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

void DVBottomButton::setAlternateImage(const QPixmap& image)
{
    alternateImage_ = image;
    update();
}

void DVBottomButton::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void DVBottomButton::setEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

void DVBottomButton::setImageSmoothly(const QPixmap& image)
{
    oldImage_ = image_;
    image_ = image;
    // Two running fades would both write alpha_, so the earlier one stops first. It was started
    // with DeleteWhenStopped, and fade_ is a QPointer that clears itself once the animation is
    // deleted.
    if (fade_)
        fade_->stop();
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(500);
    // Progress is eased: after 125 of 500 ms alpha_ is 2 * 0.25 * 0.25 = 0.125, and the old image
    // is drawn at 0.875.
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { smoothAlpha(v.toDouble()); });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DVBottomButton::smoothAlpha(double value)
{
    alpha_ = value;
    // Dropping the old image marks the end of the fade for holdsOldImage() and the painting.
    if (value >= 0.99999)
        oldImage_ = QPixmap();
    repaint();
}

double DVBottomButton::imageFraction() const
{
    return enabled_ ? 1.0 : 0.67;
}

void DVBottomButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF b = rect();
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    DVPaintBottomBar(p, b);
    const QColor edge = QColor::fromRgbF(0.75, 0.75, 0.75, 1);
    p.fillRect(QRectF(w - 1, y, 1, h), edge);
    // The light lines start one pixel down to leave the bar's grey top line unbroken.
    p.fillRect(QRectF(w - 2, y + 1, 1, h - 1), QColor::fromRgbF(1, 1, 1, 0.65));
    p.fillRect(QRectF(x, y + 1, 1, h - 1), QColor::fromRgbF(1, 1, 1, 0.65));

    const QPixmap chosen = (down_ && !alternateImage_.isNull()) ? alternateImage_ : image_;
    if (canHoldOldImage() && !oldImage_.isNull()) {
        const QSize os = KTImage::pointSize(oldImage_);
        p.setOpacity(1.0 - alpha_);
        // Floor and ceil keep the image on whole coordinates: 16 x 16 in a 25 x 25 button gives
        // 4.5 both ways, so x is 4 and y is 5. The empty source rectangle means the whole pixmap.
        p.drawPixmap(QRectF(std::floor(w / 2 - os.width() / 2.0), std::ceil(h / 2 - os.height() / 2.0), os.width(), os.height()),
                     oldImage_, QRectF());
        p.setOpacity(1.0);
    }
    if (!chosen.isNull()) {
        const QSize is = KTImage::pointSize(chosen);
        p.setOpacity(imageFraction());
        p.drawPixmap(QRectF(std::floor(w / 2 - is.width() / 2.0), std::ceil(h / 2 - is.height() / 2.0), is.width(), is.height()),
                     chosen, QRectF());
        p.setOpacity(1.0);
    } else {
        const QString title = displayedTitle();
        if (!title.isEmpty()) {
            QFont f = font();
            f.setPixelSize(13);
            p.setFont(f);
            p.setPen(QColor::fromRgbF(0.25, 0.25, 0.25, 1));
            const QFontMetricsF fm(f);
            const double tw = fm.horizontalAdvance(title);
            const double th = fm.height();
            // drawText takes the baseline, hence the ascent added to the top of the centred text.
            p.drawText(QPointF(w / 2 - tw / 2, h / 2 - th / 2 + fm.ascent()), title);
        }
    }
    // Painted last so that the shade covers image, title and edges alike.
    if (showsPressedLook())
        p.fillRect(b, QColor::fromRgbF(0, 0, 0, 0.4));
}

void DVBottomButton::mousePressEvent(QMouseEvent*)
{
    if (!enabled_ && !tracksWhenDisabled())
        return;
    down_ = true;
    update();
}

void DVBottomButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!enabled_ && !tracksWhenDisabled())
        return;
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging out lifts the button and dragging back presses it again; it repaints only on a
    // change.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != down_) {
        down_ = inside;
        update();
    }
}

void DVBottomButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!enabled_ && !tracksWhenDisabled())
        return;
    // Cleared before sending, so the action's receiver already sees the button up.
    down_ = false;
    if (rect().contains(event->position().toPoint()))
        sendAction();
    update();
}

void DVBottomButton::sendAction()
{
    KTTargetAction::send(target_, action_, nullptr);
}
