/*
 * Turns a font name and size from the settings into a QFont. An exact family name is tried first,
 * then a family guessed from a PostScript name, and fromSettings falls back to the desktop's
 * fixed-width font.
 */
#include "scripting/colouring/KTEditorFont.h"

#include "platform/KTSettings.h"

#include <QFontDatabase>

bool KTEditorFont::fontNamed(const QString& name, double size, QFont* font)
{
    // Written as !(size > 0.0) so that NaN is refused too.
    if (name.isEmpty() || !(size > 0.0) || size > 512.0)
        return false;
    const QStringList families = QFontDatabase::families();
    QString family;
    if (families.contains(name)) {
        family = name;
    } else {
        // A PostScript name such as "DejaVuSansMono-Bold" names the family "DejaVu Sans Mono".
        const QString base = name.section(QLatin1Char('-'), 0, 0);
        // A space goes before a capital that follows a small letter: "SansMono-Bold" gives the
        // base "SansMono" and then "Sans Mono".
        QString spaced;
        for (int i = 0; i < base.size(); ++i) {
            if (i > 0 && base.at(i).isUpper() && base.at(i - 1).isLower())
                spaced += QLatin1Char(' ');
            spaced += base.at(i);
        }
        for (const QString& f : families)
            if (f.compare(spaced, Qt::CaseInsensitive) == 0 || f.compare(base, Qt::CaseInsensitive) == 0) {
                family = f;
                break;
            }
    }
    if (family.isEmpty())
        return false;
    // *font is written only on success.
    QFont f(family);
    f.setPointSizeF(size);
    *font = f;
    return true;
}

QFont KTEditorFont::monaco(double size)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(size);
    return f;
}

QFont KTEditorFont::fromSettings()
{
    const KTSettings& s = KTSettings::standard();
    QFont f;
    if (fontNamed(s.string(QStringLiteral("DVForm_Font_Name")), s.doubleValue(QStringLiteral("DVForm_Font_Size")), &f))
        return f;
    return monaco(11.0);
}
