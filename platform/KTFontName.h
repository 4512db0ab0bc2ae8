#pragma once
// Names of fonts: the PostScript name read from a font file's own tables, and the font names
// that archived rich text carries ("Family-Style", such as "Helvetica-BoldOblique").

#include <QFont>
#include <QRawFont>
#include <QString>

namespace KTFontName {
// The PostScript name (name 6 of the "name" table), or an empty text when the font has none.
QString postScriptName(const QRawFont& font);

// The name of a font's face in the "Family-Style" form: the family without spaces, then a dash
// and the weight and slant ("Bold", "Italic", "SemiboldItalic"); a regular face is the family
// alone ("DejaVuSans").
QString faceName(const QFont& font);

// The font a face name stands for, at the given point size (12 when the size is not a usable
// one): the installed family whose name, without spaces, matches the part before the style,
// with the weight and slant the style names. A family that is not installed keeps its name
// (spaced where the name changes from lower to upper case), so that font matching picks the
// nearest face. A name longer than any font's stands for this system's interface font.
QFont fontForFaceName(const QString& name, double pointSize);
}  // namespace KTFontName
