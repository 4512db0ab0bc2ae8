#pragma once
// Names read from a font file's own tables.

#include <QRawFont>
#include <QString>

namespace KTFontName {
// The PostScript name (name 6 of the "name" table), or an empty text when the font has none.
QString postScriptName(const QRawFont& font);
}
