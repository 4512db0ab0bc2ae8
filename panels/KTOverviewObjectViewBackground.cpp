/*
 * Paints the frame for whichever overview style is current, reading the style afresh at each
 * paint, so a changed style shows at the next repaint.
 */
#include "panels/KTOverviewObjectViewBackground.h"

#include "panels/DVOverviewStyle.h"
#include "panels/KTOverviewBlank.h"

#include <QPainter>
#include <QPainterPath>

KTOverviewObjectViewBackground::KTOverviewObjectViewBackground(QWidget* parent)
    : QWidget(parent)
{
}

bool KTOverviewObjectViewBackground::isOpaque() const { return DVOverviewStyle::current() == DVOverviewStyle::Perforated; }

void KTOverviewObjectViewBackground::paintEvent(QPaintEvent*)
{
    using namespace DVOverviewStyle;
    QPainter p(this);
    const QString style = current();
    const QRectF r = rect();
    if (style == Perforated || style == Dark || style == Light) {
        KTOverviewBlank::drawPanel(p, r, style);
        return;
    }
    if (style != Clouds)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    auto rounded = [&](const QRectF& rect, double radius, const QColor& from, const QColor& to) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        // The clip gives the gradient its round corners; save and restore confine it to this call,
        // so it cannot narrow the next one.
        p.save();
        p.setClipPath(path, Qt::IntersectClip);
        fillGradient(p, rect, from, to, 90);
        p.restore();
    };
    const QColor pale = QColor::fromRgbF(0.949, 0.973, 0.988);
    // In a 100 x 60 widget the frame is 106 x 66 from (-3, -3), cut by the widget's edge, and the
    // well is 94 x 54 from (3, 3), leaving a pale border 3 wide.
    rounded(r.adjusted(-3, -3, 3, 3), 14, pale, pale);
    rounded(r.adjusted(3, 3, -3, -3), 3, QColor::fromRgbF(0.788, 0.882, 0.945), QColor::fromRgbF(0.894, 0.941, 0.980));
}
