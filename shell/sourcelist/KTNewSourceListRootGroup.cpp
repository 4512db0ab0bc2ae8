/*
 * Connects a heading to its document: the items are requested by key each time, and the button
 * record is built once with the heading.
 */
#include "shell/sourcelist/KTNewSourceListRootGroup.h"

#include "shell/sourcelist/KTSourceListDocument.h"

#include <QObject>

const QString KTNewSourceList_Type = QStringLiteral("KTNewSourceList_Type");
const QString KTNewSourceList_ButtonCell = QStringLiteral("KTNewSourceList_ButtonCell");

KTNewSourceListRootGroup::KTNewSourceListRootGroup()
    : buttonDict_(KTDict::make())
{
    buttonDict_.set(KTNewSourceList_Type, QStringLiteral("<<PLACEHOLDER>>"));
    // This flag is what the model tests to tell the button row from an ordinary record.
    buttonDict_.set(KTNewSourceList_ButtonCell, true);
}

KTList KTNewSourceListRootGroup::items() const
{
    auto* doc = dynamic_cast<KTSourceListDocument*>(document_.data());
    // Each failure, whether no document, no key, an unknown operation or a null list, ends in an
    // empty list, so callers can count the result without a null test.
    if (!doc || rootGroupKey_.isEmpty())
        return KTList::make();
    bool answered = false;
    const KTList list = doc->sourceListArrayForKey(rootGroupKey_, &answered);
    if (!answered || list.isNull())
        return KTList::make();
    return list;
}
