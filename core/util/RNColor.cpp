/*
 * Saves colours in the settings as archived bytes and reads them back, with an invalid colour for
 * a stored value that is not an archived colour. The overloads without a settings object use the
 * standard one.
 */
#include "core/util/RNColor.h"

#include "core/data/FDControlArchiver.h"
#include "platform/KTSettings.h"

namespace RNColor {

void setColor(const QColor& color, const QString& key)
{
    setColor(KTSettings::standard(), color, key);
}

void setColor(KTSettings& settings, const QColor& color, const QString& key)
{
    settings.setValue(key, FDControlArchiver::archiveControl(color));
}

QColor colorForKey(const QString& key)
{
    return colorForKey(KTSettings::standard(), key);
}

QColor colorForKey(const KTSettings& settings, const QString& key)
{
    const QVariant stored = settings.value(key);
    // A value of another type under the key, such as a text, never reaches the unarchiver.
    if (stored.typeId() != QMetaType::QByteArray || stored.toByteArray().isEmpty())
        return QColor();
    const QVariant v = FDControlArchiver::unarchiveControl(stored.toByteArray());
    return v.typeId() == QMetaType::QColor ? v.value<QColor>() : QColor();
}

}  // namespace RNColor
