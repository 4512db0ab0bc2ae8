/*
 * Picks one of four backgrounds from the style setting at each paint: three are gradients, and any
 * other value gives a flat colour with a tiled image over it. The tiles are placed from the view's
 * own corner, so the pattern joins up between partial redraws.
 */
#include "panels/KTOverviewBG.h"

#include "panels/DVOverviewStyle.h"
#include "platform/KTNamedImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

KTOverviewBG::KTOverviewBG(QWidget* parent)
    : DVIdentifiedView(parent)
{
    // Qt does not clear the area behind an opaque view, so each style has to cover all of the
    // exposed part.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KTOverviewBG::paintEvent(QPaintEvent* event)
{
    using namespace DVOverviewStyle;
    QPainter p(this);
    const QRectF r = event->rect();
    const QString style = current();
    if (style == Dark) {
        fillGradient(p, r, white(0.19), white(0.10), 270);
    } else if (style == Light) {
        fillGradient(p, r, white(0.93), white(0.87), 270);
    } else if (style == Clouds) {
        fillGradient(p, r, QColor::fromRgbF(0.408, 0.651, 0.827), QColor::fromRgbF(0.576, 0.765, 0.898), 270);
    } else {
        // Filled before the image is looked up, so the early return below still leaves a painted
        // background.
        p.fillRect(rect(), QColor::fromRgbF(0.765, 0.784, 0.808));
        const QImage tile = KTNamedImage::image(textureName);
        const QSizeF size = KTNamedImage::size(tile);
        // Also keeps the divisions below from a zero size.
        if (size.width() < 1 || size.height() < 1)
            return;
        // Counted over the whole view, so that a partial redraw far from the corner is covered
        // too; the painter clips to the area being drawn.
        const int columns = int(std::ceil(width() / size.width())) + 1;
        // With a view 300 high and tiles 64 high this is 5 + 1 rows; the spare row starts at 320
        // and fails the intersection test.
        const int rows = int(std::ceil(height() / size.height())) + 1;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                const QRectF target(j * size.width(), i * size.height(), size.width(), size.height());
                if (target.intersects(r))
                    KTNamedImage::draw(p, tile, target);
            }
    }
}
