#pragma once
// Fonts of the program's own controls. Sizes are given in points of a 72-dpi screen, which are
// device-independent pixels here; they are rounded to whole pixels so that text measures the
// same on every screen and in offscreen drawing.

#include <QFont>

namespace KTControlFont {

QFont system(qreal size);
QFont boldSystem(qreal size);
// The font of tool tips at the given size.
QFont toolTips(qreal size);

}  // namespace KTControlFont
