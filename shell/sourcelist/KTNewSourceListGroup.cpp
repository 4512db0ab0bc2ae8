/*
 * Supplies the base answers of a source-list group: a fresh empty item list, a white icon, and a
 * lookup that knows one key.
 */
#include "shell/sourcelist/KTNewSourceListGroup.h"

#include "platform/KTImage.h"

#include <QObject>

KTNewSourceListGroup::KTNewSourceListGroup() = default;
KTNewSourceListGroup::~KTNewSourceListGroup() = default;

KTList KTNewSourceListGroup::items() const
{
    return KTList::make();
}

QPixmap KTNewSourceListGroup::whiteImage() const
{
    // Reads name_ and not name(), so a heading that shows "TABLES" still looks up
    // "KTUI_White_Tables".
    return KTImage::named(QStringLiteral("KTUI_White_") + name_);
}

QVariant KTNewSourceListGroup::valueForKey(const QString& key) const
{
    if (key == QLatin1String("Name"))
        return name();
    return QVariant();
}
