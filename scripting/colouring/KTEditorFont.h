#pragma once
// The font of script text: the font named by the settings DVForm_Font_Name (a PostScript or
// family name) and DVForm_Font_Size, or "Monaco" at 11 points when there is no such font.
// "Monaco" is not a font of this desktop: it stands for the desktop's fixed-width font.

#include <QFont>
#include <QString>

namespace KTEditorFont {

// The font of that name at that size, when this desktop has it.
bool fontNamed(const QString& name, double size, QFont* font);
// "Monaco" at the size: the desktop's fixed-width font.
QFont monaco(double size = 11.0);
// The editor font from the settings, as above.
QFont fromSettings();

}  // namespace KTEditorFont
