#pragma once
// Colours kept in the user's settings, as the keyed archive of FDControlArchiver.

#include <QColor>
#include <QString>

class KTSettings;

namespace RNColor {

// Stores the colour's archive under the key (in the application's settings unless others are
// given).
void setColor(const QColor& color, const QString& key);
void setColor(KTSettings& settings, const QColor& color, const QString& key);
// The colour stored under the key; an invalid colour when the key holds no colour (callers
// then use their own).
QColor colorForKey(const QString& key);
QColor colorForKey(const KTSettings& settings, const QString& key);

}  // namespace RNColor
