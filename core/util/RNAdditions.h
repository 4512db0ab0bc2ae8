#pragma once
// Date and time styles of a date formatter chosen by name.
//
//   "None"/"0", "Short"/"1", "Medium"/"2", "Long"/"3", "Full"/"4"  style 0 to 4 (names in any
//                                                                  case, digits one character)
//   missing, empty or "Default"   the user's setting (DVUIDateFormat / DVUITimeFormat, read as
//                                 text) applied by the same rules; when that is missing, empty
//                                 or itself "Default", nothing changes
//   any other text                the date pattern (dates); nothing changes (times)
//
// The operations work on any formatter with setDateStyle(), setTimeStyle() and
// setDateFormat() taking the platform's style numbers (KTDateFormatter).

#include <QString>
#include <optional>

namespace RNAdditions {

// What a style name asks of a formatter: a style, a date pattern, or nothing.
struct StyleChoice {
    std::optional<int> style;  // 0 to 4
    QString pattern;           // dates only
    bool changesNothing() const { return !style && pattern.isEmpty(); }
};

StyleChoice dateStyleForString(const QString& name);
StyleChoice timeStyleForString(const QString& name);

template <typename Formatter>
void setDateStyleString(Formatter& formatter, const QString& name)
{
    const StyleChoice c = dateStyleForString(name);
    if (c.style)
        formatter.setDateStyle(static_cast<decltype(formatter.dateStyle())>(*c.style));
    else if (!c.pattern.isEmpty())
        formatter.setDateFormat(c.pattern);
}

template <typename Formatter>
void setTimeStyleString(Formatter& formatter, const QString& name)
{
    const StyleChoice c = timeStyleForString(name);
    if (c.style)
        formatter.setTimeStyle(static_cast<decltype(formatter.timeStyle())>(*c.style));
}

}  // namespace RNAdditions
