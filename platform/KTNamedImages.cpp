/*
 * Finds an image by name in the application's resources, SVG before PNG, and then in the icon
 * theme. image() relies on size() for both the existence check and the pixel size to render.
 */
#include "platform/KTNamedImages.h"

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>

namespace {
QString resourcePath(const QString& name)
{
    for (const char* ext : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(ext);
        if (QFile::exists(path))
            return path;
    }
    return {};
}
}

namespace KTNamedImages {

QSize size(const QString& name)
{
    const QString path = resourcePath(name);
    // Asks the reader for the size without decoding the whole image.
    if (!path.isEmpty())
        return QImageReader(path).size();
    const QIcon icon = QIcon::fromTheme(name);
    // A theme icon that lists no sizes counts as unknown.
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon.availableSizes().first();
    return {};
}

bool exists(const QString& name)
{
    return size(name).isValid();
}

QImage image(const QString& name, qreal devicePixelRatio)
{
    const QSize points = size(name);
    if (!points.isValid())
        return {};
    // 16 x 16 points at ratio 2 are rendered as 32 x 32 pixels.
    const QSize pixels = (QSizeF(points) * devicePixelRatio).toSize();
    QImage out;
    const QString path = resourcePath(name);
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setScaledSize(pixels);
        out = reader.read();
    } else {
        out = QIcon::fromTheme(name).pixmap(pixels).toImage();
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

}  // namespace KTNamedImages
