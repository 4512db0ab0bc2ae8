#include "panels/DVOverviewStyle.h"

#include "platform/KTSettings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

namespace DVOverviewStyle {

QString current() { return KTSettings::standard().string(settingKey); }

void fillGradient(QPainter& painter, const QRectF& rect, const QColor& from, const QColor& to, double angle,
                  bool flipped)
{
    // Direction in desktop terms (y up), then into Qt's painter terms (y down) unless flipped.
    const double radians = qDegreesToRadians(angle);
    double dx = std::cos(radians);
    double dy = std::sin(radians);
    if (!flipped)
        dy = -dy;
    // The gradient line runs through the centre, long enough to reach the corners.
    const QPointF c = rect.center();
    const double half = (std::abs(dx) * rect.width() + std::abs(dy) * rect.height()) / 2.0;
    QLinearGradient gradient(c - QPointF(dx, dy) * half, c + QPointF(dx, dy) * half);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(rect, gradient);
}

}  // namespace DVOverviewStyle
