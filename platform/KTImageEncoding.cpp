/*
 * Turns an image into the bytes of a picture file held in memory. encode() picks the route by
 * format name: GIF goes through giflib, JPEG2000 through OpenJPEG and the rest through
 * QImageWriter. Both libraries write through callbacks into a buffer owned by the encoding
 * function, appending for GIF and at a movable position for JPEG 2000. A step that reports failure
 * makes the answer empty, so that no half-written file is handed out.
 */
#include "platform/KTImageEncoding.h"

#include <cstring>
#include <memory>
#include <openjpeg.h>

#include <QBuffer>
#include <QImageWriter>
#include <gif_lib.h>

namespace KTImageEncoding {

// Takes the extension without its dot, in any letter case. One that is not known here, an empty
// one included, gives PNG.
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
    return !format.isEmpty();
}

namespace {

// The encoder writes forward and goes back once to fill in the length of the code stream.
struct Jpeg2000Output {
    QByteArray bytes;
    // The write position, which lies before the end of bytes after a step back.
    qsizetype at = 0;
};

// Overwrites what lies at the position and grows the buffer only past its end: with 100 bytes and
// at 20, writing 4 replaces bytes 20 to 23 and leaves the size at 100.
OPJ_SIZE_T writeToBuffer(void* data, OPJ_SIZE_T size, void* user)
{
    auto* out = static_cast<Jpeg2000Output*>(user);
    const qsizetype end = out->at + qsizetype(size);
    if (end > out->bytes.size())
        out->bytes.resize(end);
    std::memcpy(out->bytes.data() + out->at, data, size);
    out->at = end;
    return size;
}

// Moves relative to the position; -1 reports a move to before the start. A move past the end fills
// the gap with zeros, so that at stays within bytes.
OPJ_OFF_T skipInBuffer(OPJ_OFF_T count, void* user)
{
    auto* out = static_cast<Jpeg2000Output*>(user);
    if (out->at + count < 0)
        return -1;
    out->at += qsizetype(count);
    if (out->at > out->bytes.size())
        out->bytes.resize(out->at, '\0');
    return count;
}

// Moves to a position counted from the start, with the same filling of a gap.
OPJ_BOOL seekInBuffer(OPJ_OFF_T position, void* user)
{
    auto* out = static_cast<Jpeg2000Output*>(user);
    if (position < 0)
        return OPJ_FALSE;
    out->at = qsizetype(position);
    if (out->at > out->bytes.size())
        out->bytes.resize(out->at, '\0');
    return OPJ_TRUE;
}

// A lossless JP2 file of the image's 8-bit RGB (and alpha, when it has one) samples.
QByteArray encodeJpeg2000(const QImage& source)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int components = alpha ? 4 : 3;
    const OPJ_UINT32 width = OPJ_UINT32(image.width());
    const OPJ_UINT32 height = OPJ_UINT32(image.height());
    opj_image_cmptparm_t parameters[4] = {};
    for (opj_image_cmptparm_t& p : parameters) {
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = 8;
        p.sgnd = 0;
    }
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> jp2(
        opj_image_create(OPJ_UINT32(components), parameters, OPJ_CLRSPC_SRGB), opj_image_destroy);
    if (!jp2)
        return QByteArray();
    jp2->x0 = jp2->y0 = 0;
    jp2->x1 = width;
    jp2->y1 = height;
    if (alpha)
        jp2->comps[3].alpha = 1;
    // OpenJPEG keeps one plane per component where Qt interleaves them: with alpha, the green of
    // pixel 2 is byte 2 * 4 + 1 = 9 of its row. Each row is fetched by itself because Qt may pad
    // rows.
    for (OPJ_UINT32 y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(int(y));
        for (OPJ_UINT32 x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                jp2->comps[c].data[y * width + x] = line[x * OPJ_UINT32(components) + OPJ_UINT32(c)];
    }
    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(OPJ_CODEC_JP2), opj_destroy_codec);
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);  // one lossless layer
    settings.tcp_mct = components >= 3 ? 1 : 0;
    // Small images take fewer resolution levels than the default six.
    int levels = 1;
    // A level is added while both halved sides keep at least 8 pixels: 100 x 40 passes at 50 x 20
    // and 25 x 10, stops at 12 x 5 and takes 3 levels.
    while (levels < 6 && (width >> levels) >= 8 && (height >> levels) >= 8)
        ++levels;
    settings.numresolution = levels;
    if (!codec || !opj_setup_encoder(codec.get(), &settings, jp2.get()))
        return QByteArray();
    Jpeg2000Output out;
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE),
                                                                  opj_stream_destroy);
    if (!stream)
        return QByteArray();
    // No free function is given: out belongs to this function and, declared before stream,
    // outlives it.
    opj_stream_set_user_data(stream.get(), &out, nullptr);
    opj_stream_set_write_function(stream.get(), writeToBuffer);
    opj_stream_set_skip_function(stream.get(), skipInBuffer);
    opj_stream_set_seek_function(stream.get(), seekInBuffer);
    if (!opj_start_compress(codec.get(), jp2.get(), stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        return QByteArray();
    return out.bytes;
}

// giflib takes a count other than length as a failed write.
int appendToBuffer(GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

QByteArray encodeGif(const QImage& source)
{
    // 256 colours, ordered dithering; a fully transparent pixel keeps its colour.
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AutoColor);
    // GIF stores width and height in 16 bits each.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return QByteArray();
    QList<QRgb> table = image.colorTable();
    // giflib wants a colour map whose size is a power of two: 5 colours need 3 bits, and black
    // entries fill the table up to 8.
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
    // giflib works from its own copy of the map, so this one is freed after success and failure
    // alike.
    if (map)
        GifFreeMapObject(map);
    // Closing writes the end of the file and releases gif, so it runs after a failed step too, and
    // out is complete only once it succeeds.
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
    if (format == QLatin1String("JPEG2000"))
        return encodeJpeg2000(image);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (!writer.write(image))
        return QByteArray();
    return out;
}

}  // namespace KTImageEncoding
