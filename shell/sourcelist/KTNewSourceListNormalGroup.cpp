/*
 * Starts a folder with an empty list of its own and always answers the folder icon, whatever
 * setChildImage() stored.
 */
#include "shell/sourcelist/KTNewSourceListNormalGroup.h"

#include "platform/KTImage.h"

KTNewSourceListNormalGroup::KTNewSourceListNormalGroup()
    : normalGroupItems_(KTList::make())
{
}

QPixmap KTNewSourceListNormalGroup::childImage() const
{
    return KTImage::named(QStringLiteral("Groups small"));
}
