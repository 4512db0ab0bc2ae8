#pragma once
// A shape title of two styles, as a stored form holds one, and where its colours show once drawn.

#include "platform/KTAttributedString.h"
#include "platform/KTFontName.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <ostream>

// Failures show a title as its characters and runs.
inline void PrintTo(const KTAttributedString& text, std::ostream* os)
{
    *os << '"' << text.string().toStdString() << '"';
    for (const KTAttributedString::Run& run : text.runs()) {
        *os << " [" << run.length;
        for (const QString& key : run.attributes.keys()) {
            const QVariant v = run.attributes.value(key);
            *os << ' ' << key.toStdString() << '='
                << (v.typeId() == QMetaType::QFont    ? v.value<QFont>().toString()
                    : v.typeId() == QMetaType::QColor ? v.value<QColor>().name(QColor::HexArgb)
                                                      : v.toString())
                       .toStdString();
        }
        *os << ']';
    }
}

namespace ShapeTitle {

// "Total " bold red 14-point sans, then "sum" italic blue 10-point serif.
inline KTAttributedString twoStyles()
{
    auto run = [](qsizetype length, const char* face, double size, const QColor& colour) {
        return KTAttributedString::Run{
            length, KTDict{{QStringLiteral("NSFont"), KTFontName::fontForFaceName(QLatin1String(face), size)},
                           {QStringLiteral("NSColor"), colour}}};
    };
    return *KTAttributedString::withRuns(QStringLiteral("Total sum"),
                                         {run(6, "DejaVuSans-Bold", 14, QColor(255, 0, 0)),
                                          run(3, "DejaVuSerif-Italic", 10, QColor(0, 0, 255))});
}

// The box around the pixels of the image that are near the colour (an empty box when none is).
inline QRect whereColourShows(const QImage& image, const QColor& colour)
{
    QRect box;
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 80 && std::abs(c.green() - colour.green()) < 80
                && std::abs(c.blue() - colour.blue()) < 80)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

}  // namespace ShapeTitle
