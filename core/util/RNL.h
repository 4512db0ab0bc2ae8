#pragma once
// Localised texts: the translation of a key, or the key itself when there is none.

#include <QString>

// The application's localised text for the key (translation context "Localizable"); the key
// itself when that is missing or empty.
QString RNL(const QString& key);
QString RNL(const char* key);
