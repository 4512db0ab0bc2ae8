#pragma once
// Conversions of form-designer values to their stored forms and back.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class FDSerializationServices {
public:
    // A colour as the keyed archive of FDControlArchiver; an invalid colour for bytes that hold
    // no colour.
    static QByteArray serializeColor(const QColor& color);
    static QColor unserializeColor(const QByteArray& data);

    // Decimal text; reading takes the leading integer of the text (white space, sign, digits),
    // 0 when there is none, limited to the int range.
    static QString serializeInt(int value);
    static int unserializeInt(const QString& text);
    static QString serializeFloat(float value);
    static float unserializeFloat(const QString& text);

    // TIFF data of the image; a null image for data that is no image.
    static QByteArray serializeImage(const QImage& image);
    static QImage unserializeImage(const QByteArray& data);

    // The text forms "{{x, y}, {w, h}}", "{w, h}", "{x, y}" and "{location, length}";
    // numbers that cannot be read give 0.
    static QString serializeRect(const QRectF& rect);
    static QRectF unserializeRect(const QString& text);
    static QString serializeSize(const QSizeF& size);
    static QSizeF unserializeSize(const QString& text);
    static QString serializePoint(const QPointF& point);
    static QPointF unserializePoint(const QString& text);
    static QString serializeRange(qint64 location, qint64 length);
    static std::pair<qint64, qint64> unserializeRange(const QString& text);
};
