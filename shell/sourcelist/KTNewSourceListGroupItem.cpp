/*
 * Builds an alias from a record and a kind text, picking its icon once at creation. The record
 * keeps answering key lookups, while the kind text chooses both the small icon and the white one.
 * A kind that matches no pattern gives an alias without an icon.
 */
#include "shell/sourcelist/KTNewSourceListGroupItem.h"

#include "core/util/DVListFunctions.h"
#include "platform/KTImage.h"

QString KTNewSourceListGroupItem::imageNameForType(const QString& type)
{
    if (DVIsCaseInsensitiveLike(type, QStringLiteral("Table*")))
        return QStringLiteral("Tables small");
    // The stem stops at "Quer" so that both "Query" and "Queries" match.
    if (DVIsCaseInsensitiveLike(type, QStringLiteral("Quer*")))
        return QStringLiteral("Queries small");
    if (DVIsCaseInsensitiveLike(type, QStringLiteral("Form*")))
        return QStringLiteral("Forms small");
    if (DVIsCaseInsensitiveLike(type, QStringLiteral("Report*")))
        return QStringLiteral("Reports small");
    if (DVIsCaseInsensitiveLike(type, QStringLiteral("Script*")))
        return QStringLiteral("Scripts small");
    // The two folder kinds are compared exactly, so a different case or a plural falls through to
    // the empty name.
    if (type == QLatin1String("Normal Group"))
        return QStringLiteral("Groups small");
    if (type == QLatin1String("Smart Group"))
        return QStringLiteral("Smart Group small");
    return QString();
}

std::shared_ptr<KTNewSourceListGroupItem> KTNewSourceListGroupItem::itemWithDictionary(const KTDict& dictionary,
                                                                                      const QString& type)
{
    auto item = std::make_shared<KTNewSourceListGroupItem>();
    item->dictionary_ = dictionary;
    item->type_ = type;
    const QString image = imageNameForType(type);
    if (!image.isEmpty())
        item->childImage_ = KTImage::named(image);
    return item;
}

QPixmap KTNewSourceListGroupItem::whiteImage() const
{
    // The kind text goes into the image name unchanged; the patterns used for the small icon play
    // no part here.
    return KTImage::named(QStringLiteral("KTUI_White_") + type_);
}
