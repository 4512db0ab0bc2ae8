#pragma once
// Colours as six hexadecimal digits ("FF8000"), and colours turned by hue or brightness.

#include <QColor>
#include <QString>

namespace RNHex {

// Six upper-case hexadecimal digits for red, green and blue (no "#", no alpha); each component
// is multiplied by 255.99998 and truncated. "FFFFFF" for an invalid colour.
QString hexString(const QColor& color);
// The colour of six hexadecimal digits (either case, with or without a leading "#"), alpha
// 1.0. Any other length gives white; reading stops at the first character that is not a
// hexadecimal digit and keeps what it read so far (a leading "0X" is allowed).
QColor colorFromHex(const QString& text);
// The colour with its hue moved by the amount and wrapped into 0 to 1; saturation,
// brightness and alpha kept. An invalid colour reads as all components 0.
QColor colorByRotatingByAmount(const QColor& color, double amount);
// The colour with brightness replaced by 1 - brightness; hue, saturation and alpha kept.
QColor smartInvert(const QColor& color);

}  // namespace RNHex
