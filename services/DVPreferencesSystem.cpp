#include "services/DVPreferencesSystem.h"

#include "core/data/FDControlArchiver.h"
#include "platform/KTSettings.h"

#include <QColor>

namespace {
struct StyleColour {
    const char* key;
    double defaultStyle[3];
    double textMate[3];
};

const StyleColour kColours[] = {
    {"DVForm_Color_Background", {1, 1, 1}, {1, 1, 1}},
    {"DVForm_Color_Selection", {0.71, 0.835, 0.996}, {0.71, 0.835, 0.996}},
    {"DVForm_Color_Keywords", {0.467, 0.055, 0.314}, {0.118, 0, 0.984}},
    {"DVForm_Color_Strings", {0.537, 0.075, 0.094}, {0, 0.416, 0.055}},
    {"DVForm_Color_Numbers", {0.118, 0, 0.984}, {0.094, 0, 0.792}},
    {"DVForm_Color_Variables", {0.369, 0.141, 0.592}, {0.192, 0.518, 0.58}},
    {"DVForm_Color_Comments", {0.122, 0.443, 0.153}, {0.102, 0.392, 0.988}},
    {"DVForm_Color_APIFunctions", {0.192, 0.039, 0.424}, {0.235, 0.298, 0.447}},
};
}  // namespace

bool DVPreferencesSystem::setHighlightingStyle(const QString& name)
{
    int column;
    if (name == QLatin1String("Default") || name == QLatin1String("Xcode"))
        column = 0;
    else if (name == QLatin1String("TextMate"))
        column = 1;
    else
        return false;
    for (const StyleColour& c : kColours) {
        const double* rgb = column == 0 ? c.defaultStyle : c.textMate;
        const QColor colour = QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f);
        KTSettings::standard().setValue(QString::fromLatin1(c.key), FDControlArchiver::archiveControl(colour));
    }
    return true;
}
