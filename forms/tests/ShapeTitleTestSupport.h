#pragma once
// A shape title of two styles, as a stored form holds one, and where its colours show once drawn.

#include "forms/controls/FDShapeControl.h"
#include "platform/KTAttributedString.h"
#include "platform/KTFontName.h"
#include "platform/KTParagraphStyle.h"
#include "platform/testing/KTTestWait.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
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

// A title whose formatting asks for a picture taller than a layout holds, as a stored form may
// bring one: "Tall title" then 2,000 short paragraphs, each as tall and spaced as a paragraph style
// holds at most (a font's size is bounded far lower), in red.
inline KTAttributedString tooTall()
{
    KTParagraphStyle spaced;
    spaced.paragraphSpacing = 10000;
    spaced.paragraphSpacingBefore = 10000;
    spaced.minimumLineHeight = spaced.maximumLineHeight = 10000;
    const QString characters = QStringLiteral("Tall title") + QStringLiteral("\n.").repeated(2000);
    return *KTAttributedString::withRuns(characters, {{characters.size(), KTDict{{QStringLiteral("NSParagraphStyle"), QVariant::fromValue(spaced)},
                                                                                 {QStringLiteral("NSColor"), QColor(Qt::red)}}}});
}

// Waits until the shape's formatted title, drawn once (which starts its reading), is shown as the
// reader found it: formatted, from a picture or plain.
inline bool titleTried(const FDShapeControl& shape)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    QPainter painter(&image);
    shape.draw(painter, QSizeF(8, 8));
    return shape.formattedTitle()
           && KTTestWait::until([&] { return shape.formattedTitle()->shown() != FDShapeTitle::Shown::Reading; });
}

}  // namespace ShapeTitle
