#pragma once
// Where the navigation controls of a form data view go: the first, previous, next and last
// record and a row number typed into the row-number field. Navigation never wraps; a move
// that cannot be made answers no row, and the view beeps.

#include <QString>
#include <optional>

namespace DVFormDataNavigation {

enum class Move { First, Previous, Next, Last };

// The row to select for a move, given the number of rows and the selected row (-1 for none);
// no row when the move cannot be made.
std::optional<int> target(Move move, int rows, int selected);

// The row for a row number typed into the field (1 is the first row): the field's whole-number
// value as a control reads it (leading blanks and sign, then digits; anything else is 0); no
// row outside 1 to rows.
std::optional<int> typedRow(const QString& text, int rows);

// The field's text for the selected row: its number from 1, empty without rows or selection.
QString rowText(int rows, int selected);

}  // namespace DVFormDataNavigation
