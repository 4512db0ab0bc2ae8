#include "panels/KTOverviewBlank.h"

#include "panels/DVOverviewStyle.h"

#include <QPaintEvent>
#include <QPainter>

KTOverviewBlank::KTOverviewBlank(QWidget* parent)
    : QWidget(parent)
{
}

void KTOverviewBlank::drawPanel(QPainter& p, const QRectF& r, const QString& style)
{
    using namespace DVOverviewStyle;
    auto framed = [&](double fill, double frame) {
        p.fillRect(r, white(fill));
        // A one-point outline just inside the rectangle.
        p.setPen(QPen(white(frame), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    };
    if (style == Perforated)
        p.fillRect(r, QColor::fromRgbF(0.765, 0.784, 0.808));
    else if (style == Dark)
        framed(0.165, 0.424);
    else if (style == Light)
        framed(0.91, 0.576);
}

void KTOverviewBlank::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The outline goes round the whole panel, whatever part is being redrawn.
    drawPanel(p, rect(), DVOverviewStyle::current());
}
