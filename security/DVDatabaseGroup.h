#pragma once
// An earlier record class of a document's group. Its name and permissions were never kept: the
// setters keep nothing and the getters answer nothing. The document's groups are the GroupRecord
// dictionaries of its "groups" list.

#include "platform/KTDict.h"

#include <QString>

class DVDatabaseGroup {
public:
    QString name() const { return QString(); }
    void setName(const QString&) {}
    KTDict permissions() const { return KTDict(); }
    void setPermissions(const KTDict&) {}
};
