/*
 * Pure arithmetic on row positions: rows count from 0 inside and from 1 in the text field.
 * typedRow and rowText convert between the two, and a move that cannot be made gives an empty
 * optional instead of a clamped row.
 */
#include "forms/data/DVFormDataNavigation.h"

namespace DVFormDataNavigation {

std::optional<int> target(Move move, int rows, int selected)
{
    if (rows <= 0)
        return std::nullopt;
    // A selection left beyond the end of a shortened list counts as none, so Previous and Next go
    // nowhere while First and Last still work.
    const bool hasSelection = selected >= 0 && selected < rows;
    switch (move) {
    case Move::First:
        return 0;
    case Move::Last:
        return rows - 1;
    case Move::Previous:
        if (hasSelection && selected > 0)
            return selected - 1;
        return std::nullopt;
    case Move::Next:
        if (hasSelection && selected < rows - 1)
            return selected + 1;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> typedRow(const QString& text, int rows)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 n = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value, hence the ASCII limit. Reading stops at the first other character: " +12abc" gives
    // 12, which is row 11.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        if (n > rows)  // already past the end: the rest changes nothing
            return std::nullopt;
    }
    if (negative || n < 1 || n > rows)
        return std::nullopt;
    return int(n - 1);
}

QString rowText(int rows, int selected)
{
    if (rows <= 0 || selected < 0 || selected >= rows)
        return QString();
    return QString::number(selected + 1);
}

}  // namespace DVFormDataNavigation
