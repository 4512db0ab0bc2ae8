#pragma once
// What a document's object lists held when its login last allowed them: every table design,
// query, form, report and script by record and name. The document compares its lists with the
// ledger whenever it is marked changed and before it archives them; a creation, rename, removal or
// replacement that the login had no right to (made by a path that did not ask the document) is
// found there, whatever made it, and taken back.

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QHash>
#include <QList>
#include <QString>

class KTObjectLedger {
public:
    // One kind's list: "Table" and the document's tables ...
    struct Kind {
        QString singular;
        KTList list;
    };
    // A difference between a list and the ledger.
    struct Change {
        enum Type { Added, Removed, Renamed, Replaced };
        Type type;
        QString singular;
        KTDict record;    // the record in the list (Added, Renamed, Replaced) or the one gone (Removed)
        KTDict previous;  // Replaced: the record it took the place of
        QString oldName;  // Removed, Renamed, Replaced
        QString newName;  // Added, Renamed, Replaced
        int index = -1;   // Removed: where the record was in its list
    };

    bool isRecorded() const { return recorded_; }
    // Takes note of every list as it now is.
    void record(const QList<Kind>& kinds);
    void clear();
    // What changed since the note, kind by kind in list order; a record gone and another of the
    // same name come make one replacement.
    QList<Change> changes(const QList<Kind>& kinds) const;

private:
    struct Entry {
        KTDict record;
        QString name;
        int index;
    };
    bool recorded_ = false;
    QHash<QString, QList<Entry>> entries_;  // by singular kind
};
