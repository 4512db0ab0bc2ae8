#pragma once
// An alias of one record inside a user folder.

#include "platform/KTDict.h"

#include <QMetaType>
#include <QPixmap>
#include <QString>
#include <memory>

class KTNewSourceListGroupItem {
public:
    static std::shared_ptr<KTNewSourceListGroupItem> itemWithDictionary(const KTDict& dictionary, const QString& type);

    KTDict dictionary() const { return dictionary_; }
    QString type() const { return type_; }
    QPixmap childImage() const { return childImage_; }
    QVariant objectForKey(const QString& key) const { return dictionary_.value(key); }
    QVariant valueForKey(const QString& key) const { return dictionary_.value(key); }
    QPixmap whiteImage() const;
    // The image name chosen for a kind ("Tables small" ...), empty for none.
    static QString imageNameForType(const QString& type);

private:
    KTDict dictionary_;
    QString type_;
    QPixmap childImage_;
};

using KTNewSourceListGroupItemRef = std::shared_ptr<KTNewSourceListGroupItem>;
Q_DECLARE_METATYPE(KTNewSourceListGroupItemRef)
