/*
 * Paints a push button by hand and turns a left press, followed by a release inside its bounds,
 * into one call of the stored action. The press sets down_, which the painter reads to choose the
 * gradient's direction and the release reads to know that a click is under way.
 */
#include "security/KTAuthRequestButton.h"

#include "toolkit/controls/NSBezierPath_RoundedRect.h"
#include "toolkit/controls/NSString_Etching.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

KTAuthRequestButton::KTAuthRequestButton(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
}

void KTAuthRequestButton::setTitle(const QString& title)
{
    title_ = title;
    setAccessibleName(title);
    update();
}

void KTAuthRequestButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double w = bounds.width(), h = bounds.height();
    p.fillPath(NSBezierPath_RoundedRect::roundedRectWithRadius(2, bounds), QColor::fromRgbF(0, 0, 0, 0.27));
    // White to white 0.8 from the bottom up (top down while pressed).
    const QRectF inner = bounds.adjusted(1, 1, -1, -1);
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(down_ ? 1 : 0, Qt::white);
    gradient.setColorAt(down_ ? 0 : 1, QColor::fromRgbF(0.8, 0.8, 0.8));
    p.fillPath(NSBezierPath_RoundedRect::roundedRectWithRadius(2, inner), gradient);
    p.fillRect(QRectF(2, h - 2, w - 4, 1), QColor::fromRgbF(1, 1, 1, 0.4));
    QFont font = this->font();
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    // Centres the title and lifts it by one pixel: in an 80 by 24 button, a title 20 wide and 16
    // high is placed at (30, 3).
    const QPointF at(w / 2 - metrics.horizontalAdvance(title_) / 2, h / 2 - metrics.height() / 2 - 1);
    NSString_Etching::drawAtPoint(p, title_, at, Qt::black, Qt::white, font);
}

void KTAuthRequestButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    down_ = true;
    update();
}

void KTAuthRequestButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!down_)
        return;
    down_ = false;
    update();
    // Calling an empty std::function would throw, hence the test of action_. The call comes last,
    // so nothing here touches the button after the action has run.
    if (rect().contains(event->position().toPoint()) && action_ && isEnabled())
        action_(this);
}
