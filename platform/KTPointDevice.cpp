/*
 * Hands out one shared 1x1 image, built on the first call, as a 72-dpi measure.
 */
#include "platform/KTPointDevice.h"

#include <QImage>
#include <cmath>

namespace KTPointDevice {

QPaintDevice* device()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 72 / 0.0254 is about 2834.6, rounded to 2835.
        const int dotsPerMeter = int(std::lround(72.0 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

}  // namespace KTPointDevice
