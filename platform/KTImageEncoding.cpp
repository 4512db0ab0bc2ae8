#include "platform/KTImageEncoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <gif_lib.h>

namespace KTImageEncoding {

QString formatForExtension(const QString& extension)
{
    const QString e = extension.toLower();
    if (e.startsWith(QLatin1String("tif")))
        return QStringLiteral("TIFF");
    if (e == QLatin1String("bmp"))
        return QStringLiteral("BMP");
    if (e.startsWith(QLatin1String("gif")))
        return QStringLiteral("GIF");
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return QStringLiteral("JPEG");
    if (e == QLatin1String("jp2") || e == QLatin1String("jk2"))
        return QStringLiteral("JPEG2000");
    return QStringLiteral("PNG");
}

bool canWrite(const QString& format)
{
    return format != QLatin1String("JPEG2000");
}

namespace {

int appendToBuffer(GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

QByteArray encodeGif(const QImage& source)
{
    // 256 colours, ordered dithering; a fully transparent pixel keeps its colour.
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AutoColor);
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return QByteArray();
    QList<QRgb> table = image.colorTable();
    int bits = 1;
    while ((1 << bits) < table.size() && bits < 8)
        ++bits;
    while (table.size() < (1 << bits))
        table.append(qRgb(0, 0, 0));
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToBuffer, &error);
    if (!gif)
        return QByteArray();
    std::vector<GifColorType> colours(table.size());
    for (int i = 0; i < table.size(); ++i)
        colours[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, image.width(), image.height(), bits, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifByteType*>(image.constScanLine(y)), image.width()) == GIF_OK;
    if (map)
        GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

}  // namespace

QByteArray encode(const QImage& image, const QString& format)
{
    if (image.isNull() || !canWrite(format))
        return QByteArray();
    if (format == QLatin1String("GIF"))
        return encodeGif(image);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (!writer.write(image))
        return QByteArray();
    return out;
}

}  // namespace KTImageEncoding
