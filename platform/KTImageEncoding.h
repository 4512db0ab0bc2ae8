#pragma once
// Image files by name: the format a file name's extension asks for, and the image encoded in
// it. Qt writes PNG, JPEG, TIFF and BMP; GIF is written through giflib (256 colours) and JPEG 2000
// through OpenJPEG (lossless, as a ".jp2" file).

#include <QByteArray>
#include <QImage>
#include <QString>

namespace KTImageEncoding {

// "TIFF", "BMP", "GIF", "JPEG", "JPEG2000" or "PNG" for an extension, matched without regard to
// case: "tif*" TIFF, "bmp" BMP, "gif*" GIF, "jpg"/"jpeg" JPEG, "jp2"/"jk2" JPEG 2000, else PNG.
QString formatForExtension(const QString& extension);
// Whether a format can be written here (every one that formatForExtension names).
bool canWrite(const QString& format);
// The encoded file; empty when the image is null or the format cannot be written.
QByteArray encode(const QImage& image, const QString& format);

}  // namespace KTImageEncoding
