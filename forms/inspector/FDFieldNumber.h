#pragma once
// Reading a number typed into an inspector field. The number is the text's leading decimal
// ("7.9 pt" reads 7.9); text that does not begin with a number is refused (no value), so a
// slip of the keyboard never becomes 0.

#include <QString>
#include <optional>

namespace FDFieldNumber {
std::optional<double> read(const QString& text);
// The whole-number part of read(): "7.9" reads 7, "-3.5" reads -3.
std::optional<int> readInt(const QString& text);
// readInt() kept within the coordinates a stored form keeps (±1,000,000), for a position or a
// size: arithmetic on it never leaves the range of an int.
std::optional<int> readCoordinate(const QString& text);
}
