/*
 * Turns a style name into a style number, a date pattern or no change at all. Both public
 * functions go through choose() and differ in the settings key it falls back to and in whether
 * unrecognised text counts as a pattern.
 */
#include "core/util/RNAdditions.h"

#include "core/util/DVListFunctions.h"
#include "platform/KTSettings.h"

namespace RNAdditions {

namespace {

std::optional<int> styleNumber(const QString& name)
{
    static const char* const names[] = {"None", "Short", "Medium", "Long", "Full"};
    // The position in the array is the style number, so the order of the names matters. "Medium"
    // and "2" both give 2, while "02" matches neither form.
    for (int i = 0; i < 5; ++i)
        if (DVIsCaseInsensitiveLike(name, QLatin1String(names[i])) || name == QString::number(i))
            return i;
    return std::nullopt;
}

bool isDefault(const QString& name)
{
    return name.isEmpty() || DVIsCaseInsensitiveLike(name, QStringLiteral("Default"));
}

StyleChoice choose(const QString& name, const char* settingKey, bool patterns, bool followSetting)
{
    if (isDefault(name)) {
        // The user's setting, by the same rules; a setting that itself says "Default" would
        // refer to itself, and changes nothing.
        if (!followSetting)
            return StyleChoice{};
        // Passing false here keeps the recursion to one level.
        return choose(KTSettings::standard().string(QLatin1String(settingKey)), settingKey, patterns,
                      false);
    }
    if (const std::optional<int> n = styleNumber(name))
        return StyleChoice{n, QString()};
    return patterns ? StyleChoice{std::nullopt, name} : StyleChoice{};
}

}  // namespace

StyleChoice dateStyleForString(const QString& name)
{
    return choose(name, "DVUIDateFormat", true, true);
}

StyleChoice timeStyleForString(const QString& name)
{
    return choose(name, "DVUITimeFormat", false, true);
}

}  // namespace RNAdditions
