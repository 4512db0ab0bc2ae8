/*
 * Draws the push button by hand, without the platform style. paintEvent lays down the bezel first
 * and the title over it, both from one reading of the pressed state; the bezel is static so that
 * other controls can share it.
 */
#include "scripting/find/KTFileFindGradientButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor white(qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); }
}  // namespace

KTFileFindGradientButton::KTFileFindGradientButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    // Taking no focus, a click leaves the keyboard in the field being typed in.
    setFocusPolicy(Qt::NoFocus);
}

void KTFileFindGradientButton::paintBezel(QPainter& p, const QRectF& rect, qreal radius, bool pressed)
{
    // Pressing turns the shading round: 0.436 at the top to 0.765 below, against 0.937 to 0.733
    // normally.
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, white(pressed ? 0.436 : 0.937));
    fill.setColorAt(1, white(pressed ? 0.765 : 0.733));
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, fill);
    p.setPen(QPen(white(pressed ? 0.366 : 0.506), 1));
    p.drawPath(path);
}

void KTFileFindGradientButton::paintTitle(QPainter& p, const QRectF& rect, const QString& title, int flags, bool pressed)
{
    p.setPen(white(0.87));
    p.drawText(rect.translated(0, 1), flags, title);
    p.setPen(pressed ? QColor(Qt::black) : white(0.22));
    p.drawText(rect, flags, title);
}

void KTFileFindGradientButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // Half a pixel inwards, the one-pixel outline covers whole pixels and is not cut at the edges.
    paintBezel(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, pressed);
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    paintTitle(p, rect(), text(), Qt::AlignCenter, pressed);
}
