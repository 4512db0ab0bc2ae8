#pragma once
// Adds the objects of a template to a document: its table designs become new, empty tables of
// the document's database; its queries, forms, reports, scripts and relationship entries are
// appended to the document's lists. Both ways of adding a template (the template panel's
// downloads and the older window's zipped packages) go through here, so both make the same
// checks.
//
// A template is outside input. Its records must be dictionaries and its table and field names
// must pass the name rule, or the whole template is refused with a message. A name the
// document already uses (a table, or an object of the same kind; case counts) adds nothing and
// says "Name collision". The merge is one transaction: when the database fails part way, every
// table made so far is taken back and the document's lists stay as they were. A design the
// database refuses before any SQL (a field without a name) is left out while the rest goes in.
//
// Merged scripts are new text for the document: the question whether the document's scripts
// may run is keyed on its scripts as they are, so it is asked again before any of them runs.

#include "platform/KTDict.h"

#include <QString>

class KTDocumentServices;

class KTTemplateMerge {
public:
    // Why the template cannot be merged at all; empty when it can.
    static QString templateFault(const KTDict& archive);
    // False, after telling the user why, when the template is refused.
    static bool isAcceptable(const KTDict& archive);

    // Checks the template and merges it into the document; every refusal is shown to the user
    // (an alert) and leaves the document as it was. True when the objects were added; the
    // document's source list is reloaded and its open tabs refreshed. The caller finishes with
    // finishMerge() once it has told whoever waits on the merge.
    static bool merge(const KTDict& archive, KTDocumentServices* target);
    // Brings the relationship lines in step with the new tables and opens every group of the
    // source list.
    static void finishMerge(KTDocumentServices* target);
};
