#pragma once
// A group of the source list: a heading of one kind (KTNewSourceListRootGroup) or a user
// folder of aliases (KTNewSourceListNormalGroup). A group holds no records of its own; its
// items are asked for on every question.

#include "platform/KTDict.h"

#include <QMetaType>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QObject;

class KTNewSourceListGroup {
public:
    KTNewSourceListGroup();
    virtual ~KTNewSourceListGroup();

    virtual QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QObject* document() const { return document_; }
    void setDocument(QObject* document) { document_ = document; }
    virtual QPixmap childImage() const { return childImage_; }
    void setChildImage(const QPixmap& image) { childImage_ = image; }
    int groupType() const { return groupType_; }
    void setGroupType(int type) { groupType_ = type; }
    // The items under the group (a new empty list here).
    virtual KTList items() const;
    // "KTUI_White_" followed by the stored name: the group's icon on a drag image.
    QPixmap whiteImage() const;
    // The key "Name" answers name(); other keys answer nothing.
    QVariant valueForKey(const QString& key) const;
    // The inline-button record of a heading; a null record for other groups.
    virtual KTDict buttonDict() const { return KTDict(); }

protected:
    int groupType_ = 0;
    QPointer<QObject> document_;
    QString name_;
    QPixmap childImage_;
};

Q_DECLARE_METATYPE(KTNewSourceListGroup*)
