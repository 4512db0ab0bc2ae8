/*
 * Decodes a user's picture in steps of rising cost: the number of bytes, then the size in the
 * header, then the pixels. ofUser() passes the record's bytes to decode(), and a refusal at any
 * step is a null image.
 */
#include "security/DVUserPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace DVUserPicture {

QImage decode(const QByteArray& data, int side)
{
    if (data.isEmpty() || data.size() > kMaxBytes || side <= 0)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaxAllocationMB);
    // Only the header is read here.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return QImage();
    const int shorter = std::min(size.width(), size.height());
    // For `side` = 128, a 1000 x 500 picture has the scale 0.256 and is read at 256 x 128. Smaller
    // pictures are not enlarged.
    if (shorter > side) {
        const double scale = double(side) / shorter;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    return reader.read();
}

QImage ofUser(const KTDict& user, int side)
{
    const QVariant value = user.value(QStringLiteral("Image"));
    if (value.metaType().id() != QMetaType::QByteArray)
        return QImage();
    return decode(value.toByteArray(), side);
}

}  // namespace DVUserPicture
