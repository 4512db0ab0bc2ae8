#pragma once
// User names of a document are unique: the login window, the lookups of the permission checks
// and the user pane find a user by name, so a second user of a name another user has could never
// log in. Two names are the same name when they differ only in case, in spaces at their ends or
// in the Unicode form of their characters ("Ann", "ann " and "ANN" are one name).
//
// The Users and Groups window and the user pane refuse a name another user has. A document that
// carries users of the same name (written by an older version, or edited by hand) keeps all of
// them: makeUnique() renames every later one ("Ann", "Ann 2", "Ann 3", ...) right after the
// document has read its users, and the document says so once with renamedMessage().

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QList>
#include <QString>

namespace DVUserNames {

// The form in which names are compared.
QString key(const QString& name);
bool same(const QString& a, const QString& b);

// Whether a user of the list other than `except` (the same record) has the name.
bool isTaken(const KTList& users, const QString& name, const KTDict& except = KTDict());

// The name itself when no user of the list other than `except` has it; else the first of
// "name 2", "name 3", ... that none has. A name that ends in a number counts on from it: "Ann 2"
// becomes "Ann 3".
QString unique(const KTList& users, const QString& name, const KTDict& except = KTDict());

struct Renamed {
    QString from;
    QString to;
};

// Renames, in the records themselves, every user whose name an earlier user of the list has,
// to the first "name 2", "name 3", ... that no user of the list has, the way unique() does (a
// blank name counts as "User"). The first user of each name keeps it. Answers the renames in list order; nothing when
// the names were unique already.
QList<Renamed> makeUnique(const KTList& users);

// The message the document shows once after makeUnique() renamed users; empty for no renames.
// It names at most the first ten renames.
QString renamedTitle();
QString renamedMessage(const QList<Renamed>& renamed);

}  // namespace DVUserNames
