#pragma once
// What the source list asks of its document. Every operation is optional in spirit: the list
// tests for this interface before each call, and a document that does not offer it shows no
// rows.

#include "platform/KTDict.h"

#include <QList>
#include <QString>

class KTNewSourceListRootGroup;

class KTSourceListDocument {
public:
    virtual ~KTSourceListDocument() = default;
    // The headings, in order.
    virtual QList<KTNewSourceListRootGroup*> sourceListRootGroups() = 0;
    // Performs the document operation named by a heading's root group key ("source_tables" ...)
    // and answers its live list; *answered tells whether the document has such an operation.
    virtual KTList sourceListArrayForKey(const QString& key, bool* answered) = 0;
    // The list for a kind text, or a null list (used when an alias is made in a folder).
    virtual KTList sourceListArrayForItemTypeName(const QString& type) = 0;
    virtual void setChanged(bool changed) = 0;
};

// The click reports of the source list; row -1 and an empty kind for no row.
class KTSourceListClickReceiver {
public:
    virtual ~KTSourceListClickReceiver() = default;
    virtual void outlineDidSelectRow(int row, const QString& type) = 0;
    virtual void outlineDidDoubleClickOnRow(int row, const QString& type) = 0;
};
