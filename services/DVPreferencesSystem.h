#pragma once
// The preferences window's controller; here its class operation that writes the built-in
// highlighting styles of script text.

#include <QString>

class DVPreferencesSystem {
public:
    // "Default" and "Xcode", or "TextMate" (names compared exactly): writes the eight
    // DVForm_Color_ settings with that style's colours (archived colours). Any other name
    // changes nothing; answers whether the style was written.
    static bool setHighlightingStyle(const QString& name);
};
